// sCItest and uCItest with their dispatchers sCIEnergy and uCIEnergy: the
// method words of the spin-orbital and unrestricted benches, the drivers
// each runs in order, and the records in the drivers' own order. Rows whose
// drivers are still to come name them; the rows check refuses them, and
// words that name no row, before the SCF.
// Tests: tests/decks/correlation/s_bench_*.in, u_bench_*.in.
#include "correlation/mo_methods/spin_benches.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/in_core/ccd_drivers.hpp"
#include "correlation/in_core/ccsdsd_drivers.hpp"
#include "correlation/in_core/ccsdsdi_drivers.hpp"
#include "correlation/in_core/ccsdt_drivers.hpp"
#include "correlation/in_core/cid_drivers.hpp"
#include "correlation/in_core/cidd_drivers.hpp"
#include "correlation/in_core/cids_drivers.hpp"
#include "correlation/in_core/cis2_drivers.hpp"
#include "correlation/in_core/cis2i_drivers.hpp"
#include "correlation/in_core/cis2dt_drivers.hpp"
#include "correlation/in_core/cis3_drivers.hpp"
#include "correlation/in_core/cis_drivers.hpp"
#include "correlation/in_core/cisd_drivers.hpp"
#include "correlation/in_core/cisdi_drivers.hpp"
#include "correlation/in_core/cisdsd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"
#include "correlation/in_core/cisdtq_drivers.hpp"
#include "correlation/in_core/cissd_drivers.hpp"
#include "correlation/in_core/ciss_drivers.hpp"
#include "correlation/in_core/spin_cc2.hpp"
#include "correlation/in_core/spin_ccsd.hpp"
#include "correlation/in_core/unrestricted_ccsd.hpp"
#include "correlation/mo_methods/pair_diagnostics.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "correlation/mo_methods/records.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "correlation/mo_methods/spin_int.hpp"

namespace qv {

namespace {

// Both benches fill this by position, with IE before NE, while their own parameters and the
// drivers take NE before IE. All members are int, so a swapped pair would compile silently. No and
// Nv are the sums oa + ob and va + vb.
struct Counts {
  int No, Nv;        // spin orbitals (S_)
  int oa, ob, va, vb;  // per spin
  int IE, NE;
};

using Run = void (*)(double* E, const Counts&);

// Spin-orbital rows.
void s_mp2(double*, const Counts& n) { s_E2(mo::kFoo, mo::kFvv, mo::kRvvoo, n.No, n.Nv); }
void s_cis(double* E, const Counts& n) { s_ECIS(mo::kFoo, mo::kFvv, mo::kRvovo, E, n.No, n.Nv, n.NE, n.IE); }
void s_cid(double* E, const Counts& n) {
  // Takes the records with an even number of virtual indices in every pair class: Fvo, Rvooo and
  // Rvvvo, and the densities that match them, are not passed, unlike in the rows that take
  // kSpinIn.
  s_ECID(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvv, mo::kDoo, mo::kDvv, mo::kPoooo,
         mo::kPvvoo, mo::kPvovo, mo::kPvvvv, E, n.No, n.Nv);
}

// Drivers that take this array see the records by position only, so the order is part of their
// interface: the Fock blocks oo, vo, vv, then the integral classes oooo, vooo, vvoo, vovo, vvvo,
// vvvv.
constexpr const char* kSpinIn[9] = {mo::kFoo,   mo::kFvo,   mo::kFvv,   mo::kRoooo, mo::kRvooo,
                                    mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv};
// Runs parallel to kSpinIn: entry k is the density that belongs to input k, for instance Pvvoo at
// 5 beside Rvvoo at 5.
constexpr const char* kSpinDensities[9] = {mo::kDoo,   mo::kDvo,   mo::kDvv,   mo::kPoooo, mo::kPvooo,
                                           mo::kPvvoo, mo::kPvovo, mo::kPvvvo, mo::kPvvvv};
// One state with its densities, or the lowest NE by subspace iteration.
void s_cisd(double* E, const Counts& n) {
  // Only the single-state driver receives E and the density records. With NE above 1 neither is
  // passed, so E keeps the value sCItest gave it.
  if (n.NE == 1)
    s_ECISD1(kSpinIn, kSpinDensities, E, n.No, n.Nv);
  else
    s_ECISD(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
            n.No, n.Nv, n.NE);
}

void s_ccsdsd(double*, const Counts& n) { s_ECCSDSD(kSpinIn, n.No, n.Nv, n.NE, n.IE); }
void s_ccsdsd_n8(double*, const Counts& n) { s_ECCSDSD_n8(kSpinIn, n.No, n.Nv, n.NE, n.IE); }

void s_cisdi(double*, const Counts& n) { s_ECISDI(kSpinIn, n.No, n.Nv, n.NE); }
void s_cisdti(double*, const Counts& n) { s_ECISDTI(kSpinIn, n.No, n.Nv, n.NE); }
void s_cisdtqi(double*, const Counts& n) { s_ECISDTQI(kSpinIn, n.No, n.Nv, n.NE); }

// Besides the spin-orbital totals this driver takes the alpha counts oa and va, which the _n9 form
// does without.
void s_ccsdt(double*, const Counts& n) { s_ECCSDT(kSpinIn, n.No, n.Nv, n.oa, n.va); }
void s_ccsdt_n9(double*, const Counts& n) { s_ECCSDT_n9(kSpinIn, n.No, n.Nv); }

void s_cis2(double*, const Counts& n) { s_ECIS2(kSpinIn, n.No, n.Nv); }
void s_cis2i(double*, const Counts& n) { s_ECIS2I(kSpinIn, n.No, n.Nv); }
void s_cis3(double* E, const Counts& n) { s_ECIS3(kSpinIn, E, n.No, n.Nv, n.IE); }
void s_cis2dt(double*, const Counts& n) { s_ECIS2DT(kSpinIn, n.No, n.Nv, n.NE); }

void s_cisdt1(double*, const Counts& n) { s_ECISDT1(kSpinIn, n.No, n.Nv); }
void s_cisdt(double*, const Counts& n) { s_ECISDT(kSpinIn, n.No, n.Nv, n.NE); }
void s_cisdtq(double*, const Counts& n) { s_ECISDTQ(kSpinIn, n.No, n.Nv, n.NE); }
void s_ci12345(double*, const Counts& n) { s_ECI12345(kSpinIn, n.No, n.Nv, n.NE); }
// NE counts the reference as well, and this driver is given the number of excited states: NE = 3
// passes 2. The neighbouring rows pass NE unchanged.
void s_ciss(double*, const Counts& n) { s_ECISS(kSpinIn, n.No, n.Nv, n.NE - 1); }
void s_cids(double*, const Counts& n) { s_ECIDS(kSpinIn, n.No, n.Nv, n.NE); }
void s_cissd(double* E, const Counts& n) { s_ECISSD(kSpinIn, E, n.No, n.Nv, n.NE, n.IE); }
void s_cissd_n8(double* E, const Counts& n) { s_ECISSD_n8(kSpinIn, E, n.No, n.Nv, n.NE, n.IE); }
void s_cissd1(double* E, const Counts& n) { s_ECISSD1(kSpinIn, E, n.No, n.Nv, n.NE, n.IE); }
// The quadruples switch: 1 keeps X2 T2, 0 (the _T words) stops at triples.
void s_cisdsd(double*, const Counts& n) { s_ECISDSD(kSpinIn, n.No, n.Nv, 1, n.NE); }
void s_cisdsd_t(double*, const Counts& n) { s_ECISDSD(kSpinIn, n.No, n.Nv, 0, n.NE); }
void s_cisdsd_n10(double*, const Counts& n) { s_ECISDSD_n10(kSpinIn, n.No, n.Nv, 1, n.NE); }
void s_cisdsd_t_n10(double*, const Counts& n) { s_ECISDSD_n10(kSpinIn, n.No, n.Nv, 0, n.NE); }
void s_cisdsd_p(double*, const Counts& n) { s_ECISDSD_p(kSpinIn, n.No, n.Nv, 1, n.NE); }
void s_cisdsd_t_p(double*, const Counts& n) { s_ECISDSD_p(kSpinIn, n.No, n.Nv, 0, n.NE); }

void s_ccsd(double* E, const Counts& n) {
  // Must run before s_E1CCSD, which is handed the same kTvo and kTvvoo records and needs converged
  // amplitudes in them.
  s_ECCSD(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
          mo::kTvo, mo::kTvvoo, E, n.No, n.Nv);
  // The same nine records in the same order as kSpinDensities, passed after the kZvo and kZvvoo
  // records.
  const char* D[9] = {mo::kDoo,   mo::kDvo,   mo::kDvv,   mo::kPoooo, mo::kPvooo,
                      mo::kPvvoo, mo::kPvovo, mo::kPvvvo, mo::kPvvvv};
  s_E1CCSD(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
           mo::kTvo, mo::kTvvoo, mo::kZvo, mo::kZvvoo, D, n.No, n.Nv);
}

void s_ccsd_2(double* E, const Counts& n) {
  // This driver and s_E1CCSD_2 share the amplitude records, and the _2 form keeps them in
  // coefficients, so the two calls belong together and should not be mixed with the pair in
  // s_ccsd.
  s_ECCSD_2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
            mo::kTvo, mo::kTvvoo, E, n.No, n.Nv);
  const char* D[9] = {mo::kDoo,   mo::kDvo,   mo::kDvv,   mo::kPoooo, mo::kPvooo,
                      mo::kPvvoo, mo::kPvovo, mo::kPvvvo, mo::kPvvvv};
  s_E1CCSD_2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
             mo::kTvo, mo::kTvvoo, mo::kZvo, mo::kZvvoo, D, n.No, n.Nv);
}

// A single call covers energy and densities here; the shared T and Z records are not passed.
void s_ccsd_n8(double* E, const Counts& n) { s_ECCSD_n8(kSpinIn, kSpinDensities, E, n.No, n.Nv); }

// The CCSD ground state in coefficient form, then the ionised states on its amplitudes.
void s_ccsdsdi(double* E, const Counts& n) {
  s_ECCSD_2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
            mo::kTvo, mo::kTvvoo, E, n.No, n.Nv);
  // NE goes through unchanged and includes the ground state solved above, which is why the row is
  // bounded by kHolesAfterReference and not by kHoles.
  s_ECCSDSDI(kSpinIn, mo::kTvo, mo::kTvvoo, n.No, n.Nv, n.NE);
}

void s_ccsdsdi_n7(double* E, const Counts& n) {
  s_ECCSD_2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
            mo::kTvo, mo::kTvvoo, E, n.No, n.Nv);
  s_ECCSDSDI_n7(kSpinIn, mo::kTvo, mo::kTvvoo, n.No, n.Nv, n.NE);
}

void s_ccd(double* E, const Counts& n) {
  // Receives the density records of the doubles-only classes; the _N8 row below passes inputs and
  // E alone.
  s_ECCD(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvv, mo::kDoo, mo::kDvv, mo::kPoooo,
         mo::kPvvoo, mo::kPvovo, mo::kPvvvv, E, n.No, n.Nv);
}
void s_ccd_n8(double* E, const Counts& n) {
  s_ECCD_n8(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvv, E, n.No, n.Nv);
}

// CC2, then with a state index of 1 or more the excitation energy of that
// state (from the matching CIS root).
void s_cc2(double* E, const Counts& n) {
  s_ECC2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
         mo::kTvo, mo::kTvvoo, E, n.No, n.Nv);
  // IE counts excited states from 1 and the driver counts roots from 0, so IE = 3 asks for root 2.
  // IE = 0 stops after the ground state. The call reuses the amplitude records handed to s_ECC2,
  // so it has to come second.
  if (n.IE >= 1)
    s_EXCC2(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv,
            mo::kTvo, mo::kTvvoo, nullptr, nullptr, E, n.IE - 1, n.No, n.Nv);
}

void s_cidd(double* E, const Counts& n) {
  s_ECIDD(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvv, E, n.No, n.Nv);
}
void s_cidd_n10(double* E, const Counts& n) {
  s_ECIDD_n10(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvv, E, n.No, n.Nv);
}

void s_mp4t(double* E, const Counts& n) {
  s_E4T(mo::kFoo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvovo, mo::kRvvoo, mo::kRvvvo, mo::kRvvvv, E, n.No, n.Nv);
}
void s_mp4(double* E, const Counts& n) { s_E4_n7(kSpinIn, E, n.No, n.Nv); }
void s_mp4_n8(double* E, const Counts& n) { s_E4_n8(kSpinIn, E, n.No, n.Nv); }

// Unrestricted rows.
UciBlocks u_in() {
  using namespace mo::u;
  // kR is indexed 4 * class + spin pair, with pairs 0 aa, 1 ba, 2 bb, 3 ab and the classes in the
  // order oooo, vooo, vvoo, vovo, vvvo, vvvv. So kR[11] is class 2, pair 3: vvoo ab. Within a
  // class the list goes aa, bb, ab, then ba for vovo. Left out are the vo Fock blocks (2, 3), vooo
  // (4 to 7) and vvvo (16 to 19).
  return {{kFock[0], kFock[1], kFock[4], kFock[5], kR[0], kR[2], kR[3], kR[8], kR[10], kR[11], kR[12], kR[14], kR[15],
           kR[13], kR[20], kR[22], kR[23]}};
}
UciBlocks u_out() {
  using namespace mo::u;
  // Matches u_in entry by entry, but kP has its own numbering: 21 records, already in the order
  // aa, bb, ab, with ba only for vooo, vovo and vvvo. The vovo ba block is thus kR[13] on input
  // and kP[13] on output, while vvoo ab is kR[11] and kP[9].
  return {{kD[0], kD[1], kD[4], kD[5], kP[0], kP[1], kP[2], kP[7], kP[8], kP[9], kP[10], kP[11], kP[12], kP[13], kP[18],
           kP[19], kP[20]}};
}
void u_cism(double* E, const Counts& n) {
  using namespace mo::u;
  // Excitations from alpha occupied to beta virtual orbitals: the alpha oo and beta vv Fock
  // blocks, the ba block of vovo (vb, oa, vb, oa), and the counts oa and vb. This is the space
  // that kFlipSingles bounds.
  u_ECISM(kFock[0], kFock[5], kR[13], kD[0], kD[5], kP[13], E, n.oa, n.vb, n.NE, n.IE);
}
// The six Fock blocks and the 21 integral blocks the unrestricted drivers read.
constexpr const char* kUnrestrictedIn[27] = {
    mo::u::kFock[0], mo::u::kFock[1], mo::u::kFock[2], mo::u::kFock[3], mo::u::kFock[4], mo::u::kFock[5],
    mo::u::kR[0],    mo::u::kR[2],    mo::u::kR[3],    mo::u::kR[4],    mo::u::kR[6],    mo::u::kR[7],
    mo::u::kR[5],    mo::u::kR[8],    mo::u::kR[10],   mo::u::kR[11],   mo::u::kR[12],   mo::u::kR[14],
    mo::u::kR[15],   mo::u::kR[13],   mo::u::kR[16],   mo::u::kR[18],   mo::u::kR[19],   mo::u::kR[17],
    mo::u::kR[20],   mo::u::kR[22],   mo::u::kR[23]};
// Parallel to kUnrestrictedIn. The kD and kP indices run straight through because these records
// are numbered in the drivers' order, whereas the inputs have to be permuted: vooo is kR 4, 6, 7,
// 5 there and kP 3, 4, 5, 6 here.
constexpr const char* kUnrestrictedDensities[27] = {
    mo::u::kD[0],  mo::u::kD[1],  mo::u::kD[2],  mo::u::kD[3],  mo::u::kD[4],  mo::u::kD[5],  mo::u::kP[0],
    mo::u::kP[1],  mo::u::kP[2],  mo::u::kP[3],  mo::u::kP[4],  mo::u::kP[5],  mo::u::kP[6],  mo::u::kP[7],
    mo::u::kP[8],  mo::u::kP[9],  mo::u::kP[10], mo::u::kP[11], mo::u::kP[12], mo::u::kP[13], mo::u::kP[14],
    mo::u::kP[15], mo::u::kP[16], mo::u::kP[17], mo::u::kP[18], mo::u::kP[19], mo::u::kP[20]};
void u_cisd(double* E, const Counts& n) {
  u_ECISD(kUnrestrictedIn, kUnrestrictedDensities, E, n.oa, n.ob, n.va, n.vb, n.NE, n.IE);
}
void u_cisdt(double* E, const Counts& n) {
  u_ECISDT(kUnrestrictedIn, kUnrestrictedDensities, E, n.oa, n.ob, n.va, n.vb, n.NE, n.IE);
}
void u_ccsdsd(double* E, const Counts& n) {
  u_ECCSDSD(kUnrestrictedIn, E, n.oa, n.ob, n.va, n.vb, n.NE, n.IE);
}
void u_ccsd(double* E, const Counts& n) { u_ECCSD(kUnrestrictedIn, mo::u::kT, E, n.oa, n.ob, n.va, n.vb); }
void u_ccsdsdi(double* E, const Counts& n) {
  // The ground state comes first because u_ECCSDSDI is given the amplitude records kT that u_ECCSD
  // works on. Both calls get the same E.
  u_ccsd(E, n);
  u_ECCSDSDI(kUnrestrictedIn, mo::u::kT, E, n.oa, n.ob, n.va, n.vb, n.NE, n.IE);
}
void u_mp4(double* E, const Counts& n) { u_E4(kUnrestrictedIn, E, n.oa, n.ob, n.va, n.vb); }
void u_cid(double* E, const Counts& n) { u_ECID(u_in(), u_out(), E, n.oa, n.ob, n.va, n.vb); }
void u_cidab(double* E, const Counts& n) { u_ECIDab(u_in(), u_out(), E, n.oa, n.ob, n.va, n.vb); }
void u_cisdi(double* E, const Counts& n) { u_ECISDI(kUnrestrictedIn, E, n.oa, n.ob, n.va, n.vb, n.NE, n.IE); }
void u_cis2(double*, const Counts& n) { u_ECIS2(kUnrestrictedIn, n.oa, n.ob, n.va, n.vb); }
void u_cis2dt(double*, const Counts& n) { u_ECIS2DT(kUnrestrictedIn, n.oa, n.ob, n.va, n.vb, n.NE); }
void u_ccd(double* E, const Counts& n) { u_ECCD(u_in(), u_out(), E, n.oa, n.ob, n.va, n.vb); }
void u_ccdab(double* E, const Counts& n) { u_ECCDab(u_in(), u_out(), E, n.oa, n.ob, n.va, n.vb); }
void u_ccdaa(double* E, const Counts& n) { u_ECCDaa(u_in(), u_out(), E, n.oa, n.ob, n.va, n.vb); }

// kNone: the ground state alone (on the unrestricted bench, whose CIS
// listing prints NE roots for every word, one of those). kSpinSingles: IE
// one of the single excitations, NE of them printed. kStates: the
// reference and the spin-conserving single excitations start the states,
// and IE is one of the NE. kSpinStates: the same over spin orbitals.
// kHoles: the ionised states start from the occupied orbitals, NE of them
// at most. kHoleStates: the same, and IE is one of the NE.
// kHolesAfterReference: NE counts the ground state too, so one more than the
// holes at most. kCisStates: NE - 1 CIS states are corrected, NE from 2.
// Whatever the word does with IE, a state asked for is one it computes.
enum class Bound {
  // kSpinSinglesFromOne: IE = 0 means the ground state and NE is not checked. kFlipSingles: both
  // IE and NE are limited by the Noa * Nvb alpha-to-beta excitations.
  kNone, kSpinSingles, kSpinSinglesFromOne, kFlipSingles, kSpinStates, kStates, kHoles, kHoleStates,
  kHolesAfterReference, kCisStates
};

// One method word. The driver member is text for the caller's report and is not used to call
// anything, so it has to be kept in step with run by hand.
struct Row {
  const char* word;
  Run run;             // null: not built yet
  const char* driver;  // the first driver of the row
  Bound index = Bound::kNone;
};

// Words are compared whole, so CISDSD and CISDSD_T may stand in either order; of two equal words
// the first would win. The bound must agree with how the row's function uses NE and IE, since
// states_of derives the limits from it alone.
constexpr Row kSpinRows[] = {
    {"MP2", s_mp2, "s_E2"},
    {"CIS", s_cis, "s_ECIS", Bound::kSpinSingles},
    {"CID", s_cid, "s_ECID"},
    {"CISD", s_cisd, "s_ECISD1", Bound::kSpinStates},
    {"MP4_N8", s_mp4_n8, "s_E4_n8"},
    {"MP4", s_mp4, "s_E4_n7"},
    {"MP4T", s_mp4t, "s_E4T"},
    {"CCD", s_ccd, "s_ECCD"},
    {"CCD_N8", s_ccd_n8, "s_ECCD_n8"},
    {"CCSD_2", s_ccsd_2, "s_ECCSD_2"},
    {"CCSD", s_ccsd, "s_ECCSD"},
    {"CC2", s_cc2, "s_ECC2", Bound::kSpinSinglesFromOne},
    {"CCSD_N8", s_ccsd_n8, "s_ECCSD_n8"},
    {"CIS2", s_cis2, "s_ECIS2"},
    {"CIS2I", s_cis2i, "s_ECIS2I"},
    {"CIS3", s_cis3, "s_ECIS3", Bound::kSpinSinglesFromOne},
    {"CIS2DT", s_cis2dt, "s_ECIS2DT", Bound::kCisStates},
    {"CISDT1", s_cisdt1, "s_ECISDT1"},
    {"CISDT", s_cisdt, "s_ECISDT", Bound::kSpinStates},
    {"CISDTQ", s_cisdtq, "s_ECISDTQ", Bound::kSpinStates},
    {"CI12345", s_ci12345, "s_ECI12345", Bound::kSpinStates},
    {"CIDD_N10", s_cidd_n10, "s_ECIDD_n10"},
    {"CIDD", s_cidd, "s_ECIDD"},
    {"CCSDT", s_ccsdt, "s_ECCSDT"},
    {"CCSDT_N9", s_ccsdt_n9, "s_ECCSDT_n9"},
    {"CISS", s_ciss, "s_ECISS", Bound::kCisStates},
    {"CISSD_N8", s_cissd_n8, "s_ECISSD_n8", Bound::kCisStates},
    {"CISSD", s_cissd, "s_ECISSD", Bound::kCisStates},
    {"CISSD1", s_cissd1, "s_ECISSD1", Bound::kCisStates},
    {"CIDS", s_cids, "s_ECIDS", Bound::kCisStates},
    {"CISDSD_T", s_cisdsd_t, "s_ECISDSD", Bound::kCisStates},
    {"CISDSD_T_N10", s_cisdsd_t_n10, "s_ECISDSD_n10", Bound::kCisStates},
    {"CISDSD_T_P", s_cisdsd_t_p, "s_ECISDSD_p", Bound::kCisStates},
    {"CISDSD_N10", s_cisdsd_n10, "s_ECISDSD_n10", Bound::kCisStates},
    {"CISDSD", s_cisdsd, "s_ECISDSD", Bound::kCisStates},
    {"CISDSD_P", s_cisdsd_p, "s_ECISDSD_p", Bound::kCisStates},
    {"CCSDSD_N8", s_ccsdsd_n8, "s_ECCSDSD_n8", Bound::kSpinStates},
    {"CCSDSD", s_ccsdsd, "s_ECCSDSD", Bound::kSpinStates},
    {"CCSDSDI_N7", s_ccsdsdi_n7, "s_ECCSD_2", Bound::kHolesAfterReference},
    {"CCSDSDI", s_ccsdsdi, "s_ECCSD_2", Bound::kHolesAfterReference},
    {"CISDI", s_cisdi, "s_ECISDI", Bound::kHoles},
    {"CISDTI", s_cisdti, "s_ECISDTI", Bound::kHoles},
    {"CISDTQI", s_cisdtqi, "s_ECISDTQI", Bound::kHoles},
};

// Gives rows whose work uCItest does itself a run pointer that is not null. With null, word_of
// would report them as kPending.
void u_none(double*, const Counts&) {}

// The driver column names the first driver a row reaches, so CCSDSDI shows u_ECCSD, which it runs
// before u_ECCSDSDI.
constexpr Row kUnrestrictedRows[] = {
    // MP2 and CIS are the bench's own steps for every word.
    {"MP2", u_none, "u_E2"},
    {"CIS", u_none, "u_ECIS"},
    {"MP2_DIAG", u_none, "u_E2_diag"},
    {"CISM", u_cism, "u_ECISM", Bound::kFlipSingles},
    {"CIS2", u_cis2, "u_ECIS2"},
    {"CID", u_cid, "u_ECID"},
    {"CIDAB", u_cidab, "u_ECIDab"},
    {"CCD", u_ccd, "u_ECCD"},
    {"CCDAB", u_ccdab, "u_ECCDab"},
    {"CCDAA", u_ccdaa, "u_ECCDaa"},
    {"CISD", u_cisd, "u_ECISD", Bound::kStates},
    {"CISDT", u_cisdt, "u_ECISDT", Bound::kStates},
    {"MP4", u_mp4, "u_E4"},
    {"CCSD", u_ccsd, "u_ECCSD"},
    {"CCSDSD", u_ccsdsd, "u_ECCSDSD", Bound::kStates},
    {"CIS2DT", u_cis2dt, "u_ECIS2DT", Bound::kCisStates},
    {"CISDI", u_cisdi, "u_ECISDI", Bound::kHoleStates},
    {"CCSDSDI", u_ccsdsdi, "u_ECCSD", Bound::kHolesAfterReference},
};

// The row count is deduced from the array, so a table can grow without a separate size to update.
// The pointer returned refers into the static table and needs no release.
template <size_t n>
const Row* row_of(const Row (&rows)[n], const char* method) {
  for (const Row& r : rows)
    if (std::strcmp(r.word, method) == 0) return &r;
  // Null means the word is in no row. word_of, states_of and both benches each test for it.
  return nullptr;
}

// Sets *driver to null first, so an unknown word leaves no stale name behind. A known word gets
// its driver name even when the row is still pending, so that the caller can print it.
template <size_t n>
RciWord word_of(const Row (&rows)[n], const char* method, const char** driver) {
  *driver = nullptr;
  const Row* r = row_of(rows, method);
  if (r == nullptr) return RciWord::kUnknown;
  *driver = r->driver;
  return r->run != nullptr ? RciWord::kRuns : RciWord::kPending;
}

// Turns the bound of a row into limits on IE and NE. It takes the orbital counts alone, so it can
// be called before the integrals exist.
BenchStates states_of(const Row* r, int Noa, int Nob, int Nva, int Nvb, bool spin_orbital) {
  // The cast comes before the multiplication so that the product is formed in 64 bits. With Noa =
  // 3, Nob = 2, Nva = 4, Nvb = 5: spin = 5 * 9 = 45, conserving = 12 + 10 = 22, flip = 3 * 5 = 15.
  // The remaining 8 are the beta-to-alpha flips, which only spin includes.
  const long long spin = static_cast<long long>(Noa + Nob) * (Nva + Nvb);
  const long long conserving = static_cast<long long>(Noa) * Nva + static_cast<long long>(Nob) * Nvb;
  const long long flip = static_cast<long long>(Noa) * Nvb;
  // kCisStates serves rows of both benches, so the size of its singles space depends on the
  // caller: 45 or 22 in the example above.
  const long long singles = spin_orbital ? spin : conserving;
  const long long holes = Noa + Nob;
  // A word without a row falls back to the kNone limits; that it is unknown is reported by
  // word_of, not here.
  const Bound b = r != nullptr ? r->index : Bound::kNone;
  switch (b) {
    case Bound::kNone:
      // No range is needed, since ground_only fixes IE = 0 and NE = 1.
      if (spin_orbital) return {0, 0, false, false, false, true};
      // NE is limited by the spin-conserving singles because u_ECIS prints NE roots whatever the
      // word. The leading 0 turns off index_below; IE is held below NE by index_of_states.
      return {0, conserving, false, true};
    case Bound::kSpinSingles:
      // IE counts from 0 here, so with 45 singles it runs from 0 to 44 while NE may reach 45.
      return {spin, spin};
    // 0 the ground state alone, k >= 1 the k-th excited state as well.
    case Bound::kSpinSinglesFromOne:
      return {spin + 1, 0};
    case Bound::kFlipSingles:
      return {flip, flip};
    case Bound::kSpinStates:
      // One more than the singles because the reference is among the states: 45 singles allow NE =
      // 46.
      return {0, spin + 1, true, true};
    case Bound::kStates:
    case Bound::kCisStates:
      // In the example NE may reach 46 on the spin-orbital bench and 23 on the unrestricted one.
      // For CISS, NE = 46 then hands the driver 45, the whole singles space.
      return {0, singles + 1, true, true};
    case Bound::kHoles:
    case Bound::kHoleStates:
      // With five occupied spin orbitals NE may reach 5; the case below allows 6 because the
      // ground state takes one place.
      return {0, holes, false, true, true};
    case Bound::kHolesAfterReference:
      return {0, holes + 1, true, true, true};
  }
  // Every enumerator returns inside the switch, so this is reached only by a value outside the
  // enumeration; two zeros mean no check.
  return {0, 0};
}

}  // namespace

RciWord sci_word(const char* method, const char** driver) { return word_of(kSpinRows, method, driver); }
RciWord uci_word(const char* method, const char** driver) { return word_of(kUnrestrictedRows, method, driver); }

// The final argument selects the spin-orbital counting, in which flips belong to the singles;
// uci_states passes false.
BenchStates sci_states(const char* method, int Noa, int Nob, int Nva, int Nvb) {
  return states_of(row_of(kSpinRows, method), Noa, Nob, Nva, Nvb, true);
}
BenchStates uci_states(const char* method, int Noa, int Nob, int Nva, int Nvb) {
  return states_of(row_of(kUnrestrictedRows, method), Noa, Nob, Nva, Nvb, false);
}

// Allocates the full record set, lets sCIInt fill the Fock and integral part, runs the row of the
// word and frees everything. The drivers print their own results.
void sCItest(const char* Ca, const char* Cb, const char* Fa, const char* Fb, const char* V, const char* method, int N,
             int Nc, int Noa, int Nob, int NE, int IE) {
  // Tested before any record is allocated, so nothing has to be freed on this path.
  if (Nproc != 1) stop_together(" theory S_%s: the spin-orbital bench runs on one process, not %d\n", method, Nproc);
  // Each of the N - Nc active orbitals gives two spin orbitals. With N = 10, Nc = 1, Noa = 5, Nob
  // = 4: No = 9 and Nv = 18 - 9 = 9, which equals the per-spin virtuals 4 + 5. Noa and Nob do not
  // include the Nc lowest orbitals.
  const int No = Noa + Nob, Nv = 2 * (N - Nc) - No;
  std::printf(" No=%2d, Nv=%2d\n", No, Nv);
  std::printf(" NE=%2d, IE=%2d\n", NE, IE);
  std::fflush(stdout);
  // The sizes need 64 bits: vvvv has Nv^4 elements, and Nv = 216 already gives 2176782336, above
  // the range of a 32-bit int.
  const int64_t o = No, v = Nv, oo = o * o, vo = v * o, vv = v * v;
  struct Block {
    const char* name;
    int64_t doubles;
  };
  // The set is the same for every word, even for one such as MP2 that uses three of the records.
  // The order matters because the array is also walked backwards to free them.
  const Block blocks[] = {{mo::kFoo, oo},       {mo::kFvo, vo},       {mo::kFvv, vv},       {mo::kRoooo, oo * oo},
                          {mo::kRvooo, vo * oo}, {mo::kRvvoo, vv * oo}, {mo::kRvovo, vo * vo}, {mo::kRvvvo, vv * vo},
                          {mo::kRvvvv, vv * vv}, {mo::kTvo, vo},       {mo::kTvvoo, vv * oo}, {mo::kZvo, vo},
                          {mo::kZvvoo, vv * oo}, {mo::kDoo, oo},       {mo::kDvo, vo},       {mo::kDvv, vv},
                          {mo::kPoooo, oo * oo}, {mo::kPvooo, vo * oo}, {mo::kPvvoo, vv * oo}, {mo::kPvovo, vo * vo},
                          {mo::kPvvvo, vv * vo}, {mo::kPvvvv, vv * vv}};
  // Has to precede sCIInt, which writes the Fock and integral records without allocating them. The
  // table counts doubles, hence the factor 8 for bytes.
  for (const Block& b : blocks) disk_alloc(b.name, 8 * b.doubles);
  sCIInt(mo::kFoo, mo::kFvo, mo::kFvv, mo::kRoooo, mo::kRvooo, mo::kRvvoo, mo::kRvovo, mo::kRvvvo, mo::kRvvvv, Ca, Cb,
         Fa, Fb, V, N, Nc, Noa, Nob);
  // Only a place for the drivers to write to; the value is dropped when the bench returns.
  double E = 0.0;
  // A word that is unknown or has no function yet runs nothing, but the records are still freed
  // below.
  if (const Row* r = row_of(kSpinRows, method); r != nullptr && r->run != nullptr)
    r->run(&E, Counts{No, Nv, Noa, Nob, N - Nc - Noa, N - Nc - Nob, IE, NE});
  // Frees from last to first, the reverse of the allocation.
  for (int b = static_cast<int>(sizeof blocks / sizeof blocks[0]) - 1; b >= 0; --b) disk_free(blocks[b].name);
}

void uCItest(const char* Ca, const char* Cb, const char* Fa, const char* Fb, const char* V, const char* method, int N,
             int Nc, int Noa, int Nob, int NE, int IE) {
  using namespace mo::u;
  if (Nproc != 1) stop_together(" theory U_%s: the unrestricted bench runs on one process, not %d\n", method, Nproc);
  // The two spins share the same N - Nc active orbitals, so with Noa above Nob there are fewer
  // alpha than beta virtuals.
  const int Nva = N - Nc - Noa, Nvb = N - Nc - Nob;
  std::printf(" No=%2d,%2d, Nv=%2d,%2d\n", Noa, Nob, Nva, Nvb);
  std::fflush(stdout);
  // Unlike sCIInt, this call allocates the Fock and integral records itself, so the bench has only
  // to free them, through free_integrals.
  uCIInt(kFock, kR, Ca, Cb, Fa, Fb, V, N, Nc, Noa, Nob);
  // Runs for every word, on the oo and vv Fock blocks and vvoo for aa, bb and ab (kR 8, 10, 11).
  // The MP2 row therefore has nothing left to do.
  u_E2(kFock[0], kFock[1], kFock[4], kFock[5], kR[8], kR[10], kR[11], Noa, Nob, Nva, Nvb);
  // Takes vovo aa and bb (kR 12, 14) and vvoo ba and ab (kR 9, 11). NE is the number of roots even
  // when the word itself has a single state.
  u_ECIS(kFock[0], kFock[1], kFock[4], kFock[5], kR[12], kR[14], kR[9], kR[11], Noa, Nob, Nva, Nvb, NE);
  // Must equal the alloc_order in uCIInt: kR is numbered aa, ba, bb, ab but allocated aa, ba, ab,
  // bb. Read backwards, the last class is freed as kR 22, 23, 21, 20.
  const int alloc_order[4] = {0, 1, 3, 2};
  // Shared by the early return and the normal end, so both release the same records in the same
  // order.
  auto free_integrals = [&] {
    // uCIInt's records, newest first: per class aa, ba, ab, bb.
    for (int c = 5; c >= 0; --c)
      for (int q = 3; q >= 0; --q) disk_free(kR[4 * c + alloc_order[q]]);
    // The Fock blocks go last because uCIInt allocates them before the integrals.
    for (int k = 5; k >= 0; --k) disk_free(kFock[k]);
  };
  // The pair diagnostics need no amplitude or density record.
  if (std::strcmp(method, "MP2_DIAG") == 0) {
    u_E2_diag(kFock[0], kFock[1], kFock[4], kFock[5], kR[8], kR[10], kR[11], Noa, Nob, Nva, Nvb);
    // T, D and P are not allocated yet at this point, so the integrals and Fock blocks are all
    // there is to free.
    free_integrals();
    return;
  }
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // The amplitudes (the singles too, which the coupled-cluster rows write:
  // a record made by a driver would stand above the densities), the
  // one-particle densities, then the two-particle ones in the order of kP.
  const int64_t first[11] = {va * oa, vb * ob, va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob, oa * oa,
                             ob * ob, va * oa,           vb * ob,           va * va,           vb * vb};
  // Entry k is the size of kP[k]. Indices 1 and 3 carry the first spin of the pair, 2 and 4 the
  // second: vooo ab, entry 5, is va * ob * oa * ob, and vooo ba, entry 6, is vb * oa * ob * oa.
  const int64_t pairs[21] = {oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob, va * oa * oa * oa,
                             vb * ob * ob * ob, va * ob * oa * ob, vb * oa * ob * oa, va * va * oa * oa,
                             vb * vb * ob * ob, va * vb * oa * ob, va * oa * va * oa, vb * ob * vb * ob,
                             va * ob * va * ob, vb * oa * vb * oa, va * va * va * oa, vb * vb * vb * ob,
                             va * vb * va * ob, vb * va * vb * oa, va * va * va * va, vb * vb * vb * vb,
                             va * vb * va * vb};
  // The first five sizes belong to kT and the other six to kD, hence the offset 5 below: kD[2],
  // the alpha vo block, takes first[7] = va * oa.
  for (int k = 0; k < 5; ++k) disk_alloc(kT[k], 8 * first[k]);
  for (int k = 0; k < 6; ++k) disk_alloc(kD[k], 8 * first[5 + k]);
  for (int k = 0; k < 21; ++k) disk_alloc(kP[k], 8 * pairs[k]);
  double E = 0.0;
  // Here the drivers use the per-spin counts; No and Nv are filled in as totals because Counts is
  // common to both benches.
  if (const Row* r = row_of(kUnrestrictedRows, method); r != nullptr && r->run != nullptr)
    r->run(&E, Counts{Noa + Nob, Nva + Nvb, Noa, Nob, Nva, Nvb, IE, NE});
  // P, D and T go in the reverse of their allocation, and the records of uCIInt, which are the
  // oldest, follow last.
  for (int k = 20; k >= 0; --k) disk_free(kP[k]);
  for (int k = 5; k >= 0; --k) disk_free(kD[k]);
  for (int k = 4; k >= 0; --k) disk_free(kT[k]);
  free_integrals();
}

}  // namespace qv
