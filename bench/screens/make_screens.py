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
# letters and digits with inner punctuation, cut from the page's text as it is
# shown: a run of characters without a space goes on across the text nodes of
# inline elements ("GNU/<a>Linux</a>", "/usr/share/doc/<em>package</em>/")
# when the pieces touch on one line, as a reader sees one word there. It counts
# when its boxes lie on one line inside the viewport and the element at its
# centre holds some of its text (nothing covers it).
SCRIPT = r"""
<script>
window.addEventListener('load', function () {
  // The page is moved up rather than scrolled: a headless screenshot
  // paints a scrolled page only in part.
  document.body.style.position = 'relative';
  document.body.style.top = '-%(scroll)dpx';
  var words = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  // Turned text (a ribbon across a corner) is not a line on the screen.
  var turned = function (el) {
    for (; el; el = el.parentElement) if (getComputedStyle(el).transform !== 'none') return true;
    return false;
  };
  var rectsOf = function (node, from, to) {
    var range = document.createRange();
    range.setStart(node, from);
    range.setEnd(node, to);
    return range.getClientRects();
  };
  // The runs of characters without a space of every shown text node, in
  // document order; null where hidden text lies between two runs.
  var token = /\S+/g, inner = /[A-Za-z0-9\u00C0-\u024F](?:[\s\S]*[A-Za-z0-9\u00C0-\u024F])?/;
  var pieces = [];
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var parent = node.parentElement;
    if (!parent) continue;
    var style = getComputedStyle(parent);
    if (style.visibility !== 'visible' || style.display === 'none' || turned(parent)) {
      pieces.push(null);
      continue;
    }
    var text = node.nodeValue, m;
    token.lastIndex = 0;
    while ((m = token.exec(text)) !== null) {
      var rects = rectsOf(node, m.index, m.index + m[0].length);
      pieces.push({node: node, parent: parent, start: m.index, text: m[0], size: style.fontSize,
                   atStart: m.index === 0, atEnd: m.index + m[0].length === text.length,
                   rect: rects.length === 1 ? rects[0] : null});
    }
  }
  // Pieces of two text nodes with nothing between them, touching on one line.
  var glued = function (q, p) {
    if (!q || !p || !q.atEnd || !p.atStart || q.node === p.node || !q.rect || !p.rect) return false;
    return Math.abs(p.rect.left - q.rect.right) <= 1 && p.rect.top < q.rect.bottom && q.rect.top < p.rect.bottom;
  };
  for (var i = 0; i < pieces.length; ) {
    var group = [pieces[i]];
    for (++i; i < pieces.length && glued(group[group.length - 1], pieces[i]); ++i) group.push(pieces[i]);
    if (!group[0]) continue;
    var joined = group.map(function (g) { return g.text; }).join('');
    var w = inner.exec(joined);
    if (!w) continue;
    // The word's boxes, piece by piece.
    var box = null, oneLine = true, parents = [];
    for (var k = 0, offset = 0; k < group.length; offset += group[k].text.length, ++k) {
      var g = group[k];
      var from = Math.max(w.index - offset, 0), to = Math.min(w.index + w[0].length - offset, g.text.length);
      if (from >= to) continue;
      var rects = rectsOf(g.node, g.start + from, g.start + to);
      if (rects.length !== 1) { oneLine = false; break; }
      var r = rects[0];
      parents.push(g.parent);
      if (!box) { box = {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: 0}; }
      else if (r.top >= box.bottom || box.top >= r.bottom) { oneLine = false; break; }
      box.left = Math.min(box.left, r.left), box.right = Math.max(box.right, r.right);
      box.top = Math.min(box.top, r.top), box.bottom = Math.max(box.bottom, r.bottom);
      box.width += r.width;
    }
    if (!oneLine || !box) continue;
    if (box.width < 1 || box.left < 0 || box.top < 0 || box.right > %(width)d || box.bottom > %(height)d) continue;
    var at = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    if (parents.indexOf(at) < 0) continue;
    words.push([w[0], Math.round(box.left), Math.round(box.top), Math.round(box.right) - 1,
                Math.round(box.bottom) - 1, group[0].size]);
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
