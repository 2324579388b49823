#!/usr/bin/env bash
# test_install.sh CMAKE BUILD_DIR BINDIR DATADIR SHAREDIR
# Installs BUILD_DIR into a temporary prefix, then checks that the installed
# programs work from there on their shipped data, and that the desktop files,
# the MIME type and the icons are in place.
set -euo pipefail
cmake=$1 build=$2 bindir=$3 datadir=$4 sharedir=$5
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$prefix/install.log" || { cat "$prefix/install.log"; fail "cmake --install"; }
bin=$prefix/$bindir data=$prefix/$datadir share=$prefix/$sharedir

for f in "$bin/VLM" "$bin/Prodex" "$bin/vlmctl" "$bin/vdevice"; do
  [ -x "$f" ] || fail "no program $f"
done
for f in applications/vlm.desktop applications/prodex.desktop mime/packages/vlm.xml \
         icons/hicolor/scalable/apps/vlm.svg icons/hicolor/48x48/apps/vlm.png \
         icons/hicolor/48x48/apps/prodex.png icons/hicolor/48x48/mimetypes/application-x-vlm-settings.png; do
  [ -f "$share/$f" ] || fail "not installed: $share/$f"
done

# The installed VLM finds the installed guide, not the build tree's.
guide=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/VLM" --guide-path) || fail "VLM --guide-path"
[ "$guide" = "$data/guide/user-guide.md" ] || fail "VLM's guide is $guide, not $data/guide/user-guide.md"
[ -f "$data/guide/screenshots/vlm-protection.png" ] || fail "the guide's screenshots are missing"

# The installed vlmctl on a shipped profile's settings and on the base configuration made from them.
"$bin/vlmctl" check "$data/profiles/demo/settings.xml" > "$prefix/check.txt" || fail "vlmctl check on the profile"
type=$(sed -n 's/^[^"]*: "\([^"]*\)".*/\1/p' "$prefix/check.txt")
[ -n "$type" ] || fail "vlmctl check printed no device type: $(cat "$prefix/check.txt")"
"$bin/vlmctl" check "$data/configurations/$type.suz" > /dev/null || fail "no base configuration $type.suz"
"$bin/vlmctl" convert "$data/configurations/$type.suz" "$prefix/back.xml" || fail "vlmctl convert"
"$bin/vlmctl" report "$prefix/back.xml" -o "$prefix/report.txt" || fail "vlmctl report"
[ -s "$prefix/report.txt" ] || fail "empty report"

# The installed vdevice starts on a shipped profile named by its name alone;
# it ends when its standard input (a pipe) ends.
slave=$(: | "$bin/vdevice" --profile demo | head -n 1) || fail "vdevice --profile demo"
[[ "$slave" == /dev/* ]] || fail "vdevice printed '$slave' instead of its slave path"

# The MIME database built from the installed type maps the extensions to it.
if command -v update-mime-database > /dev/null; then
  update-mime-database "$share/mime" > /dev/null 2>&1 || fail "update-mime-database"
  grep -q 'application/x-vlm-settings:\*\.suz' "$share/mime/globs2" || fail ".suz is not application/x-vlm-settings"
  grep -q 'application/x-vlm-events:\*\.slg' "$share/mime/globs2" || fail ".slg is not application/x-vlm-events"
fi
echo "installed tree in $prefix works"
