#!/usr/bin/env bash
# Set-up, build and checks of Quorvel on a Debian machine.
#   tools/dev.sh example   install what is missing, build, run examples/first.in (a water HF energy)
#   tools/dev.sh test      install what is missing, build (Release and
#                          AddressSanitizer+UBSan), run the whole test suite
set -euo pipefail

mode=${1:-example}
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QV_JOBS:-$(nproc)}  # QV_JOBS: fewer parallel jobs on a shared machine

# libxc-dev: the test comparing the functionals with libxc compiles those
# comparisons only where it is found, so CI installs it (tests only).
# python3-numpy: the check of the sphere rules' table (tools/lebedev).
packages=(g++ cmake ninja-build ccache mpich libmpich-dev libgtest-dev libgmock-dev libbenchmark-dev libopenblas-dev libxc-dev python3 python3-numpy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The compiler cache lives outside the clone so that every clone shares it.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# CI builds in a fresh clone in another folder: hash paths relative to the
# clone so that its objects are found again.
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=true
# The test programs share a precompiled GoogleTest header; ccache caches it
# and the files built on it only with these allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros
# Dependencies from the compiler's own -MD output: a miss (every compile of a
# cold CI cache) then costs no extra preprocessor run.
export CCACHE_DEPEND=true

# Debian's interpreter, installed above: a python3 found first on PATH may be a
# version manager's wrapper that costs most of a second per start, and the
# decks start Python hundreds of times.
python=/usr/bin/python3

configure() {  # build dir, extra cmake arguments
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE="$python" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

# ctest starts the tests it expects to take longest first, from the costs of
# its last run; a fresh build folder gets those measured once and kept in .ci/
# (name, seconds), so that no long test starts last and runs alone.
seed_costs() {  # build dir, cost table
  local costs=$1/Testing/Temporary/CTestCostData.txt
  [ -f "$costs" ] && return
  mkdir -p "$(dirname "$costs")"
  awk '!/^#/ && NF == 2 {print $1, 1, $2}' "$2" >"$costs"
}

# Seconds of each stage of the test command, for CI's time budget.
stage_start=$(date +%s)
stage() {  # name of the stage just ended
  local now
  now=$(date +%s)
  echo "stage $1 took $((now - stage_start)) s; user and system CPU so far (this shell, then its children):"
  times
  stage_start=$now
}

# The benchmarks compare with libint2 where pkg-config finds it; the test
# command never installs it, so that CI builds the same on every machine
# (a fifth faster where it is installed) it leaves those comparisons out.
pkgconfig=OFF
[ "$mode" = test ] && pkgconfig=ON
configure "$top/build" -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=$pkgconfig
cmake --build "$top/build" -j "$jobs"
stage "release build"

case "$mode" in
  example)
    cd "$top/examples"
    "$top/build/quorvel" first.in
    ;;
  test)
    start=$(date +%s)
    # The sanitizer build runs beside the checks and the Release tests at the
    # lowest priority: it takes only the processor time they leave idle (the
    # tail of a long test, the waits of the process groups) and its tests
    # start once it is done. Its own process group, so that a failing Release
    # stage stops it too.
    mkdir -p "$top/build-asan"
    asan_log=$top/build-asan/build.log
    export -f configure
    export top python jobs
    setsid nice -n 19 bash -c 'configure "$top/build-asan" -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF &&
      cmake --build "$top/build-asan" -j "$jobs"' >"$asan_log" 2>&1 &
    asan_build=$!
    trap 'kill -- -$asan_build 2>/dev/null || true' EXIT
    # Generated kernels must be exactly what the generator writes today.
    "$python" "$top/tools/gen/generate.py" --check
    # The sphere rules' table is the published one and meets its exactness
    # conditions.
    "$python" "$top/tools/lebedev/generate.py" --check
    # Every folder includes only what its library declares (src/README.md).
    "$python" "$top/tools/layout/check_includes.py"
    # The record-name check (no record-store call names its record with a
    # string literal) runs once, as the Release test tools.check_records: its
    # first case is the check of the tree as it stands.
    stage checks
    seed_costs "$top/build" "$top/.ci/test_costs_release.txt"
    ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 600
    stage "release tests"
    # Sanitizers catch memory and undefined-behaviour faults that pass silently
    # in Release; this build also keeps assert(), so the death tests of the
    # internal invariants run here. Every unit test runs in it. The unit tests run
    # without MPI and are checked for leaks too; the MPI programs and the decks
    # start MPICH, whose plugins keep allocations in libraries it has already
    # unloaded, so there (their tests set it) only memory errors and undefined
    # behaviour count. The decks that take longest in Release are checked there
    # only (label "long", tests/decks/CMakeLists.txt). One ctest run, so that
    # the long tests overlap the short.
    if ! wait "$asan_build"; then
      cat "$asan_log"
      echo "the sanitizer build failed" >&2
      exit 1
    fi
    trap - EXIT
    cat "$asan_log"
    stage "sanitizer build (the rest after the Release tests)"
    seed_costs "$top/build-asan" "$top/.ci/test_costs_sanitizer.txt"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$top/build-asan" -j "$jobs" -LE long --output-on-failure --timeout 900
    stage "sanitizer tests"
    echo "test suite took $(($(date +%s) - start)) s"
    ;;
  *)
    echo "usage: tools/dev.sh example|test" >&2
    exit 2
    ;;
esac
