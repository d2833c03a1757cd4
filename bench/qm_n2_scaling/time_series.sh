#!/bin/sh
# Times theory QM_N2 on the test set examples/qm_organic_test.qm beside xtb GFN2
# ("--gfn 2 --sp", one thread): every structure on one process, then the largest
# alkane and the largest water lattice on eight processes, one run after another,
# each under /usr/bin/time -v; summarize.py turns the folder into the table.
# Usage, from the top of the tree: bench/qm_n2_scaling/time_series.sh OUT
# with QV (the binary, default build/quorvel), ALKANES (default "10 20 40 80 160")
# and WATERS (lattice edges, default "3 4 5 6 7"; an empty list: none).
set -e
out=$1
here=$(cd "$(dirname "$0")" && pwd)
qv=$(realpath "${QV:-build/quorvel}")
sets=$(realpath "$here/../../examples")
alkanes=${ALKANES-10 20 40 80 160}
waters=${WATERS-3 4 5 6 7}
mkdir -p "$out"
cd "$out"
ulimit -s unlimited
run() {  # name kind size processes
  python3 "$here/make_decks.py" "$2" "$3" > "$1.in"
  python3 "$here/make_decks.py" "$2" "$3" --xyz > "$1.xyz"
  if [ "$4" = 1 ]; then
    basis=$sets /usr/bin/time -v "$qv" "$1.in" > "$1.np1.out" 2> "$1.np1.time"
    mkdir -p "x_$1"
    (cd "x_$1" && OMP_NUM_THREADS=1 /usr/bin/time -v xtb "../$1.xyz" --gfn 2 --sp > out 2> time)
  else
    basis=$sets /usr/bin/time -v mpiexec.mpich -n "$4" "$qv" "$1.in" > "$1.np$4.out" 2> "$1.np$4.time"
  fi
  echo "$1 np$4: load $(cut -d' ' -f1-3 /proc/loadavg)" >> load.txt
}
for n in $alkanes; do run "alkane$n" alkane "$n" 1; done
for m in $waters; do run "water$m" water "$m" 1; done
last=
for n in $alkanes; do last=$n; done
if [ -n "$last" ]; then run "alkane$last" alkane "$last" 8; fi
last=
for m in $waters; do last=$m; done
if [ -n "$last" ]; then run "water$last" water "$last" 8; fi
