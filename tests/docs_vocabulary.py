#!/usr/bin/env python3
"""The texts a teacher reads, in plain words: none of the developers' words
for how the programs are run (host, headless, virtual time, sextant, in
English or Italian; an option's own name, such as --headless, is what the
teacher types and may stand), and no word repeated in brackets after itself,
as in "i cappelli (cappelli)".

Usage: docs_vocabulary.py FILE...
Each FILE is a text (Markdown, plain text) or a manual page (.1 or .1.gz),
which is read as man shows it.
"""
import os
import pathlib
import re
import subprocess
import sys

# Each developers' word, as a pattern, with what to say of it.
WORDS = {
    r"\bhosts?\b": "host",
    r"(?<!-)\bheadless\b": "headless (say what the teacher sees: nothing shown, no pauses)",
    r"\bvirtual\s+time\b|\btempo\s+virtuale\b": "virtual time",
    r"\bsextants?\b|\bsestant[ei]\b": "sextant",
}
REPEATED_IN_BRACKETS = re.compile(r"\b(\w+)\s+\(\1\)", re.IGNORECASE)


def shown_text(path):
    if path.suffix == ".gz" or path.suffix == ".1":
        env = dict(os.environ, MANWIDTH="1000", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        shown = subprocess.run(["man", "-l", "-P", "cat", str(path)], capture_output=True, text=True, env=env)
        if shown.returncode != 0 or not shown.stdout.strip():
            raise SystemExit(f"{path}: man cannot show it: {shown.stderr}")
        # Hyphenation and bold or underlined letters would hide a word.
        return re.sub(r".\x08", "", shown.stdout)
    return path.read_text(encoding="utf-8")


def problems_in(path):
    """Each problem with its line; a word broken across lines is found too."""
    text = shown_text(path)
    line_of = lambda at: text.count("\n", 0, at) + 1
    found = []
    for pattern, word in WORDS.items():
        for match in re.finditer(pattern, text, re.IGNORECASE):
            found.append(f"{path}:{line_of(match.start())}: '{word}': {' '.join(match.group(0).split())}")
    for repeated in REPEATED_IN_BRACKETS.finditer(text):
        found.append(f"{path}:{line_of(repeated.start())}: '{repeated.group(0)}' says the same word twice")
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    problems = []
    for name in sys.argv[1:]:
        path = pathlib.Path(name)
        if not path.is_file():
            sys.exit(f"{path}: no such file")
        problems += problems_in(path)
    for problem in problems:
        print(problem)
    print(f"{len(sys.argv) - 1} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
