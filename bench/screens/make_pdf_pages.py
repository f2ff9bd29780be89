#!/usr/bin/env python3
"""Makes the PDF pages of the page bench.

Pages of Debian PDF manuals (one column, with framed notes, tables and
coloured headings) are rasterised with pdftoppm at 150 and 300 dpi as
NAME-DPI.png, with their text from pdftotext as NAME-DPI.txt.

usage: make_pdf_pages.py OUTDIR
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile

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
    return 0 if made else 1


if __name__ == "__main__":
    sys.exit(main())
