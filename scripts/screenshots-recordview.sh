#!/usr/bin/env bash
# A picture of VLM's record view on a fault record of the demo device, for the
# user guide: the record downloaded from vdevice with vlmctl, VLM under Xvfb,
# "Файл" → "Открыть осциллограмму", the view zoomed onto the fault with its
# two cursors. Needs: a build, xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb-shots.sh
shots_begin xvfb-run import xdotool
port=$work/port
mkdir -p "$work/records"
shots_vdevice "$work" "$root"
# The demo device's third record: a fault on phase C, 5000 samples at 2000 Hz.
"$root/build/bin/vlmctl" records download 3 "$work/records" --port "$port" --format 2013 > /dev/null

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3 root=$4
. "$root/scripts/xvfb-shots.sh"
shots_vlm "$work" "$bin"
main=$shots_main
# "Файл", then its second item "Открыть осциллограмму".
xdotool mousemove --window "$main" "${FILE_MENU_X:-20}" "${FILE_MENU_Y:-12}" click 1
sleep 0.5
xdotool mousemove --window "$main" "${OPEN_ITEM_X:-60}" "${OPEN_ITEM_Y:-58}" click 1
sleep 1.5
xdotool type --delay 20 "$(ls "$work"/records/*.CFG)"
xdotool key Return
view=$(shots_window 'Просмотр осциллограммы')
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
shots_take "$view" "$out/vlm-record-view.png"
INNER
chmod +x "$work/take.sh"
shots_xvfb 1300x800 "$work/take.sh" "$work" "$out" "$root/build/bin" "$root"
ls -1 "$out"/vlm-record-view.png
