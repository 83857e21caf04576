#!/bin/sh
# Runs each benchmark once, briefly, so that they keep building and running.
set -e
# the in-game benchmarks measure only a few frames then
export PELLUMBRA_BENCH_SMOKE=1
dir=${1:-build}
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "=== benchmark $(basename "$b")"
  "$b" --benchmark_min_time=0.05
done
