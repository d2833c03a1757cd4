#!/bin/sh
# Times the QM_N2D series beside QM_N2 and xtb GFN2: for each structure, theory
# QM_N2D (energy and gradient) on one process (one core) together with xtb on one
# thread (another core) and QM_N2 on one process (a third core), then QM_N2D on
# eight processes together with xtb on eight threads, each under /usr/bin/time -v.
# On the fixture set neither series converges (the water lattices keep a two-cycle
# of the Fock matrices that DIIS does not break, the alkanes stop in the set-up
# from propane on), so QM_N2D runs a fixed number of purification SCF iterations
# (ITERATIONS, default 10) and ends with its one line; the figure is the time per
# iteration (the "SCF" timer over the " g = " lines).
# Usage, from the top of the tree: bench/qm/qm_n2d_series.sh OUT water|alkane SIZE...
# with QV (the binary, default build/quorvel), ITERATIONS, N2=0 to leave QM_N2 out,
# N2_ITERATIONS (QM_N2's limit, default 200), N2_MEMORY (megabytes for QM_N2's
# "$system" memory, which its larger lattices need; default none) and CORES (the eight cores of the
# eight-process runs and of xtb on eight threads, one after the other; default 7-14;
# the one-core runs take the first three cores of the machine's list, FIRST, default 2).
set -e
out=$1 kind=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
qv=$(realpath "${QV:-build/quorvel}")
sets=$(realpath "$here/../../examples")
iterations=${ITERATIONS:-10}
n2iterations=${N2_ITERATIONS:-200}
cores=${CORES:-7-14}
c1=${FIRST:-2}
c2=$((c1 + 1)) c3=$((c1 + 2))
mkdir -p "$out"
cd "$out"
ulimit -s unlimited
for size in "$@"; do
  name=$kind$size
  python3 "$here/qm_n2_series.py" "$kind" "$size" --theory QM_N2D |
    sed "2i \$scf iterations=$iterations \$end" > "$name.n2d.in"
  python3 "$here/qm_n2_series.py" "$kind" "$size" | sed "2i \$scf iterations=$n2iterations penalty=10,1 \$end" > "$name.n2.in"
  if [ -n "${N2_MEMORY:-}" ]; then sed -i "1a \$system memory=$N2_MEMORY \$end" "$name.n2.in"; fi
  python3 "$here/qm_n2_series.py" "$kind" "$size" --xyz > "$name.xyz"
  mkdir -p "x1_$name" "x8_$name"
  basis=$sets /usr/bin/time -v taskset -c $c1 "$qv" "$name.n2d.in" > "$name.n2d.np1.out" 2> "$name.n2d.np1.time" || true &
  (cd "x1_$name" && OMP_NUM_THREADS=1 OMP_STACKSIZE=1G /usr/bin/time -v taskset -c $c2 xtb "../$name.xyz" --gfn 2 --sp > out 2> time) &
  if [ "${N2:-1}" != 0 ]; then
    basis=$sets /usr/bin/time -v taskset -c $c3 "$qv" "$name.n2.in" > "$name.n2.np1.out" 2> "$name.n2.np1.time" || true &
  fi
  wait
  basis=$sets /usr/bin/time -v taskset -c $cores mpiexec.mpich -n 8 "$qv" "$name.n2d.in" > "$name.n2d.np8.out" \
    2> "$name.n2d.np8.time" || true
  (cd "x8_$name" && OMP_NUM_THREADS=8 OMP_STACKSIZE=1G /usr/bin/time -v taskset -c $cores xtb "../$name.xyz" --gfn 2 --sp > out 2> time) || true
  for f in "$name".n2d.np1 "$name".n2d.np8; do
    echo "$f: $(grep -c ' g = ' $f.out) iterations, SCF $(grep ' time: SCF ' $f.out | tail -1 | cut -d: -f3 | awk '{print $1}') s," \
         "set-up H $(grep ' time: H ' $f.out | head -1 | cut -d: -f3 | awk '{print $1}') s," \
         "wall $(grep 'Elapsed (wall' $f.time | awk '{print $NF}')"
  done
  echo "$name: load $(cut -d' ' -f1-3 /proc/loadavg)"
done
