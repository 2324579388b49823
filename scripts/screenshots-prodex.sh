#!/usr/bin/env bash
# Screenshots of Prodex for the user guide: the window with a small project,
# the type choice and the serial number / order code entry. Runs Prodex under
# Xvfb on a project of its own and drives it with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/xvfb-shots.sh
shots_require xvfb-run import xdotool iconv
[ -x build/bin/Prodex ] && [ -x build/bin/vlmctl ] || { echo "screenshots-prodex: build first" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export VLM_HOME="$home"
scripts/seed-configurations.sh >/dev/null

# A device as Prodex would store it: settings file and "Path.ini".
device() { # object substation connection device
  local folder="$home/Проекты/$1/$2/$3/$4/Уставки"
  mkdir -p "$folder"
  build/bin/vlmctl convert profiles/demo/settings.xml "$folder/ТЗР-7.suz"
  printf '[Dirs]\r\nObject=%s\r\nSubstation=%s\r\nConnection=%s\r\nDevice=%s\r\n' "$1" "$2" "$3" "$4" |
    iconv -f UTF-8 -t WINDOWS-1251 > "$folder/Path.ini"
}
device "Демо-объект" "ПС Северная" "Ввод Т1 10кВ" "ТЗР-7-0042"
device "Демо-объект" "ПС Северная" "Отход 5" "ТЗР-7-0043"
device "Демо-объект" "ПС Южная" "СВ 10кВ" "ТЗР-7-0101"

out="$PWD/docs/screenshots"
xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$out" <<'INNER'
set -euo pipefail
out=$1
shot() { sleep 0.7; import -window root -crop "$2" +repage "$out/$1"; }
USER=prodex-screenshots build/bin/Prodex &
prodex=$!
for _ in $(seq 50); do
  win=$(xdotool search --name "Редактор проектов" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.2
done
eval "$(xdotool getwindowgeometry --shell "$win")"
area="600x400+$X+$Y"
# Select "ПС Северная" (third row) so that its devices stand out.
xdotool mousemove --window "$win" 120 75 click 1
shot prodex-window.png "$area"
# Вставить -> Устройство: the type choice, then the number and order code.
xdotool mousemove --window "$win" 30 10 click 1
sleep 0.4
xdotool mousemove --window "$win" 50 105 click 1
shot prodex-device-type.png "$area"
xdotool key Return
sleep 0.5
dialog=$(xdotool search --name "Выбор устройства" | tail -n 1)
# The third character of the order code has alternatives: open its pop-up.
xdotool mousemove --window "$dialog" 71 167 click 1
shot prodex-device-dialog.png "$area"
xdotool key Escape
kill "$prodex"
INNER
echo "Screenshots in $out"
