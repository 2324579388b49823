#!/usr/bin/env bash
# Installs what is missing, builds, starts the virtual device on a
# pseudo-terminal and opens VLM connected to it.
#   VLM_DEMO_HOME  the demo's work folder (default /tmp/vlm-demo-home)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

bin=build/bin
port=/tmp/vlm-demo-port
# A work folder of the demo's own: its Config.ini chooses the device's port, and
# its "Конфигурации" holds the demo device for the project editor.
export VLM_HOME="${VLM_DEMO_HOME:-/tmp/vlm-demo-home}"
mkdir -p "$VLM_HOME"
scripts/seed-configurations.sh
[ -f "$VLM_HOME/Config.ini" ] ||
  printf '[Connect]\r\nMode=USB\r\nTimeOut=750\r\n[USB]\r\nPortName=%s\r\nBaudRate=115200\r\n' "$port" \
    > "$VLM_HOME/Config.ini"

"$bin/vdevice" --profile profiles/demo --symlink "$port" > /tmp/vlm-demo-vdevice.out 2>&1 &
vdevice=$!
trap 'kill $vdevice 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
export VLM_EXTRA_PORTS="$port${VLM_EXTRA_PORTS:+:$VLM_EXTRA_PORTS}"
echo "Virtual device on $port (password 1234); work folder $VLM_HOME"
echo "The project editor on the same folder: VLM_HOME=$VLM_HOME $bin/Prodex"
"$bin/VLM" "$@"
