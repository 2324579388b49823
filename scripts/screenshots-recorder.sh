#!/usr/bin/env bash
# A picture of VLM's signal recorder window listing the demo device's records,
# for the user guide: vdevice on a pseudo-terminal, VLM under Xvfb connected to
# it, the recorder window opened from the tool bar and its list refreshed.
# Needs: a build, xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/docs/screenshots
for tool in xvfb-run import xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshots-recorder: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
port=$work/port
trap 'kill $vdevice 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home"
printf '[Connect]\r\nMode=USB\r\nTimeOut=750\r\n[USB]\r\nPortName=%s\r\nBaudRate=115200\r\n' "$port" \
  > "$work/home/Config.ini"
"$root/build/bin/vdevice" --profile "$root/profiles/demo" --symlink "$port" > "$work/vdevice.out" 2>&1 &
vdevice=$!
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done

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
[ -n "$main" ] || { echo "screenshots-recorder: VLM did not start" >&2; exit 1; }
xdotool windowsize --sync "$main" 900 560 windowmove --sync "$main" 0 0
sleep 1
# The tool bar's "Регистратор сигналов" button (the third of the feature buttons).
xdotool mousemove --window "$main" "${OSC_BUTTON_X:-250}" "${OSC_BUTTON_Y:-45}" click 1
osc=
for _ in $(seq 50); do
  osc=$(xdotool search --name 'РЕГИСТРАТОР СИГНАЛОВ' 2>/dev/null | head -1 || true)
  [ -n "$osc" ] && break
  sleep 0.1
done
[ -n "$osc" ] || { import -window root "$out/vlm-recorder-failed.png"; echo "screenshots-recorder: no recorder window" >&2; exit 1; }
xdotool windowsize --sync "$osc" 1010 300 windowmove --sync "$osc" 0 60 windowfocus --sync "$osc"
sleep 0.5
xdotool key --window "$osc" F5 || true
# "Обновить список": the first tool button under the menu bar; the question is answered with Enter.
xdotool mousemove --window "$osc" 15 40 click 1
sleep 1.5
xdotool key Return
sleep 2.5
xdotool key Return
sleep 1
eval "$(xdotool getwindowgeometry --shell "$osc")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/vlm-recorder.png"
INNER
chmod +x "$work/take.sh"
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1100x700x24" "$work/take.sh" "$work" "$out" "$root/build/bin" && break
  [ "$attempt" = 3 ] && exit 1
  sleep 2
done
ls -1 "$out"/vlm-recorder.png
