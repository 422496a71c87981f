// The contract page's side for its harness (tests/web/run_contract.py): every line that the
// program prints, kept as well as logged, GoogleTest's result once the suites have run, the
// reason if the program stopped, and the errors that the page reported.
var LumenContract = {lines: [], result: null, aborted: null, errors: [], shell: null};
window.addEventListener('error', function (e) {
  LumenContract.errors.push(String(e.message));
});
window.addEventListener('unhandledrejection', function (e) {
  LumenContract.errors.push(String(e.reason));
});
Module['print'] = function (text) {
  LumenContract.lines.push(text);
  console.log(text);
};
Module['printErr'] = function (text) {
  LumenContract.lines.push(text);
  console.warn(text);
};
Module['onAbort'] = function (what) {
  LumenContract.aborted = String(what);
};
