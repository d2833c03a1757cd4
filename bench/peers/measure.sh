#!/usr/bin/env bash
# Times one of the caffeine speed decks and its peer back to back on the same
# cores, so that both figures come from one run of a noisy machine.
#
#   bench/peers/measure.sh CASE NP [CORES]
#
# CASE  rihf             caffeine_rihf.in   beside psi4 DF-RHF (psi4_rihf.in)
#       rimp2            caffeine_rimp2.in  beside psi4 DF-MP2, its energy
#                        (psi4_rimp2.in) and with its relaxed density, which is
#                        the work our deck does (psi4_rimp2_relaxed.in)
#       gradient         caffeine_gradient.in        beside NWChem's direct
#       gradient_direct  caffeine_gradient_direct.in gradient (nwchem_gradient.nw)
#       gradient_pk      psi4's conventional (pk) gradient alone (psi4_gradient_pk.in;
#                        one thread takes about 20 minutes and 9 GB)
#       ccsd_t           benzene_ccsd_t.in beside psi4 CCSD(T) of fnocc and of
#                        ccenergy (psi4_ccsd_t_benzene_*.in) and NWChem TCE
#                        ccsd(t) (nwchem_ccsd_t_benzene.nw)
#       cc2              benzene_cc2.in beside psi4 CC2 of ccenergy
#                        (psi4_cc2_benzene.in)
#       tddft            tddft_caffeine.in beside NWChem tddft, 10 singlet roots
#                        (nwchem_tddft_caffeine.nw)
#       b3lyp            caffeine_n4.in (DFT_N4 B3LYP) beside NWChem dft b3lyp
#                        (nwchem_b3lyp_caffeine.nw)
#       nmr              nmr_caffeine.in beside NWChem property shielding
#                        (nwchem_nmr_caffeine.nw)
#       riccsd           benzene_riccsd.in beside psi4 fnocc DF-CCSD with the
#                        same fit set (psi4_dfccsd_benzene.in), both at once:
#                        ours on CORES, psi4 on PEER_CORES (default the NP
#                        cores after CORES); when the machine has fewer than
#                        2 NP cores, one after the other on CORES
# NP    processes (ours), threads (psi4) or processes (NWChem)
# CORES taskset list, default 0-(NP-1)
#
# Needs a Release build (build/quorvel, or the binary named by $QV_BIN), Debian's psi4 with
# libopenblas0-pthread and Debian's nwchem. Work folders are kept under
# $QV_PEER_DIR (default /tmp/quorvel-peers): the gradient cases save the
# converged orbitals there on their first run (ours and NWChem's) and start
# later runs from them, so that a repeat times the gradient stage without a
# whole SCF. Prints wall time and peak resident memory (largest process) of
# every run and the stage timers.
set -euo pipefail

case_=${1:?case}
np=${2:?processes}
cores=${3:-0-$((np - 1))}
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${QV_BIN:-$top/build/quorvel}
work=${QV_PEER_DIR:-/tmp/quorvel-peers}/$case_-$np
mkdir -p "$work"
cd "$work"
export OMP_NUM_THREADS=$np OPENBLAS_NUM_THREADS=$np

timed() {  # label, command...
  local label=$1
  shift
  local t0 t1 load0
  load0=$(cut -d' ' -f1 /proc/loadavg)
  t0=$(date +%s.%N)
  /usr/bin/time -v "$@" >"$label.out" 2>"$label.time" || {
    echo "$label failed: see $work/$label.out" >&2
    return 1
  }
  t1=$(date +%s.%N)
  printf '%-16s wall %8.2f s  CPU %8.2f s  peak %7d MB  %s  load %s -> %s\n' "$label" "$(echo "$t1 - $t0" | bc)" \
    "$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$label.time")" \
    $(($(awk '/Maximum resident/ {print $NF}' "$label.time") / 1024)) "$(date -u +%H:%M:%S)" \
    "$load0" "$(cut -d' ' -f1 /proc/loadavg)"
}

ours() {  # deck
  sed -e "s#basis=../data/basis.lib#basis=$top/data/basis.lib#" "$top/bench/$1" >deck.in
  if [[ $case_ == gradient* ]]; then
    sed -i -e "s#basis.lib \\\$end#basis.lib save=$work/orbitals.dat \$end#" deck.in
    [ -f orbitals.dat ] && echo '$guess read=1 $end' >>deck.in
  fi
  if [ "$np" -eq 1 ]; then
    timed ours taskset -c "$cores" "$bin" deck.in
  else
    timed ours mpiexec.mpich -n "$np" taskset -c "$cores" "$bin" deck.in
  fi
  if [[ $case_ == tddft || $case_ == nmr ]]; then
    # Every stage prints its own timers (the SCF's, then the excitations'):
    # all of them, in order.
    grep -E 'time: |iteration +[0-9]+: K =|^ grid: |points' ours.out | sed 's/^/  /'
  else
    grep -E 'time: (SCF Equations|CCSD Energy|CCSD Response|vvvvooo terms|vvvvoo terms|vvvooo terms|transform\. |Coulomb-type Integrals|Two-Electron (Integrals|Gradient)|Exchange Matrix|Transformation|RI-MP2|CPHF)' ours.out |
      awk '!seen[$0]++' | sed 's/^/  /'
  fi
}

psi4_run() {  # input, label[, cores]
  # the decks name one thread; NP threads here
  sed -e "s/set_num_threads(1)/set_num_threads($np)/" "$top/bench/peers/$1" >"$1"
  timed "$2" taskset -c "${3:-$cores}" psi4 -n "$np" "$1" "$2.psi"
  mv timer.dat "$2.timer" 2>/dev/null || true
}

nwchem_run() {  # input (default the gradient's)
  mkdir -p nwperm nwscr
  cp "$top/bench/peers/${1:-nwchem_gradient.nw}" nw.nw
  # the TCE deck's memory is for one process: share it out over NP
  [ "$np" -gt 1 ] && sed -i -e "s/^memory stack 1500 mb heap 200 mb global 3000 mb/memory stack $((3000 / np)) mb heap 100 mb global $((6000 / np)) mb/" nw.nw
  [[ $case_ == gradient* ]] && [ -f nwperm/caffeine.movecs ] && cp nwperm/caffeine.movecs converged.movecs &&
    sed -i -e "s#^ direct# direct\n vectors input $work/converged.movecs#" nw.nw
  # one BLAS thread per process: NP processes fill the NP cores
  OPENBLAS_NUM_THREADS=1 timed nwchem mpiexec.openmpi --allow-run-as-root -n "$np" --cpu-set "$cores" --bind-to none \
    -x OPENBLAS_NUM_THREADS=1 nwchem nw.nw
  if [[ $case_ == b3lyp ]]; then
    grep -E 'Total DFT energy|Total iterative time|convergence +iter' nwchem.out | sed 's/^/  /'
  elif [[ $case_ == tddft || $case_ == nmr ]]; then
    # The SCF's end, the Davidson iterations and the stage wall clocks.
    grep -E 'Total DFT energy|Iter +NTrls|^ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9.E+-]+ +[0-9.]+$|Root +[0-9]+ singlet|Total times|Isotropic|Task +times' nwchem.out |
      sed 's/^/  /'
  else
    awk '/\|  WALL  \|/ {print "  NWChem gradient, two-electron: " $(NF-1) " s wall"}' nwchem.out
  fi
}

case $case_ in
  rihf) ours caffeine_rihf.in && psi4_run psi4_rihf.in psi4 ;;
  rimp2) ours caffeine_rimp2.in && psi4_run psi4_rimp2.in psi4 && psi4_run psi4_rimp2_relaxed.in psi4_relaxed ;;
  gradient) ours caffeine_gradient.in && nwchem_run ;;
  gradient_direct) ours caffeine_gradient_direct.in && nwchem_run ;;
  gradient_pk) psi4_run psi4_gradient_pk.in psi4 ;;
  ccsd_t)
    ours benzene_ccsd_t.in && psi4_run psi4_ccsd_t_benzene_fnocc.in fnocc &&
      psi4_run psi4_ccsd_t_benzene_ccenergy.in ccenergy && nwchem_run nwchem_ccsd_t_benzene.nw
    ;;
  cc2) ours benzene_cc2.in && psi4_run psi4_cc2_benzene.in psi4 ;;
  tddft) ours tddft_caffeine.in && nwchem_run nwchem_tddft_caffeine.nw ;;
  b3lyp) ours caffeine_n4.in && nwchem_run nwchem_b3lyp_caffeine.nw ;;
  nmr) ours nmr_caffeine.in && nwchem_run nwchem_nmr_caffeine.nw ;;
  riccsd)
    if [ $((2 * np)) -le "$(nproc --all)" ]; then
      peer_cores=${PEER_CORES:-$np-$((2 * np - 1))}
      echo "ours on $cores, psi4 on $peer_cores at once; load: $(uptime | sed 's/.*average: //')"
      ours benzene_riccsd.in >ours.summary &
      psi4_run psi4_dfccsd_benzene.in psi4 "$peer_cores" >psi4.summary &
      wait
      cat ours.summary psi4.summary
    else
      echo "one after the other on $cores; load: $(uptime | sed 's/.*average: //')"
      ours benzene_riccsd.in && psi4_run psi4_dfccsd_benzene.in psi4
    fi
    echo "load at the end: $(uptime | sed 's/.*average: //')"
    grep -E '^ *(E\(CCSD\)|it\. *[0-9]+: E)' ours.out | tail -2 | sed 's/^/  ours /'
    awk '/CCSD total energy|RESULT fnocc/' psi4.psi | sed 's/^/  psi4 /'
    ;;
  *)
    echo "unknown case $case_" >&2
    exit 2
    ;;
esac
