#!/usr/bin/env bash
# Pictures of the measurement window for the user guide: the window test runs
# under Xvfb against vdevice and writes the window at each state it reaches
# (values with the vector diagram and checks, an alarm, the control panel).
# Needs: a build (build/tests/test_device_msrwindow, build/bin/vdevice), xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/docs/screenshots
command -v xvfb-run >/dev/null || { echo "screenshots-measurements: xvfb-run is missing" >&2; exit 1; }
mkdir -p "$out"
for attempt in 1 2 3; do
  VLM_SHOTS_DIR=$out QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/tests/test_device_msrwindow" && break
  [ "$attempt" = 3 ] && exit 1
  sleep 2
done
ls -1 "$out"/msr-*.png
