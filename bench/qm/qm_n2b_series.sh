#!/bin/sh
# Times theory QM_N2B (TASK: energy, the default, or gradient) on the
# series of qm_n2_series.py with the fixture set, on one process (one core) and
# on eight processes (CORES, default 7-14), each under /usr/bin/time -v; prints
# per structure the SCF iterations (" It = " lines), the wall
# time, the peak memory and whether the run ended with status 0.
# Usage, from the top of the tree: bench/qm/qm_n2b_series.sh OUT water|alkane SIZE...
# with QV (the binary, default build/quorvel), FIRST (the one-process core, default 2).
set -e
out=$1 kind=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
qv=$(realpath "${QV:-build/quorvel}")
sets=$(realpath "$here/../../examples")
cores=${CORES:-7-14}
c1=${FIRST:-2}
mkdir -p "$out"
cd "$out"
ulimit -s unlimited
for size in "$@"; do
  name=$kind$size
  python3 "$here/qm_n2_series.py" "$kind" "$size" --theory QM_N2B | sed "s/task=gradient/task=${TASK:-energy}/" > "$name.n2b.in"
  basis=$sets /usr/bin/time -v taskset -c $c1 "$qv" "$name.n2b.in" > "$name.n2b.np1.out" 2> "$name.n2b.np1.time" || true
  basis=$sets /usr/bin/time -v taskset -c $cores mpiexec.mpich -n 8 "$qv" "$name.n2b.in" > "$name.n2b.np8.out" \
    2> "$name.n2b.np8.time" || true
  for f in "$name".n2b.np1 "$name".n2b.np8; do
    echo "$f: $(grep -c '^ It = [0-9]*: E' $f.out) iterations," \
         "wall $(grep 'Elapsed (wall' $f.time | awk '{print $NF}'), peak $(grep 'Maximum resident' $f.time | awk '{print $NF}') kB," \
         "status $(grep 'Exit status' $f.time | awk '{print $NF}')"
  done
  echo "$name: load $(cut -d' ' -f1-3 /proc/loadavg)"
done
