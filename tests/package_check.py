#!/usr/bin/env python3
"""The two Debian packages, checked as a school's machine would meet them:
probability-lab (the programs, headless and in a terminal) and
probability-lab-window (the window and the menu entries), which it recommends.

Usage: package_check.py CHECK BUILD_DIR SOURCE_DIR VERSION APP_ID
  build      makes the packages (the `package` target): exactly the two .debs, named as Debian names them
  contents   their file lists and control fields (dpkg-deb): Depends, Recommends, no display
             or sound library below the programs' package
  lintian    no error, warning or pedantic tag from lintian --pedantic on either
  installed  dpkg installs them into a scratch root, the programs' package alone (as
             --no-install-recommends does) and then with the window's: the programs run headless
             and in a terminal, --window names the missing package and then finds its module, the
             menu entries and the metainfo validate, the manual pages render, and removing them
             leaves no file behind
  manual     the manual pages' sources agree with the programs
  icons      the icons in the package are sharp and in the screen's own colours; the small ones
             are the program's pictogram (packaging/programs/<program>/icon.xpm), not a crop
"""
import fcntl
import gzip
import os
import pathlib
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

import program_table
from check_report import Failed, expect, run, run_named

PACKAGE = "probability-lab"
WINDOW_PACKAGE = "probability-lab-window"
# The host that comes in the window's package; every other is the programs'.
WINDOW_HOST = "window"
# The table of programs' rows (programs.cmake), read in main().
TABLE = []
PROGRAMS = []
# The hosts that the programs load when chosen, with the libraries they need:
# the build lists the modules it made (hosts/CMakeLists.txt), read in main().
HOST_MODULES = []
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# The languages of the platform's texts besides English (po/<language>.po).
LANGUAGES = ("it",)


def deb_path(build, version, package=PACKAGE):
    return build / f"{package}_{version}_amd64.deb"


def expected_files(app_id):
    """Each package's files."""
    core = {f"usr/bin/{p}" for p in PROGRAMS}
    core |= {f"usr/lib/{PACKAGE}/hosts/{h}.so" for h in HOST_MODULES if h != WINDOW_HOST}
    core |= {f"usr/share/man/man1/{p}.1.gz" for p in PROGRAMS}
    core |= {f"usr/share/man/{language}/man1/{p}.1.gz" for p in PROGRAMS for language in LANGUAGES}
    core |= {f"usr/share/locale/{language}/LC_MESSAGES/{PACKAGE}.mo" for language in LANGUAGES}
    core |= {f"usr/share/doc/{PACKAGE}/{name}" for name in ("copyright", "changelog.gz", "README.md")}
    # The README's pictures and the teacher's guides, where the README finds them.
    core |= {f"usr/share/doc/{PACKAGE}/docs/{name}" for name in ("guida.md", "guide.md")}
    core |= {f"usr/share/doc/{PACKAGE}/docs/{p}.png" for p in PROGRAMS}
    window = {f"usr/lib/{PACKAGE}/hosts/{WINDOW_HOST}.so"}
    window |= {f"usr/share/applications/{app_id}.{p}.desktop" for p in PROGRAMS}
    window |= {f"usr/share/icons/hicolor/{s}x{s}/apps/{app_id}.{p}.png" for p in PROGRAMS for s in ICON_SIZES}
    window |= {f"usr/share/metainfo/{app_id}.metainfo.xml", f"usr/share/lintian/overrides/{WINDOW_PACKAGE}"}
    window |= {f"usr/share/doc/{WINDOW_PACKAGE}/{name}" for name in ("copyright", "changelog.gz")}
    return {PACKAGE: core, WINDOW_PACKAGE: window}


def readme_pictures(source):
    """The files of docs/ that the README shows or links."""
    return set(re.findall(r"\]\((docs/[^)\s]+)\)", (source / "README.md").read_text(encoding="utf-8")))


def check_build(build, version):
    made = run(["cmake", "--build", str(build), "--target", "package"])
    expect(made.returncode == 0, f"the package target failed:\n{made.stdout}{made.stderr}")
    generated = sorted(re.findall(r"package: (\S+) generated", made.stdout))
    wanted = sorted(str(deb_path(build, version, p)) for p in (PACKAGE, WINDOW_PACKAGE))
    expect(generated == wanted, f"expected exactly {wanted}, CPack made {generated}")


def control_fields(deb):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer", "Depends",
                 "Recommends", "Description"):
        fields[name] = run(["dpkg-deb", "-f", str(deb), name]).stdout.rstrip("\n")
    return fields


def package_files(deb):
    listing = run(["dpkg-deb", "-c", str(deb)])
    expect(listing.returncode == 0, listing.stderr)
    modes = {line.split()[-1][2:]: line.split()[0] for line in listing.stdout.splitlines()}
    return {name: mode for name, mode in modes.items() if not name.endswith("/")}


def depends_names(depends):
    return [d.split(" ")[0] for d in depends.split(", ") if d]


# What a server must not get with the programs: SDL2, the display servers'
# and the sound servers' libraries.
DESKTOP_LIBRARIES = re.compile(r"^(libsdl2|libx11|libxcb|libwayland|libpulse|libasound|libdecor|libgl1|libegl)")


def dependency_closure(names):
    """Every package that installing `names` brings, by Depends and Pre-Depends alone."""
    shown = run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
                 "--no-breaks", "--no-replaces", "--no-enhances", *names])
    expect(shown.returncode == 0, f"apt-cache depends: {shown.stderr}")
    return {line.strip("<>") for line in shown.stdout.splitlines() if not line.startswith(" ")}


def check_contents(build, version, app_id, source):
    expected = expected_files(app_id)
    expected[PACKAGE] |= {f"usr/share/doc/{PACKAGE}/{name}" for name in readme_pictures(source)}
    fields = {}
    for package in (PACKAGE, WINDOW_PACKAGE):
        deb = deb_path(build, version, package)
        files = package_files(deb)
        expect(set(files) == expected[package], f"{package}: missing {sorted(expected[package] - set(files))}, "
                                                f"unexpected {sorted(set(files) - expected[package])}")
        f = fields[package] = control_fields(deb)
        expect(f["Package"] == package and f["Version"] == version and f["Architecture"] == "amd64",
               f"package {f['Package']} {f['Version']} {f['Architecture']}")
        expect(f["Section"] == "education", f"{package}: section {f['Section']}")
        expect(re.fullmatch(r"[^<>]+ <[^@\s]+@[^@\s]+>", f["Maintainer"]) is not None, f"maintainer {f['Maintainer']}")
        summary, _, long_text = f["Description"].partition("\n")
        expect(summary and not summary.lower().startswith(PACKAGE), f"{package}: summary: {summary!r}")
        expect(long_text and not long_text.strip().lower().startswith(PACKAGE),
               f"{package}: the long description starts with the name")
        expect("In italiano:" in long_text, f"{package}: the long description has no Italian sentence")
    core, window = fields[PACKAGE], fields[WINDOW_PACKAGE]
    expect(summary_of(core) != summary_of(window), "both packages have the same summary")
    for p in PROGRAMS:
        mode = package_files(deb_path(build, version))[f"usr/bin/{p}"]
        expect(mode == "-rwxr-xr-x", f"usr/bin/{p} is {mode}")

    # Computed from the binaries: the C++ runtime and the terminal's libraries
    # for the programs, SDL2 for the window; the window in exactly this
    # version of the programs, which recommend it.
    for library in ("libc6", "libstdc++6", "libchafa0", "libsixel1", "libpng16-16"):
        expect(re.search(rf"(^|, ){re.escape(library)} \(>= ", core["Depends"]) is not None,
               f"{PACKAGE}: Depends lacks {library}: {core['Depends']}")
    expect(core["Recommends"] == WINDOW_PACKAGE, f"{PACKAGE}: Recommends {core['Recommends']!r}")
    window_depends = window["Depends"].split(", ")
    expect(f"{PACKAGE} (= {version})" in window_depends and re.search(r"(^|, )libsdl2-2\.0-0 \(>= ", window["Depends"]),
           f"{WINDOW_PACKAGE}: Depends {window['Depends']}")
    # A server's install without recommends: no display or sound library at any depth.
    desktop = sorted(n for n in dependency_closure(depends_names(core["Depends"])) if DESKTOP_LIBRARIES.match(n))
    expect(desktop == [], f"{PACKAGE} brings {desktop}")

    unpacked = pathlib.Path(tempfile.mkdtemp())
    try:
        for package in (PACKAGE, WINDOW_PACKAGE):
            run(["dpkg-deb", "-x", str(deb_path(build, version, package)), str(unpacked)]).check_returncode()
        for p in PROGRAMS:
            kind = run(["file", "-b", str(unpacked / "usr/bin" / p)]).stdout
            expect(", stripped" in kind, f"usr/bin/{p} is not stripped: {kind}")
        for h in HOST_MODULES:
            kind = run(["file", "-b", str(unpacked / f"usr/lib/{PACKAGE}/hosts/{h}.so")]).stdout
            expect("shared object" in kind and ", stripped" in kind, f"the {h} host is not a stripped module: {kind}")
        for s in ICON_SIZES:
            for p in PROGRAMS:
                icon = unpacked / f"usr/share/icons/hicolor/{s}x{s}/apps/{app_id}.{p}.png"
                size = run(["file", "-b", str(icon)]).stdout
                expect(f"PNG image data, {s} x {s}," in size, f"{icon.name} at {s}: {size}")
        for package in (PACKAGE, WINDOW_PACKAGE):
            changelog = gzip.decompress((unpacked / f"usr/share/doc/{package}/changelog.gz").read_bytes()).decode()
            expect(changelog.startswith(f"{PACKAGE} ({version})"), f"{package}: the changelog's newest entry is not this version")
            copyright_file = (unpacked / f"usr/share/doc/{package}/copyright").read_text()
            expect("\nLicense: Expat\n" in copyright_file, f"{package}: its copyright file gives no Expat licence")
        readme = unpacked / f"usr/share/doc/{PACKAGE}/README.md"
        expect(readme.read_bytes() == (source / "README.md").read_bytes(), "the packaged README is not the source's")
    finally:
        shutil.rmtree(unpacked)


def summary_of(fields):
    return fields["Description"].partition("\n")[0]


def check_lintian(build, version):
    debs = [str(deb_path(build, version, p)) for p in (PACKAGE, WINDOW_PACKAGE)]
    checked = run(["lintian", "--pedantic", "--fail-on", "error,warning,pedantic", "--tag-display-limit", "0", *debs])
    print(checked.stdout, end="")
    expect(checked.returncode == 0, f"lintian reports errors, warnings or pedantic tags:\n{checked.stdout}{checked.stderr}")
    tags = [line for line in checked.stdout.splitlines() if re.match(r"[EWP]: ", line)]
    expect(tags == [], f"lintian: {tags}")


def installed_version(name):
    shown = run(["dpkg-query", "-W", "-f", "${Version}", name])
    return shown.stdout if shown.returncode == 0 else None


def check_depends_met_here(depends):
    """The programs are run from the scratch root on this machine's libraries."""
    for dependency in depends.split(", "):
        name, _, constraint = dependency.partition(" ")
        have = installed_version(name)
        expect(have is not None, f"{name} is not installed here")
        if constraint:
            op, wanted = constraint.strip("()").split(" ")
            met = run(["dpkg", "--compare-versions", have, op.replace(">=", "ge"), wanted]).returncode == 0
            expect(met, f"{name} {have} does not meet {constraint}")


# Each manual page's sections, in its language (help2man's own headings in
# Italian where it_IT.UTF-8 is installed, as scripts/install-deps.sh does).
MANUAL_HEADINGS = {
    "man1": ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "EXIT STATUS", "EXAMPLES"),
    "it/man1": ("NOME", "SINTASSI", "DESCRIZIONE", "OPZIONI", "TASTI", "CODICI DI USCITA", "ESEMPI"),
}


DESKTOP_KEYS_IN_BOTH_LANGUAGES = ("Name", "GenericName", "Comment", "Keywords")


def desktop_keys(entry):
    lines = entry.read_text(encoding="utf-8").splitlines()
    expect(lines[0] == "[Desktop Entry]", f"{entry.name} does not start with [Desktop Entry]")
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


def dpkg_in(root, *args):
    return run(["dpkg", f"--root={root}", "--force-not-root", "--force-depends", "--no-triggers", *args])


def run_in_terminal(argv, env, timeout=60):
    """Runs argv on a pseudo-terminal of 80x25 cells, as a shell in a terminal would: its exit code and
    what it wrote."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    written = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other side closed: the program ended
                break
            if not chunk:
                break
            written += chunk
        elif process.poll() is not None:
            break
    os.close(master)
    try:
        code = process.wait(timeout=max(1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        process.kill()
        code = process.wait()
    return code, written


def scratch_root():
    root = pathlib.Path(tempfile.mkdtemp())
    for folder in ("var/lib/dpkg/updates", "var/lib/dpkg/info"):
        (root / folder).mkdir(parents=True)
    (root / "var/lib/dpkg/status").touch()
    return root


def check_programs_alone(root, version):
    """The programs' package without its recommends, as a server has it."""
    share = root / "usr/share"
    expect(not (share / "applications").exists() and not (share / "icons").exists(),
           "menu entries or icons come without the window's package")
    for p in PROGRAMS:
        program = root / "usr/bin" / p
        bare = {"PATH": "/usr/bin:/bin"}
        ran = run([str(program), "--headless", "--keys", row(p)["icon_keys"]], timeout=60, env=bare)
        expect(ran.returncode == 0, f"installed {p} ended with {ran.returncode}: {ran.stderr}")
        # In a terminal: the terminal host's module found beside the program, the run drawn and ended.
        code, written = run_in_terminal([str(program), "--terminal", "--speed", "100", "--keys", row(p)["icon_keys"]],
                                        dict(bare, TERM="xterm-256color", LC_ALL="C.UTF-8"))
        expect(code == 0 and len(written) > 2000, f"installed {p} --terminal ended with {code}: {written[-300:]!r}")
        tried = run([str(program), "--window"], stdin=subprocess.DEVNULL, env=dict(bare, DISPLAY=":0"))
        expect(tried.returncode == 2 and f"(the package {WINDOW_PACKAGE} has it)" in tried.stderr,
               f"installed {p} --window without {WINDOW_PACKAGE}: {tried.stderr}")
        shown = run([str(program), "--version"])
        expect(shown.stdout.startswith(f"{p} {version}\n"), f"installed {p} --version: {shown.stdout!r}")
        # Its texts' catalogue found beside it, in a locale this machine may lack.
        italian = run([str(program), "--help"], env={"PATH": "/usr/bin:/bin", "LANG": "it_CH.UTF-8"}).stdout
        expect(italian.startswith(f"{p} - ") and "Uso: " in italian, f"installed {p} --help in Italian: {italian}")
        for folder, headings in MANUAL_HEADINGS.items():
            page = run(["man", "--warnings", "-l", str(share / f"man/{folder}/{p}.1.gz")],
                       env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
            expect(page.returncode == 0 and page.stderr == "", f"man {folder} {p}: {page.stderr}")
            for heading in headings:
                expect(re.search(rf"^{heading}$", page.stdout, re.MULTILINE) is not None,
                       f"man {folder} {p} has no {heading}")
            expect(f"{p} {version}" in page.stdout, f"man {folder} {p} does not give the version")


def check_window_added(root, app_id):
    """With the window's package too, as a desktop has it."""
    share = root / "usr/share"
    for p in PROGRAMS:
        entry = share / f"applications/{app_id}.{p}.desktop"
        validated = run(["desktop-file-validate", str(entry)])
        expect(validated.returncode == 0 and validated.stdout + validated.stderr == "",
               f"{entry.name}: {validated.stdout}{validated.stderr}")
        keys = desktop_keys(entry)
        for key in DESKTOP_KEYS_IN_BOTH_LANGUAGES:
            if key == "Keywords" and not row(p)["keywords"]:
                expect(key not in keys, f"{entry.name} has {key}, its row none")
                continue
            expect(keys.get(key) and keys.get(f"{key}[it]"), f"{entry.name} lacks {key} or {key}[it]")
        wanted = {"Exec": f"{p} --window", "Icon": f"{app_id}.{p}", "Terminal": "false",
                  "Categories": "".join(c + ";" for c in row(p)["categories"]), "Type": "Application",
                  "StartupWMClass": p, "Name[it]": row(p)["lesson"]}
        got = {key: keys.get(key) for key in wanted}
        expect(got == wanted, f"{entry.name}: {got}, not {wanted}")
        # The window's module found and loaded: it starts, and says why no window opens here.
        tried = run([str(root / "usr/bin" / p), "--window"], stdin=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin"})
        expect(tried.returncode == 2 and "no display" in tried.stderr, f"installed {p} --window: {tried.stderr}")
    metainfo = share / f"metainfo/{app_id}.metainfo.xml"
    validated = run(["appstreamcli", "validate", "--no-net", str(metainfo)])
    expect(validated.returncode == 0, f"{metainfo.name}: {validated.stdout}{validated.stderr}")


def check_installed(build, version, app_id):
    core, window = deb_path(build, version), deb_path(build, version, WINDOW_PACKAGE)
    check_depends_met_here(control_fields(core)["Depends"])
    check_depends_met_here(", ".join(d for d in control_fields(window)["Depends"].split(", ")
                                     if not d.startswith(PACKAGE + " ")))
    root = scratch_root()
    try:
        installing = dpkg_in(root, "-i", str(core))
        expect(installing.returncode == 0, f"dpkg -i {core.name}: {installing.stderr}")
        check_programs_alone(root, version)
        installing = dpkg_in(root, "-i", str(window))
        expect(installing.returncode == 0, f"dpkg -i {window.name}: {installing.stderr}")
        check_window_added(root, app_id)

        for package in (WINDOW_PACKAGE, PACKAGE):
            removing = dpkg_in(root, "-r", package)
            expect(removing.returncode == 0, f"dpkg -r {package}: {removing.stderr}")
        left = [str(path.relative_to(root)) for path in root.rglob("*")
                if not path.is_dir() and not str(path.relative_to(root)).startswith("var/lib/dpkg")]
        expect(left == [], f"left behind after removal: {left}")
        expect(not (root / "usr").exists(), "the packages' folders stay after removal")
    finally:
        shutil.rmtree(root)


def help_text(program, env):
    return run([str(program), "--help"], env=env, stdin=subprocess.DEVNULL).stdout


def row(program):
    return next(r for r in TABLE if r["name"] == program)


def screens(program):
    """Key scripts that stop a program at each of its screens (a script that
    ends while the program waits leaves the screen as it is then)."""
    return ["", *row(program)["screen_keys"]]


def screen_lines(program, keys):
    with tempfile.TemporaryDirectory() as folder:
        grid = pathlib.Path(folder) / "grid.txt"
        run([str(program), "--headless", "--keys", keys, "--text", str(grid)], timeout=60)
        return grid.read_text(encoding="utf-8").splitlines()


def quoted_screen_texts(h2m):
    """What a page quotes from the screens: "TEXT" in bold between quotes, or a (word) in bold."""
    quoted = re.findall(r'^\.RB \(?\\\(dq ("(?:[^"\\]|\\.)*"|\S+) \\\(dq', h2m, re.MULTILINE)
    quoted += re.findall(r"^\.RB \( (\S+) \)", h2m, re.MULTILINE)
    return [t.strip('"').replace("\\ ", " ").replace("\\(ga", "`") for t in quoted]


# Per language: the environment of its --help, the heading of its exit codes
# there, and the headings of the exit codes and of the options in the manual
# pages' own sections.
MANUAL_LANGUAGES = {
    "en": ({}, "Exit codes:", "[EXIT STATUS]", "man1", "OPTIONS"),
    "it": ({"LANG": "it_IT.UTF-8"}, "Codici di uscita:", "[CODICI DI USCITA]", "it/man1", "OPZIONI"),
}


def section(h2m, heading):
    return h2m.split(heading)[1].split("\n[")[0]


def exit_codes_in_page(h2m, heading):
    return sorted(re.findall(r"^\.B (\d+)$", section(h2m, heading), re.MULTILINE))


def exit_codes_in_help(help, heading):
    return sorted(re.findall(r"(?:: |, )(\d+) ", heading + help.split(heading)[1]))


def options_in_page(page, heading):
    """The options that a manual page's OPTIONS section explains: those on the line after each .TP."""
    lines = page.split(f"\n.SH {heading}\n")[1].split("\n.SH ")[0].splitlines()
    tagged = [lines[i + 1] for i, line in enumerate(lines[:-1]) if line == ".TP"]
    return sorted({name.replace("\\-", "-") for line in tagged for name in re.findall(r"\\-(?:\\-[a-z]|h\b)[a-z\\-]*", line)})


def options_in_help(help):
    """The options --help lists, in the paragraph after the usage line."""
    listed = help.split("\n\n")[1]
    found = set()
    for short, long in re.findall(r"^ {2}(?:(-h),)?(--[a-z-]+)", listed, re.MULTILINE):
        found |= {short, long} - {""}
    return sorted(found)


def check_manual(build, source):
    bare = {"PATH": "/usr/bin:/bin"}
    # Whatever the builder's machine has: a display, a terminal type and width. Only the
    # language may change --help.
    machine = dict(bare, DISPLAY=":0", WAYLAND_DISPLAY="wayland-0", TERM="xterm-256color", COLUMNS="40")
    for language, (environment, help_heading, status_heading, folder, options_heading) in MANUAL_LANGUAGES.items():
        common = (source / "packaging/man" / language / "common.h2m").read_text(encoding="utf-8")
        for p in PROGRAMS:
            program = build / "bin" / p
            help = help_text(program, dict(bare, **environment))
            expect(help == help_text(program, dict(machine, **environment)),
                   f"{p} --help in {language} depends on the environment")
            in_page, in_help = exit_codes_in_page(common, status_heading), exit_codes_in_help(help, help_heading)
            expect(in_page and in_page == in_help,
                   f"{p} {language}: exit codes {in_page} in man/{language}/common.h2m, {in_help} in --help")
            page = gzip.decompress((build / "packaging/generated/man" / folder / f"{p}.1.gz").read_bytes()).decode()
            in_page, in_help = options_in_page(page, options_heading), options_in_help(help)
            expect(len(in_help) > 10 and in_page == in_help,
                   f"{p} {language}: its manual page explains {in_page}, --help lists {in_help}")

    # Each lesson's name in the table is its screens' (every word, in order, in any case: the
    # menu, the manual pages, the index and the window take it from there).
    for p in PROGRAMS:
        shown = " ".join(line for keys in screens(p) for line in screen_lines(build / "bin" / p, keys)).lower()
        words = row(p)["lesson"].lower().split()
        pattern = r"\s+(?:.*\s)?".join(re.escape(word) for word in words)
        expect(re.search(rf"(?<!\w){pattern}(?!\w)", shown) is not None,
               f"the lesson's name {row(p)['lesson']!r} of {p} is not what its screens write")

    # What a program's own sections quote from its screens is on them.
    for p in PROGRAMS:
        own_pages = sorted((source / "packaging/programs" / p).glob("man.*.h2m"))
        if not own_pages:
            continue
        program = build / "bin" / p
        lines = [line for keys in screens(p) for line in screen_lines(program, keys)]
        for own in own_pages:
            texts = quoted_screen_texts(own.read_text(encoding="utf-8"))
            expect(len(texts) >= 3, f"{own.relative_to(source)} quotes only {texts} from the screens")
            for text in texts:
                expect(any(text in line for line in lines),
                       f"{own.relative_to(source)} quotes {text!r}, which no screen of {p} shows")
            # As a reader sees the page: no quoted text, nor any word, cut by a hyphen.
            folder = MANUAL_LANGUAGES[own.stem.split(".")[1]][3]
            shown = run(["man", "-l", str(build / "packaging/generated/man" / folder / f"{p}.1.gz")],
                        env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80", "LC_ALL": "C.UTF-8"}).stdout
            words = " ".join(shown.split())
            for text in texts:
                expect(" ".join(text.split()) in words, f"man {folder} {p} cuts {text!r}")
            cut = [line for line in shown.splitlines() if line.rstrip().endswith("\u2010")]
            expect(not cut, f"man {folder} {p} hyphenates: {cut}")


def imagemagick(tool):
    """ImageMagick's tool under its Debian name, as the build uses it."""
    return shutil.which(f"{tool}-im6.q16") or tool


def colours(image):
    listed = run([imagemagick("convert"), str(image), "-unique-colors", "txt:-"])
    expect(listed.returncode == 0, listed.stderr)
    return set(re.findall(r"#[0-9A-F]{6}", listed.stdout))


def blocks_differ(image, across, down):
    """How many pixels change when each across x down block is made one pixel and back."""
    convert = imagemagick("convert")
    with tempfile.TemporaryDirectory() as folder:
        blocky = pathlib.Path(folder) / "blocky.png"
        run([convert, str(image), "-sample", f"{100 / across}%x{100 / down}%",
             "-sample", f"{across * 100}%x{down * 100}%", str(blocky)]).check_returncode()
        compared = run([imagemagick("compare"), "-metric", "AE", str(image), str(blocky), "null:"])
        return int(float(compared.stderr.split()[0]))


# The icons at these sizes are the program's pictogram, where it has one.
PICTOGRAM_SIZES = (16, 32, 48)


def crop_factors(source, program, size, screen_height):
    """The whole factors of a crop icon: from the program's icon_crops.txt, or make_icons.sh's default."""
    crops = source / "packaging/programs" / program / "icon_crops.txt"
    if crops.is_file():
        for line in crops.read_text(encoding="utf-8").splitlines():
            fields = line.split()
            if fields and not line.startswith("#") and int(fields[0]) == size:
                return int(fields[3]), int(fields[4])
    factor = 1
    while screen_height * factor < size:
        factor *= 2
    return factor, factor


def pixels(image):
    """(width, height, rows of RGB bytes) of a picture."""
    convert = imagemagick("convert")
    size = run([imagemagick("identify"), "-format", "%w %h", str(image)]).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run([convert, str(image), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return width, height, [raw[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def found_in(picture, screen):
    """Whether `picture` (its rows of pixels) appears anywhere in `screen`, pixel for pixel."""
    _, height, rows = picture
    _, screen_height, screen_rows = screen
    for top in range(screen_height - height + 1):
        at = screen_rows[top].find(rows[0])
        while at >= 0:
            if at % 3 == 0 and all(screen_rows[top + k][at:at + len(rows[k])] == rows[k] for k in range(height)):
                return True
            at = screen_rows[top].find(rows[0], at + 1)
    return False


def check_icons(build, source, version, app_id):
    """Every icon is sharp and in its screen's colours; the small ones are the
    program's pictogram, in all of its colours, and no crop of its screen."""
    unpacked = pathlib.Path(tempfile.mkdtemp())
    try:
        run(["dpkg-deb", "-x", str(deb_path(build, version, WINDOW_PACKAGE)), str(unpacked)]).check_returncode()
        for p in PROGRAMS:
            screen_png = build / "packaging/generated/icons" / f"{p}-screen.png"
            screen = colours(screen_png)
            pictogram = source / "packaging/programs" / p / "icon.xpm"
            for s in ICON_SIZES:
                icon = unpacked / f"usr/share/icons/hicolor/{s}x{s}/apps/{app_id}.{p}.png"
                own = colours(icon)
                expect(len(own) >= 2 and own <= screen, f"{p} at {s}: colours {own}, the screen's {screen}")
                if s in PICTOGRAM_SIZES and pictogram.is_file():
                    expect(own == colours(pictogram), f"{p} at {s}: colours {own}, its pictogram's {colours(pictogram)}")
                    grid = pixels(pictogram)[0]
                    across = down = s // grid
                    with tempfile.TemporaryDirectory() as folder:
                        small = pathlib.Path(folder) / "small.png"
                        run([imagemagick("convert"), str(icon), "-sample", f"{grid}x{grid}", str(small)]).check_returncode()
                        expect(not found_in(pixels(small), pixels(screen_png)),
                               f"{p} at {s}: a crop of its screen, not its pictogram")
                else:
                    across, down = crop_factors(source, p, s, pixels(screen_png)[1])
                changed = blocks_differ(icon, across, down)
                expect(changed == 0, f"{p} at {s}: {changed} pixels break the {across}x{down} blocks")
    finally:
        shutil.rmtree(unpacked)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    check, build, source, version, app_id = sys.argv[1:]
    build, source = pathlib.Path(build), pathlib.Path(source)
    TABLE[:] = program_table.programs(source)
    PROGRAMS[:] = [r["name"] for r in TABLE]
    HOST_MODULES.extend((build / "hosts" / "host_modules.txt").read_text().split())
    checks = {
        "build": lambda: check_build(build, version),
        "contents": lambda: check_contents(build, version, app_id, source),
        "lintian": lambda: check_lintian(build, version),
        "installed": lambda: check_installed(build, version, app_id),
        "manual": lambda: check_manual(build, source),
        "icons": lambda: check_icons(build, source, version, app_id),
    }
    run_named(checks, check, __doc__)


if __name__ == "__main__":
    main()
