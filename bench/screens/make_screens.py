#!/usr/bin/env python3
"""Makes the screen set of the word-pick and page benches.

Each page of the list below (HTML from Debian documentation packages) is
rendered by headless Chromium at 1280 x 900 and saved as NAME.png; a small
script run in the page lists every word it shows with the box the browser laid
it out in, written as NAME.words (one word a line: text, left, top, right,
bottom; pixels, rows from the top, right and bottom inclusive), and the page's
visible text line by line as NAME.txt for the page bench.

usage: make_screens.py OUTDIR [--chromium PATH]
"""

import html
import json
import os
import re
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 1280, 900

# (name, file, how far the page is moved up, in pixels): documentation pages with running
# text, coloured heading bands, framed notes, sidebars and tables.
PAGES = [
    ("handbook-apt", "/usr/share/doc/debian-handbook/html/en-US/sect.apt-get.html", 0),
    ("handbook-backup", "/usr/share/doc/debian-handbook/html/en-US/sect.backup.html", 400),
    ("handbook-apparmor", "/usr/share/doc/debian-handbook/html/en-US/sect.apparmor.html", 0),
    ("handbook-anacron", "/usr/share/doc/debian-handbook/html/en-US/sect.asynchronous-task-scheduling-anacron.html", 0),
    ("reference-ch01", "/usr/share/debian-reference/ch01.en.html", 900),
    ("reference-ch02", "/usr/share/debian-reference/ch02.en.html", 2500),
    ("faq-basic-defs", "/usr/share/doc/debian/FAQ/basic-defs.en.html", 0),
    ("faq-pkg-basics", "/usr/share/doc/debian/FAQ/pkg-basics.en.html", 600),
    ("maint-guide-start", "/usr/share/doc/maint-guide/html/start.en.html", 300),
    ("devref-pkgs", "/usr/share/doc/developers-reference/docs/pkgs.html", 600),
]

# Run after the page has loaded: lists the words in view. A word is a run of
# letters and digits with inner punctuation, cut from the page's text nodes;
# it counts when its box is one rectangle inside the viewport and the element
# at its centre is the element that holds its text (nothing covers it).
SCRIPT = r"""
<script>
window.addEventListener('load', function () {
  // The page is moved up rather than scrolled: a headless screenshot
  // paints a scrolled page only in part.
  document.body.style.position = 'relative';
  document.body.style.top = '-%(scroll)dpx';
  var words = [], lines = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  // Turned text (a ribbon across a corner) is not a line on the screen.
  var turned = function (el) {
    for (; el; el = el.parentElement) if (getComputedStyle(el).transform !== 'none') return true;
    return false;
  };
  var token = /\S+/g, inner = /[A-Za-z0-9\u00C0-\u024F](?:[\s\S]*[A-Za-z0-9\u00C0-\u024F])?/;
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var parent = node.parentElement;
    if (!parent) continue;
    var style = getComputedStyle(parent);
    if (style.visibility !== 'visible' || style.display === 'none' || turned(parent)) continue;
    var text = node.nodeValue, m;
    token.lastIndex = 0;
    while ((m = token.exec(text)) !== null) {
      var w = inner.exec(m[0]);
      if (!w) continue;
      var range = document.createRange();
      range.setStart(node, m.index + w.index);
      range.setEnd(node, m.index + w.index + w[0].length);
      var rects = range.getClientRects();
      if (rects.length !== 1) continue;
      var r = rects[0];
      if (r.width < 1 || r.left < 0 || r.top < 0 || r.right > %(width)d || r.bottom > %(height)d) continue;
      var at = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      if (at !== parent) continue;
      words.push([w[0], Math.round(r.left), Math.round(r.top), Math.round(r.right) - 1, Math.round(r.bottom) - 1,
                  style.fontSize]);
    }
  }
  document.documentElement.setAttribute('data-words', JSON.stringify(words));
});
</script>
"""


def chromium_run(chromium, url, extra):
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--force-device-scale-factor=1", "--window-size=%d,%d" % (WIDTH, HEIGHT),
               "--virtual-time-budget=3000", "--font-render-hinting=none"] + extra + [url]
    return subprocess.run(command, capture_output=True, text=True, check=False)


def page_lines(words):
    """The words grouped into lines (by overlapping rows), left to right."""
    lines = []
    for w in sorted(words, key=lambda w: ((w[2] + w[4]) / 2, w[1])):
        centre = (w[2] + w[4]) / 2
        for line in lines:
            if line["top"] <= centre <= line["bottom"] and abs(line["centre"] - centre) < 4:
                line["words"].append(w)
                break
        else:
            lines.append({"top": w[2], "bottom": w[4], "centre": centre, "words": [w]})
    out = []
    for line in sorted(lines, key=lambda l: l["centre"]):
        out.append(" ".join(w[0] for w in sorted(line["words"], key=lambda w: w[1])))
    return out


def main():
    args = sys.argv[1:]
    chromium = "chromium"
    if "--chromium" in args:
        i = args.index("--chromium")
        chromium = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = args[0]
    os.makedirs(out, exist_ok=True)
    made = 0
    with tempfile.TemporaryDirectory(prefix="screens") as tmp:
        for name, path, scroll in PAGES:
            if not os.path.exists(path):
                print("%s: %s missing (install its package)" % (name, path), file=sys.stderr)
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                page = f.read()
            base = '<base href="file://%s/">' % os.path.dirname(path)
            page = re.sub(r"(<head[^>]*>)", lambda m: m.group(1) + base, page, count=1, flags=re.I)
            script = SCRIPT % {"scroll": scroll, "width": WIDTH, "height": HEIGHT}
            if re.search(r"</body>", page, flags=re.I):
                page = re.sub(r"</body>", lambda m: script + m.group(0), page, count=1, flags=re.I)
            else:
                page += script
            copy = os.path.join(tmp, name + ".html")
            with open(copy, "w", encoding="utf-8") as f:
                f.write(page)
            url = "file://" + copy
            png = os.path.join(out, name + ".png")
            chromium_run(chromium, url, ["--screenshot=" + png])
            dom = chromium_run(chromium, url, ["--dump-dom"]).stdout
            m = re.search(r'data-words="([^"]*)"', dom)
            if not os.path.exists(png) or m is None:
                print("%s: chromium made no screenshot or word list" % name, file=sys.stderr)
                continue
            words = json.loads(html.unescape(m.group(1)))
            with open(os.path.join(out, name + ".words"), "w", encoding="utf-8") as f:
                for w in words:
                    f.write("%s\t%d\t%d\t%d\t%d\t%s\n" % tuple(w))
            with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(page_lines(words)) + "\n")
            made += 1
            print("%s: %d words" % (name, len(words)))
    return 0 if made else 1


if __name__ == "__main__":
    sys.exit(main())
