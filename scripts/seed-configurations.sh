#!/usr/bin/env bash
# Puts the base configurations shipped with the build (build/share/vlm/configurations,
# made from the device profiles) into the folder "Конфигурации" of the work
# folder, so that Prodex can create a device at once. An existing file is never
# replaced. (Prodex itself does this on its first start in a work folder that
# has no "Конфигурации" yet.)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
shipped=build/share/vlm/configurations
compgen -G "$shipped/*.suz" > /dev/null || { echo "seed-configurations: build first" >&2; exit 1; }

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

mkdir -p "$work/Конфигурации"
for source in "$shipped"/*.suz; do
  target="$work/Конфигурации/$(basename "$source")"
  if [ ! -e "$target" ]; then
    cp "$source" "$target"
    echo "Base configuration $target"
  fi
done
