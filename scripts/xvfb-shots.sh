#!/usr/bin/env bash
# Shared by the screenshot scripts (sourced, in the outer script and in the
# script run under Xvfb): a screen of a given size, windows found by title,
# pictures of them with ImageMagick.
# Needs: xvfb-run, xdotool, import.

# What every screenshot script starts with: the tools it needs, the pictures'
# folder in $out and a scratch folder in $work, removed on exit together with
# the demo device if one was started. Call from the checkout's top ($root).
shots_begin() { # tool...
  shots_require "$@"
  out=$root/docs/screenshots
  mkdir -p "$out"
  work=$(mktemp -d)
  trap 'kill ${shots_device:-} 2>/dev/null || true; rm -rf "$work"' EXIT
}

# Stops with a message when a tool is missing.
shots_require() { # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is missing" >&2; exit 1; }
  done
}

# Runs a script on a fresh Xvfb screen of the given size (for example
# 1280x800); a display number that someone took meanwhile is tried again.
shots_xvfb() { # size script [args...]
  local size=$1 attempt
  shift
  for attempt in 1 2 3; do
    xvfb-run -a -s "-screen 0 ${size}x24" "$@" && return 0
    sleep 2
  done
  return 1
}

# The id of the first window whose title matches, waiting up to ten seconds;
# empty when none came. Only mapped windows, unless "any" is given (some
# windows are not reported as viewable without a window manager).
shots_window() { # title-pattern [any]
  local win= i visible=--onlyvisible
  [ "${2:-}" = any ] && visible=
  for i in $(seq 100); do
    win=$(xdotool search $visible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  echo "$win"
}

# A window's picture (it has settled first).
shots_take() { # window file
  local X Y WIDTH HEIGHT SCREEN WINDOW
  sleep 0.7
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

# The whole screen's picture.
shots_screen() { # file
  sleep 0.7
  import -window root "$1"
}

# The demo device on a pseudo-terminal at WORK/port and a work folder
# WORK/home whose Config.ini chooses it; its pid in shots_device (the caller
# stops it on exit).
shots_vdevice() { # work root
  mkdir -p "$1/home"
  printf '[Connect]\r\nMode=USB\r\nTimeOut=750\r\n[USB]\r\nPortName=%s\r\nBaudRate=115200\r\n' "$1/port" \
    > "$1/home/Config.ini"
  "$2/build/bin/vdevice" --profile "$2/profiles/demo" --symlink "$1/port" > "$1/vdevice.out" 2>&1 &
  shots_device=$!
  local i
  for i in $(seq 50); do [ -e "$1/port" ] && break; sleep 0.1; done
}

# VLM on the demo's work folder and port (see shots_vdevice), started with the
# given arguments; its main window at the top left, 900x560, its id in
# shots_main. Stops the script when the window does not come; VLM is stopped
# when the script exits.
shots_vlm() { # work bin [args...]
  local work=$1 bin=$2
  shift 2
  export VLM_HOME=$work/home VLM_EXTRA_PORTS=$work/port LC_ALL=C.UTF-8
  "$bin/VLM" "$@" &
  trap "kill $! 2>/dev/null || true" EXIT
  shots_main=$(shots_window '^VLM')
  [ -n "$shots_main" ] || { echo "$(basename "$0"): VLM did not start" >&2; exit 1; }
  xdotool windowsize --sync "$shots_main" 900 560 windowmove --sync "$shots_main" 0 0
  sleep 1
}
