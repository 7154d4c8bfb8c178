#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries of fuzz/dict from the sources and layouts, so that the fuzzers build
inputs from the names the readers know (layout elements, attributes and verbs; the table protocol's key
and message numbers; the lobby replies' keys). Run from the repository root after adding names."""
import glob
import re


def literals(patterns):
    out = set()
    for pattern in patterns:
        for f in glob.glob(pattern, recursive=True):
            for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', open(f, errors="replace").read()):
                s = m.group(1)
                if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]{1,40}", s):
                    out.add(s)
    return out


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(path, header, entries):
    with open(path, "w") as f:
        f.write("# " + header + " (written by make_dicts.py)\n")
        for e in sorted(set(entries)):
            f.write(quote(e) + "\n")


layouts = glob.glob("resources/**/*.kel", recursive=True) + glob.glob("tests/fixtures/**/*.kel", recursive=True)
elements, attributes = set(), set()
for f in layouts:
    text = open(f, errors="replace").read()
    elements |= set(re.findall(r"<([A-Za-z][A-Za-z0-9_]*)", text))
    attributes |= set(re.findall(r"\s([A-Za-z_][A-Za-z0-9_]*)=", text))
words = literals(["framework/reader/*.cpp", "framework/event/*.cpp", "framework/animation/*.cpp"])
layout = ["<" + e for e in elements] + ["</" + e + ">" for e in elements]
layout += [" " + a + '="' for a in attributes | words]
layout += [w for w in words]
layout += ["/>", ">", '"', "<?xml version=\"1.0\"?>", "-1", "0", "1", "0.5", "1e9", "100%", "nan", "inf"]
write("fuzz/dict/layout.dict", "layout elements, attributes, verbs and values", layout)

table = ['"%d":' % k for k in list(range(0, 38)) + [100, 101, 102, 103]]
table += ['"7":%d' % t for t in range(0, 24)]
table += ["[", "]", "{", "}", ",", "[[", "]]", "-1", "0", "2147483647", "-2147483648", "1e300", "null", "true",
          "false", '""']
write("fuzz/dict/table.dict", "table protocol: keys, message types and values", table)

lobby = ['"%s":' % w for w in literals(["data/*.cpp", "lobby/**/*.cpp", "framework/JsonUtil.cpp"])]
lobby += ["[", "]", "{", "}", ",", "-1", "0", "2147483647", "1e300", "null", "true", "false", "\"\""]
write("fuzz/dict/lobby.dict", "lobby replies: keys and values", lobby)
