#!/usr/bin/env python3
"""scripts/install-deps.sh in its two forms, as the README uses them: the first
(building and running) brings no browser, terminal emulator or compiler beyond
g++ at any depth of its Debian packages' dependencies; --tests adds to it;
--print installs nothing; the README's two commands use the two forms.

Usage: install_deps_check.py SOURCE_DIR
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

from check_report import Faults

faults = Faults()
expect = faults.expect


def printed(source, *options):
    """The packages `install-deps.sh OPTIONS --print` names, run with an apt-get and an npm that
    only say they were called."""
    with tempfile.TemporaryDirectory() as stubs:
        called = pathlib.Path(stubs) / "called"
        for tool in ("apt-get", "npm"):
            stub = pathlib.Path(stubs) / tool
            stub.write_text(f"#!/bin/sh\necho {tool} >> {called}\n")
            stub.chmod(0o755)
        shown = subprocess.run(["sh", str(source / "scripts/install-deps.sh"), *options, "--print"],
                               capture_output=True, text=True, env=dict(os.environ, PATH=f"{stubs}:/usr/bin:/bin"))
        expect(shown.returncode == 0, f"install-deps.sh {' '.join(options)} --print: {shown.stderr}")
        expect(not called.exists(), f"install-deps.sh {' '.join(options)} --print ran {called.read_text().split() if called.exists() else ''}")
    return shown.stdout.split()


def closure(packages):
    """Every package that installing `packages` without recommends brings, with what each provides."""
    shown = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
                            "--no-breaks", "--no-replaces", "--no-enhances", *packages], capture_output=True, text=True)
    expect(shown.returncode == 0, f"apt-cache depends: {shown.stderr}")
    names = sorted({line for line in shown.stdout.splitlines() if not line.startswith(" ") and not line.startswith("<")})
    details = subprocess.run(["apt-cache", "show", "--no-all-versions", *names], capture_output=True, text=True).stdout
    provides = {}
    for stanza in details.split("\n\n"):
        name = re.search(r"^Package: (\S+)", stanza, re.M)
        if name:
            given = re.search(r"^Provides: (.*)$", stanza, re.M)
            provides[name.group(1)] = [p.split(" ")[0] for p in given.group(1).split(", ")] if given else []
    return provides


# What a teacher's machine must not get from the first command: a browser, a
# terminal emulator, another compiler or the web's toolchain.
UNWANTED_PROVIDES = {"www-browser", "gnome-www-browser", "x-www-browser", "x-terminal-emulator", "c-compiler",
                     "fortran-compiler", "c++-compiler"}
UNWANTED_NAMES = re.compile(r"^(clang|llvm|emscripten|nodejs|npm|chromium|firefox|xterm|kitty|mlterm|rustc|gfortran)")
ALLOWED_COMPILERS = re.compile(r"^(g\+\+|gcc|cpp)(-\d+)?$")


def unwanted(provides):
    found = []
    for name, given in provides.items():
        if ALLOWED_COMPILERS.match(name):
            continue
        if UNWANTED_NAMES.match(name) or UNWANTED_PROVIDES & set(given):
            found.append(name)
    return sorted(found)


def main():
    source = pathlib.Path(sys.argv[1])
    plain, tests = printed(source), printed(source, "--tests")
    expect(plain and set(plain) < set(tests), "--tests does not add to the first form's packages")
    expect(unwanted(closure(plain)) == [], f"the first form brings {unwanted(closure(plain))}")
    # The check finds what it looks for: the test suite's set has a browser and terminals.
    expect({"chromium", "xterm", "kitty"} <= set(unwanted(closure(tests))), "the check finds no browser in --tests")
    readme = (source / "README.md").read_text(encoding="utf-8")
    for form, then in (("sh scripts/install-deps.sh && ", "build/bin/"), ("sh scripts/install-deps.sh --tests && ", "ctest ")):
        expect(re.search(rf"^{re.escape(form)}cmake --preset default && cmake --build --preset default && {then}",
                         readme, re.M) is not None, f"the README has no command starting {form!r} and running {then!r}")
    return faults.report("install_deps_check")


if __name__ == "__main__":
    sys.exit(main())
