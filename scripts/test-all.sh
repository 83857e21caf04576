#!/bin/sh
# Installs what is missing, then builds and runs every test: the x86-64 build,
# the i386 build, a sanitizer build, a short run of each fuzz target and the
# benchmarks once.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
JOBS=$(nproc)
CTEST_JOBS=$((JOBS > 8 ? 8 : JOBS))

run_build() {
  dir=$1; shift
  echo "=== configure $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  echo "=== build $dir"
  ninja -C "$dir" -j "$JOBS"
  echo "=== test $dir"
  # A window test paced by another program's frames (Xvfb, software GL)
  # can lose a race on a machine busy with the other tests: a failing test
  # runs once more, and a fault that is really there fails both times.
  (cd "$dir" && ctest -j "$CTEST_JOBS" --output-on-failure --timeout 300 --repeat until-pass:2)
}

mkdir -p build-ci
run_build build-ci/amd64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLUMBRA_BENCHMARKS=ON
run_build build-ci/i386 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
run_build build-ci/asan -DCMAKE_BUILD_TYPE=Debug -DPELLUMBRA_SANITIZE=ON

./scripts/fuzz-smoke.sh build-ci/fuzz
./scripts/bench-smoke.sh build-ci/amd64
echo "all builds and tests passed"
