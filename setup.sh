#!/usr/bin/env bash
# Sets up a Debian machine for Quillfinder, builds it and runs it.
#   bash setup.sh demo   build, make the demo disc, run qf on it (installs only what they need)
#   bash setup.sh test   build (plain and sanitized) and run every test (installs the test tools too)
#   bash setup.sh bench  build the benchmark and run it (its figures are in docs/benchmarks.md)
#   bash setup.sh bench-figures  the same for the figure benchmark
#   bash setup.sh bench-viewer   the same for the viewer benchmark
#   bash setup.sh bench-images   the same for the image benchmark (cue sheet against CHD)
#   bash setup.sh bench-latency  the same for the latency benchmark (under a virtual X server)
#   bash setup.sh build  build only
#   bash setup.sh fuzz [SECONDS]  build the fuzz targets and run each for SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-demo}
# QF_JOBS limits the build and test parallelism (default: every core).
jobs=${QF_JOBS:-$(nproc)}

# The Debian packages each command needs.
# To build and run qf, its host modules, qfmkdisc and the demo disc (bible-kjv, dict-devil,
# netpbm, espeak-ng, sox and xorriso make it), and to install and package them (dpkg-dev and
# file for cpack's dependencies), with the fonts of PDF printouts and of the window:
build_packages=(g++ cmake ninja-build pkg-config dpkg-dev file
                libncurses-dev libcdio-dev libiso9660-dev libsdl2-dev libchafa-dev libcairo2-dev
                libpng-dev libsndfile1-dev zlib1g-dev liblzma-dev libzstd-dev libflac-dev
                bible-kjv dict-devil netpbm espeak-ng sox xorriso fonts-dejavu-core console-setup-linux)
# To run every test, the fuzz targets' short runs among them (the test build compiles the
# benchmarks too: libbenchmark-dev, and libxtst-dev that the latency benchmark types through;
# emscripten and node-acorn build the search module of the websites qf export writes, which
# the tests open in chromium):
test_packages=(libgtest-dev libgmock-dev libsqlite3-dev libx11-dev libbenchmark-dev libxtst-dev tmux xterm xdotool
               xvfb xauth x11-utils locales man-db lintian poppler-utils python3-html5lib mame-tools
               desktop-file-utils libxml2-utils clang-14 libclang-rt-14-dev
               emscripten node-acorn chromium nlohmann-json3-dev)
# The optional tools: what the benchmarks measure the peak memory with.
tool_packages=(time)

# Installs what is missing of the packages named. Another apt at work (an unattended upgrade,
# a second shell) holds its lock: this waits for it, up to ten minutes.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [[ $(id -u) == 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}"
}

build() {  # build DIR [cmake options...]; only the targets in $build_targets when it is set
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # shellcheck disable=SC2086  # the targets are words
  cmake --build "$dir" --parallel "$jobs" ${build_targets:+--target $build_targets}
}

# The fuzz targets (clang and libFuzzer), each run for $1 seconds, at most QF_FUZZ_JOBS at a
# time (default 6); prints the executions and findings of each. Fails when a target finds a
# fault or does not run.
fuzz() {
  local seconds=$1 dir=build/fuzz
  CXX=clang++-14 build "$dir" -DQF_FUZZ=ON -DQF_TESTS=OFF
  local out=$dir/fuzz-runs
  rm -rf "$out"
  mkdir -p "$out"
  local targets=()
  for t in "$dir"/fuzz/fuzz_*; do [[ -x $t ]] && targets+=("$(basename "$t")"); done
  local running=0
  for t in "${targets[@]}"; do
    local name=${t#fuzz_}
    mkdir -p "$out/$name/corpus" "$out/$name/findings"
    [[ -d $dir/fuzz-corpus/$name ]] && cp -R "$dir/fuzz-corpus/$name/." "$out/$name/corpus/"
    local extra=()
    [[ -f fuzz/dictionaries/$name.dict ]] && extra+=("-dict=fuzz/dictionaries/$name.dict")
    [[ -f fuzz/dictionaries/$name.options ]] && read -r -a opts <"fuzz/dictionaries/$name.options" && extra+=("${opts[@]}")
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/$name/findings/" "${extra[@]}" "$out/$name/corpus" >"$out/$name/log" 2>&1 &
    if (( ++running >= ${QF_FUZZ_JOBS:-6} )); then wait -n || true; ((running--)); fi
  done
  wait || true
  local failed=0
  printf '%-18s %12s %8s %9s\n' target executions seconds findings
  for t in "${targets[@]}"; do
    local name=${t#fuzz_}
    local runs secs found
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name/log" | tail -1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$out/$name/log" | tail -1)
    found=$(find "$out/$name/findings" -type f | wc -l)
    printf '%-18s %12s %8s %9s\n' "$name" "${runs:-none}" "${secs:-?}" "$found"
    if [[ -z $runs || $found != 0 ]]; then
      failed=1
      echo "  see $out/$name/log" >&2
      tail -n 30 "$out/$name/log" >&2
    fi
  done
  return $failed
}

case $what in
  demo)
    # The program, its modules, the demo disc and what cmake --install and cpack take with them
    # (the manual pages, the changelog): not the tests, which the demo does not need.
    install_packages "${build_packages[@]}"
    build_targets="qf demo_disc man_pages changelog" build build/release
    exec build/release/qf "${@:2}"
    ;;
  test)
    install_packages "${build_packages[@]}" "${test_packages[@]}"
    build build/release -DQF_TESTS=ON -DQF_BENCHMARKS=ON  # the benchmarks are built too, so that they never stop compiling
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    build build/asan -DQF_SANITIZE=ON -DQF_TESTS=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan --output-on-failure -j "$jobs"
    # A short run of every fuzz target: one that no longer builds or crashes at once fails.
    QF_FUZZ_JOBS=${QF_FUZZ_JOBS:-$jobs} fuzz "${QF_FUZZ_SMOKE_SECONDS:-10}"
    ;;
  fuzz)
    install_packages "${build_packages[@]}" "${test_packages[@]}"
    fuzz "${2:-60}"
    ;;
  bench)
    install_packages "${build_packages[@]}" "${test_packages[@]}" "${tool_packages[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --parallel "$jobs"
    exec build/bench/bench/qf_search_bench "${@:2}"
    ;;
  bench-figures)
    install_packages "${build_packages[@]}" "${test_packages[@]}" "${tool_packages[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_figure_bench -j "$jobs"
    exec build/bench/bench/qf_figure_bench "${@:2}"
    ;;
  bench-viewer)
    install_packages "${build_packages[@]}" "${test_packages[@]}" "${tool_packages[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_viewer_bench -j "$jobs"
    exec build/bench/bench/qf_viewer_bench "${@:2}"
    ;;
  bench-images)
    install_packages "${build_packages[@]}" "${test_packages[@]}" "${tool_packages[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_image_bench -j "$jobs"
    exec build/bench/bench/qf_image_bench "${@:2}"
    ;;
  bench-latency)
    install_packages "${build_packages[@]}" "${test_packages[@]}" "${tool_packages[@]}"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCHMARKS=ON >/dev/null
    cmake --build build/bench --target qf_latency_bench -j "$jobs"
    exec xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/bench/qf_latency_bench "${@:2}"
    ;;
  build)
    install_packages "${build_packages[@]}" "${test_packages[@]}"
    build build/release -DQF_TESTS=ON -DQF_BENCHMARKS=ON  # the benchmarks are built too, so that they never stop compiling
    ;;
  *)
    echo "usage: bash setup.sh demo|test|bench|bench-figures|bench-viewer|bench-images|bench-latency|build|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
