#!/usr/bin/env bash
# Puts the demo device's settings file into the base configurations folder
# "Конфигурации" of the work folder, so that Prodex can create a device at once.
# An existing file is never replaced.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
source=profiles/demo/settings.xml
[ -x "$bin/vlmctl" ] && [ -f "$source" ] || { echo "seed-configurations: build first" >&2; exit 1; }

# The work folder, chosen as the programs choose it.
if [ -n "${VLM_HOME:-}" ]; then
  work="$VLM_HOME"
elif [ -d "$HOME/Documents/VLM" ]; then
  work="$HOME/Documents/VLM"
elif [ -w "$bin" ]; then
  work="$bin"
else
  work="$HOME/.local/share/VLM"
fi

# The type name is the root's "name"; the file is named after it.
type=$(iconv -f WINDOWS-1251 -t UTF-8 "$source" | sed -n 's/.*<MENU name="\([^"]*\)".*/\1/p' | head -n 1)
[ -n "$type" ] || { echo "seed-configurations: no device type in $source" >&2; exit 1; }
target="$work/Конфигурации/$type.suz"
if [ ! -e "$target" ]; then
  mkdir -p "$work/Конфигурации"
  "$bin/vlmctl" convert "$source" "$target"
  echo "Base configuration $target"
fi
