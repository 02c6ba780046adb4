#!/usr/bin/env python3
"""The release files, as a teacher and a packager meet them.

Usage: release_check.py CHECK BUILD_DIR SOURCE_DIR VERSION
  build    makes them (the `release` target) in BUILD_DIR/release/VERSION
  files    exactly the files there should be, `sha256sum -c SHA256SUMS` passes, the zip holds
           the loose pages, each page says its licence and opens it, the guides are pages
  tarball  the source tarball, unpacked in a scratch folder, is the commit's tree and builds
           with the README's commands (cmake --preset default && cmake --build --preset default)
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import licence_check
import program_table
from check_report import Failed, expect, run, run_named

GUIDES = ("guida", "guide")


def pages(source):
    return ["index"] + program_table.names(source) + list(GUIDES)


def expected_files(source, version):
    files = {f"{page}.html" for page in pages(source)}
    files |= {f"probability-lab_{version}_amd64.deb", f"probability-lab-window_{version}_amd64.deb",
              f"probability-lab-pages-{version}.zip", f"probability-lab-{version}.tar.gz", "SHA256SUMS"}
    return files


def check_build(build):
    made = run(["cmake", "--build", str(build), "--target", "release"])
    expect(made.returncode == 0, f"the release target failed:\n{made.stdout[-4000:]}{made.stderr[-4000:]}")


def check_files(release, source, version):
    present = {p.name for p in release.iterdir()}
    wanted = expected_files(source, version)
    expect(present == wanted, f"missing {sorted(wanted - present)}, unexpected {sorted(present - wanted)}")
    checked = run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=release)
    expect(checked.returncode == 0, f"sha256sum -c: {checked.stdout}{checked.stderr}")
    listed = [line.split("  ", 1)[1] for line in (release / "SHA256SUMS").read_text().splitlines()]
    expect(listed == sorted(wanted - {"SHA256SUMS"}), f"SHA256SUMS lists {listed}")

    # The zip: one folder with the pages, the very files beside it.
    with zipfile.ZipFile(release / f"probability-lab-pages-{version}.zip") as pages_zip:
        names = pages_zip.namelist()
        wanted_members = sorted(f"probability-lab-pages-{version}/{page}.html" for page in pages(source))
        expect(names == wanted_members, f"the zip holds {names}")
        for name in names:
            expect(pages_zip.read(name) == (release / pathlib.PurePath(name).name).read_bytes(),
                   f"{name} in the zip is not the page beside it")

    # Every link of a page leads to a page of the release: the index to the guides too.
    for page in pages(source):
        text = (release / f"{page}.html").read_text(encoding="utf-8")
        for target in re.findall(r'href="([^"#?:]+)"', text):
            expect((release / target).is_file(), f"{page}.html links {target}, which the release has not")
    index = (release / "index.html").read_text(encoding="utf-8")
    expect(all(f'href="{guide}.html"' in index for guide in GUIDES), "the index does not link the guides")
    # Each page says its licence and opens it; the guides are the docs' own text.
    licence_check.check_pages(release, source, pages(source))
    for guide in GUIDES:
        text = (release / f"{guide}.html").read_text(encoding="utf-8")
        title = (source / f"docs/{guide}.md").read_text(encoding="utf-8").splitlines()[0].lstrip("# ")
        expect(f"<title>{title}</title>" in text and f"<h1>{title}</h1>" in text, f"{guide}.html has no title {title!r}")
        expect("<table>" in text, f"{guide}.html has no table: its tables were not made")
    for failure in licence_check.faults.found:
        raise Failed(failure)
    # The README tells a teacher to install and unpack these very files.
    readme = (source / "README.md").read_text(encoding="utf-8")
    for name in (f"probability-lab_{version}_amd64.deb", f"probability-lab-window_{version}_amd64.deb",
                 f"probability-lab-pages-{version}.zip"):
        expect(f"./{name}" in readme or f"`{name}`" in readme, f"the README does not name {name}")


def check_tarball(release, source, version):
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="probability-lab-tarball-"))
    try:
        with tarfile.open(release / f"probability-lab-{version}.tar.gz") as tarball:
            tarball.extractall(scratch)
        top = scratch / f"probability-lab-{version}"
        expect(sorted(p.name for p in scratch.iterdir()) == [top.name], "the tarball is not one folder")
        tracked = run(["git", "-C", str(source), "ls-tree", "-r", "--name-only", "HEAD"]).stdout.split()
        unpacked = sorted(str(p.relative_to(top)) for p in top.rglob("*") if not p.is_dir())
        expect(unpacked == sorted(tracked), "the tarball is not the commit's tree")
        for command in (["cmake", "--preset", "default"], ["cmake", "--build", "--preset", "default"]):
            built = run(command, cwd=top)
            expect(built.returncode == 0, f"{' '.join(command)} in the tarball:\n{built.stdout[-4000:]}{built.stderr[-4000:]}")
        for program in program_table.names(source):
            shown = run([str(top / "build/bin" / program), "--version"])
            expect(shown.stdout.startswith(f"{program} {version}\n"), f"the tarball's {program}: {shown.stdout!r}")
    finally:
        shutil.rmtree(scratch)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    check, build, source, version = sys.argv[1:]
    build, source = pathlib.Path(build), pathlib.Path(source)
    release = build / "release" / version
    checks = {
        "build": lambda: check_build(build),
        "files": lambda: check_files(release, source, version),
        "tarball": lambda: check_tarball(release, source, version),
    }
    run_named(checks, check, __doc__, prefix="release ")


if __name__ == "__main__":
    main()
