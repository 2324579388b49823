#!/usr/bin/env bash
# Pictures of the measurement window for the user guide: the window test runs
# under Xvfb against vdevice and writes the window at each state it reaches
# (values with the vector diagram and checks, an alarm, the control panel).
# Needs: a build (build/tests/test_device_msrwindow, build/bin/vdevice), xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/docs/screenshots
. scripts/xvfb-shots.sh
shots_require xvfb-run
mkdir -p "$out"
VLM_SHOTS_DIR=$out QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 shots_xvfb 1280x800 "$root/build/tests/test_device_msrwindow"
ls -1 "$out"/msr-*.png
