#!/usr/bin/env bash
# make run and make install on a machine that has only what make run installs.
# Everything else that make test brings (the packages of its sets and what
# they alone pull in) is hidden from a fresh build: in a private mount
# namespace, an overlay on /usr whites those packages' files out. Nothing
# outside that namespace sees the change.
# Usage: bare_machine_run.sh WORKDIR   (exit 77: skipped, no namespace here)
set -euo pipefail
work=$1
src=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ] || ! grep -qw overlay /proc/filesystems; then
  echo "bare_machine_run: needs root and overlayfs for a private view of /usr" >&2
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
# Installed for real first: apt inside the namespace would record in /var
# what the overlay on /usr then throws away.
"$src/tools/install-deps.sh" run

Closure() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "$@" 2>/dev/null | grep -v '^[ <]' | sort -u
}
# shellcheck disable=SC2046
Closure $("$src/tools/install-deps.sh" --list test) >"$work/test-closure"
# What every Debian system has, and so a bare machine too, stays: the
# essential packages (dash's /bin/sh among them), apt, which even the
# smallest system debootstrap makes holds, and what they need.
Essential() {
  dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
    awk '$2 == "yes" || $3 == "required" { print $1 }'
  echo apt
}
# shellcheck disable=SC2046
Closure $("$src/tools/install-deps.sh" --list run) $(Essential) >"$work/run-closure"
comm -23 "$work/test-closure" "$work/run-closure" >"$work/hidden-packages"
[ -s "$work/hidden-packages" ] || { echo "bare_machine_run: nothing to hide" >&2; exit 1; }

# dpkg's file lists, with merged-/usr paths written the way the overlay sees them.
Paths() {
  sed -e 's,^/\(bin\|sbin\|lib\|lib64\)/,/usr/\1/,' "$@" | grep '^/usr/' | LC_ALL=C sort -u
}
info=/var/lib/dpkg/info
hiddenLists=() keptLists=()
for list in "$info"/*.list; do
  name=$(basename "$list" .list)
  if grep -qxF "${name%%:*}" "$work/hidden-packages"; then
    hiddenLists+=("$list")
  else
    keptLists+=("$list")
  fi
done
Paths "${keptLists[@]}" >"$work/kept-paths"
Paths "${hiddenLists[@]}" >"$work/hidden-paths"
# The fewest whiteouts: a directory no kept package uses goes as a whole,
# a file goes alone, a directory a kept package shares stays.
awk 'NR == FNR { kept[$0] = 1; next }
     { paths[++n] = $0; parent = $0; sub("/[^/]*$", "", parent); isDir[parent] = 1 }
     END {
       for (i = 1; i <= n; i++) {
         p = paths[i]
         if (p in kept) continue
         covered = 0
         for (up = p; sub("/[^/]*$", "", up) && up != "";)
           if (up in cut) { covered = 1; break }
         if (covered) continue
         print p
         if (p in isDir) cut[p] = 1
       }
     }' "$work/kept-paths" "$work/hidden-paths" >"$work/whiteouts"
echo "bare_machine_run: hiding $(wc -l <"$work/hidden-packages") packages" \
     "($(wc -l <"$work/whiteouts") whiteouts)"

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 src=$2
mount -t tmpfs tmpfs "$work/overlay"
mkdir -p "$work/overlay/upper" "$work/overlay/work"
while IFS= read -r path; do
  mkdir -p "$work/overlay/upper$(dirname "${path#/usr}")"
  mknod "$work/overlay/upper${path#/usr}" c 0 0
done <"$work/whiteouts"
mount -t overlay overlay \
  -o "lowerdir=/usr,upperdir=$work/overlay/upper,workdir=$work/overlay/work" /usr
# The hiding itself is checked: a build that could still see these would
# prove nothing.
for gone in /usr/include/gtest/gtest.h /usr/include/X11/extensions/XRes.h /usr/bin/wine \
            /usr/bin/clang++ /usr/bin/x86_64-w64-mingw32-g++ /usr/bin/xscreensaver; do
  if [ -e "$gone" ]; then
    echo "bare_machine_run: $gone is still there" >&2
    exit 1
  fi
done
cd "$src"
env -u DISPLAY make run BUILD="$work/build" JOBS=4 CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Release
make install BUILD="$work/build" DESTDIR="$work/stage" CMAKE_FLAGS=
INSIDE
mkdir -p "$work/overlay"
unshare --mount --propagation private bash "$work/inside.sh" "$work" "$src" >"$work/log" 2>&1 || {
  tail -n 40 "$work/log" >&2
  echo "bare_machine_run: make run or make install failed; the log is $work/log" >&2
  exit 1
}
cat "$work/log"

# The screenshot that make run took without a display: the knot, in colour.
shot="$work/build/wirlo-screenshot.png"
[ -s "$shot" ] || { echo "bare_machine_run: no screenshot at $shot" >&2; exit 1; }
# Share of pixels with saturation above one half: the rainbow, not grey.
colourful=$(convert "$shot" -colorspace HSL -channel G -separate -threshold 50% -format '%[fx:mean]' info:)
echo "bare_machine_run: colourful share of the screenshot: $colourful"
awk -v c="$colourful" 'BEGIN { exit !(c > 0.01) }' || {
  echo "bare_machine_run: the screenshot is not colourful ($colourful)" >&2
  exit 1
}
for f in /usr/local/bin/wirlo /usr/local/libexec/xscreensaver/wirlo \
         /usr/local/share/man/man6/wirlo.6 /usr/local/share/xscreensaver/config/wirlo.xml \
         /usr/local/share/applications/screensavers/wirlo.desktop; do
  [ -s "$work/stage$f" ] || { echo "bare_machine_run: make install left no $f" >&2; exit 1; }
done
rm -rf "$work/build" "$work/stage"
echo "bare_machine_run: make run and make install work with only the run packages"
