#!/usr/bin/env python3
"""How long a lesson's runs take: the tables of the teacher's guides.

Each run is made without a window (no real waiting), and its length read from
the program's own --stats: the program time (its pauses: the 2 s after each
success of hats, the 20 ms flashes of a galton ball) and, for the column of
--trial-time, the trials' pauses beside it: the time that the finished trials
without any pause of their own are shown for (the rule a recording follows
too). --stats writes them as
  program time P ms, trial pauses Q ms in N trials, real time R ms, ...

  scripts/lesson_durations.py BIN_DIR              print the tables, both languages
  scripts/lesson_durations.py BIN_DIR --check F..  exit 1 if a guide's tables are not current
  scripts/lesson_durations.py BIN_DIR --update F.. rewrite the guides' tables in place

A table stands in a guide between the lines
  <!-- durations PROGRAM -->   and   <!-- end durations -->
and the guide's language is told by its first line (Italian where it is "# Guida").
"""
import os
import re
import subprocess
import sys

TRIAL_TIME_MS = 40

# Every row: the program, what the teacher types, and how the row reads.
RUNS = {
    "hats": [((3, 100), "x100\\n3\\n"), ((3, 500), "x500\\n3\\n"), ((4, 500), "x500\\n4\\n"),
             ((4, 2000), "x2000\\n4\\n"), ((5, 1000), "x1000\\n5\\n"), ((6, 5000), "x5000\\n6\\n"),
             ((7, 1000), "x1000\\n7\\n")],
    "dice": [((200,), "200\\n"), ((1000,), "1000\\n"), ((5000,), "5000\\n")],
    "galton": [((20,), "20\\n"), ((100,), "100\\n"), ((500,), "500\\n"), ((1499,), "1499\\n")],
}

HEADERS = {
    "it": {"hats": ("amici", "prove"), "dice": ("lanci",), "galton": ("palline",),
           "own": "al passo del programma", "paced": "con `--trial-time %d`" % TRIAL_TIME_MS},
    "en": {"hats": ("friends", "trials"), "dice": ("throws",), "galton": ("balls",),
           "own": "at the program's own pace", "paced": "with `--trial-time %d`" % TRIAL_TIME_MS},
}


def stats_of(bin_dir, program, keys, trial_time):
    """(program time, program time plus the pauses) in ms, from --stats."""
    args = [os.path.join(bin_dir, program), "--headless", "--keys", keys + "y",
            "--stats", "--trial-time", str(trial_time), "--clock", "10:00:00.00"]
    env = dict(os.environ, LC_ALL="C", LANGUAGE="")
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit("%s: exit %d: %s" % (" ".join(args), done.returncode, done.stderr.strip()))
    match = re.search(r"program time (\d+) ms, trial pauses (\d+) ms in \d+ trials", done.stderr)
    if not match:
        sys.exit("%s: no program time in --stats: %r" % (program, done.stderr))
    return int(match.group(1)), int(match.group(1)) + int(match.group(2))


def spoken(ms, lang):
    """A length as a teacher reads it: 2 min 14 s, 40 s, 0.5 s."""
    seconds = ms / 1000
    if seconds < 10:
        text = ("%.1f" % seconds).replace(".0", "") + " s"
        return text.replace(".", ",") if lang == "it" else text
    whole = int(round(seconds))
    if whole < 60:
        return "%d s" % whole
    return "%d min %d s" % (whole // 60, whole % 60) if whole % 60 else "%d min" % (whole // 60)


def table(bin_dir, program, lang, cache):
    words = HEADERS[lang]
    columns = list(words[program]) + [words["own"], words["paced"]]
    lines = ["| " + " | ".join(columns) + " |", "|" + "---|" * len(columns)]
    for values, keys in RUNS[program]:
        key = (program, keys)
        if key not in cache:
            cache[key] = stats_of(bin_dir, program, keys, TRIAL_TIME_MS)
        own, paced = cache[key]
        cells = [str(v) for v in values] + [spoken(own, lang), spoken(paced, lang)]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


BLOCK = re.compile(r"(<!-- durations (\w+) -->\n)(.*?)(<!-- end durations -->)", re.S)


def current_text(bin_dir, text, cache):
    lang = "it" if text.startswith("# Guida") else "en"
    return BLOCK.sub(lambda m: m.group(1) + table(bin_dir, m.group(2), lang, cache) + "\n" + m.group(4), text)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    bin_dir, mode, files = argv[1], (argv[2] if len(argv) > 2 else None), argv[3:]
    cache = {}
    if mode is None:
        for lang in ("it", "en"):
            for program in RUNS:
                print(table(bin_dir, program, lang, cache) + "\n")
        return 0
    stale = []
    for name in files:
        with open(name, encoding="utf-8") as f:
            text = f.read()
        if not BLOCK.search(text):
            sys.exit("%s: no table of durations" % name)
        fresh = current_text(bin_dir, text, cache)
        if fresh != text:
            stale.append(name)
            if mode == "--update":
                with open(name, "w", encoding="utf-8") as f:
                    f.write(fresh)
    if mode == "--check" and stale:
        print("out of date (run scripts/lesson_durations.py BIN_DIR --update %s): %s"
              % (" ".join(files), ", ".join(stale)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
