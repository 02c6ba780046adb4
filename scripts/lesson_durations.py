#!/usr/bin/env python3
"""How long a lesson's runs take: the tables of the teacher's guides.

Each run is made without a window (no real waiting), and its length read from
the program's own --stats: the program time (its pauses: the 2 s after each
success of hats, the 20 ms flashes of a galton ball) and, for the column of
--trial-time, the trials' pauses beside it: the time that the finished trials
without any pause of their own are shown for (the rule a recording follows
too). --stats writes them as
  program time P ms, trial pauses Q ms in N trials, real time R ms, ...

  scripts/lesson_durations.py BIN_DIR --check GUIDE...   exit 1 if a table is not current
  scripts/lesson_durations.py BIN_DIR --update GUIDE...  rewrite the tables in place

The guide holds the runs: a table stands between the lines
  <!-- durations PROGRAM keys="KEYS" -->   and   <!-- end durations -->
where KEYS is the key script of a row, {0}, {1}, ... standing for the row's
first cells (what the teacher types: friends and trials, throws, balls); the
last two cells of each row are the lengths at the program's own pace and with
--trial-time TRIAL_TIME_MS, which this script writes. A guide whose first line
is "# Guida" writes its decimals with a comma.
"""
import os
import re
import subprocess
import sys

TRIAL_TIME_MS = 40

BLOCK = re.compile(r'(<!-- durations (\w+) keys="([^"]*)" -->\n)(.*?\n)(<!-- end durations -->)', re.S)


def stats_of(bin_dir, program, keys):
    """(program time, program time plus the pauses) in ms, from --stats."""
    # A key after the run's own keys ends a final wait for a key at once.
    args = [os.path.join(bin_dir, program), "--headless", "--keys", keys + "y",
            "--stats", "--trial-time", str(TRIAL_TIME_MS), "--clock", "10:00:00.00"]
    env = dict(os.environ, LC_ALL="C", LANGUAGE="")
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit("%s: exit %d: %s" % (" ".join(args), done.returncode, done.stderr.strip()))
    match = re.search(r"program time (\d+) ms, trial pauses (\d+) ms in \d+ trials", done.stderr)
    if not match:
        sys.exit("%s: no program time in --stats: %r" % (program, done.stderr))
    return int(match.group(1)), int(match.group(1)) + int(match.group(2))


def spoken(ms, comma):
    """A length as a teacher reads it: 2 min 14 s, 40 s, 0.5 s."""
    seconds = ms / 1000
    if seconds < 10:
        text = ("%.1f" % seconds).replace(".0", "") + " s"
        return text.replace(".", ",") if comma else text
    whole = int(round(seconds))
    if whole < 60:
        return "%d s" % whole
    return "%d min %d s" % (whole // 60, whole % 60) if whole % 60 else "%d min" % (whole // 60)


def cells_of(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def current_table(bin_dir, program, keys, table, comma, cache):
    lines = table.rstrip("\n").split("\n")
    if len(lines) < 3:
        sys.exit("the table of durations of %s has no rows" % program)
    fresh = lines[:2]
    for line in lines[2:]:
        cells = cells_of(line)
        inputs = cells[:-2]
        run = (program, keys.format(*inputs))
        if run not in cache:
            cache[run] = stats_of(bin_dir, *run)
        own, paced = cache[run]
        fresh.append("| " + " | ".join(inputs + [spoken(own, comma), spoken(paced, comma)]) + " |")
    return "\n".join(fresh) + "\n"


def current_text(bin_dir, text, cache):
    comma = text.startswith("# Guida")
    return BLOCK.sub(lambda m: m.group(1) + current_table(bin_dir, m.group(2), m.group(3), m.group(4), comma, cache)
                     + m.group(5), text)


def main(argv):
    if len(argv) < 4 or argv[2] not in ("--check", "--update"):
        sys.exit(__doc__)
    bin_dir, mode, files = argv[1], argv[2], argv[3:]
    cache = {}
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
