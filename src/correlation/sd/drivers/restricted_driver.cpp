// rsd_Energy: one call per energy evaluation, on every process alike.
// Profile, records (created in one block, freed in exact reverse order: the
// store frees only its newest record), transformation, method (amplitudes,
// corrections, multipliers, density), then the closing phase: the density
// back-transformation with the orbital Lagrangian, the orbital response into
// the caller's AO density and energy-weighted density, and for a gradient
// the AO two-particle density over the integral record. The words with
// fourth-order corrections keep diagonal oo and vv densities (the derivatives
// with respect to the orbital energies), completed from the Lagrangian before
// the response.
//
// Tests: the decks tests/decks/correlation/ccsd_* and sd_* (energies and
// CCSD, CCSD(T) gradients against psi4, 1 to 3 processes) and
// tests/decks/correlation/sd_gradient_differences.py (gradients and relaxed dipoles
// against central differences of the energy).
#include "correlation/sd/drivers/restricted_driver.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/densities/densities.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/cc2_iterations.hpp"
#include "correlation/sd/methods/ccsdi_states.hpp"
#include "correlation/sd/methods/methods.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "correlation/sd/triples/triples.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/projections.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// The method a closed-shell word runs.
enum class RsdMethod { none, rotated, cis0, cis2, ccsdsd, cisdi, ccsdi, cid, ccd, mp3, mp4, cc2, cisd, ccsd };

using RotatedRoutine = decltype(r_E_CC0D);

// What each closed-shell word asks of the driver; a word of no row takes
// the first row's defaults.
struct RsdWord {
  const char* word;
  RsdMethod method = RsdMethod::none;
  bool singles = true;       // singles blocks and work records
  int maxvirt = 4;           // most virtual indices of a block without the AO ladder
  bool ladder = false;       // its particle-particle ladder may run over AO pairs
  int aopairs = 1;           // with the ladder: 0 first-order, 1 and left-hand, 2 and second state
  bool pdensity = false;     // two-particle densities in separate "ci.P" records
  bool fulldensity = true;   // full oo and vv density blocks (else their diagonals)
  bool density = false;      // leaves its relaxed density in every run
  bool state_density = false;  // an excited or ionised state: its density for a gradient only
  bool first_order_pairs = false;  // no CI-vector pairs: the ladder density of the first-order pairs
  bool t1t1_pairs = false;   // AO pairs of a t1 t1 four-virtual term
  bool cis_states = false;   // the CIS state vectors, one per excited state
  bool fourth = false;       // a fourth-order step on the converged amplitudes feeds the multipliers
  bool fourth_triples = false;  // that step (on CCD) adds the triples to the singles
  bool triples_connected = true;  // the triples over A = T - t t (else over T)
  bool triples_singles = false;   // the triples' singles part beside their doubles part
  bool couple = false;       // CIS(2): the reference coupled to the singles
  Mp4Routine* mp4 = nullptr;
  RotatedRoutine* rotated = nullptr;  // transforms the integrals itself for each set of orbitals
  bool fitted = false;                // the fitted twin rsd_ri_Energy runs it too
};

using M = RsdMethod;
constexpr RsdWord kRsdWords[] = {
    {.word = ""},
    {.word = "MP3", .method = M::mp3, .singles = false, .ladder = true, .aopairs = 0, .density = true,
     .first_order_pairs = true, .fitted = true},
    {.word = "MP4D", .method = M::mp4, .singles = false, .ladder = true, .density = true, .mp4 = r_E_MP4D,
     .fitted = true},
    {.word = "MP4DQ", .method = M::mp4, .singles = false, .ladder = true, .density = true, .mp4 = r_E_MP4DQ,
     .fitted = true},
    {.word = "MP4SDQ", .method = M::mp4, .ladder = true, .density = true, .mp4 = r_E_MP4SDQ, .fitted = true},
    {.word = "MP4SDTQ", .method = M::mp4, .ladder = true, .pdensity = true, .fulldensity = false, .density = true,
     .mp4 = r_E_MP4SDTQ},
    {.word = "CID", .method = M::cid, .singles = false, .ladder = true, .aopairs = 0, .density = true, .fitted = true},
    {.word = "CCD", .method = M::ccd, .singles = false, .ladder = true, .density = true, .fitted = true},
    {.word = "CCD4S", .method = M::ccd, .ladder = true, .fulldensity = false, .density = true, .fourth = true},
    {.word = "CCD4ST", .method = M::ccd, .ladder = true, .pdensity = true, .fulldensity = false, .density = true,
     .fourth = true, .fourth_triples = true},
    {.word = "CISD", .method = M::cisd, .ladder = true, .aopairs = 0, .density = true, .fitted = true},
    {.word = "CCSD", .method = M::ccsd, .ladder = true, .density = true, .fitted = true},
    {.word = "CCSD4T", .method = M::ccsd, .ladder = true, .pdensity = true, .fulldensity = false, .density = true,
     .fourth = true, .triples_singles = true},
    {.word = "CCSD4T#1", .method = M::ccsd, .ladder = true, .pdensity = true, .fulldensity = false, .density = true,
     .fourth = true, .triples_connected = false},
    {.word = "CCSD4T#2", .method = M::ccsd, .ladder = true, .pdensity = true, .fulldensity = false, .density = true,
     .fourth = true},
    {.word = "CCSDSD", .method = M::ccsdsd, .ladder = true, .aopairs = 2, .state_density = true, .cis_states = true,
     .fitted = true},
    {.word = "CIS0", .method = M::cis0, .maxvirt = 2, .density = true, .cis_states = true},
    {.word = "CISDI", .method = M::cisdi, .maxvirt = 2, .state_density = true},
    {.word = "CIS2", .method = M::cis2, .maxvirt = 3, .density = true, .couple = true},
    {.word = "CIS2X", .method = M::cis2, .maxvirt = 3, .density = true},
    {.word = "CC2", .method = M::cc2, .maxvirt = 3, .t1t1_pairs = true},
    {.word = "CC02", .method = M::rotated, .maxvirt = 3, .rotated = r_E_CC02},
    {.word = "CC0D", .method = M::rotated, .rotated = r_E_CC0D},
    {.word = "CCSDI", .method = M::ccsdi},
};

// Every word has its method. (Whether a method that calls through its row
// has the routine there is asked where the row is taken: a function's address
// is no constant expression in every build, the sanitizers' among them.)
constexpr bool rows_complete() {
  for (const RsdWord& r : kRsdWords)
    if ((r.word[0] == '\0') != (r.method == M::none)) return false;
  return true;
}
static_assert(rows_complete(), "a closed-shell word row without its method");

[[maybe_unused]] bool has_routine(const RsdWord& r) {
  return (r.method == M::mp4) == (r.mp4 != nullptr) && (r.method == M::rotated) == (r.rotated != nullptr);
}

const RsdWord& rsd_word(const char* w) {
  for (const RsdWord& r : kRsdWords)
    if (std::strcmp(w, r.word) == 0) {
      assert(has_routine(r));
      return r;
    }
  return kRsdWords[0];
}

// The records of the call in creation order, with their shapes.
struct Shape {
  const char* name;
  int rows, cols, m, Ns, K;
};

std::vector<Shape> record_list(const RsdWord& w, const SdMethodProfile& p, bool has_density, int N, int Nc, int No,
                               int Nv, int nstates) {
  std::vector<Shape> r = {
      {kFnc, N, Nc, 0, 0, 1},  {kFno, N, No, 0, 0, 1},    {kFnv, N, Nv, 0, 0, 1},    {kFcc, Nc, Nc, 0, 0, 1},
      {kFoc, No, Nc, 0, 0, 1}, {kFvc, Nv, Nc, 0, 0, 1},   {kFoo, No, No, 0, 0, 1},   {kFvo, Nv, No, 0, 0, 1},
      {kFvv, Nv, Nv, 0, 0, 1}, {kDoo, No, No, 0, 0, 1},   {kDvo, Nv, No, 0, 0, 1},   {kDvv, Nv, Nv, 0, 0, 1},
      {kEc, 1, Nc, 0, 0, 1},   {kEo, 1, No, 0, 0, 1},     {kEv, 1, Nv, 0, 0, 1},     {kDo, 1, No, 0, 0, 1},
      {kDv, 1, Nv, 0, 0, 1},   {kRnnno, N, -1, N, No, 1}, {kRnnoo, N, N, No, No, 1}, {kRnono, N, -1, No, No, 1}};
  if (p.singles) r.push_back({kRnvno, N, -1, Nv, No, 1});
  r.push_back({kRnooo, N, No, No, No, 1});
  r.push_back({kRnvoo, N, Nv, No, No, 1});
  r.push_back({kRnovo, N, Nv, No, No, 1});
  if (p.singles) r.push_back({kRnvvo, N, Nv, Nv, No, 1});
  r.push_back({kRoooo, No, No, No, No, 1});
  if (p.singles) r.push_back({kRvooo, Nv, No, No, No, 1});
  r.push_back({kRvvoo, Nv, Nv, No, No, 1});
  r.push_back({kRvovo, Nv, Nv, No, No, 1});
  if (p.singles) r.push_back({kRvvvo, Nv, Nv, Nv, No, 1});
  if (p.maxvirt == 4)
    for (const Shape& s : {Shape{kRnnnv, N, -1, N, Nv, 1}, Shape{kRnvnv, N, -1, Nv, Nv, 1},
                           Shape{kRnvvv, N, Nv, Nv, Nv, 1}, Shape{kRvvvv, Nv, Nv, Nv, Nv, 1}})
      r.push_back(s);
  if (p.pdensity != 0)
    for (const Shape& s :
         {Shape{kPvvoo, Nv, Nv, No, No, 1}, Shape{kPvooo, Nv, No, No, No, 1}, Shape{kPvvvo, Nv, Nv, Nv, No, 1}})
      r.push_back(s);
  if (p.aopairs >= 0) {
    r.push_back({kTnnoo, N, N, No, No, 1});
    r.push_back({kGnnoo, N, N, No, No, 1});
    // The pairs of the CI vector's density (MP3 takes its first-order pairs).
    if (p.aopairs >= 1 || !w.first_order_pairs) r.push_back({kZnnoo, N, N, No, No, 1});
    if (p.aopairs >= 1) r.push_back({kYnnoo, N, N, No, No, 1});
  }
  // CC2's t1 t1 four-virtual term through the AO integrals.
  if (w.t1t1_pairs)
    for (const char* x : {kTnnoo, kGnnoo}) r.push_back({x, N, N, No, No, 1});
  if (p.singles) r.push_back({kTvo, Nv, No, 0, 0, 1});
  r.push_back({kTvvoo, Nv, Nv, No, No, 1});
  if (p.singles) r.push_back({kZvo, Nv, No, 0, 0, 1});
  r.push_back({kZvvoo, Nv, Nv, No, No, 1});
  // The CIS state vectors, one per excited state.
  // CCSDSD counts the states of the guard's margin of CIS roots too.
  const int cis_slots = w.method == M::ccsdsd ? ccsdsd_counted_roots(nstates - 1, No, Nv) : std::max(nstates - 1, 1);
  if (w.cis_states) r.push_back({kU1, Nv, No, 0, 0, cis_slots});
  // The CCSD excited state's right and left vectors and their AO pairs.
  if (w.method == M::ccsdsd) {
    for (const Shape& s : {Shape{kUvo, Nv, No, 0, 0, 1}, Shape{kUvvoo, Nv, Nv, No, No, 1}, Shape{kVvo, Nv, No, 0, 0, 1},
                           Shape{kVvvoo, Nv, Nv, No, No, 1}})
      r.push_back(s);
    if (p.aopairs >= 2)
      for (const char* x : {kT1nnoo, kG1nnoo, kZ1nnoo, kY1nnoo}) r.push_back({x, N, N, No, No, 1});
    // The source of the state's multipliers.
    if (has_density)
      for (const Shape& s : {Shape{kYvo, Nv, No, 0, 0, 1}, Shape{kYvvoo, Nv, Nv, No, No, 1}}) r.push_back(s);
  }
  // The ionised state's vector: one-hole and two-hole-one-particle parts.
  if (w.method == M::ccsdi)
    for (const Shape& s : {Shape{kUvo, Nv, No, 0, 0, 1}, Shape{kUvvoo, Nv, Nv, No, No, 1}}) r.push_back(s);
  // The density of the reference that CC0D rebuilds in every iteration.
  if (w.method == M::rotated) r.push_back({kD0nn, N, -1, 0, 0, 1});
  // The CIS(2) states and the work of their densities.
  if (w.method == M::cis2)
    for (const Shape& s : {Shape{kU0, nstates, 1, 0, 0, 1}, Shape{kU1, Nv, No, 0, 0, nstates}, Shape{kYvo, Nv, No, 0, 0, 1},
                           Shape{kUvo, Nv, No, 0, 0, 1}, Shape{kYvvoo, Nv, Nv, No, No, 1},
                           Shape{kUvvoo, Nv, Nv, No, No, 1}, Shape{kVvvoo, Nv, Nv, No, No, 1}})
      r.push_back(s);
  // The right-hand sides of the multipliers after a fourth-order step.
  if (w.fourth) {
    if (w.method == M::ccsd) r.push_back({kYvo, Nv, No, 0, 0, 1});
    r.push_back({kYvvoo, Nv, Nv, No, No, 1});
  }
  if (has_density) {
    // The Lagrangian, the AO densities and the work of the orbital response.
    for (const Shape& s : {Shape{kWno, N, N, 0, 0, 1}, Shape{kD0nn, N, -1, 0, 0, 1}, Shape{kD1nn, N, -1, 0, 0, 1},
                           Shape{kF1nn, N, -1, 0, 0, 1}, Shape{kXvo, N, N, 0, 0, 2}, Shape{kWvo, N, N, 0, 0, 3}})
      r.push_back(s);
  }
  return r;
}

constexpr char kTimerTriplesTerms[] = "vvvvooo terms";
constexpr char kTimerEnergyStage[] = "Correlation Energy Stage";

// The perturbative triples on the converged CCSD amplitudes, added to *E
// (master): CCSD4T#1 the doubles part over T, CCSD4T#2 over the connected
// doubles A_abij = T_abij - t_ai t_bj, CCSD4T both parts over A. With the
// derivatives (a density follows) the triples leave dE/d(eo), dE/d(ev) in
// "ci.do", "ci.dv", their two-particle blocks in the "ci.P" records and the
// right-hand sides of the multipliers in "ci.Yvo", "ci.Yvvoo".
void triples_correction(const RsdWord& w, double* E, int no, int nv, bool derivatives) {
  const bool connected = w.triples_connected, both = w.triples_singles;
  if (connected) {
    rsd_alloc(kAvvoo, nv, nv, no, no, 1);
    const double one = 1.0;
    rsd_add_vvoo(kAvvoo, kTvvoo, &one, 0, 0, 1, 0.0, no, nv, 0);
    rsd_XaiYbj(kAvvoo, kTvo, kTvo, no, nv, 1, -0.5, 1.0);
  }
  const char* amplitudes = connected ? kAvvoo : kTvvoo;
  auto out = [derivatives](const char* x) { return derivatives ? x : nullptr; };
  timer(kTimerTriplesTerms, '0');
  double e32 = 0.0, e31 = 0.0;
  if (both)
    rsd_E321(kRvvoo, kRvvvo, kRvooo, kTvo, amplitudes, kEo, kEv, out(kPvvoo), out(kPvvvo), out(kPvooo), out(kYvo),
             out(kYvvoo), kDo, kDv, &e32, &e31, no, nv);
  else
    rsd_E32(kRvvvo, kRvooo, amplitudes, kEo, kEv, out(kPvvvo), out(kPvooo), out(kYvvoo), kDo, kDv, &e32, no, nv);
  if (derivatives) {
    rsd_Xbaji(kYvvoo, no, nv, 0);
    // Through A = T - t t the doubles derivative reaches the singles.
    if (connected) rsd_XabijYbj(kYvvoo, kTvo, kYvo, no, nv, -2, -1.0, both ? 1.0 : 0.0);
  }
  if (master) {
    *E += e32 + e31;
    if (both) {
      std::printf(" E(4)32 = %15.10lf\n", e32);
      std::printf(" E(4)31 = %15.10lf\n", e31);
      std::printf(" E(4)3  = %15.10lf\n", e32 + e31);
      std::printf(" E      = %15.10lf\n", *E);
    } else {
      std::printf("\n E(4)3 = %15.10lf", e32);
      std::printf("\n E     = %15.10lf\n", *E);
    }
    std::fflush(stdout);
  }
  timer(kTimerTriplesTerms, 'r');
  if (connected) disk_free(kAvvoo);
  if (!derivatives) return;
  const double one = 1.0;
  rsd_add_vvoo(kYvvoo, kRvvoo, &one, 0, 0, 1, 1.0, no, nv, 0);
  if (!connected) rsd_add_vo(kYvo, nullptr, nullptr, 0, 0, 0, 0.0, no, nv);
}

// The fourth-order singles (and for CCD4ST the triples) on the converged
// CCD doubles, added to *E (master): their densities into the diagonals
// "ci.do", "ci.dv" and the vooo, vvvo blocks, their feedback with the
// exchange integrals into "ci.Yvvoo", the right-hand side of the multipliers.
void fourth_order_ccd(const RsdWord& w, double* E, const char* Dvooo, const char* Dvvvo, int no, int nv) {
  double e1 = 0.0;
  r_E_4S(kEo, kEv, kRvooo, kRvvvo, kTvo, kTvvoo, kYvvoo, kGvo, &e1, no, nv);
  if (master) {
    *E += e1;
    std::printf("\n E(4)1 = %15.10lf", e1);
    std::printf("\n E     = %15.10lf\n", *E);
    std::fflush(stdout);
  }
  const double one = 1.0;
  const bool triples = w.fourth_triples;
  if (triples) {
    timer(kTimerTriplesTerms, '0');
    rsd_alloc(kGvvoo, nv, nv, no, no, 1);
    double e3 = 0.0;
    rsd_E32(kRvvvo, kRvooo, kTvvoo, kEo, kEv, kPvvvo, kPvooo, kGvvoo, kDo, kDv, &e3, no, nv);
    rsd_Xbaji(kGvvoo, no, nv, 0);
    rsd_add_vvoo(kYvvoo, kGvvoo, &one, 0, 0, 1, 1.0, no, nv, 0);
    disk_free(kGvvoo);
    if (master) {
      *E += e3;
      std::printf("\n E(4)3 = %15.10lf", e3);
      std::printf("\n E     = %15.10lf\n", *E);
      std::fflush(stdout);
    }
    timer(kTimerTriplesTerms, 'r');
  }
  r_D_4S(kDo, kDv, Dvooo, Dvvvo, kTvo, kTvvoo, no, nv, 0, triples ? 1 : 0);
  rsd_add_vvoo(kYvvoo, kRvvoo, &one, 0, 0, 1, 1.0, no, nv, 0);
}

// The CCSD excited state's gradient densities. Its energy is the reference
// energy plus w = <V|J(t, T)|U>, and w holds the CCSD correlation energy:
// the multipliers take the derivative of w alone as their source, and the
// CCSD density adds their part only (no terms linear in the amplitudes).
void ccsdsd_density(const char* Dvooo, const char* Dvvoo, const char* Dvvvo, const char* R4, const char* Z2,
                    const char* Y2, const char* ints, const char* cmo, double thr, int n, int nc, int no, int nv,
                    int A, int maxit, int K) {
  r_Y_CCSDSD(kFvo, kRvooo, kRvvoo, kRvvvo, kYvo, kYvvoo, kTvo, kUvo, kUvvoo, kVvo, kVvvoo, kQoooo, kQvooo, kQvvoo,
             kQoo, kQvo, kQvv, no, nv);
  r_E1_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kYvo, kYvvoo,
            kGvo, kGvvoo, kAvvoo, kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, Z2, Y2, ints, cmo, n, nc, no, nv, 1,
            A, maxit, K);
  r_D_CCSDSD(kDoo, kDvo, kDvv, kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4, kTvo, kTvvoo, kUvo, kUvvoo, kVvo, kVvvoo,
             kAvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, no, nv);
  r_D_CCSD(kDoo, kDvv, kDvo, kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kAvvoo, kQoooo,
           kQvooo, kQvvoo, kQoo, kQvo, kQvv, no, nv, 1, 1);
  if (A != 0) {
    // The AO pairs of the final vectors and their ladders, for the
    // four-virtual part of the closing phase (the iterations leave those of
    // the last trial vectors).
    rsd_alloc(kQvvoo, nv, nv, no, no, 1);
    r_H22Tnn(ints, cmo, kT1nnoo, kG1nnoo, kUvvoo, kQvvoo, n, nc, no, nv);
    r_H22Tnn(ints, cmo, kZ1nnoo, kY1nnoo, kVvvoo, kQvvoo, n, nc, no, nv);
    disk_free(kQvvoo);
  }
}

// Before the CCSD density of a triples word: the blocks the triples did not
// write start from zero, "ci.Pvvoo" takes the reference-excitation term.
void triples_density_start(const RsdWord& w, const SdMethodProfile& p, int no, int nv) {
  rsd_add_vo(kDvo, nullptr, nullptr, 0, 0, 0, 0.0, no, nv);
  rsd_add_vvoo(kRoooo, nullptr, nullptr, 0, 0, 0, 0.0, no, no, 0);
  rsd_add_vvoo(kRvovo, nullptr, nullptr, 0, 0, 0, 0.0, no, nv, 0);
  if (p.aoladder == 0) rsd_add_vvoo(kRvvvv, nullptr, nullptr, 0, 0, 0, 0.0, nv, nv, 0);
  const double one = 1.0;
  rsd_add_vvoo(kPvvoo, kTvvoo, &one, 0, 0, 1, w.triples_singles ? 1.0 : 0.0, no, nv, 1);
}

constexpr char kTimerMoments[] = "transition moments";

// The transition moments of the CIS(2) states i -> j, i <= last, j > i:
// each MO transition density to the AO basis in dens, its traces with the
// dipole integrals, the oscillator strength 2/3 |dE| r^2 (master prints).
void transition_moments(const char* dipole, const char* dens, const char* cmo, const double* E, int n, int nc, int no,
                        int nv, int nstates, int last) {
  timer(kTimerMoments, '0');
  timer(kTimerMoments, '-');
  if (master) {
    std::puts("\n transition moments:");
    std::puts("   states      E        2*E*r*r/3    r          rx         ry         rz");
    std::fflush(stdout);
  }
  for (int i = 0; i <= last; ++i)
    for (int j = i + 1; j < nstates; ++j) {
      r_D1_CIS2(kDoo, kDvv, kDvo, kEo, kEv, kFvo, kRvooo, kRvvoo, kRvvvo, kQoo, kQvv, kQvo, kTvo, kUvo, kTvvoo,
                kUvvoo, kZvvoo, kVvvoo, kYvvoo, kU0, kU1, no, nv, j, i);
      if (master) {
        rsd_CniDijCnj(dens, cmo, kDoo, n, nc, nc, 1.0, 0, no, no);
        rsd_CniDijCnj(dens, cmo, kDvv, n, nc + no, nc + no, 1.0, 1, nv, nv);
        rsd_CniDijCnj(dens, cmo, kDvo, n, nc + no, nc, 1.0, 1, nv, no);
        double r[3] = {};
        tracDnn(dens, dipole, r, 0, 3, n);
        const double dE = E[j] - E[i], r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        std::printf(" %3d -> %3d  %9.6lf  %9.7lf  %9.6lf %10.6lf %10.6lf %10.6lf\n", i, j, dE,
                    std::fabs(dE) * (2.0 / 3.0) * r2, std::sqrt(r2), r[0], r[1], r[2]);
        std::fflush(stdout);
      }
    }
  timer(kTimerMoments, '+');
  timer(kTimerMoments, 'r');
}


// What the closing phase takes from the call.
struct Closing {
  const char *ints, *cmo, *dens, *wdens, *orben, *fock;
  int n, nc, no, nv, full, gradient, maxit;
  double thr, eemin;
};

// The MO densities back to the AO basis with the orbital Lagrangian, the
// orbital response, and for a gradient the AO two-particle density.
void closing_phase(const RsdWord& w, const SdMethodProfile& p, const Closing& c) {
  const bool four = p.aoladder == 0 && p.maxvirt == 4;
  const char* Rnnnv = four ? kRnnnv : nullptr;
  const char* Rnvnv = four ? kRnvnv : nullptr;
  const char* Rnvvv = four ? kRnvvv : nullptr;
  const char* Dvooo = p.pdensity != 0 ? kPvooo : kRvooo;
  const char* Dvvoo = p.pdensity != 0 ? kPvvoo : kRvvoo;
  const char* Dvvvo = p.pdensity != 0 ? kPvvvo : kRvvvo;
  const char* R4 = p.aoladder != 0 ? nullptr : kRvvvv;
  const unsigned N = static_cast<unsigned>(c.n), Nc = static_cast<unsigned>(c.nc), No = static_cast<unsigned>(c.no),
                 Nv = static_cast<unsigned>(c.nv);
  const SdIntermediates inter{kRnnno, Rnnnv, kRnnoo, kRnono, kRnvno, Rnvnv, kRnooo, kRnvoo, kRnovo, kRnvvo, Rnvvv};
  const SdDensityBlocks blocks{kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4};
  rsd_Pnnno(c.ints, c.cmo, kWno, nullptr, nullptr, inter, nullptr, nullptr, nullptr, inter, blocks, N, Nc, No, Nv,
            p.singles, p.maxvirt);
  // MP3 has no left-hand pairs: its ladder density is that of the
  // first-order pairs with themselves; the CI words keep those of the
  // normalised vector in Znnoo.
  const char* Y2 = w.first_order_pairs ? kGnnoo : kYnnoo;
  const char* Z2 = w.first_order_pairs ? kTnnoo : kZnnoo;
  if (p.aopairs == 0) rsd_XnbijYabij(kZvvoo, kGnnoo, c.cmo, kWno, c.n, c.nc, 2.0, c.no, c.nv);
  if (p.aopairs >= 1) {
    rsd_XnbijYabij(kZvvoo, kGnnoo, c.cmo, kWno, c.n, c.nc, 1.0, c.no, c.nv);
    rsd_XnbijYabij(kTvvoo, Y2, c.cmo, kWno, c.n, c.nc, 1.0, c.no, c.nv);
  }
  // The CCSD excited state's right and left vectors as a second pair set.
  const bool state_pairs = p.aopairs >= 2 && c.gradient != 0;
  if (state_pairs) {
    rsd_XnbijYabij(kVvvoo, kG1nnoo, c.cmo, kWno, c.n, c.nc, 1.0, c.no, c.nv);
    rsd_XnbijYabij(kUvvoo, kY1nnoo, c.cmo, kWno, c.n, c.nc, 1.0, c.no, c.nv);
  }
  if (p.fulldensity == 0) {
    rsd_Doo(kDoo, kWno, c.cmo, kDo, kEo, c.n, 1.0, c.eemin, c.no, c.nc);
    rsd_Doo(kDvv, kWno, c.cmo, kDv, kEv, c.n, 1.0, c.eemin, c.nv, c.nc + c.no);
  }
  // A CIS transition from the reference (state 0 to state2) has no response.
  if (w.method == M::cis0 && c.full == 0)
    r_D0_HF(c.dens, c.wdens, kDvo, c.cmo, kD0nn, kD1nn, c.fock, kF1nn, c.ints, c.n, c.nc, c.no);
  else
    r_D_HF(c.dens, c.wdens, kDoo, kDvv, c.orben, kXvo, c.thr, kWvo, kWno, c.cmo, kD0nn, kD1nn, kF1nn, c.ints, c.n,
           c.nc, c.no, c.nv, c.full, c.maxit);
  if (c.gradient != 0)
    rsd_Pnnnn(c.ints, c.cmo, kD0nn, kD1nn, kRnnno, Rnnnv, kTnnoo, Z2, state_pairs ? kT1nnoo : nullptr,
              state_pairs ? kZ1nnoo : nullptr, N, Nc, No, Nv, p.maxvirt, p.aoladder, state_pairs ? 1 : 0);
}

}  // namespace

SdMethodProfile rsd_profile(const char* w, int v4) {
  const RsdWord& r = rsd_word(w);
  const bool aoladder = r.ladder && v4 == 0;
  return {r.singles ? 1 : 0, aoladder ? 3 : r.maxvirt, aoladder ? 1 : 0, aoladder ? r.aopairs : -1,
          r.pdensity ? 1 : 0, r.fulldensity ? 1 : 0};
}

int rsd_word_gradient(const char* w) { return rsd_word(w).density || rsd_word(w).state_density ? 1 : 0; }

int rsd_fitted_word(const char* w) { return rsd_word(w).fitted ? 1 : 0; }

int rsd_profile_words(const char** words, int size) {
  int n = 0;
  for (const RsdWord& r : kRsdWords)
    if (r.word[0] != '\0' && n++ < size) words[n - 1] = r.word;
  return n;
}

void rsd_Energy(const char* ints, const char* hcore, const char* fock, const char* dens, const char* wdens,
                const char* cmo, double eemin, const char* orben, const char* dipole,
                const double* enuc, double* eref, double* E, const char* word, unsigned Nc, unsigned No,
                unsigned Nv, unsigned N, unsigned nstates, int state, int state2, int gradient,
                unsigned niter, unsigned ndiis, int ndiis2, int v4, const double* conv) {
  const SdMethodProfile p = rsd_profile(word, v4);
  const RsdWord& w = rsd_word(word);
  const int n = static_cast<int>(N), nc = static_cast<int>(Nc), no = static_cast<int>(No), nv = static_cast<int>(Nv),
            maxit = static_cast<int>(niter), K = static_cast<int>(ndiis);
  // The CCSD excited state and the ionised state form their densities for
  // a gradient only.
  const bool has_density = w.density || (w.state_density && gradient != 0);
  const int ns = static_cast<int>(nstates);
  const std::vector<Shape> records = record_list(w, p, has_density, n, nc, no, nv, ns);
  for (const Shape& s : records) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, s.K);

  // CC0D and CC02 transform the integrals themselves for each set of orbitals.
  if (w.method == M::rotated) {
    w.rotated(ints, hcore, fock, cmo, orben, conv[1], enuc, eref, E, n, nc, no, nv, maxit > 16 ? maxit : 16, K);
    for (auto s = records.rbegin(); s != records.rend(); ++s) disk_free(s->name);
    return;
  }
  // From the transformation to the final energy: what an energy alone costs.
  // The multipliers and densities after it serve the relaxed density that
  // every run of these words reports (for the triples words the step's
  // derivatives are in the stage: the same loop forms them).
  timer(kTimerEnergyStage, '0');
  timer(kTimerEnergyStage, '-');
  bool staged = false;
  const auto energy_done = [&staged] {
    if (staged) return;
    staged = true;
    timer(kTimerEnergyStage, '+');
    timer(kTimerEnergyStage, 'r');
  };
  const bool four = p.aoladder == 0 && p.maxvirt == 4;
  rsd_Rnnnn(ints, fock, cmo, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno,
            four ? kRnnnv : nullptr, kRnnoo, kRnono, kRnvno, four ? kRnvnv : nullptr, kRnooo, kRnvoo, kRnovo, kRnvvo,
            four ? kRnvvv : nullptr, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, four ? kRvvvv : nullptr, N, Nc, No, Nv,
            p.singles, p.maxvirt, 1);

  const char* R4 = p.aoladder != 0 ? nullptr : kRvvvv;
  const int A = p.aoladder;
  // Where the methods leave their densities.
  const char* Doo = p.fulldensity != 0 ? kDoo : kDo;
  const char* Dvv = p.fulldensity != 0 ? kDvv : kDv;
  const char* Dvooo = p.pdensity != 0 ? kPvooo : kRvooo;
  const char* Dvvoo = p.pdensity != 0 ? kPvvoo : kRvvoo;
  const char* Dvvvo = p.pdensity != 0 ? kPvvvo : kRvvvo;
  const double thr = conv[1];
  if (w.method == M::cis0) {
    // E[1 ..] the excitation energies; E[state] becomes a total energy.
    r_E_CIS(kEo, kEv, kRvvoo, kRvovo, kU1, E + 1, conv[0], no, nv, ns - 1);
    if (master) {
      E[0] = 0.0;
      E[state] += eref[0];
    }
    r_D_CIS(kDoo, kDvv, kDvo, Dvvoo, kRvovo, kTvo, kU1, no, nv, state, state2);
    usd_add_vvoo(kRoooo, nullptr, nullptr, 0, 0, 0, 0.0, no, no, no, no);
    usd_add_vvoo(Dvooo, nullptr, nullptr, 0, 0, 0, 0.0, no, no, nv, no);
  } else if (w.method == M::cis2) {
    r_E_CIS(kEo, kEv, kRvvoo, kRvovo, kU1, E, conv[0], no, nv, ns);
    r_E_CIS2(kEo, kEv, kFvo, kRvooo, kRvovo, kRvvoo, thr, kRvvvo, kQoo, kQvv, kQvo, kTvo, kYvo, kTvvoo, kYvvoo, kU0,
             kU1, eref, E, no, nv, w.couple ? 1 : 0, ns, maxit);
    if (gradient == 0) transition_moments(dipole, dens, cmo, E, n, nc, no, nv, ns, state2);
    r_D_CIS2(kDoo, kDvv, kDvo, Dvooo, kRvovo, Dvvoo, Dvvvo, kEo, kEv, kFvo, kRvooo, kRvvoo, kRvvvo, kQoo, kQvv, kQvo,
             kTvo, kTvvoo, kUvvoo, kZvvoo, kYvvoo, kU0, kU1, no, nv, state);
    rsd_add_vvoo(kRoooo, nullptr, nullptr, 0, 0, 0, 0.0, no, no, 0);
  } else if (w.method == M::ccsdsd) {
    // E[0] the CCSD energy, E[1 ..] the CIS excitation energies of the
    // states asked; E[state] becomes the state's total energy.
    r_E_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kGvo, kGvvoo, kAvvoo,
             kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kTnnoo, kGnnoo, ints, cmo, eref, E, n, nc, no, nv, A,
             maxit, K);
    const int counted = ccsdsd_counted_roots(ns - 1, no, nv);
    std::vector<double> ecis(static_cast<std::size_t>(counted), 0.0);
    r_E_CIS(kEo, kEv, kRvvoo, kRvovo, kU1, ecis.data(), conv[0], no, nv, counted);
    if (master) {
      std::copy_n(ecis.begin(), ns - 1, E + 1);
      std::printf(" state=%d\n", state);
      std::fflush(stdout);
    }
    r_E_CCSDSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kUvo, kUvvoo, kVvo,
               kVvvoo, kGvo, kGvvoo, kAvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kT1nnoo, kG1nnoo, kZ1nnoo,
               kY1nnoo, ints, cmo, eref, E + state, n, nc, no, nv, A, maxit, ndiis2, kU1, counted, state - 1,
               E[0] - eref[0], has_density ? 1 : 0);
    if (has_density) ccsdsd_density(Dvooo, Dvvoo, Dvvvo, R4, kZnnoo, kYnnoo, ints, cmo, thr, n, nc, no, nv, A, maxit,
                                    K);
  } else if (w.method == M::cisdi) {
    // The chosen ionised state (from 1) among at least as many roots; E[0]
    // its total energy. "ci.Tvo" and "ci.Tvvoo" receive its vector.
    const int g = state > 0 ? state - 1 : 0;
    r_E_CISDI(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kTvo, kTvvoo, eref, E, no, nv, g,
              ns > g + 1 ? ns : g + 1, maxit);
    if (has_density) r_D_CISDI(kDoo, kDvo, kDvv, kRoooo, kRvooo, kRvvoo, kRvovo, kTvo, kTvvoo, no, nv);
  } else if (w.method == M::ccsdi) {
    // The ground state and the ionised state from the highest occupied
    // orbital, 128 iterations each; E[0] the ionised state's total energy.
    r_E_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kGvo, kGvvoo, kAvvoo,
             kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kTnnoo, kGnnoo, ints, cmo, eref, E, n, nc, no, nv, A,
             128, K);
    r_E_CCSDI(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kTvo, kTvvoo, kUvo, kUvvoo, eref, E, no,
              nv, 128);
  } else if (w.method == M::cid) {
    if (v4 != 0)
      r_E_CID(kEo, kEv, kRoooo, kRvvoo, kRvovo, kRvvvv, thr, kTvvoo, eref, E, no, nv, maxit, K);
    else
      r_E_CID_v3(kEo, kEv, kRoooo, kRvvoo, kRvovo, kTvvoo, thr, kZvvoo, kGvvoo, kTnnoo, kZnnoo, kGnnoo, ints, cmo, eref,
                 E, n, nc, no, nv, maxit, K);
    r_D_CID(Doo, Dvv, kRoooo, Dvvoo, kRvovo, R4, kTvvoo, no, nv, p.fulldensity);
  } else if (w.method == M::ccd) {
    r_E_CCD(kEo, kEv, kRoooo, kRvvoo, kRvovo, R4, thr, kTvvoo, kGvvoo, kQoooo, kQvvoo, kQoo, kQvv, kTnnoo, kGnnoo, ints,
            cmo, eref, E, n, nc, no, nv, A, maxit, K);
    const bool fourth = w.fourth;
    if (fourth) fourth_order_ccd(w, E, Dvooo, Dvvvo, no, nv);
    r_E1_CCD(kEo, kEv, kRoooo, kRvvoo, kRvovo, R4, thr, kTvvoo, kZvvoo, fourth ? kYvvoo : kRvvoo, kGvvoo, kQoooo,
             kQvvoo, kQoo, kQvv, kZnnoo, kYnnoo, ints, cmo, n, nc, no, nv, A, maxit, K);
    r_D_CCD(Doo, Dvv, kRoooo, Dvvoo, kRvovo, R4, kTvvoo, kZvvoo, kAvvoo, kQoooo, kQvvoo, kQoo, kQvv, no, nv,
            p.fulldensity, fourth ? 1 : 0);
  } else if (w.method == M::mp3) {
    // The oooo, vovo and vvvv integrals take their densities once read.
    const char* Pvvoo = p.pdensity != 0 ? kPvvoo : kRvvoo;
    r_E_MP3(kEo, kEv, kRoooo, kRvvoo, kRvovo, R4, kTvvoo, kZvvoo, p.fulldensity != 0 ? kDoo : kDo,
            p.fulldensity != 0 ? kDvv : kDv, kRoooo, Pvvoo, kRvovo, R4, kTnnoo, kGnnoo, ints, cmo, eref, E, n, nc, no,
            nv, A);
  } else if (w.method == M::mp4) {
    w.mp4(kEo, kEv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvvoo, kQoooo, kQvvoo, kQoo, kQvv,
            Doo, Dvv, kRoooo, p.pdensity != 0 ? kPvooo : kRvooo, p.pdensity != 0 ? kPvvoo : kRvvoo, kRvovo,
            p.pdensity != 0 ? kPvvvo : kRvvvo, R4, kTnnoo, kZnnoo, kGnnoo, kYnnoo, ints, cmo, eref, E, n, nc, no, nv,
            A);
  } else if (w.method == M::cc2) {
    r_E_CC2(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kTvo, kTvvoo, kGvo, kGvvoo, kAvvoo, kQoo, kQvv,
            kQvo, kZvo, kZvvoo, kTnnoo, kGnnoo, ints, cmo, eref, E, n, nc, no, nv, maxit);
  } else if (w.method == M::cisd) {
    r_E_CISD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvvoo, kTnnoo, kZnnoo,
             kGnnoo, ints, cmo, eref, E, n, nc, no, nv, A, maxit);
    energy_done();
    r_D_CISD(Doo, kDvo, Dvv, kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4, kTvo, kTvvoo, no, nv);
  } else if (w.method == M::ccsd) {
    r_E_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kGvo, kGvvoo, kAvvoo,
             kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kTnnoo, kGnnoo, ints, cmo, eref, E, n, nc, no, nv, A,
             maxit, K);
    if (!w.fourth) {
      energy_done();
      r_E1_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kFvo,
                kRvvoo, kGvo, kGvvoo, kAvvoo, kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kZnnoo, kYnnoo, ints,
                cmo, n, nc, no, nv, 0, A, maxit, K);
      r_D_CCSD(Doo, Dvv, kDvo, kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kAvvoo, kQoooo,
               kQvooo, kQvvoo, kQoo, kQvo, kQvv, no, nv, p.fulldensity, 0);
    }
    if (w.fourth) {
      triples_correction(w, E, no, nv, has_density);
      energy_done();
      if (has_density) {
        r_E1_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kYvo,
                  kYvvoo, kGvo, kGvvoo, kAvvoo, kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, kZnnoo, kYnnoo, ints,
                  cmo, n, nc, no, nv, 2, A, maxit, K);
        triples_density_start(w, p, no, nv);
        r_D_CCSD(kDo, kDv, kDvo, kRoooo, Dvooo, Dvvoo, kRvovo, Dvvvo, R4, kTvo, kTvvoo, kZvo, kZvvoo, kAvvoo, kQoooo,
                 kQvooo, kQvvoo, kQoo, kQvo, kQvv, no, nv, 0, 1);
      }
    }
  }
  // The other words report no stage: their densities form inside the method.
  if (!staged) timer(kTimerEnergyStage, '+');
  if (has_density)
    closing_phase(w, p,
                  Closing{ints, cmo, dens, wdens, orben, fock, n, nc, no, nv, state == state2 ? 1 : 0, gradient, maxit,
                          conv[0], eemin});
  for (auto s = records.rbegin(); s != records.rend(); ++s) disk_free(s->name);
}

}  // namespace qv
