"""The table of programs (programs.cmake), as the tests and scripts read it:
through cmake/program_table.cmake, CMake's own reading of the table.

programs(root) is a list of rows, in the table's order, each a dict with
"name" (the folder and command), "lesson", "title", "summary",
"picture_keys", "icon_keys", "bench_keys" and the lists "categories",
"keywords" and "screen_keys".
"""
import json
import pathlib
import shutil
import subprocess


def programs(root):
    reader = pathlib.Path(root) / "cmake" / "program_table.cmake"
    if not reader.is_file():
        raise FileNotFoundError(f"{root}: no cmake/program_table.cmake")
    printed = subprocess.run([shutil.which("cmake") or "cmake", "-P", str(reader)],
                             capture_output=True, text=True, check=True)
    return json.loads(printed.stdout)


def names(root):
    return [row["name"] for row in programs(root)]
