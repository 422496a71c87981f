"""Waiting for the state a person would look for, and steps that act and then wait for it.

Every test and benchmark of the harness waits through `wait_for` and acts through `step`."""

import time


class E2EFailure(Exception):
    """A check of the game failed; the message says what was expected and what was seen."""


# Tests of an error that says a read met an object which had left the accessibility tree while
# it was read (a deal replaces the cards); a11y adds its own. Such a read is not an answer: the
# wait reads again.
VANISHED = []


def vanished(error):
    return any(test(error) for test in VANISHED)


def wait_for(condition, timeout, message, interval=0.02):
    """Polls `condition` until it returns a true value, which is returned.

    A read that meets a vanished object counts as "not yet"; only the state at the end of the
    wait decides. `message` may be a function, called when the wait gives up, to tell what was
    seen then."""
    deadline = time.monotonic() + timeout
    while True:
        gone = None
        try:
            value = condition()
        except Exception as error:  # noqa: BLE001 - only vanished objects are let through
            if not vanished(error):
                raise
            value, gone = None, error
        if value:
            return value
        if time.monotonic() >= deadline:
            text = message() if callable(message) else message
            if gone is not None:
                text += f"; the last read met an object that had left the tree ({gone})"
            raise E2EFailure(f"{text} (waited {timeout} s)")
        time.sleep(interval)


def step(act, result, what, timeout=30, notice_after=10, lost=None):
    """Does `act` once, then waits for `result`, the state it causes, and returns it.

    A step may be lost (a key or click that came before the window took it): when `result` has
    not come after `notice_after` s and `lost()` says the state that the step acts on is still
    there unchanged, the step is done once more, and the failure says so. Without `lost` the
    step is never repeated."""
    act()
    try:
        return wait_for(result, notice_after, "")
    except E2EFailure:
        pass
    if lost is None or not lost():
        return wait_for(result, max(timeout - notice_after, 1), what)
    act()
    return wait_for(result, max(timeout - notice_after, 1),
                    lambda: f"{what() if callable(what) else what}, also after the step was repeated once "
                            f"(nothing had come of it in {notice_after} s)")
