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
  echo "Virtual device on $port"
fi
"$bin/VLM" "${args[@]}"
