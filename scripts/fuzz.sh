#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS]   (default 30 each; CI runs them briefly)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
command -v clang++ >/dev/null || { echo "fuzz: clang++ not found, skipped"; exit 0; }
[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVLM_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
targets=$(grep -oE '^ *vlm_fuzz\(([a-z_]+)' fuzz/CMakeLists.txt | sed 's/.*vlm_fuzz(//')
cmake --build build-fuzz -j"$(nproc)" --target $targets
for t in $targets; do
  corpus=$(grep -E "^ *vlm_fuzz\($t " fuzz/CMakeLists.txt | sed -E 's/.*CORPUS ([a-z_]+).*/\1/')
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s"
  build-fuzz/fuzz/$t -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=0 "$work" "fuzz/corpus/$corpus" 2>&1 | tail -2
done
