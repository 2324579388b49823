#!/usr/bin/env bash
# Pictures of VLM's main window for the user guide: VLM is started under Xvfb
# on the demo device's settings file and each page is taken with ImageMagick.
# Needs: a build (build/bin/VLM, build/bin/vlmctl), xvfb-run, import, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb-shots.sh
shots_begin xvfb-run import xdotool
mkdir -p "$work/home"
"$root/build/bin/vlmctl" convert "$root/profiles/demo/settings.xml" "$work/ТЗР-7.suz"
# The same settings as approved once: three values apart, for the comparison.
sed -e '/id="327684"/s/V="2.5"/V="3"/' -e '/id="327683"/s/V="1.2"/V="1.5"/' \
    -e '/id="196610"/s/V="4"/V="6"/' "$root/profiles/demo/settings.xml" > "$work/approved.xml"
"$root/build/bin/vlmctl" convert "$work/approved.xml" "$work/Утверждено.suz"

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
work=$1 out=$2 bin=$3 root=$4
. "$root/scripts/xvfb-shots.sh"
export VLM_HOME=$work/home LC_ALL=C.UTF-8
"$bin/VLM" "$work/ТЗР-7.suz" &
vlm=$!
trap 'kill $vlm 2>/dev/null || true' EXIT
win=$(shots_window 'ТЗР-7 - ')
[ -n "$win" ] || { echo "screenshots-vlm: VLM did not open the demo file" >&2; exit 1; }
xdotool windowsize --sync "$win" 900 560 windowmove --sync "$win" 0 0 windowfocus --sync "$win"
sleep 1
shot() { # name
  shots_take "$win" "$out/$1.png"
}
page() { # steps to the right
  for _ in $(seq "$1"); do xdotool key --window "$win" ctrl+Next; sleep 0.2; done
  sleep 0.5
}
shot vlm-information
page 3 && shot vlm-configuration
page 1 && shot vlm-protection
# "Сравнить с файлом…": the file dialog takes the path typed into its name box.
xdotool key --window "$win" ctrl+shift+d
sleep 1.5
xdotool key ctrl+a  # a key repeated while the dialog opened may have typed into the box
xdotool type --delay 20 "$work/Утверждено.suz"
xdotool key Return
cmp=$(shots_window '^Сравнение уставок$' any)
[ -n "$cmp" ] || { echo "screenshots-vlm: the comparison window did not open" >&2; exit 1; }
xdotool windowsize --sync "$cmp" 900 330 windowmove --sync "$cmp" 0 600
sleep 0.5
shot vlm-compare-marks
shots_take "$cmp" "$out/vlm-compare-window.png"
INNER
chmod +x "$work/take.sh"
shots_xvfb 1024x1000 "$work/take.sh" "$work" "$out" "$root/build/bin" "$root"
ls -1 "$out"/vlm-*.png
