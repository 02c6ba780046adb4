#!/usr/bin/env python3
"""Every ctest entry of a build carries exactly one of the test labels, so that
a preset chosen by label (`ctest --preset unit`) leaves no test out unseen.

Usage: label_check.py CTEST BUILD_DIR LABEL... : asks ctest for the build's
tests (the gtest cases too, which ctest learns from the built executables)
and names each test whose labels are not one of LABEL.
"""
import json
import subprocess
import sys


def labels_of(test):
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            return prop["value"]
    return []


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    ctest, build_dir, allowed = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    listed = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, capture_output=True, text=True)
    if listed.returncode != 0:
        print("FAIL: ctest --show-only in %s: %s" % (build_dir, listed.stderr.strip()))
        return 1
    tests = json.loads(listed.stdout)["tests"]
    if not tests:
        print("FAIL: ctest lists no tests in %s" % build_dir)
        return 1
    wrong = [(t["name"], labels_of(t)) for t in tests
             if len(labels_of(t)) != 1 or labels_of(t)[0] not in allowed]
    for name, labels in wrong:
        print("FAIL: %s has the labels %s, not one of %s" % (name, labels or "(none)", " ".join(sorted(allowed))))
    if wrong:
        print("(tests/labelled_tests.cmake adds a test with its label)")
        return 1
    print("ok: all %d tests have one of the labels %s" % (len(tests), " ".join(sorted(allowed))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
