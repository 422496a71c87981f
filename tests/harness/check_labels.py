#!/usr/bin/python3
"""Fails when a test of a build folder carries no label (tests/README.md lists the labels).

Usage: check_labels.py CTEST BUILD_DIR
"""

import json
import subprocess
import sys


def labels_of(build, ctest):
    listing = subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                             capture_output=True, text=True, check=True, timeout=300)
    tests = json.loads(listing.stdout)["tests"]
    return {test["name"]: next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
            for test in tests}


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 64
    labels = labels_of(argv[2], argv[1])
    unlabelled = sorted(name for name, names in labels.items() if not names)
    if not labels:
        print(f"FAIL: no tests listed in {argv[2]}")
        return 1
    if unlabelled:
        print(f"FAIL: {len(unlabelled)} of {len(labels)} tests carry no label: " + ", ".join(unlabelled))
        return 1
    print(f"PASS: all {len(labels)} tests carry labels: "
          + ", ".join(sorted({label for names in labels.values() for label in names})))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
