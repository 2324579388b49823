#!/usr/bin/env bash
# Shared by the screenshot scripts (sourced, in the outer script and in the
# script run under Xvfb): a screen of a given size, windows found by title,
# pictures of them with ImageMagick.
# Needs: xvfb-run, xdotool, import.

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
# empty when none came.
shots_window() { # title-pattern
  local win= i
  for i in $(seq 100); do
    win=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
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
