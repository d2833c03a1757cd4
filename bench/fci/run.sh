#!/usr/bin/env bash
# Whole-task timing of the full-CI and CASSCF benchmarks (ours):
#
#   bench/fci/run.sh CASE NP [CORES]
#
# CASE  casci88   water cc-pVDZ CASCI(8,8), explicit route (4,900 determinants)
#       casscf88  the same CASSCF(8,8), whole run
#       fci_631g  water 6-31G frozen-core full CI, iterative (245,025)
#       fci_631gs water 6-31G* frozen-core full CI, iterative (5,664,400)
# NP    processes; CORES a taskset list (default 2-(NP+1)).
# The RHF orbitals come first (rhf_*.in, not timed). Prints the wall time,
# the peak resident memory of the largest process and the timer lines.
# Work folders: $QV_BENCH_DIR (default a fresh mktemp folder). The peers:
# psi4 -n THREADS psi4_casscf88.in / psi4_fci_631gs.in (OMP_NUM_THREADS=THREADS).
set -euo pipefail
case_=${1:?case}
np=${2:?processes}
cores=${3:-2-$((np + 1))}
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${QV_BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
export basis=$top/data
case $case_ in
  casci88 | casscf88) rhf=rhf_ccpvdz ;;
  fci_631g) rhf=rhf_631g ;;
  fci_631gs) rhf=rhf_631gs ;;
  *) echo "unknown case $case_" >&2; exit 2 ;;
esac
cp "$top/bench/fci/$rhf.in" rhf.in
cp "$top/bench/fci/$case_.in" case.in
taskset -c "$cores" "$top/build/quorvel" rhf.in > rhf.out 2>&1
run=("$top/build/quorvel" case.in)
[ "$np" -gt 1 ] && run=(mpiexec.mpich -n "$np" "${run[@]}")
t0=$(date +%s.%N)
/usr/bin/time -v taskset -c "$cores" "${run[@]}" > case.out 2> time.txt
t1=$(date +%s.%N)
echo "$case_ np=$np wall $(echo "$t1 - $t0" | bc) s, peak $(grep 'Maximum resident' time.txt | awk '{print $NF}') kB (largest process)"
grep -E "time:|Energy|E = | L=|<S\^2>|converged" case.out | tail -25
