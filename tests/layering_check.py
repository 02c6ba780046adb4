#!/usr/bin/env python3
"""What the include directories cannot refuse, refused here.

Each layer may include its own headers, the headers of the layers it is
allowed to see, and a list of standard headers. The compiler already refuses
a header of a higher layer (its directory is not on the include path); this
check refuses what bypasses the include path (a quoted "../" include), what a
program could see but must not name (a values or machine header, seen through
the services), and the standard and system headers that would let the pure
layers do I/O or read a clock. Usage: layering_check.py ROOT
"""
import pathlib
import re
import sys

import program_table

# Standard headers any layer may use: no I/O, no clock, no threads.
PURE_STD = {
    "algorithm", "array", "bit", "cassert", "cctype", "climits", "cmath", "cstddef", "cstdint",
    "cstdlib", "cstring", "charconv", "functional", "initializer_list", "iterator", "limits", "memory",
    "numeric", "optional", "span", "string", "string_view", "type_traits", "utility", "vector",
    "deque",
}
# The services format messages (snprintf) but still read no clock and no file.
SERVICES_STD = PURE_STD | {"cstdio"}

# For each layer: its folders, the folders whose headers it may name, and the
# system headers it may include.
LAYERS = {
    "values": (["screen/values"], ["screen/values"], PURE_STD),
    "machine": (["screen/machine"], ["screen/values", "screen/machine"], PURE_STD),
    "services": (["screen/services"], ["screen/values", "screen/machine", "screen/services"], SERVICES_STD),
}
# The programs, from the table of programs, see only the services.
PROGRAMS_LAYER = (["screen/services"], PURE_STD)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def headers_in(root, folders):
    names = set()
    for folder in folders:
        names |= {p.name for p in (root / folder).glob("*.h")}
    return names


def check_layer(root, name, folders, visible, allowed_std):
    problems = []
    allowed_headers = headers_in(root, visible)
    for folder in folders:
        own = headers_in(root, [folder])
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".cpp", ".h"):
                continue
            for kind, header in INCLUDE.findall(source.read_text(encoding="utf-8")):
                where = f"{source.relative_to(root)}: {kind}{header}"
                if kind == '"':
                    if "/" in header:
                        problems.append(f"{where}: a path in a quoted include bypasses the layers")
                    elif header not in allowed_headers and header not in own:
                        problems.append(f"{where}: not a header the {name} layer may see")
                elif header not in allowed_std:
                    problems.append(f"{where}: a system header the {name} layer may not use")
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: layering_check.py ROOT", file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    try:
        LAYERS["programs"] = (program_table.names(root), *PROGRAMS_LAYER)
    except FileNotFoundError as missing:
        print(f"{missing}: not the project's root", file=sys.stderr)
        return 2
    for name, (folders, visible, _) in LAYERS.items():
        for folder in folders + visible:
            if not any((root / folder).glob("*.h")) and not any((root / folder).glob("*.cpp")):
                print(f"{root}: no sources in {folder}: not the project's root", file=sys.stderr)
                return 2
    problems = []
    for name, (folders, visible, allowed_std) in LAYERS.items():
        problems += check_layer(root, name, folders, visible, allowed_std)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
