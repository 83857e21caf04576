#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each briefly,
# several at a time: each target runs on one core.
set -e
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
ls fuzz/*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLUMBRA_FUZZ=ON -DPELLUMBRA_TESTS=OFF >"$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
ninja -C "$dir" -j "$(nproc)"

# One target: its own corpus folder, the committed seeds, a log of its own.
run_one() {
  target=$1
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
    "$target" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" $seeds 2>"$dir/$name.log"; then
    echo "=== fuzz $name (${seconds}s): ok"
  else
    echo "=== fuzz $name (${seconds}s): FAILED"
    tail -50 "$dir/$name.log"
    return 1
  fi
}

rm -f "$dir"/fuzz_*.result
# Targets that fail report after the others end, so every log is complete.
pids=()
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_one "$target" > "$dir/$(basename "$target").result" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
cat "$dir"/fuzz_*.result
exit $failed
