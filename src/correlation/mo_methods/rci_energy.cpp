// rCIEnergy: the restricted bench's method words and the drivers each runs,
// in order, with the records in the drivers' own argument order. A row whose
// driver is not built names it; the row check refuses it before the SCF.
// Tests: tests/decks/correlation/r_bench_*.in.
#include "correlation/mo_methods/rci_energy.hpp"

#include <cstring>

#include "runtime/timer.hpp"

#include "correlation/in_core/ccd_drivers.hpp"
#include "correlation/in_core/ccsdsd_drivers.hpp"
#include "correlation/in_core/ccsdsdi_drivers.hpp"
#include "correlation/in_core/ccsd_drivers.hpp"
#include "correlation/in_core/cid_drivers.hpp"
#include "correlation/in_core/cis2dt_drivers.hpp"
#include "correlation/in_core/cis3_drivers.hpp"
#include "correlation/in_core/cis_drivers.hpp"
#include "correlation/in_core/cisd_drivers.hpp"
#include "correlation/in_core/cisdi_drivers.hpp"
#include "correlation/in_core/cisdsd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"
#include "correlation/mo_methods/hcis.hpp"
#include "correlation/mo_methods/local_mp2.hpp"
#include "correlation/mo_methods/mmp2.hpp"
#include "correlation/mo_methods/pair_diagnostics.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "correlation/mo_methods/records.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "molecule/molecule_basis/records.hpp"

namespace qv {

namespace {

// The integers a row's driver may need, bundled so that all the run functions share one signature.
// rCIEnergy fills it by position, and as the five are all int, a changed field order would compile
// and hand drivers the wrong counts.
struct Counts {
  int Nat, No, Nv, k, Ns;
};

using RciRun = void (*)(const RciRecords&, double* E, const Counts&);

// Also the first step of run_olmp2.
void run_mp2(const RciRecords& r, double* E, const Counts& n) {
  r_E2(r.Foo, r.Fvv, r.Rvvoo, r.Doo, r.Dvv, r.Pvvoo, E, n.No, n.Nv);
}

// r_E2o gets the same density names and the same E as r_E2 just before it, so it starts from
// whatever the MP2 step left in them.
void run_olmp2(const RciRecords& r, double* E, const Counts& n) {
  run_mp2(r, E, n);
  r_E2o(r.Foo, r.Fvv, r.Rvvoo, r.Doo, r.Dvv, r.Pvvoo, E, n.No, n.Nv);
}

// The driver's state index starts at 0 while k starts at 1: k = 1 passes 0, and k = 0 would pass
// -1. The row's from_one flag tells callers of this counting.
void run_cis(const RciRecords& r, double* E, const Counts& n) {
  r_ECIS(r.Foo, r.Fvv, r.Rvovo, r.Rvvoo, r.Doo, r.Dvv, r.Pvovo, r.Pvvoo, E, n.No, n.Nv, n.k - 1);
}

// mm is a template argument rather than a parameter so that each instance still fits RciRun: the
// CID row takes the instance with 0, CID_MM the one with 1.
template <int mm>
void run_cid(const RciRecords& r, double* E, const Counts& n) {
  r_ECID(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv, E, n.No,
         n.Nv, mm);
}

// Same scheme as run_cid, for CCD and CCD_MM. This driver also gets the Tvvoo record, through
// which the MMP2(CCD) and MMP2C(CCD) rows hand the amplitudes on to their fits.
template <int mm>
void run_ccd(const RciRecords& r, double* E, const Counts& n) {
  r_ECCD(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Tvvoo, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv,
         E, n.No, n.Nv, mm);
}

// Takes no Tvvoo name, unlike r_ECCD, and its last argument is fixed at 1.
void run_ccd1(const RciRecords& r, double* E, const Counts& n) {
  r_ECCD1(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv, E, n.No,
          n.Nv, 1);
}

// Unlike the other CCD rows this one also names the blocks with an odd number of virtual letters
// (Fvo, Rvooo, Rvvvo) and their densities.
void run_ccd4s(const RciRecords& r, double* E, const Counts& n) {
  r_ECCD4S(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Doo, r.Dvo, r.Dvv, r.Poooo,
           r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, E, n.No, n.Nv);
}

void run_sccd(const RciRecords& r, double* E, const Counts& n) {
  r_ESCCD(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Tvvoo, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv,
          E, n.No, n.Nv);
}

void run_mp3(const RciRecords& r, double* E, const Counts& n) {
  r_E3(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv, E, n.No,
       n.Nv);
}

void run_mp4dq(const RciRecords& r, double* E, const Counts& n) {
  r_E4DQ(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv, E, n.No,
         n.Nv);
}

void run_mp4sdq(const RciRecords& r, double* E, const Counts& n) {
  r_E4SDQ(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Doo, r.Dvo, r.Dvv, r.Poooo,
          r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, E, n.No, n.Nv);
}

// rci_checks reruns this for every element it moves in Foo, Fvv, Rvvoo, Rvooo and Rvvvo, so the
// driver has to see those records afresh on each call.
void run_mp4(const RciRecords& r, double* E, const Counts& n) {
  // Both lists run through the blocks in the same order: oo, vo, vv, oooo, vooo, vvoo, vovo, vvvo,
  // vvvv. The driver knows a record only by its place, and all are plain strings, so the compiler
  // will not notice a swap.
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  const char* D[9] = {r.Doo, r.Dvo, r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv};
  r_E4(in, D, E, n.No, n.Nv);
}

void run_pt4sdq_v(const RciRecords& r, double* E, const Counts& n) {
  // ev sits between the integrals and the densities, and Xvv follows Dvv. These two are the pair
  // rci_checks compares: it moves an element of ev and sets the change of E against the diagonal
  // of Xvv.
  r_Ept4SDQ_v(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.ev, r.Doo, r.Dvo, r.Dvv,
              r.Xvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, E, n.No, n.Nv);
}

// The convergence threshold of the coupled-cluster rows.
constexpr double kThreshold = 1e-10;

// Collects the nine density names in the block order of run_mp4's lists. Only the pointers are
// copied, so the strings stay those of r. Drivers that want a bare array get its name member,
// which lasts no longer than the struct holding it.
RciDensities densities(const RciRecords& r) {
  return {{r.Doo, r.Dvo, r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv}};
}

void run_ccsd(const RciRecords& r, double* E, const Counts& n) {
  // Each timer label is used twice, '-' before the driver and '+' after it, so the two strings of
  // a pair have to stay identical.
  timer("CCSD amplitudes", '-');
  r_ECCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
          n.No, n.Nv);
  timer("CCSD amplitudes", '+');
  timer("CCSD left-hand", '-');
  // Needs the amplitudes, so it follows r_ECCSD and names the same Tvo and Tvvoo. The Fvo and
  // Rvvoo after them fill the places where run_ccsdsd passes Yvo and Yvvoo, and the closing 0 goes
  // with that choice, as the 1 does there.
  r_E1CCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, densities(r), r.Tvo,
           r.Tvvoo, r.Fvo, r.Rvvoo, E, n.No, n.Nv, 0);
  timer("CCSD left-hand", '+');
}

// The CCSD ground state, the excited state k with its densities, then the
// ground state's response to it added to them; E the state's energy.
void run_ccsdsd(const RciRecords& r, double* E, const Counts& n) {
  // The ground-state energy goes to this local, both here and in the left-hand step, so that E
  // holds only what r_ECCSDSD puts there.
  double ecc = 0.0;
  timer("CCSD amplitudes", '-');
  r_ECCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, &ecc,
          n.No, n.Nv);
  timer("CCSD amplitudes", '+');
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  const RciDensities d = densities(r);
  timer("CCSDSD state", '-');
  // Has to run between the two other drivers: it takes the amplitudes of the first, and its Yvo
  // and Yvvoo go into the last as the source of the response.
  r_ECCSDSD(in, kThreshold, r.Tvo, r.Tvvoo, d.name, r.Yvo, r.Yvvoo, E, n.No, n.Nv, n.Ns, n.k);
  timer("CCSDSD state", '+');
  timer("CCSD left-hand", '-');
  // Runs last because, with the final 1, it adds to the densities of the excited state; before
  // r_ECCSDSD there would be nothing to add to.
  r_E1CCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, d, r.Tvo, r.Tvvoo,
           r.Yvo, r.Yvvoo, &ecc, n.No, n.Nv, 1);
  timer("CCSD left-hand", '+');
}

// The CCSD ground state, then the ionised state k (from 1) on it.
void run_ccsdsdi(const RciRecords& r, double* E, const Counts& n) {
  // Keeps the ground-state energy out of E, which only r_ECCSDSDI receives.
  double ecc = 0.0;
  timer("CCSD amplitudes", '-');
  r_ECCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, &ecc,
          n.No, n.Nv);
  timer("CCSD amplitudes", '+');
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  timer("CCSDSDI state", '-');
  // k goes in unshifted, whereas run_cisdi passes k - 1.
  r_ECCSDSDI(in, kThreshold, r.Tvo, r.Tvvoo, E, n.No, n.Nv, n.Ns, n.k);
  timer("CCSDSDI state", '+');
}

void run_ccsd_1(const RciRecords& r, double* E, const Counts& n) {
  r_ECCSD_1(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
            n.No, n.Nv);
  // Takes no energy argument, so E stays as r_ECCSD_1 left it. As in run_ccsd, Fvo and Rvvoo with
  // a final 0 are the source.
  r_E1CCSD_1(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, densities(r),
             r.Tvo, r.Tvvoo, r.Fvo, r.Rvvoo, n.No, n.Nv, 0);
}

// No left-hand step follows and no density names are passed, so this row leaves the P and D
// records alone.
void run_cc2(const RciRecords& r, double* E, const Counts& n) {
  r_ECC2(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E, n.No,
         n.Nv);
}

// Amplitudes first, then the left-hand step on the same Tvo and Tvvoo; E comes from the first
// driver alone.
void run_qcisd(const RciRecords& r, double* E, const Counts& n) {
  r_EQCISD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
           n.No, n.Nv);
  r_E1QCISD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, densities(r),
            r.Tvo, r.Tvvoo, r.Fvo, r.Rvvoo, n.No, n.Nv, 0);
}

void run_cisd(const RciRecords& r, double* E, const Counts& n) {
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  const RciDensities d = densities(r);
  r_ECISD1(in, d.name, E, n.No, n.Nv);
}

// Root k (0 the correlated ground state) of CIS2 with its densities and
// the field derivatives of the effective matrix.
void run_cis2(const RciRecords& r, double* E, const Counts& n) {
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  // Seven names in this driver's own order: Pvovo stands before Pvvoo, and there is no oooo or
  // vvvv block, so densities() cannot stand in for it.
  const char* D[7] = {r.Doo, r.Dvo, r.Dvv, r.Pvooo, r.Pvovo, r.Pvvoo, r.Pvvvo};
  // k is not shifted, since root 0 is the ground state itself.
  r_ECIS2(in, D, E, n.No, n.Nv, n.k);
}

// Root k (0 the correlated ground state) of CIS3, factorised or with triples.
template <bool n8>
void run_cis3(const RciRecords& r, double* E, const Counts& n) {
  // n8 is a compile-time constant, so each instance always takes one branch. Neither driver is
  // given density names.
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  if (n8)
    r_ECIS3_n8(in, E, n.No, n.Nv, n.k);
  else
    r_ECIS3(in, E, n.No, n.Nv, n.k);
}

// The CIS(DT) excitation energy of the singlet CIS state k (from 1).
void run_cis2dt(const RciRecords& r, double* E, const Counts& n) {
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  // k = 1, the lowest singlet state, becomes index 0.
  r_ECIS2DT(in, E, n.No, n.Nv, n.k - 1);
}

// The ionised state k (from 1) of the lowest Ns.
void run_cisdi(const RciRecords& r, double* E, const Counts& n) {
  // The integral list stops at Rvovo: this driver is given no vvvo or vvvv block, in either list.
  const char* in[7] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo};
  const char* D[7] = {r.Doo, r.Dvo, r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo};
  // With Ns = 4, k runs from 1 to 4 and the driver sees 0 to 3.
  r_ECISDI(in, D, E, n.No, n.Nv, n.Ns, n.k - 1);
}

void run_cisdt(const RciRecords& r, double* E, const Counts& n) {
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv};
  const RciDensities d = densities(r);
  r_ECISDT(in, d.name, E, n.No, n.Nv, n.Ns, n.k);
}

void run_cisdsd_t(const RciRecords& r, double* E, const Counts& n) {
  // Rvovo comes before Rvvoo here, the reverse of the other nine-name input lists in this file, so
  // the list cannot be shared with them.
  const char* in[9] = {r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvovo, r.Rvvoo, r.Rvvvo, r.Rvvvv};
  // The temporary from densities() lives until the call ends, which is long enough for its name
  // array. k precedes Ns, while r_ECISDT takes Ns first.
  r_ECISDSD_T(in, densities(r).name, E, n.No, n.Nv, n.k, n.Ns);
}

void run_vqcisd(const RciRecords& r, double* E, const Counts& n) {
  r_EVQCISD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
            n.No, n.Nv);
}

void run_vccsd(const RciRecords& r, double* E, const Counts& n) {
  r_EVCCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
           n.No, n.Nv);
}

// The only row that uses Nat, Svv and the atom-to-function record.
void run_lmp2(const RciRecords& r, double* E, const Counts& n) {
  r_E2L(r.Foo, r.Fvv, r.Svv, r.Rvvoo, basis_rec::kAtomFunctions, E, n.Nat, n.No, n.Nv);
}
// E is unnamed because the driver returns no energy through it: the caller's array keeps its
// earlier contents. The same holds for run_poooo.
void run_hcis(const RciRecords& r, double*, const Counts& n) { r_HCIS(r.Foo, r.Fvv, r.Rvovo, r.Rvvoo, n.No, n.Nv); }
void run_mp2_diag(const RciRecords& r, double* E, const Counts& n) { r_E2_diag(r.Foo, r.Fvv, r.Rvvoo, E, n.No, n.Nv); }
void run_poooo(const RciRecords& r, double*, const Counts& n) { r_Poooo_diag(r.Foo, r.Fvv, r.Rvvoo, n.No, n.Nv); }

// MMP2 and MMP2J both land here and the method word is not passed on, so whatever separates them
// must already be in Voo and Vvv at the call. Both drivers get the same E, the second after the
// first.
void run_mmp2(const RciRecords& r, double* E, const Counts& n) {
  r_EMMP2(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Voo, r.Vvv, E, n.No, n.Nv);
  r_Ept4SDQ(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Voo, r.Vvv, r.Doo, r.Dvo,
            r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, r.Xoo, r.Xvv, E, n.No, n.Nv);
}

// CCD first (its amplitudes and its density the reference), the fit of
// both zeroth-order blocks, then PT4(SDQ) on them.
void run_mmp2_ccd(const RciRecords& r, double* E, const Counts& n) {
  // The final 1 selects the same variant as the CCD_MM row.
  r_ECCD(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Tvvoo, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv,
         E, n.No, n.Nv, 1);
  // Must stand between the two: it reads the CCD amplitudes and density, and r_Ept4SDQ is then
  // given the same Doo and Dvv names for its own densities.
  r_FMMP2(r.Foo, r.Fvv, r.Voo, r.Vvv, r.Rvvoo, r.Tvvoo, r.Doo, r.Dvv, n.No, n.Nv);
  r_Ept4SDQ(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Voo, r.Vvv, r.Doo, r.Dvo,
            r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, r.Xoo, r.Xvv, E, n.No, n.Nv);
}

// CCD first, then the fit of the coefficients of the direction blocks of
// Voo on its amplitudes, then PT4(SDQ) on the fitted zeroth order.
void run_mmp2c_ccd(const RciRecords& r, double* E, const Counts& n) {
  r_ECCD(r.Foo, r.Fvv, r.Roooo, r.Rvvoo, r.Rvovo, r.Rvvvv, r.Tvvoo, r.Doo, r.Dvv, r.Poooo, r.Pvvoo, r.Pvovo, r.Pvvvv,
         E, n.No, n.Nv, 1);
  // Fits on the amplitudes alone, so unlike r_FMMP2 it is not given Doo and Dvv.
  r_FcMMP2(r.Foo, r.Fvv, r.Voo, r.Vvv, r.Rvvoo, r.Tvvoo, n.No, n.Nv);
  r_Ept4SDQ(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Voo, r.Vvv, r.Doo, r.Dvo,
            r.Dvv, r.Poooo, r.Pvooo, r.Pvvoo, r.Pvovo, r.Pvvvo, r.Pvvvv, r.Xoo, r.Xvv, E, n.No, n.Nv);
}

void run_sccsd(const RciRecords& r, double* E, const Counts& n) {
  r_ESCCSD(r.Foo, r.Fvo, r.Fvv, r.Roooo, r.Rvooo, r.Rvvoo, kThreshold, r.Rvovo, r.Rvvvo, r.Rvvvv, r.Tvo, r.Tvvoo, E,
           n.No, n.Nv);
}

// Rows are filled by position and flags left out are false, so a new flag belongs at the end; put
// in the middle, it would shift those after it. In the CIS2 row, for instance, false, false,
// false, true sets cis_space.
struct Row {
  // Spellings of one method. Places not filled are null, and row_of skips them.
  const char* words[3];
  RciRun run;           // null: not built yet
  const char* driver;   // the first driver of the row
  bool from_one = false;  // its state index counts the excited states from 1 (the driver takes k - 1)
  bool states = false;    // solves Ns states from the reference and the CIS vectors, reports state k < Ns
  bool holes = false;     // solves Ns ionised states from the occupied orbitals, reports state 1 <= k <= Ns
  bool cis_space = false;  // reports root 0 <= k <= No Nv of the reference and its single excitations
  bool one_hole = false;   // solves ionised state 1 <= k <= No alone, prints Ns - 1 <= No hole roots
};

// The one list of method words: lookup, state-counting questions and dispatch all read it, so a
// new method needs only its run function and a row here.
constexpr Row kRows[] = {
    {{"HCIS"}, run_hcis, "r_HCIS"},
    {{"MP2"}, run_mp2, "r_E2"},
    {{"LMP2"}, run_lmp2, "r_E2L"},
    {{"OLMP2"}, run_olmp2, "r_E2o"},
    {{"POOOO", "POOOO_L"}, run_poooo, "r_Poooo_diag"},
    {{"MP2_DIAG", "MP2_DIAG_L"}, run_mp2_diag, "r_E2_diag"},
    {{"MMP2"}, run_mmp2, "r_EMMP2"},
    // MMP2J: MMP2 from Vvv = Fvv - J, the virtual block seen by N - 1 electrons.
    {{"MMP2J"}, run_mmp2, "r_EMMP2"},
    {{"MMP2(CCD)"}, run_mmp2_ccd, "r_FMMP2"},
    {{"MMP2C(CCD)"}, run_mmp2c_ccd, "r_FcMMP2"},
    {{"CIS"}, run_cis, "r_ECIS", true},
    {{"CIS2"}, run_cis2, "r_ECIS2", false, false, false, true},
    {{"CIS3"}, run_cis3<false>, "r_ECIS3", false, false, false, true},
    {{"CIS3_N8"}, run_cis3<true>, "r_ECIS3_n8", false, false, false, true},
    {{"CIS2DT"}, run_cis2dt, "r_ECIS2DT", true},
    {{"CC2"}, run_cc2, "r_ECC2"},
    {{"MP3"}, run_mp3, "r_E3"},
    {{"CID"}, run_cid<0>, "r_ECID"},
    {{"CID_MM"}, run_cid<1>, "r_ECID"},
    {{"MP4DQ"}, run_mp4dq, "r_E4DQ"},
    {{"MP4SDQ"}, run_mp4sdq, "r_E4SDQ"},
    {{"PT4SDQ_V"}, run_pt4sdq_v, "r_Ept4SDQ_v"},
    {{"CCD1"}, run_ccd1, "r_ECCD1"},
    {{"CCD"}, run_ccd<0>, "r_ECCD"},
    {{"CCD_MM"}, run_ccd<1>, "r_ECCD"},
    {{"SCCD"}, run_sccd, "r_ESCCD"},
    {{"CCD4S"}, run_ccd4s, "r_ECCD4S"},
    {{"CISD"}, run_cisd, "r_ECISD1"},
    {{"CISDT"}, run_cisdt, "r_ECISDT", false, true},
    {{"CISDI"}, run_cisdi, "r_ECISDI", false, false, true},
    {{"CISDSD_T"}, run_cisdsd_t, "r_ECISDSD_T", false, true},
    {{"MP4"}, run_mp4, "r_E4"},
    {{"QCISD"}, run_qcisd, "r_EQCISD"},
    {{"VQCISD"}, run_vqcisd, "r_EVQCISD"},
    {{"CCSD"}, run_ccsd, "r_ECCSD"},
    {{"CCSD_1"}, run_ccsd_1, "r_ECCSD_1"},
    {{"CCSDSD"}, run_ccsdsd, "r_ECCSDSD", true, true},
    {{"CCSDSDI"}, run_ccsdsdi, "r_ECCSDSDI", false, false, false, false, true},
    {{"VCCSD"}, run_vccsd, "r_EVCCSD"},
    {{"SCCSD"}, run_sccsd, "r_ESCCSD"},
};

// Compares whole words, case included, so "CCD" does not find CCD_MM. If a word stood in two rows
// the first would win. The pointer is into the static table and stays valid; method itself must
// not be null.
const Row* row_of(const char* method) {
  for (const Row& r : kRows)
    for (const char* w : r.words)
      if (w != nullptr && std::strcmp(w, method) == 0) return &r;
  return nullptr;
}

}  // namespace

// driver is written unconditionally, so it must not be null. It comes back null for a refused or
// unknown word and names the row's first driver otherwise.
RciWord rci_word(const char* method, const char** driver) {
  *driver = nullptr;
  // PT4SDQ would take its zeroth order from records no step has written:
  // PT4SDQ_V is its semicanonical form.
  if (std::strcmp(method, "PT4SDQ") == 0) return RciWord::kRefused;
  const Row* r = row_of(method);
  if (r == nullptr) return RciWord::kUnknown;
  *driver = r->driver;
  // The same test on run as in rCIEnergy, so a word reported as kPending is one that rCIEnergy
  // would skip.
  return r->run != nullptr ? RciWord::kRuns : RciWord::kPending;
}

// These five questions answer false for an unknown word too, so a false says nothing about whether
// the method exists; rci_word settles that.
bool rci_several_states(const char* method) {
  const Row* r = row_of(method);
  return r != nullptr && r->states;
}

// The limit on k comes from the orbital counts, not from Ns: with No = 5 and Nv = 8, k may be 0 to
// 40.
bool rci_cis_space_state(const char* method) {
  const Row* r = row_of(method);
  return r != nullptr && r->cis_space;
}

// Here k is bounded by Ns and counted from 1, so k = Ns is still allowed, unlike for the rows
// flagged states.
bool rci_hole_states(const char* method) {
  const Row* r = row_of(method);
  return r != nullptr && r->holes;
}

// Here k is bounded by No, while Ns only sets the number of hole roots printed: Ns = 4 prints 3.
bool rci_one_hole_state(const char* method) {
  const Row* r = row_of(method);
  return r != nullptr && r->one_hole;
}

// False for CISDI and CCSDSDI although their k also starts at 1: those carry holes and one_hole
// instead.
bool rci_state_from_one(const char* method) {
  const Row* r = row_of(method);
  return r != nullptr && r->from_one;
}

// An unknown word or a row without a driver returns silently with E untouched, so callers that
// need to tell the cases apart ask rci_word first. The finite-difference checks call this
// repeatedly with the same arguments and clear E before each call.
void rCIEnergy(const RciRecords& r, const char* method, double* E, int Nat, int No, int Nv, int k, int Ns) {
  const Row* row = row_of(method);
  if (row == nullptr || row->run == nullptr) return;
  row->run(r, E, Counts{Nat, No, Nv, k, Ns});
}

}  // namespace qv
