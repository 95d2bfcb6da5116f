#!/usr/bin/env bash
# Sets up a Debian machine for Quillfinder, builds it and runs it.
#   bash setup.sh demo   build, make the demo disc, run qf on it
#   bash setup.sh test   build (plain and sanitized) and run every test
#   bash setup.sh bench  build the benchmark and run it (its figures are in the README)
#   bash setup.sh bench-figures  the same for the figure benchmark
#   bash setup.sh bench-viewer   the same for the viewer benchmark
#   bash setup.sh build  build only
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-demo}
# QF_JOBS limits the build and test parallelism (default: every core).
jobs=${QF_JOBS:-$(nproc)}

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev tmux bible-kjv dict-devil netpbm locales time
          libcdio-dev libiso9660-dev libsdl2-dev libchafa-dev xvfb xauth x11-utils xorriso espeak-ng sox
          man-db dpkg-dev file libcairo2-dev fonts-dejavu-core poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}

case $what in
  demo)
    build build/release
    exec build/release/qf "${@:2}"
    ;;
  test)
    build build/release
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    build build/asan -DQF_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan --output-on-failure -j "$jobs"
    ;;
  bench)
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench
    exec build/bench/bench/qf_search_bench "${@:2}"
    ;;
  bench-figures)
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_figure_bench -j "$jobs"
    exec build/bench/bench/qf_figure_bench "${@:2}"
    ;;
  bench-viewer)
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_viewer_bench -j "$jobs"
    exec build/bench/bench/qf_viewer_bench "${@:2}"
    ;;
  build)
    build build/release
    ;;
  *)
    echo "usage: bash setup.sh demo|test|bench|bench-figures|bench-viewer|build" >&2
    exit 2
    ;;
esac
