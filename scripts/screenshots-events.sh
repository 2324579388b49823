#!/usr/bin/env bash
# The event window for the user guide: the demo device's events are read with
# vlmctl from vdevice into an ".slg", VLM is started under Xvfb on that file,
# one day is opened and the window is taken with ImageMagick.
# Needs: a build (build/bin/VLM, vlmctl, vdevice), xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/docs/screenshots
for tool in xvfb-run import xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshots-events: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
"$root/build/bin/vdevice" --profile "$root/profiles/demo" --symlink "$work/port" </dev/null >/dev/null &
device=$!
trap 'kill $device 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "$work/port" ] && break; sleep 0.1; done
mkdir -p "$work/home"
VLM_HOME=$work/home "$root/build/bin/vlmctl" events read "$work/ТЗР-7.slg" --port "$work/port"

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3
export VLM_HOME=$work/home LC_ALL=C.UTF-8
"$bin/VLM" "$work/ТЗР-7.slg" &
vlm=$!
trap 'kill $vlm 2>/dev/null || true' EXIT
win=
for _ in $(seq 100); do
  win=$(xdotool search --name 'ТЗР-7 - .*slg' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "screenshots-events: the event window did not open the file" >&2; exit 1; }
xdotool windowsize --sync "$win" 860 520 windowmove --sync "$win" 20 20 windowactivate --sync "$win" windowfocus --sync "$win"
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
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1024x640x24" "$work/take.sh" "$work" "$out" "$root/build/bin" && break
  [ "$attempt" = 3 ] && exit 1
  sleep 2
done
ls -1 "$out"/vlm-events.png
