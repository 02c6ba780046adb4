#!/usr/bin/env python3
"""The MIT licence everywhere it is said: LICENSE, the packages' copyright
files (machine-readable, with the licences of what the programs and the
pages carry inside, as Debian's own copyright files of those parts state
them), --version in both languages, the metainfo, and each page of the
browser edition where PAGES_DIR is given.

Usage: licence_check.py BUILD_DIR SOURCE_DIR [PAGES_DIR]
"""
import html
import os
import re
import subprocess
import sys
from pathlib import Path

import program_table
from check_report import Faults

HOLDER = "The probability-lab authors"
faults = Faults()
expect = faults.expect


def paragraphs(text):
    return [p.strip("\n") for p in re.split(r"\n\s*\n", text) if p.strip()]


def fields(paragraph):
    """A copyright file's paragraph as {field: value}, continuation lines kept."""
    out, name = {}, None
    for line in paragraph.split("\n"):
        if line[:1] in (" ", "\t") and name:
            out[name] += "\n" + line
        elif ":" in line:
            name, value = line.split(":", 1)
            out[name] = value.strip()
    return out


def licence_body(license_file):
    """LICENSE's permission and warranty text, as a copyright file writes it."""
    lines = license_file.read_text().split("\n")[4:]
    return "\n".join(" " + (line or ".") for line in "\n".join(lines).strip("\n").split("\n"))


def check_copyright(path, body, embedded):
    text = path.read_text()
    parts = [fields(p) for p in paragraphs(text)]
    expect(parts[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"),
           f"{path.name}: not in the machine-readable format")
    files = [p for p in parts if "Files" in p]
    expect(files and files[0]["Files"] == "*" and files[0]["Copyright"] == f"2026 {HOLDER}"
           and files[0]["License"] == "Expat", f"{path.name}: Files: * is not Expat of {HOLDER}: {files[:1]}")
    # Every licence named has its text in a paragraph of its own.
    standalone = {p["License"].split("\n")[0]: p for p in parts if "License" in p and "Files" not in p}
    for p in files:
        for name in re.split(r" and | or ", p["License"]):
            expect(name in standalone, f"{path.name}: {p['Files']}: no text for the licence {name}")
    expect("Expat" in standalone and "\n" + body in "\n" + text,
           f"{path.name}: its Expat text is not LICENSE's")
    for name, debian in embedded.items():
        if not debian.exists():
            print(f"licence_check: {debian} is not installed: {name} not compared")
            continue
        expect(name in standalone and "License: " + standalone[name]["License"] in debian.read_text(),
               f"{path.name}: the text of {name} is not the one in {debian}")


def check_version(bin_dir, programs):
    for program in programs:
        for env, line in (({"LANG": "C"}, "License MIT: "), ({"LANGUAGE": "it", "LANG": "it_IT.UTF-8"}, "Licenza MIT: ")):
            shown = subprocess.run([str(bin_dir / program), "--version"], capture_output=True, text=True,
                                   env=dict(os.environ, LC_ALL="", **env)).stdout.split("\n")
            expect(len(shown) == 4 and shown[1] == f"Copyright (C) 2026 {HOLDER}" and shown[2].startswith(line),
                   f"{program} --version under {env}: {shown}")


def check_metainfo(build):
    for metainfo in (build / "packaging/generated").glob("*.metainfo.xml"):
        text = metainfo.read_text()
        for tag in ("project_license", "metadata_license"):
            expect(f"<{tag}>MIT</{tag}>" in text, f"{metainfo.name}: no <{tag}>MIT</{tag}>")
        expect(f"<developer_name>{HOLDER}</developer_name>" in text, f"{metainfo.name}: the developer is not {HOLDER}")


def check_pages(pages, source, names):
    """Each page of `names` in the folder `pages`: the line at its foot, and the whole text it
    opens, inside the file."""
    licence = (source / "LICENSE").read_text()
    notices = (source / "packaging/page_notices.txt").read_text()
    version = re.search(r"project\(\S+ VERSION (\S+)", (source / "CMakeLists.txt").read_text()).group(1)
    for name in (n + ".html" for n in names):
        page = (pages / name).read_text()
        found = re.search(r'<details id="licence">.*?<summary>(.*?)</summary>.*?<pre>(.*?)</pre>', page, re.S)
        expect(found is not None, f"{name}: no licence line")
        if found:
            expect(found.group(1) == f"MIT licence · version {version}", f"{name}: the line says {found.group(1)!r}")
            expect(f"'Licenza MIT · versione ' : 'MIT licence · version ') + '{version}'" in page,
                   f"{name}: no Italian line")
            expect(html.unescape(found.group(2)) == licence + "\n" + notices, f"{name}: the text it opens is not LICENSE's and the notices")


def main():
    build, source = Path(sys.argv[1]), Path(sys.argv[2])
    body = licence_body(source / "LICENSE")
    expect(re.match(rf"MIT License\n\nCopyright \(c\) 2026 {HOLDER}\n\n", (source / "LICENSE").read_text()) is not None,
           "LICENSE does not start with the MIT licence's title and the holder")
    check_copyright(source / "packaging/copyright", body,
                    {"BSD-3-clause": Path("/usr/share/doc/libcli11-dev/copyright")})
    check_copyright(source / "packaging/copyright-window", body, {})
    # What the pages carry: each paragraph as Debian's emscripten states it.
    emscripten = Path("/usr/share/doc/emscripten/copyright")
    if emscripten.exists():
        debian = emscripten.read_text()
        for p in paragraphs((source / "packaging/page_notices.txt").read_text()):
            if p.startswith(("Files:", "License:")):
                expect(p in debian, f"page_notices.txt: not in {emscripten}: {p[:60]}")
    check_version(build / "bin", program_table.names(source))
    check_metainfo(build)
    if len(sys.argv) > 3:
        check_pages(Path(sys.argv[3]), source, ["index"] + program_table.names(source))
    return faults.report("licence_check")


if __name__ == "__main__":
    sys.exit(main())
