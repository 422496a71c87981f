#!/usr/bin/python3
"""The runtime contract (tests/contract) on the web runtime, in a browser.

    run_contract.py PAGE ARTIFACT_DIR [--engine chromium|firefox|webkit] [--gtest FLAG ...]

PAGE is the contract page (tests/web/contract_page.cpp): GoogleTest runs the contract's suites
in it, on the shell's markup with the page's own scripts. This opens it from its file in a fresh
browser of the engine, prints what GoogleTest prints as it comes, and fails unless GoogleTest
ran the web runtime's suites to their end with no case failed and the page reported no error.
A screenshot of a failure goes to ARTIFACT_DIR. GoogleTest's flags (--gtest
--gtest_filter=Web/*) reach the page in its address's fragment; with a filter, the suites that
ran are not checked.
"""

import argparse
import os
import sys
import time
import traceback
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness.browser import ENGINES, PageFailure, expect, quit_browser, start_engine  # noqa: E402

# Seconds that the suites may take at most: about 20 s on an idle machine, most of it the
# timer's cases, which wait for whole seconds of the clock.
LIMIT = 150
# What the page holds for the harness (contract_page.js): the lines printed since `seen`.
READ = """
const page = window.LumenContract;
if (!page) return null;
return {lines: page.lines.slice(arguments[0]), result: page.result, aborted: page.aborted,
        errors: page.errors};
"""
# The suites that must have run, on the web runtime's adapter.
SUITES = ("Web/RuntimeContract/", "Web/ScreenRuntimeContract/", "WebRuntime.", "WebPageNumbers.")


def run_page(driver, page, flags):
    """Runs the suites in the page, printing their output as it comes; returns the page's last
    state and every line printed."""
    driver.get("file://" + page + ("#" + urllib.parse.quote("&".join(flags)) if flags else ""))
    output, state = [], None
    deadline = time.monotonic() + LIMIT
    while True:
        state = driver.execute_script(READ, len(output)) or {"lines": []}
        for line in state["lines"]:
            print(line, flush=True)
        output += state["lines"]
        if state.get("result") or state.get("aborted") or state.get("errors"):
            break
        if time.monotonic() >= deadline:
            raise PageFailure(f"the suites had not ended after {LIMIT} s")
        time.sleep(0.1)
    return state, output


def check(state, output, filtered):
    expect(not state.get("errors"), f"the page reported errors: {state.get('errors')}")
    expect(not state.get("aborted"), f"the program stopped: {state.get('aborted')}")
    result = state["result"]
    print(f"contract page: {result['run']} cases run, {result['passed']} passed, "
          f"{result['skipped']} skipped, {result['failed']} failed")
    for suite in SUITES if not filtered else ():
        expect(any(f"[ RUN      ] {suite}" in line for line in output),
               f"no case of {suite} ran")
    expect(result["run"] > 0 and result["failed"] == 0 and result["status"] == 0
           and result["passed"] + result["skipped"] == result["run"],
           f"GoogleTest's result: {result}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("artifacts")
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    parser.add_argument("--gtest", action="append", default=[], metavar="FLAG",
                        help="a flag for GoogleTest in the page, such as --gtest_repeat=10")
    arguments = parser.parse_args()
    page = os.path.abspath(arguments.page)
    if not os.path.isfile(page):
        print(f"no page at {page}", file=sys.stderr)
        return 2
    os.makedirs(arguments.artifacts, exist_ok=True)
    driver = start_engine(arguments.engine)
    try:
        state, output = run_page(driver, page, arguments.gtest)
        check(state, output, any(f.startswith("--gtest_filter") for f in arguments.gtest))
    except Exception:
        traceback.print_exc()
        try:
            path = os.path.join(arguments.artifacts, f"contract-{arguments.engine}-failure.png")
            driver.save_screenshot(path)
            print("screenshot:", path, file=sys.stderr)
        except Exception:  # noqa: BLE001 - the browser may be gone
            pass
        return 1
    finally:
        quit_browser(driver)
    print(f"{arguments.engine} contract: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
