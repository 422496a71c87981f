// The installed game's offline copy: the page, its WebAssembly, manifest and icons are cached when this
// worker is installed (on the first visit), and served from that cache from then on, with or
// without a network. A new build names a new cache, which replaces this folder's old one.
//
// The cache's name carries the folder (the worker's scope), so that two copies on one site
// keep their own caches, and the build's version, computed from every file below.
const SCOPE = self.registration.scope;
const PREFIX = 'lumen-memory-game ' + new URL(SCOPE).pathname + ' ';
const CACHE = PREFIX + '@VERSION@';
// Each file with the SHA-256 of its contents as this build made it. The folder's address
// itself is the page too, for a browser that answers it from the cache alone.
const FILES = [
  @FILES@
];

const hex = (buffer) => Array.from(new Uint8Array(buffer),
                                   (byte) => byte.toString(16).padStart(2, '0')).join('');

// Fetches one file past the browser's HTTP cache (a server that sends no Cache-Control would
// otherwise hand over the page of an older build) and checks that it is this build's.
async function fetchChecked(name, sha256) {
  const response = await fetch(new Request(name, {cache: 'reload', credentials: 'same-origin'}));
  if (!response.ok) throw new Error(name + ': ' + response.status);
  const body = await response.clone().arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', body)) !== sha256) {
    throw new Error(name + ' is not of this version');
  }
  return response;
}

// A version is installed whole or not at all: every file is fetched and checked before any is
// stored; on a failure the new cache is dropped, and the worker before stays in charge.
async function install() {
  const responses = await Promise.all(FILES.map((file) => fetchChecked(file[0], file[1])));
  try {
    const files = await caches.open(CACHE);
    await Promise.all(responses.map((response, n) => files.put(FILES[n][0], response)));
  } catch (failure) {
    await caches.delete(CACHE);
    throw failure;
  }
}

// The exact address of each file, without a query.
const exactly = (name) => {
  const url = new URL(name, SCOPE);
  const literal = (text) => text.replace(/[\\:*?+(){}]/g, '\\$&');
  return new URLPattern({protocol: url.protocol.slice(0, -1), hostname: url.hostname,
                         port: url.port, pathname: literal(url.pathname), search: ''});
};

self.addEventListener('install', (event) => {
  // Where the browser takes static routes, it answers the requests for the files themselves
  // from the cache without starting this worker's script: a load is then as quick as from the
  // network. Any other address (a query, a path that is no file) comes to `fetch` below.
  const routes = event.addRoutes ?
    Promise.resolve().then(() => event.addRoutes(FILES.map((file) => ({
      condition: {requestMethod: 'GET', urlPattern: exactly(file[0])},
      source: {cacheName: CACHE},
    })))).catch(() => undefined) :
    Promise.resolve();
  // The new version takes over once it is whole: the page already open keeps running as it
  // loaded, and the next visit gets the new one.
  event.waitUntil(Promise.all([install(), routes]).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cache, opened once for the worker's life rather than at every request.
let opened = null;
const cache = () => opened || (opened = caches.open(CACHE));

// Every request inside the folder is answered from the cache: a file whatever its query, and
// any other address with the page, online or not. The page at an address deeper in the folder
// asks for its manifest and icons there: those are the folder's own.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE)) return;
  const path = new URL(request.url).pathname;
  const file = FILES.find((entry) => entry[0] !== './' && path.endsWith(entry[0].slice(1)));
  event.respondWith(cache().then(async (files) =>
    await files.match(request, {ignoreSearch: true}) ||
        await files.match(file ? file[0] : './index.html') || fetch(request)));
});
