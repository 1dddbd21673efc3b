#!/usr/bin/env bash
# Usage: package-test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > cpack.log 2>&1) || {
  cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/*.deb)"
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends | tee "$work/depends"
grep -q "libqt6core6" "$work/depends" || { echo "the package does not depend on Qt"; exit 1; }
dpkg -x "$deb" "$work/root"
for f in usr/bin/tolvane usr/bin/tolvane-cli usr/share/applications/tolvane.desktop \
         usr/share/icons/hicolor/scalable/apps/tolvane.svg usr/share/man/man1/tolvane-cli.1 \
         usr/share/doc/tolvane/BrunmorHelp.chm usr/share/doc/tolvane/html/index.html; do
  [ -e "$work/root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
version="$("$work/root/usr/bin/tolvane-cli" --version)"
echo "$version"
[[ "$version" == "tolvane-cli 7.0"* ]]
