#!/usr/bin/env python3
"""Makes the PDF pages of the page bench.

Pages of Debian PDF manuals (one column, with framed notes, tables and
coloured headings) are rasterised with pdftoppm at 150 and 300 dpi as
NAME-DPI.png, with their text from pdftotext as NAME-DPI.txt. A two-column
layout: two pages of a manual printed side by side (2-up, a gutter between),
as NAME-DPI.png with the text of the left page, then the right.

usage: make_pdf_pages.py OUTDIR
"""

import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# (name, file, page)
PAGES = [
    ("reference-p30", "/usr/share/debian-reference/debian-reference.en.pdf", 30),
    ("reference-p40", "/usr/share/debian-reference/debian-reference.en.pdf", 40),
    ("reference-p60", "/usr/share/debian-reference/debian-reference.en.pdf", 60),
    ("maint-guide-p10", "/usr/share/doc/maint-guide/maint-guide.en.pdf", 10),
    ("devref-p20", "/usr/share/doc/developers-reference/docs/developers-reference.pdf", 20),
    ("faq-p20", "/usr/share/doc/debian/FAQ/debian-faq.en.pdf.gz", 20),
    ("latin-modern-p2", "/usr/share/doc/fonts-lmodern/lm-info.pdf", 2),
]
RESOLUTIONS = [150, 300]
# (name, file, left page): the left page and the next side by side.
SIDE_BY_SIDE = [
    ("reference-2up-p50", "/usr/share/debian-reference/debian-reference.en.pdf", 50),
]


def read_pgm(path):
    """Width, height and rows of a binary 8-bit PGM file (pdftoppm -gray)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, [data[at + y * w:at + (y + 1) * w] for y in range(h)]


def write_grey_png(path, w, rows):
    """An 8-bit grey PNG file of the rows."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, len(rows), 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def side_by_side(tmp, out, name, pdf, page, dpi):
    """Two pages rasterised grey and joined with a gutter of a fifth of an
    inch; False when pdftoppm made nothing."""
    halves = []
    for p in (page, page + 1):
        stem = os.path.join(tmp, "%s-%d-%d" % (name, dpi, p))
        subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(p), "-l", str(p), "-singlefile", pdf, stem],
                       check=False)
        if not os.path.exists(stem + ".pgm"):
            return False
        halves.append(read_pgm(stem + ".pgm"))
    (lw, lh, left), (rw, rh, right) = halves
    gutter = b"\xff" * (dpi // 5)
    h = max(lh, rh)
    rows = [(left[y] if y < lh else b"\xff" * lw) + gutter + (right[y] if y < rh else b"\xff" * rw) for y in range(h)]
    write_grey_png(os.path.join(out, "%s-%d.png" % (name, dpi)), lw + len(gutter) + rw, rows)
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    made = 0
    with tempfile.TemporaryDirectory(prefix="pdfpages") as tmp:
        for name, path, page in PAGES:
            if not os.path.exists(path):
                print("%s: %s missing (install its package)" % (name, path), file=sys.stderr)
                continue
            pdf = path
            if path.endswith(".gz"):
                pdf = os.path.join(tmp, name + ".pdf")
                with gzip.open(path, "rb") as f, open(pdf, "wb") as g:
                    shutil.copyfileobj(f, g)
            text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), pdf, "-"],
                                  capture_output=True, text=True, check=False).stdout
            for dpi in RESOLUTIONS:
                stem = os.path.join(out, "%s-%d" % (name, dpi))
                subprocess.run(["pdftoppm", "-png", "-r", str(dpi), "-f", str(page), "-l", str(page),
                                "-singlefile", pdf, stem], check=False)
                if not os.path.exists(stem + ".png"):
                    print("%s: pdftoppm made no picture" % name, file=sys.stderr)
                    continue
                with open(stem + ".txt", "w", encoding="utf-8") as f:
                    f.write(text)
                made += 1
                print("%s-%d" % (name, dpi))
        for name, path, page in SIDE_BY_SIDE:
            if not os.path.exists(path):
                print("%s: %s missing (install its package)" % (name, path), file=sys.stderr)
                continue
            text = "".join(
                subprocess.run(["pdftotext", "-f", str(p), "-l", str(p), path, "-"],
                               capture_output=True, text=True, check=False).stdout for p in (page, page + 1))
            for dpi in RESOLUTIONS:
                if not side_by_side(tmp, out, name, path, page, dpi):
                    print("%s: pdftoppm made no picture" % name, file=sys.stderr)
                    continue
                with open(os.path.join(out, "%s-%d.txt" % (name, dpi)), "w", encoding="utf-8") as f:
                    f.write(text)
                made += 1
                print("%s-%d" % (name, dpi))
    return 0 if made else 1


if __name__ == "__main__":
    sys.exit(main())
