#!/usr/bin/env python3
"""Writes unicode-lut-table.cpp, glyphkiln's table of character names.

    font-converter/gen_unicode_lut.py [--data /usr/share/unicode] [-o FILE]

Reads the Unicode 15.0 data files of Debian's unicode-data package
(NamesList.txt, UnicodeData.txt, DerivedAge.txt) and keeps the characters of
the Basic Multilingual Plane that Unicode 6.2 already had. The output is
committed, so building needs none of these files; run this again only to
change the rules below, and commit the result.
"""

import argparse
import re
import sys

NEWEST_AGE = (6, 2)

# Blocks named as a whole, one shared name each.
RANGES = [
    (0x3400, 0x4DB5, "CJK IDEOGRAPH EXTENSION A"),
    (0x4E00, 0x9FA5, "CJK IDEOGRAPH"),
    (0xAC00, 0xD7A3, "HANGUL SYLLABLE"),
    (0xD800, 0xDB7F, "NON PRIVATE USE HIGH SURROGATE"),
    (0xDB80, 0xDBFF, "PRIVATE USE HIGH SURROGATE"),
    (0xDC00, 0xDFFF, "LOW SURROGATE"),
    (0xE000, 0xF8FF, "PRIVATE USE"),
]

# Names are written in sentence case. The letter names of the scripts' first
# repertoire keep the capital initial of the letter itself: the word after
# "capital letter" or "small capital" of a Latin, Greek, Cyrillic or Georgian
# letter (circled and fullwidth Latin included) that Unicode 1.1 already had.
CAPITAL_AGE = (1, 1)
CAPITAL_SCRIPTS = re.compile(r"^(CIRCLED |FULLWIDTH )?(LATIN|GREEK|CYRILLIC|GEORGIAN) ")
CAPITAL_PHRASES = ("CAPITAL LETTER", "SMALL CAPITAL")

# Later letters that keep the capital of the letter all the same, with the
# word that keeps it.
CAPITAL_EXTRA = {
    0x1E9E: "S",  # LATIN CAPITAL LETTER SHARP S
}


def read_age(path):
    age = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, version = (x.strip() for x in line.split(";"))
            lo, _, hi = cps.partition("..")
            v = tuple(int(x) for x in version.split("."))
            for cp in range(int(lo, 16), int(hi or lo, 16) + 1):
                age[cp] = v
    return age


def read_names_list(path):
    """Main names of the BMP entries, and each entry's first alias line."""
    names, first_alias = {}, {}
    entry = re.compile(r"^([0-9A-F]{4,6})\t(.+)$")
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = entry.match(line)
            if m:
                current = int(m.group(1), 16)
                names[current] = m.group(2)
            elif line.startswith("@"):
                current = None
            elif line.startswith("\t= ") and current is not None:
                first_alias.setdefault(current, line[3:])
    return names, first_alias


def read_unicode_data(path):
    """Character names and Unicode 1.0 names."""
    names, old_names = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            names[cp] = fields[1]
            if fields[10]:
                old_names[cp] = fields[10]
    return names, old_names


def sentence_case(cp, name, age):
    text = name[0].upper() + name[1:].lower()
    keep = None
    if cp in CAPITAL_EXTRA:
        keep = CAPITAL_EXTRA[cp]
    elif age.get(cp) == CAPITAL_AGE and CAPITAL_SCRIPTS.match(name):
        for phrase in CAPITAL_PHRASES:
            at = name.find(phrase + " ")
            if at >= 0:
                keep = name[at + len(phrase) + 1:].split(" ", 1)[0]
                break
    if keep is None:
        return text
    words = name.split(" ")
    out = text.split(" ")
    i = max(i for i, w in enumerate(words) if w == keep)
    out[i] = keep[0] + keep[1:].lower()
    return " ".join(out)


def build(data_dir):
    age = read_age(data_dir + "/DerivedAge.txt")
    listed, first_alias = read_names_list(data_dir + "/NamesList.txt")
    db_names, old_names = read_unicode_data(data_dir + "/UnicodeData.txt")

    table = [None] * 0x10000
    for lo, hi, name in RANGES:
        text = name[0] + name[1:].lower()
        for cp in range(lo, hi + 1):
            table[cp] = text
    in_range = [t is not None for t in table]

    for cp, name in listed.items():
        if cp > 0xFFFF or in_range[cp]:
            continue
        if name == "<reserved>":
            table[cp] = name
            continue
        if age.get(cp, (99,)) > NEWEST_AGE:
            continue
        if name == "<control>":
            # The Unicode 1.0 name; the names list gives it as first alias.
            old = old_names.get(cp)
            if old != first_alias.get(cp):
                sys.exit("U+%04X: 1.0 name %r, names list alias %r" % (cp, old, first_alias.get(cp)))
            if old:
                table[cp] = sentence_case(cp, old, age)
            continue
        if name.startswith("<"):
            continue
        if db_names.get(cp) != name:
            sys.exit("U+%04X: names list %r, character database %r" % (cp, name, db_names.get(cp)))
        table[cp] = sentence_case(cp, name, age)
    return table


def write(table, out):
    # One pool of distinct names, in order of first use; 0 means no name, so
    # the pool starts with an empty string.
    offsets, pool, size = {}, [], 1
    for text in table:
        if text is not None and text not in offsets:
            offsets[text] = size
            pool.append(text)
            size += len(text) + 1
    set_entries = sum(t is not None for t in table)

    out.write("// Generated by gen_unicode_lut.py from the Unicode data files; do not edit.\n")
    out.write("// %d code points named, %d distinct names.\n" % (set_entries, len(pool)))
    out.write('#include "unicode-lut.h"\n\n')
    out.write("const char unicode_lut_names[] =\n    \"\\0\"\n")
    for text in pool:
        out.write('    "%s\\0"\n' % text)
    out.write("    ;\n\n")
    out.write("const quint32 unicode_lut[0x10000] = {\n")
    for row in range(0, 0x10000, 8):
        cells = ", ".join(str(offsets.get(table[cp], 0)) for cp in range(row, row + 8))
        out.write("    %s, // %04X\n" % (cells, row))
    out.write("};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default="/usr/share/unicode", help="folder of the Unicode data files")
    parser.add_argument("-o", "--output", help="output file (default: standard output)")
    args = parser.parse_args()
    table = build(args.data)
    if args.output:
        with open(args.output, "w", encoding="ascii", newline="\n") as f:
            write(table, f)
    else:
        write(table, sys.stdout)


if __name__ == "__main__":
    main()
