#!/usr/bin/env python3
"""Checks the layers of the source tree.

- Nothing under foundation/ includes a header of language/, app/ or
  phonelink/, whether by its path or by a bare name that is found only there,
  and foundation's CMake files link no target defined there.
- Nothing under engine/ includes a Qt header or links a Qt target.

Prints one line per breach (file, line and what it names) and exits 1 when
there is any. Usage: check_layering.py <source-root>
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
UPPER_LAYERS = ("language", "app", "phonelink")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TARGET_DEFINITION = re.compile(r"\badd_(?:library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]+/.*|qt[a-z0-9_]*\.h)$")


def walk(root, top, predicate):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in sorted(files):
            if predicate(name):
                yield os.path.join(folder, name)


def relative(root, path):
    return os.path.relpath(path, root).replace(os.sep, "/")


def source_files(root, top):
    return walk(root, top, lambda name: name.endswith(SOURCE_SUFFIXES))


def cmake_files(root, top):
    return walk(root, top, lambda name: name == "CMakeLists.txt" or name.endswith(".cmake"))


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2).strip()


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def layer_of(relative_path):
    first = relative_path.split("/", 1)[0]
    return first if first in UPPER_LAYERS else None


def index_headers(root):
    """Every source file of the tree, by path relative to the root."""
    found = []
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        found.extend(relative(root, p) for p in source_files(root, top))
    return found


def foundation_breaches(root):
    breaches = []
    headers = index_headers(root)
    for path in source_files(root, "foundation"):
        here = os.path.dirname(path)
        for number, _, name in includes(path):
            where = f"{relative(root, path)}:{number}"
            if layer_of(name):
                breaches.append(f'{where}: includes "{name}" ({layer_of(name)}/ is above foundation)')
                continue
            if os.path.exists(os.path.join(here, name)) or os.path.exists(os.path.join(root, name)):
                continue
            # A bare name: the files of the tree it can stand for.
            matches = [h for h in headers if h == name or h.endswith("/" + name)]
            upper = [h for h in matches if layer_of(h)]
            if upper and len(upper) == len(matches):
                breaches.append(f'{where}: includes "{name}", which is {upper[0]}')

    upper_targets = {}
    for layer in UPPER_LAYERS:
        for path in cmake_files(root, layer):
            with open(path, encoding="utf-8", errors="replace") as f:
                for target in TARGET_DEFINITION.findall(strip_comments(f.read())):
                    upper_targets[target] = relative(root, path)
    for path in cmake_files(root, "foundation"):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        for m in re.finditer(r"\btarget_link_libraries\s*\(([^)]*)\)", text):
            for word in m.group(1).split():
                if word in upper_targets:
                    number = text.count("\n", 0, m.start()) + 1
                    breaches.append(
                        f"{relative(root, path)}:{number}: links {word} (defined in {upper_targets[word]})")
    return breaches


def engine_breaches(root):
    breaches = []
    for path in source_files(root, "engine"):
        for number, _, name in includes(path):
            if QT_HEADER.match(name):
                breaches.append(f"{relative(root, path)}:{number}: includes Qt header <{name}>")
    for path in cmake_files(root, "engine"):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        for m in re.finditer(r"\bQt[56]?::\w+|\bCMAKE_AUTOMOC\b|\bqt_add_\w+", text):
            number = text.count("\n", 0, m.start()) + 1
            breaches.append(f"{relative(root, path)}:{number}: uses Qt ({m.group(0)})")
    return breaches


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: check_layering.py <source-root>", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    breaches = foundation_breaches(root) + engine_breaches(root)
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} layering breach(es)")
        return 1
    print("layers in order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
