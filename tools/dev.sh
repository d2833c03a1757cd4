#!/usr/bin/env bash
# Set-up, build and checks of Quorvel on a Debian machine.
#   tools/dev.sh example   install what is missing, build the program, run examples/first.in (a water HF energy)
#   tools/dev.sh test      install what is missing, build (Release, then AddressSanitizer+UBSan)
#                          and run the whole test suite in each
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
# Every look-up hashes each header the file includes, and a test file's
# includes hold the 104 MB precompiled header: remembered by inode and time,
# each is hashed once a build instead of once a file (a warm Release build on
# two cores 75-87 s to 21-24 s, the sanitizer build 107 to 35 s).
export CCACHE_INODECACHE=true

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

# Each stage of the test command is logged with its wall and processor seconds
# (tools/ci/budget.py), and the whole run is projected onto CI's two cores
# after each: a run projected over the limit stops there, naming the stage.
budget_log=$top/build/ci_stages.tsv
stage() {  # name of the stage just ended
  [ "$mode" = test ] || return 0
  "$python" "$top/tools/ci/budget.py" mark --log "$budget_log" --stage "$1" --jobs "$jobs"
}

# The benchmarks compare with libint2 where pkg-config finds it; the test
# command never installs it, so that CI builds the same on every machine
# (a fifth faster where it is installed) it leaves those comparisons out.
# The test command runs no benchmark and builds none (a plain configure builds
# them with the rest).
release=(-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=OFF)
[ "$mode" = test ] && release=(-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DQV_BUILD_BENCH=OFF)
if [ "$mode" = test ]; then
  start=$(date +%s)
  mkdir -p "$top/build"
  "$python" "$top/tools/ci/budget.py" start --log "$budget_log"
fi
configure "$top/build" "${release[@]}"
if [ "$mode" = test ]; then
  cmake --build "$top/build" -j "$jobs"
else
  # The example needs the program only.
  cmake --build "$top/build" -j "$jobs" --target quorvel
fi
stage "release build"

case "$mode" in
  example)
    cd "$top/examples"
    "$top/build/quorvel" first.in
    ;;
  test)
    # The tests start the program thousands of times on one host. Each
    # MPICH start-up has hwloc read every PCI device's configuration space
    # to place network cards, a quarter of a small run's time here and of no
    # use on one host: the Release tests take 9 % less processor time without.
    export HWLOC_COMPONENTS=${HWLOC_COMPONENTS:--linuxio,-pci}
    # Every folder includes only what its library declares (src/README.md).
    "$python" "$top/tools/layout/check_includes.py"
    # The other checks of the tree run as Release tests, beside the rest on
    # every core (one at a time here they left a core idle for 20 s): the
    # generated kernels against the generator (tools.generated_kernels), the
    # sphere rules' table (tools.sphere_rules) and the record names
    # (tools.check_records).
    stage checks
    seed_costs "$top/build" "$top/.ci/test_costs_release.txt"
    ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 600
    stage "release tests"
    # Sanitizers catch memory and undefined-behaviour faults that pass silently
    # in Release; this build also keeps assert(), so the death tests of the
    # internal invariants run here. It is built after the Release tests, not
    # beside them: a build at the lowest priority still takes a share of the
    # cores and slows the multi-process tests most.
    # Its unity groups are made from the same sources: the scan of them the
    # Release configure kept (by each file's size and time) saves it 7 s.
    mkdir -p "$top/build-asan/unity"
    cp -n "$top/build/unity/scan_cache.json" "$top/build-asan/unity/" 2>/dev/null || true
    configure "$top/build-asan" -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
    cmake --build "$top/build-asan" -j "$jobs"
    stage "sanitizer build"
    # Every unit-test program runs here, and the decks that reach code no unit
    # test reaches (.ci/sanitizer_decks.txt, tools/ci/sanitizer_decks.py); the
    # others carry the label "release_only" (without the list: the decks the
    # Release cost table lists, label "long"; tests/decks/CMakeLists.txt). The
    # unit tests run without MPI and are checked for leaks too; the MPI
    # programs and the decks start MPICH, whose plugins keep allocations in
    # libraries it has already unloaded, so there (their tests set it) only
    # memory errors and undefined behaviour count. One ctest run, so that the
    # long tests overlap the short.
    seed_costs "$top/build-asan" "$top/.ci/test_costs_sanitizer.txt"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$top/build-asan" -j "$jobs" -LE '^(long|release_only)$' \
      --output-on-failure --timeout 900
    stage "sanitizer tests"
    echo "the test command took $(($(date +%s) - start)) s"
    ;;
  *)
    echo "usage: tools/dev.sh example|test" >&2
    exit 2
    ;;
esac
