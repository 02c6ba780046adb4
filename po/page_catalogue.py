#!/usr/bin/env python3
"""The browser page's table of its texts in other languages, from po/.

Usage: page_catalogue.py SOURCE... PO...
Writes to standard output a JavaScript object {"it": {"English": "Italiano"}}
with every translated, checked (not fuzzy) text of each catalogue that comes
from one of the SOURCEs (the page's texts, and the platform's that the page
shows, as the catalogue's references name them).
"""
import json
import pathlib
import re
import sys

STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unquote(lines):
    text = "".join(m.group(1) for line in lines for m in [STRING.search(line)] if m)
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def entries(po):
    """(references, flags, msgid, msgstr) of each entry, obsolete ones left out."""
    for block in po.read_text(encoding="utf-8").split("\n\n"):
        lines = [line for line in block.splitlines() if not line.startswith("#~")]
        references = " ".join(line[3:] for line in lines if line.startswith("#: "))
        flags = " ".join(line[3:] for line in lines if line.startswith("#, "))
        ids = [i for i, line in enumerate(lines) if line.startswith("msgid ") or line.startswith("msgstr ")]
        if len(ids) == 2:
            yield references, flags, unquote(lines[ids[0]:ids[1]]), unquote(lines[ids[1]:])


def main():
    sources = [a for a in sys.argv[1:] if not a.endswith(".po")]
    catalogues = [a for a in sys.argv[1:] if a.endswith(".po")]
    if not sources or not catalogues:
        sys.exit(__doc__)
    table = {}
    for path in map(pathlib.Path, catalogues):
        table[path.stem] = {english: translated for references, flags, english, translated in entries(path)
                            if set(sources) & set(references.split()) and english and translated and "fuzzy" not in flags}
    print(json.dumps(table, ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    main()
