#!/usr/bin/env bash
# A picture of VLM's signal recorder window listing the demo device's records,
# for the user guide: vdevice on a pseudo-terminal, VLM under Xvfb connected to
# it, the recorder window opened from the tool bar and its list refreshed.
# Needs: a build, xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb-shots.sh
shots_begin xvfb-run import xdotool
shots_vdevice "$work" "$root"

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3 root=$4
. "$root/scripts/xvfb-shots.sh"
shots_vlm "$work" "$bin"
main=$shots_main
# The tool bar's "Регистратор сигналов" button (the third of the feature buttons).
xdotool mousemove --window "$main" "${OSC_BUTTON_X:-199}" "${OSC_BUTTON_Y:-37}" click 1
osc=$(shots_window 'РЕГИСТРАТОР СИГНАЛОВ')
[ -n "$osc" ] || { import -window root "$out/vlm-recorder-failed.png"; echo "screenshots-recorder: no recorder window" >&2; exit 1; }
xdotool windowsize --sync "$osc" 1010 300 windowmove --sync "$osc" 0 60 windowfocus --sync "$osc"
sleep 0.5
# "Обновить список": the first tool button under the menu bar. Without a
# window manager nothing has the keyboard: the question ("Считать список
# осциллограмм?") is answered with a click on "Да".
xdotool mousemove --window "$osc" 15 40 click 1
question=$(shots_window 'Поиск устройства')
[ -n "$question" ] && { sleep 0.5; xdotool mousemove --window "$question" "${YES_X:-102}" "${YES_Y:-82}" click 1; }
sleep 3
xdotool mousemove --window "$osc" 300 150
shots_take "$osc" "$out/vlm-recorder.png"
INNER
chmod +x "$work/take.sh"
shots_xvfb 1100x700 "$work/take.sh" "$work" "$out" "$root/build/bin" "$root"
ls -1 "$out"/vlm-recorder.png
