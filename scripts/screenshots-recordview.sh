#!/usr/bin/env bash
# A picture of VLM's record view on a fault record of the demo device, for the
# user guide: the record downloaded from vdevice with vlmctl, VLM under Xvfb,
# "Файл" → "Открыть осциллограмму", the view zoomed onto the fault with its
# two cursors. Needs: a build, xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/docs/screenshots
for tool in xvfb-run import xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshots-recordview: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
port=$work/port
trap 'kill $vdevice 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/records"
printf '[Connect]\r\nMode=USB\r\nTimeOut=750\r\n[USB]\r\nPortName=%s\r\nBaudRate=115200\r\n' "$port" \
  > "$work/home/Config.ini"
"$root/build/bin/vdevice" --profile "$root/profiles/demo" --symlink "$port" > "$work/vdevice.out" 2>&1 &
vdevice=$!
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
# The demo device's third record: a fault on phase C, 5000 samples at 2000 Hz.
"$root/build/bin/vlmctl" records download 3 "$work/records" --port "$port" --format 2013 > /dev/null

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3
export VLM_HOME=$work/home VLM_EXTRA_PORTS=$work/port LC_ALL=C.UTF-8
"$bin/VLM" &
vlm=$!
trap 'kill $vlm 2>/dev/null || true' EXIT
main=
for _ in $(seq 100); do
  main=$(xdotool search --name '^VLM' 2>/dev/null | head -1 || true)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "screenshots-recordview: VLM did not start" >&2; exit 1; }
xdotool windowsize --sync "$main" 900 560 windowmove --sync "$main" 0 0
sleep 1
# "Файл", then its second item "Открыть осциллограмму".
xdotool mousemove --window "$main" "${FILE_MENU_X:-20}" "${FILE_MENU_Y:-12}" click 1
sleep 0.5
xdotool mousemove --window "$main" "${OPEN_ITEM_X:-60}" "${OPEN_ITEM_Y:-58}" click 1
sleep 1.5
xdotool type --delay 20 "$(ls "$work"/records/*.CFG)"
xdotool key Return
view=
for _ in $(seq 50); do
  view=$(xdotool search --name 'Просмотр осциллограммы' 2>/dev/null | head -1 || true)
  [ -n "$view" ] && break
  sleep 0.1
done
[ -n "$view" ] || { import -window root "$out/vlm-record-view-failed.png"; echo "screenshots-recordview: no view" >&2; exit 1; }
xdotool windowsize --sync "$view" 1280 760 windowmove --sync "$view" 0 0 windowfocus --sync "$view"
sleep 1
# The cursor (at the trigger when the view opens) 40 ms into the fault, the
# view zoomed around it, the second cursor on the pre-fault.
for _ in 1 2 3 4 5 6 7 8; do xdotool key shift+Right; done
for _ in 1 2 3 4 5 6 7 8; do xdotool key plus; done
sleep 0.5
xdotool mousemove --window "$view" "${CURSOR2_X:-180}" 300 click 3
sleep 1
eval "$(xdotool getwindowgeometry --shell "$view")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/vlm-record-view.png"
INNER
chmod +x "$work/take.sh"
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1300x800x24" "$work/take.sh" "$work" "$out" "$root/build/bin" && break
  [ "$attempt" = 3 ] && exit 1
  sleep 2
done
ls -1 "$out"/vlm-record-view.png
