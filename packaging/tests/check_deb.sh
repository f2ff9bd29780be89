#!/usr/bin/env bash
# check_deb.sh BUILD_DIR BINDIR: makes the Debian package with cpack and
# checks it against the installed tree: the same files, the post-install
# script, and a Depends line naming the package of every library the
# binaries load directly.
set -euo pipefail
build=$1 bindir=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$tmp"/out/skylatch_*.deb)
[ -f "${debs[0]}" ] || fail "no skylatch_*.deb in $(ls "$tmp/out")"
deb=${debs[0]}
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

# The same files as an install into /usr.
DESTDIR="$tmp/tree" cmake --install "$build" --prefix /usr >/dev/null
(cd "$tmp/tree" && find . ! -type d | sed 's|^\./|/|' | sort) >"$tmp/installed.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$tmp/packaged.txt"
diff -u "$tmp/installed.txt" "$tmp/packaged.txt" || fail "the package's files differ from the installed tree"
for f in /usr/bin/skylatch /usr/bin/ocrtool /usr/lib/udev/rules.d/60-skylatch-dongle.rules \
         /usr/share/skylatch/resources/dict_eng.dat /usr/share/applications/com.tarnwell.skylatch.desktop \
         /usr/share/doc/skylatch/copyright /usr/share/doc/skylatch/changelog.gz /usr/share/doc/skylatch/README.md \
         /usr/share/man/man1/skylatch.1.gz /usr/share/man/man1/ocrtool.1.gz; do
  grep -qx "$f" "$tmp/packaged.txt" || fail "$f is not in the package"
done

# The documents read as they should: the copyright file in the machine-readable
# format, the manual pages without warnings from man.
dpkg-deb -x "$deb" "$tmp/x"
head -1 "$tmp/x/usr/share/doc/skylatch/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
for page in skylatch ocrtool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tmp/x/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) ||
    fail "man cannot show $page.1"
  [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
done

# lintian: errors fail the test; its other findings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 ||
  { cat "$tmp/lintian.txt" >&2; fail "lintian reports errors"; }
if [ -s "$tmp/lintian.txt" ]; then echo "lintian:"; sed 's/^/  /' "$tmp/lintian.txt"; fi

info=$(dpkg-deb -I "$deb")
echo "$info" | grep -q ' postinst' || fail "the package has no postinst (udev rules are not reloaded)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/ //g' | tr '\n' ' ') "
for p in ffmpeg espeak-ng-data libc6 libqt6widgets6; do
  [[ $names == *" $p "* ]] || fail "Depends does not name $p"
done

# Every library a binary needs directly, resolved as the loader would, comes
# from a package in Depends.
package_of() {
  local path=$1 owner
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    if owner=$(dpkg-query -S "$candidate" 2>/dev/null); then
      echo "${owner%%:*}" | sed 's/:.*//'
      return 0
    fi
  done
  return 1
}
checked=0
for binary in "$tmp/tree/usr/$bindir"/*; do
  resolved=$(ldd "$binary")
  for needed in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
    # "libX.so => /path (addr)", or the loader as "/path/ld-linux... (addr)".
    path=$(echo "$resolved" | awk -v n="$needed" '
      $1 == n && $2 == "=>" {print $3; exit}
      $1 ~ "/" && substr($1, length($1) - length(n)) == "/" n {print $1; exit}')
    [ -n "$path" ] && [ "$path" != "not" ] || fail "$(basename "$binary"): $needed is not found by ldd"
    pkg=$(package_of "$path") || fail "$(basename "$binary"): no package owns $path"
    [[ $names == *" $pkg "* ]] || fail "$(basename "$binary") needs $needed from $pkg, which Depends does not name"
    checked=$((checked + 1))
  done
done
[ "$checked" -gt 0 ] || fail "no libraries were checked"
echo "ok: $checked libraries of the binaries are covered by Depends"
