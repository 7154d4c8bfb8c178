#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries of fuzz/dict from the sources and layouts, so that the fuzzers build
inputs from the names the readers know (layout elements, attributes and verbs, the physics elements among
them; the table protocol's key and message numbers; the lobby replies' keys; web page elements and style
properties). The GIF dictionary (gif.dict, block markers in bytes) is written by hand. Run from the repository root after adding names."""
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
    # libFuzzer reads printable ASCII; other bytes (the UTF-8 of Chinese marks) are written as \xHH.
    out = ""
    for b in s.encode("utf-8"):
        c = chr(b)
        if c in '\\"':
            out += "\\" + c
        elif 32 <= b < 127:
            out += c
        else:
            out += "\\x%02X" % b
    return '"' + out + '"'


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
# The physics elements and their attributes, as the reader knows them, with values that once aborted.
physics = open("framework/reader/KelReaderPhysics.cpp", errors="replace").read()
physicsElements = set(re.findall(r"KelReader::parse((?:PhysicsBody|\w+Shape|Joint\w+))\(", physics)) | {"Vertex"}
physicsAttributes = set(re.findall(r'"([a-z][A-Za-z]*)"', physics))
layout += ["<" + e for e in physicsElements] + ["</" + e + ">" for e in physicsElements]
layout += [" " + a + '="' for a in physicsAttributes]
layout += ["-0.5", "1e30", "20000", "10000", "3e38", '<Scene physicsWorld="true">']
write("fuzz/dict/layout.dict", "layout elements, attributes, verbs and values", layout)

# Web pages: the elements and properties of the renderer's user-agent sheet, the attributes pages use, and
# the marks that once hung or ended the parser.
css = open("engine/web/LitehtmlPageRenderer.cpp", errors="replace").read()
sheet = css[css.index("kMasterCss"):css.index(")CSS\"")]
tags = set(re.findall(r"(?<![-\w#.:])([a-z][a-z0-9]*)(?=[\s,{:])", sheet.split("{")[0]))
for block in re.findall(r"([^{}]+)\{", sheet):
    tags |= set(re.findall(r"(?<![-\w])([a-z][a-z0-9]*)(?![-\w(])", block))
properties = set(re.findall(r"([a-z-]+)\s*:", sheet)) | {
    "background-image", "background-repeat", "background-position", "border-radius", "width", "height",
    "min-width", "max-width", "float", "clear", "position", "top", "left", "overflow", "white-space",
    "line-height", "letter-spacing", "word-break", "table-layout", "box-sizing", "flex", "z-index"}
html = ["<" + t for t in tags] + ["</" + t + ">" for t in tags] + ["<" + t + ">" for t in tags]
html += [p + ":" for p in properties]
html += [" " + a + "='" for a in ["src", "href", "style", "width", "height", "class", "id", "colspan", "rowspan",
                                  "border", "cellpadding", "cellspacing", "bgcolor", "background", "align"]]
html += ["<table><tr><td>", "</td></tr></table>", "<div></b>", "<!--", "-->", "<!DOCTYPE html>", "<style>",
         "</style>", "url(", "repeat", "repeat-x", "no-repeat", "px", "em", "%", "100000px", "&nbsp;", "&#",
         "&lt;", "\u3002", "\uff0c", "\u6587", ";", "{", "}"]
write("fuzz/dict/html.dict", "web pages: elements, properties, attributes and marks", html)
with open("fuzz/dict/html.dict", "a") as f:
    f.write('"\\x00"\n')  # a NUL byte, which once ended the page


table = ['"%d":' % k for k in list(range(0, 38)) + [100, 101, 102, 103]]
table += ['"7":%d' % t for t in range(0, 24)]
table += ["[", "]", "{", "}", ",", "[[", "]]", "-1", "0", "2147483647", "-2147483648", "1e300", "null", "true",
          "false", '""']
write("fuzz/dict/table.dict", "table protocol: keys, message types and values", table)

lobby = ['"%s":' % w for w in literals(["data/*.cpp", "lobby/**/*.cpp", "framework/JsonUtil.cpp"])]
lobby += ["[", "]", "{", "}", ",", "-1", "0", "2147483647", "1e300", "null", "true", "false", "\"\""]
write("fuzz/dict/lobby.dict", "lobby replies: keys and values", lobby)
