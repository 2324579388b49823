#!/usr/bin/env bash
# Pictures at 1280x800 of what an engineer meets first: VLM's start page, the
# demo settings at the window's default size on several pages, the find box,
# the message log and the help window; Prodex with its status bar. Taken to
# check that no text is cut and for the user guide.
# Needs: a build (build/bin/VLM, Prodex, vlmctl), xvfb-run, import, xdotool, iconv.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb-shots.sh
shots_begin xvfb-run import xdotool iconv
mkdir -p "$work/home"
folder="$work/home/Проекты/Демо-объект/ПС Северная/Ввод Т1 10кВ/ТЗР-7-0042/Уставки"
mkdir -p "$folder"
build/bin/vlmctl convert profiles/demo/settings.xml "$folder/ТЗР-7.suz"
printf '[Dirs]\r\nObject=%s\r\nSubstation=%s\r\nConnection=%s\r\nDevice=%s\r\n' \
  "Демо-объект" "ПС Северная" "Ввод Т1 10кВ" "ТЗР-7-0042" | iconv -f UTF-8 -t WINDOWS-1251 > "$folder/Path.ini"

cat > "$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
root=$1 work=$2 out=$3
. "$root/scripts/xvfb-shots.sh"
export VLM_HOME=$work/home LC_ALL=C.UTF-8 USER=ui-screenshots
bin=$root/build/bin
suz=$(ls "$work"/home/Проекты/*/*/*/*/Уставки/ТЗР-7.suz)
click() { # window x y (inside the window)
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
# Without a window manager the keyboard goes to the window under the pointer.
point() { # window
  xdotool mousemove --window "$1" 40 60
  sleep 0.2
}

# VLM without a file: the start page.
"$bin/VLM" &
vlm=$!
trap 'kill $vlm 2>/dev/null || true' EXIT
win=$(shots_window '^VLM')
[ -n "$win" ] || { echo "screenshots-ui: VLM did not start" >&2; exit 1; }
shots_take "$win" "$out/vlm-start.png"

# The demo settings, handed to the running copy, at the default size.
"$bin/VLM" "$suz"
win=$(shots_window 'ТЗР-7 - ')
[ -n "$win" ] || { echo "screenshots-ui: VLM did not open the demo file" >&2; exit 1; }
xdotool windowfocus --sync "$win" || true
shots_take "$win" "$out/vlm-page-1.png"
page() { # steps to the right
  local i
  for i in $(seq "$1"); do xdotool key --window "$win" ctrl+Next; sleep 0.2; done
}
page 1 && shots_take "$win" "$out/vlm-page-2.png"
page 2 && shots_take "$win" "$out/vlm-page-4.png"
page 3 && shots_take "$win" "$out/vlm-page-7.png"

# Find a setting (by part of its name), then the row it jumps to. Commands go
# through the menus by mouse: keys sent to a window would leave modifiers stuck.
click "$win" 253 9    # "Вид"
click "$win" 290 56   # "Найти настройку"
find=$(shots_window 'Найти настройку')
xdotool windowfocus --sync "$find" || true
xdotool type --delay 80 'Modbus'
xdotool key Down
shots_take "$find" "$out/vlm-find.png"
xdotool key Return
xdotool windowunmap "$find" || true
shots_take "$win" "$out/vlm-find-row.png"

# A message (a file that is not there), then the message log.
"$bin/VLM" "$work/нет такого файла.suz"
dialog=$(shots_window 'Ошибка открытия файла')
if [ -n "$dialog" ]; then
  xdotool windowfocus --sync "$dialog" || true
  xdotool key Return
  # It closes itself after its countdown at the latest.
  for i in $(seq 130); do
    xdotool search --onlyvisible --name 'Ошибка открытия файла' >/dev/null 2>&1 || break
    sleep 0.1
  done
fi
click "$win" 253 9    # "Вид"
click "$win" 290 33   # "Журнал сообщений"
log=$(shots_window 'Журнал сообщений')
if [ -n "$log" ]; then
  shots_take "$log" "$out/vlm-message-log.png"
  xdotool windowunmap "$log" || true
fi

# Help, at the chapter of the main window.
click "$win" 310 9    # "Справка"
click "$win" 340 33   # "Справка"
help=$(shots_window 'Справка')
[ -n "$help" ] && shots_take "$help" "$out/vlm-help.png"
INNER
chmod +x "$work/take.sh"
cat > "$work/prodex.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
root=$1 work=$2 out=$3
. "$root/scripts/xvfb-shots.sh"
export VLM_HOME=$work/home LC_ALL=C.UTF-8 USER=ui-screenshots
# Prodex with the device selected: its place in the status bar.
"$root/build/bin/Prodex" &
prodex=$!
trap 'kill $prodex 2>/dev/null || true' EXIT
win=$(shots_window 'Редактор проектов')
[ -n "$win" ] || { echo "screenshots-ui: Prodex did not start" >&2; exit 1; }
xdotool mousemove --window "$win" 215 82 click 1   # the connection: a click on a device would start VLM
shots_take "$win" "$out/prodex-status.png"
INNER
chmod +x "$work/prodex.sh"
shots_xvfb 1280x800 "$work/take.sh" "$root" "$work" "$out"
shots_xvfb 1280x800 "$work/prodex.sh" "$root" "$work" "$out"
ls -1 "$out"/vlm-start.png "$out"/vlm-page-*.png "$out"/vlm-find*.png "$out"/vlm-message-log.png \
  "$out"/vlm-help.png "$out"/prodex-status.png
