"""How the check scripts say what they found.

A check that stops at its first fault: `expect` raises `Failed`, and
`run_named` runs the one check the command line names and says how it went.
A check that says every fault it finds: `Faults.expect` notes each one, and
`Faults.report` prints them all and gives the exit code.
"""
import subprocess
import sys


class Failed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failed(message)


def run(args, **kwargs):
    """A command's run, its output as text."""
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def run_named(checks, name, usage, prefix=""):
    """Runs checks[name]; exits with `usage` where there is no such check,
    and with the fault where it fails."""
    if name not in checks:
        sys.exit(usage)
    try:
        checks[name]()
    except Failed as failure:
        sys.exit(f"{prefix}{name}: {failure}")
    print(f"{prefix}{name}: ok")


class Faults:
    def __init__(self):
        self.found = []

    def expect(self, condition, message):
        if not condition:
            self.found.append(message)

    def report(self, name):
        """Prints every fault and the verdict; the exit code."""
        for fault in self.found:
            print("FAIL:", fault)
        print(f"{name}:", "failed" if self.found else "passed")
        return 1 if self.found else 0
