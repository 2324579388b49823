#!/usr/bin/env bash
# Builds the libFuzzer targets (instrumented libraries, build-fuzz/) with clang
# and runs each for a while, one after another.
#   scripts/fuzz.sh [SECONDS [TARGET...]]   (default 30 each, all targets; CI runs them briefly)
# Prints per target its executions, coverage and findings; a finding (kept in
# build-fuzz/findings/) makes the script fail after all targets ran.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
command -v clang++ >/dev/null || { echo "fuzz: clang++ not found, skipped"; exit 0; }
[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVLM_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
targets=${*:-$(grep -oE '^ *vlm_fuzz\(([a-z_0-9]+)' fuzz/CMakeLists.txt | sed 's/.*vlm_fuzz(//')}
cmake --build build-fuzz -j"$(nproc)" --target $targets
# A small stack-trace store: unwinding through Qt otherwise fills memory over long runs.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/findings build-fuzz/logs
failed=""
summary=""
for t in $targets; do
  corpus=$(grep -E "^ *vlm_fuzz\($t " fuzz/CMakeLists.txt | sed -E 's/.*CORPUS ([a-z_0-9]+).*/\1/')
  work=build-fuzz/corpus/$t
  log=build-fuzz/logs/$t.log
  mkdir -p "$work"
  dict=()
  [ -f "fuzz/dict/$corpus.dict" ] && dict=(-dict="fuzz/dict/$corpus.dict")
  echo "fuzz: $t for ${seconds}s"
  status=0
  build-fuzz/fuzz/$t -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=25 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" "${dict[@]}" \
    "$work" "fuzz/corpus/$corpus" > "$log" 2>&1 || status=$?
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1 || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  if [ "$status" -ne 0 ]; then
    failed="$failed $t"
    grep -E 'ERROR|error|runtime error|Test unit written|SUMMARY' "$log" | head -5 || true
    finding="finding (see $log)"
  else
    finding="no finding"
  fi
  summary="${summary}fuzz: $t: ${runs:-0} executions, ${cov:-cov: ?}, $finding"$'\n'
done
printf '%s' "$summary"
[ -z "$failed" ] || { echo "fuzz: findings in$failed"; exit 1; }
