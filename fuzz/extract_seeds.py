#!/usr/bin/env python3
"""Seed corpora for the whole-input fuzz targets, taken from the end-to-end cases.

Usage: extract_seeds.py CASES_DIR OUT_DIR

Reads every CASES_DIR/*.case (the section format is described in tests/e2e/e2e_test.cc) but
the interrupt_*.case ones, whose documents run until a signal stops them, and writes one file
per seed, named by its hash, into OUT_DIR/<target>/:
  latex_document_fuzzer   the .tex documents (before and after a run)
  gnuplot_script_fuzzer   the gnuplot scripts
  markdown_document_fuzzer  the Markdown documents
  import_lines_fuzzer     the other files and the standard input of the cases, after an
                          option byte (see import_lines_fuzzer.cc)
  reformat_fuzzer         the REFORMAT clauses of the documents, in the target's input form
"""
import hashlib
import os
import re
import sys

LATEX = (".tex", ".latex", ".ltx")
GNUPLOT = (".gp", ".gpi", ".gnu", ".plt", ".plot", ".gnuplot")
MARKDOWN = (".md", ".markdown", ".qmd")
# Option bytes of the importer seeds: none, -1, -d, -1 -d, -v -v, appended twice.
IMPORT_OPTIONS = (0x00, 0x01, 0x02, 0x03, 0x18, 0x20)


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != 0x5C or i + 1 >= len(text):
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        i += 2
        if n == ord("r"):
            out.append(0x0D)
        elif n == ord("t"):
            out.append(0x09)
        elif n == ord("x") and i + 1 < len(text):
            out.append(int(text[i:i + 2], 16))
            i += 2
        else:
            out.append(n)
    return bytes(out)


def sections(path):
    """(kind, words, content) for every section of one case file."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    found = []
    header = None
    body = []

    def finish():
        if header is None:
            return
        words = [w for w in header if w not in (b"noeol", b"escapes")]
        content = b"".join(line + b"\n" for line in body)
        if b"noeol" in header and content.endswith(b"\n"):
            content = content[:-1]
        if b"escapes" in header:
            content = unescape(content)
        if words:
            found.append((words[0].split(b"@")[0].decode(), words[1:], content))

    for line in lines:
        if line.startswith(b"=== "):
            finish()
            header = line[4:].split()
            body = []
        elif header is not None:
            body.append(line)
    finish()
    return found


def comment_blocks(document):
    """The texts of the '%' comment blocks, continuation lines joined as the processor does."""
    texts = []
    current = None
    for line in document.split(b"\n"):
        stripped = line.lstrip(b" \t")
        if stripped.startswith(b"%%") and current is not None:
            current += stripped[2:]
            continue
        if current is not None:
            texts.append(current)
            current = None
        if stripped.startswith(b"%%"):
            current = stripped[2:]
        elif stripped.startswith(b"%"):
            texts.append(stripped[1:])
    if current is not None:
        texts.append(current)
    return texts


def clauses(document):
    """(inside of the parentheses, text from REFORMAT on) of every REFORMAT clause."""
    found = []
    for text in comment_blocks(document):
        for m in re.finditer(rb"REFORMAT\s*\(", text):
            depth = 0
            for end in range(m.end(), len(text)):
                if text[end:end + 1] == b"(":
                    depth += 1
                elif text[end:end + 1] == b")":
                    if depth == 0:
                        found.append((text[m.end():end], text[m.start():].strip()))
                        break
                    depth -= 1
    return found


def main():
    cases_dir, out_dir = sys.argv[1], sys.argv[2]
    seeds = {name: set() for name in ("latex_document_fuzzer", "gnuplot_script_fuzzer",
                                      "markdown_document_fuzzer", "import_lines_fuzzer",
                                      "reformat_fuzzer")}
    # Number lists of row and column items, and a clause of every key.
    seeds["reformat_fuzzer"].update([b"\x02" + bytes(8) + b"0-2,5", b"\x02" + bytes(8) + b" 1 , 3-3",
                                     b"\x00" + bytes(8) + b"round=2 precision 3 width=8 group={,}"
                                     b" rows 0-1=(min=bold max=emph) cols 2 (digits=3 floor)"])
    for case in sorted(os.listdir(cases_dir)):
        # The interrupt cases run queries that never end until a signal stops them.
        if not case.endswith(".case") or case.startswith("interrupt_"):
            continue
        for kind, words, content in sections(os.path.join(cases_dir, case)):
            if kind == "stdin":
                if content:
                    seeds["import_lines_fuzzer"].update(bytes([o]) + content for o in IMPORT_OPTIONS)
                continue
            if kind not in ("file", "file-after") or not words:
                continue
            name = words[0].decode(errors="replace").lower()
            if name.endswith(LATEX):
                seeds["latex_document_fuzzer"].add(content)
                for inside, whole in clauses(content):
                    seeds["reformat_fuzzer"].add(b"\x00" + bytes(8) + inside)
                    seeds["reformat_fuzzer"].add(b"\x01" + bytes(8) + whole)
            elif name.endswith(GNUPLOT):
                seeds["gnuplot_script_fuzzer"].add(content)
            elif name.endswith(MARKDOWN):
                seeds["markdown_document_fuzzer"].add(content)
            elif not name.endswith(".db") and not name.endswith("-data.txt") and content:
                seeds["import_lines_fuzzer"].update(bytes([o]) + content for o in IMPORT_OPTIONS)
    for target, contents in seeds.items():
        directory = os.path.join(out_dir, target)
        os.makedirs(directory, exist_ok=True)
        for content in contents:
            with open(os.path.join(directory, hashlib.sha1(content).hexdigest()), "wb") as f:
                f.write(content)
        print(f"{target}: {len(contents)} seeds")


if __name__ == "__main__":
    main()
