#!/usr/bin/env bash
# The event window for the user guide: the demo device's events are read with
# vlmctl from vdevice into an ".slg", VLM is started under Xvfb on that file,
# one day is opened and the window is taken with ImageMagick.
# Needs: a build (build/bin/VLM, vlmctl, vdevice), xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb-shots.sh
shots_begin xvfb-run import xdotool
shots_vdevice "$work" "$root"
VLM_HOME=$work/home "$root/build/bin/vlmctl" events read "$work/ТЗР-7.slg" --port "$work/port"

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3 root=$4
. "$root/scripts/xvfb-shots.sh"
export VLM_HOME=$work/home VLM_EXTRA_PORTS=$work/port LC_ALL=C.UTF-8
"$bin/VLM" "$work/ТЗР-7.slg" &
vlm=$!
trap 'kill $vlm 2>/dev/null || true' EXIT
win=$(shots_window 'ТЗР-7 - .*slg')
[ -n "$win" ] || { echo "screenshots-events: the event window did not open the file" >&2; exit 1; }
xdotool windowsize --sync "$win" 860 520 windowmove --sync "$win" 20 20 windowfocus --sync "$win"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
# The list: the second day (10.12.2026) opened.
xdotool mousemove $((X + 200)) $((Y + 120)) click 1
sleep 0.2
xdotool key --window "$win" Home Down Right
sleep 0.8
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/vlm-events.png"
INNER
chmod +x "$work/take.sh"
shots_xvfb 1024x640 "$work/take.sh" "$work" "$out" "$root/build/bin" "$root"
ls -1 "$out"/vlm-events.png
