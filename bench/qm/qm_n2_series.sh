#!/bin/sh
# Times the QM_N2 series beside xtb GFN2: for each structure, theory QM_N2 on one
# process (one core) together with xtb on one thread (another core), then QM_N2 on
# eight processes together with xtb on eight threads, each under /usr/bin/time -v.
# Usage, from the top of the tree: bench/qm/qm_n2_series.sh OUT alkane|water SIZE...
# with QV (the binary, default build/quorvel) and PENALTY (the "$scf" penalty, default 10).
set -e
out=$1 kind=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
qv=$(realpath "${QV:-build/quorvel}")
sets=$(realpath "$here/../../examples")
penalty=${PENALTY:-10}
mkdir -p "$out"
cd "$out"
ulimit -s unlimited
for size in "$@"; do
  name=$kind$size
  python3 "$here/qm_n2_series.py" "$kind" "$size" | sed "2i \$scf iterations=200 penalty=$penalty,1 \$end" > "$name.in"
  python3 "$here/qm_n2_series.py" "$kind" "$size" --xyz > "$name.xyz"
  mkdir -p "x1_$name" "x8_$name"
  basis=$sets /usr/bin/time -v taskset -c 2 "$qv" "$name.in" > "$name.np1.out" 2> "$name.np1.time" &
  (cd "x1_$name" && OMP_NUM_THREADS=1 /usr/bin/time -v taskset -c 3 xtb "../$name.xyz" --gfn 2 --sp > out 2> time) &
  wait
  basis=$sets /usr/bin/time -v mpiexec.mpich -n 8 "$qv" "$name.in" > "$name.np8.out" 2> "$name.np8.time" &
  (cd "x8_$name" && OMP_NUM_THREADS=8 /usr/bin/time -v taskset -c 7-14 xtb "../$name.xyz" --gfn 2 --sp > out 2> time) &
  wait
  echo "$name: load $(cut -d' ' -f1-3 /proc/loadavg)"
done
