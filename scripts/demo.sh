#!/usr/bin/env bash
# Installs what is missing, builds, and opens VLM. When the virtual device is
# built, it is started on a pseudo-terminal first and VLM is pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/seed-configurations.sh

bin=build/bin
args=()
if [ -x "$bin/vdevice" ]; then
  port=/tmp/vlm-demo-port
  "$bin/vdevice" --profile profiles/demo --symlink "$port" > /tmp/vlm-demo-vdevice.out 2>&1 &
  vdevice=$!
  trap 'kill $vdevice 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
  export VLM_EXTRA_PORTS="$port${VLM_EXTRA_PORTS:+:$VLM_EXTRA_PORTS}"
  # A work folder of the demo's own whose Config.ini chooses that port.
  export VLM_HOME="${VLM_DEMO_HOME:-/tmp/vlm-demo-home}"
  mkdir -p "$VLM_HOME"
  printf '[Connect]\r\nMode=USB\r\nTimeOut=750\r\n[USB]\r\nPortName=%s\r\nBaudRate=115200\r\n' "$port" \
    > "$VLM_HOME/Config.ini"
  echo "Virtual device on $port (password 1234), work folder $VLM_HOME"
fi
"$bin/VLM" "${args[@]}"
