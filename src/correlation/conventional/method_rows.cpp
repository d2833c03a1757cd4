// The conventional methods' theory words and rows: CIS, CISM, CISPT2, the
// stored-integral and integral-direct MP2, MP2 with a functional's part,
// the older CID and CCD, and the orbital-optimised MP2 and CID.
#include "correlation/conventional/method_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/ccd_driver.hpp"
#include "correlation/conventional/cid_driver.hpp"
#include "correlation/conventional/cis_driver.hpp"
#include "correlation/conventional/cis_subspace.hpp"
#include "correlation/conventional/cispt2_driver.hpp"
#include "correlation/conventional/direct_mp2.hpp"
#include "correlation/conventional/mp2_driver.hpp"
#include "correlation/conventional/optimised_virtuals.hpp"
#include "correlation/conventional/records.hpp"
#include "dft/grids/records.hpp"
#include "dft/xc/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "scf/hartree_fock/hf_gradient.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

XcGridTerms xc_terms{};

bool closed(const ScfData& d) { return d.restricted != 0 && d.na == d.nb; }

void iterations_check(const MethodStep& s) {
  if (s.d.iterations < 1)
    stop_together(" theory %s: the iteration limit %d must be at least 1\n", s.word, s.d.iterations);
}

// The CIS states; "Energy" is that of the state the gradient follows.
int run_cis(const MethodStep& s) {
  const ScfData& d = s.d;
  ECISI(s.integrals, hf::kSxyz, hf::kCa, hf::kCb, hf::kEa, hf::kEb, d.threshold, hf::kD, conv_rec::kDaT, conv_rec::kDbT,
        conv_rec::kDaN, conv_rec::kDbN, conv_rec::kWaCIS, conv_rec::kWbCIS, conv_rec::kFaT, conv_rec::kFbT,
        conv_rec::kDaX, conv_rec::kDbX, conv_rec::kTCIS, conv_rec::kYCIS, conv_rec::kXCIS, conv_rec::kTCISM,
        conv_rec::kYCISM, s.e, s.block != nullptr ? s.block + s.nstates + 1 : nullptr, d.na, d.nb, d.n, d.restricted,
        s.nstates, d.iterations);
  // The gradient is the slope of the vector returned for its state; of two
  // roots degenerate within the guard's tolerance that vector is one of
  // their mixtures, so the run names the pair.
  const int st = s.c.state[0];
  if (master && s.level >= 1 && st >= 1)
    for (const int o : {st - 1, st + 1})
      if (o >= 1 && o <= s.nstates && std::abs(s.e[o] - s.e[st]) < kGuardDegenerate) {
        std::printf(" CIS: states %d and %d are degenerate to %.1e hartree: the gradient is that of the vector"
                    " returned for state %d\n",
                    std::min(st, o), std::max(st, o), std::abs(s.e[o] - s.e[st]), st);
        break;
      }
  return st;
}

// The state densities of ECISI, sized with the driver's records.
void cis_records(const MethodStep& s) {
  const int64_t np = packed_size(s.d.n), nn = int64_t{s.d.n} * s.d.n;
  // The eigenvalue passes build the guard's start set of transition densities at once.
  const int64_t slots = std::max<int64_t>(s.nstates, cis_batch(s.nstates, s.d.na, s.d.nb, s.d.n, s.d.restricted));
  disk_alloc(conv_rec::kDaT, 8 * slots * nn);
  disk_alloc(conv_rec::kDbT, 8 * slots * nn);
  disk_alloc(conv_rec::kWaCIS, 8 * s.nstates * np);
  disk_alloc(conv_rec::kWbCIS, 8 * s.nstates * np);
}

// The gradient of the state over its relaxed and transition densities.
void cis_gradient(const MethodStep& s) {
  const ScfData& d = s.d;
  const bool cl = closed(d);
  // The density report left "Da" = "Db" = D / 2 for a closed shell; the
  // state's terms are added to the SCF density, so it comes back.
  if (cl) scfDnn(hf::kDa, nullptr, hf::kCa, d.n, d.na);
  GHF(rec::kMolecule, basis_rec::kBasis, d.necp != 0 ? basis_rec::kECP : nullptr, hf::kDa, hf::kDb, hf::kW, d.cut,
      conv_rec::kDaN, conv_rec::kDbN, conv_rec::kWaCIS, conv_rec::kWbCIS, conv_rec::kDaT, conv_rec::kDbT,
      rec::kGradient, s.c.field, s.c.state[0], cl ? 1 : 0);
}

// CIS and CISM find one root per single excitation at most: a state beyond
// them has no energy (state 0 is the reference).
// CISM excites the alpha orbitals into the beta virtuals alone.
void single_excitations(const MethodStep& s, bool cism) {
  const ScfData& d = s.d;
  const int64_t nvo = cism ? int64_t{d.na} * (d.n - d.nb)
                           : int64_t{d.na} * (d.n - d.na) + (d.restricted != 0 ? 0 : int64_t{d.nb} * (d.n - d.nb));
  if (s.nstates > nvo)
    stop_together(" $control state=%d %d: theory %s has %lld single excitations\n", s.c.state[0], s.nstates, s.word,
                  static_cast<long long>(nvo));
}

void check_single_excitations(const MethodStep& s) { single_excitations(s, false); }

void check_cism(const MethodStep& s) {
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  // State k of n is one of the n roots (0 the reference); a larger k has no
  // energy among them.
  if (s.c.state[0] > s.nstates)
    stop_together(" $control state=%d %d: theory %s reports one of its %d excited states (0 the reference, 0 to %d)\n",
                  s.c.state[0], s.nstates, s.word, s.nstates, s.nstates);
  single_excitations(s, true);
}

// A restricted SCF keeps one orbital set: its virtual orbitals are those of "Ca".
int run_cism(const MethodStep& s) {
  const ScfData& d = s.d;
  const bool cl = closed(d);
  ECISM(s.integrals, hf::kCa, cl ? hf::kCa : hf::kCb, hf::kEa, cl ? hf::kEa : hf::kEb, d.threshold, conv_rec::kDaT,
        conv_rec::kFaT, conv_rec::kTCIS, conv_rec::kCisTrial, conv_rec::kCisProducts, conv_rec::kCisDiagonal,
        conv_rec::kCisSubspace, s.e, d.na, d.nb, d.n, s.nstates);
  return s.c.state[0];
}

int run_ccd_old(const MethodStep& s) {
  const ScfData& d = s.d;
  ECCDI(s.integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, s.e, d.threshold, d.nc, d.na - d.nc, d.nb - d.nc, d.n,
        d.restricted, d.iterations);
  return 0;
}

void check_cid_old(const MethodStep& s) {
  if (s.level >= 1 && !closed(s.d))
    stop_together(" theory %s gives a gradient on a closed shell only: the unrestricted path has no response part\n",
                  s.word);
  iterations_check(s);
}

int run_cid_old(const MethodStep& s) {
  const ScfData& d = s.d;
  ECIDI(s.integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa, d.threshold, hf::kD, hf::kW, s.e, d.nc, d.na - d.nc,
        d.nb - d.nc, d.n, d.restricted, d.iterations);
  // Only the closed shell has the relaxed density (its gradient's).
  if (!closed(d)) dipole_of_reference(s.word);
  return 0;
}

template <auto optimised>
int run_optimised(const MethodStep& s) {
  const ScfData& d = s.d;
  optimised(s.integrals, hf::kFa, hf::kFb, hf::kCa, hf::kCb, hf::kEa, d.threshold, hf::kEb, hf::kDa, hf::kDb, hf::kD,
            hf::kW, s.e, d.nc, d.na - d.nc, d.nb - d.nc, s.nactive, d.n, d.restricted, d.iterations);
  return 0;
}

// The gradient's two-particle density goes over the stored integral record:
// the integral-direct MP2 routes give energies only.
void check_direct_mp2(const MethodStep& s) {
  if (s.level >= 1)
    stop_together(" theory %s with direct integrals gives energies only: a gradient needs \"$integral direct=0\"\n",
                  s.word);
}

// Direct integrals: the closed-shell MP2 energy from half-transformed pairs.
int run_direct_mp2(const MethodStep& s) {
  const ScfData& d = s.d;
  EMP2oo(rec::kMolecule, basis_rec::kBasis, hf::kEstimates, hf::kCa, hf::kEa, s.e, d.cut, d.nc, d.na - d.nc, d.n);
  return 0;
}

int run_mp2(const MethodStep& s) {
  const ScfData& d = s.d;
  EMP2I(s.integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, s.threshold, hf::kFb, hf::kDa, hf::kDb, hf::kD,
        hf::kW, s.e, d.nc, d.na - d.nc, d.nb - d.nc, d.n, d.restricted, s.level >= 1 ? 1 : 0);
  return 0;
}

// MP2 over orbitals semicanonical with the functional's Fock matrix.
int run_mp2df(const MethodStep& s) {
  const ScfData& d = s.d;
  EMP2DF(xc_terms, rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, nullptr, rec::kGridRecord, rec::kGridW,
         s.integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, hf::kFb, hf::kDa, hf::kDb, s.e, d.nc, d.na - d.nc,
         d.nb - d.nc, d.n, d.restricted, 1);
  return 0;
}

int run_mp2df_param(const MethodStep& s) {
  const ScfData& d = s.d;
  EMP2DF_param(xc_terms, rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, rec::kGridRecord, rec::kGridW,
               s.integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, hf::kFb, hf::kDa, hf::kDb, s.e, d.nc,
               d.na - d.nc, d.nb - d.nc, d.n, d.restricted);
  return 0;
}

int run_lmp2(const MethodStep& s) {
  const ScfData& d = s.d;
  ELMP2(rec::kMolecule, basis_rec::kBasis, hf::kEstimates, hf::kCa, hf::kEa, s.e, d.cut, d.nc, d.na - d.nc, d.n);
  return 0;
}

// CISPT2 prints its states; "Energy" is state k's of "state=k n" (0: the SCF's).
// It solves the n states of "state=k n" (1 to n); a larger k is none of them.
void check_cispt2(const MethodStep& s) {
  if (s.c.state[0] > s.nstates)
    stop_together(" $control state=%d %d: theory %s solves %d states (1 to %d)\n", s.c.state[0], s.nstates, s.word,
                  s.nstates, s.nstates);
}

int run_cispt2(const MethodStep& s) {
  const ScfData& d = s.d;
  const int ncore = s.ncore;
  ECISPT2(hf::kH, s.integrals, hf::kCa, s.enn, s.e, ncore, d.na - ncore, d.nb - ncore, d.n, s.nstates);
  return s.c.state[0];
}

constexpr const char* kStored = "needs the stored integrals, not direct ones";
constexpr const char* kNotRohf = "needs a closed-shell or unrestricted reference, not a restricted open shell";
constexpr const char* kDirectOpen = "needs a closed shell with direct integrals";
constexpr const char* kOptimisedNotUhf =
    "optimises the virtual space of a closed-shell restricted reference only, not an unrestricted one";
constexpr const char* kOptimisedNotRohf =
    "optimises the virtual space of a closed-shell restricted reference only, not a restricted open shell";

constexpr WordEntry kMethods[] = {
    {.word = {.word = "CIS", .natural = true, .ground = "HF", .excited = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kRestrictedOpen, kNotRohf},
               {Serves::kAny, "configuration-interaction singles", run_cis, false, check_single_excitations}},
     .records = cis_records,
     .gradient = cis_gradient},
    {.word = {.word = "CISM", .dipole = WordDipole::kNone, .states = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kAny, "configuration-interaction singles", run_cism, false, check_cism}}},
    {.word = {.word = "CISPT2", .natural = true, .dipole = WordDipole::kNone, .mcscf_core = true, .states = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kAny, "CI with second-order perturbation", run_cispt2, false, check_cispt2}}},
    {.word = {.word = "MP2", .tight = true, .natural = true, .stored_gradient = true},
     .cases = {{Serves::kDirectClosed, "the integral-direct MP2", run_direct_mp2, false, check_direct_mp2},
               {Serves::kDirectOpen, kDirectOpen},
               {Serves::kStoredOpen, "restricted open-shell MP2 on stored integrals", run_mp2, true},
               {Serves::kStored, "MP2 on stored integrals", run_mp2, true}}},
    {.word = {.word = "MP2DF", .dipole = WordDipole::kReference, .reads_dft = true},
     .cases = {{Serves::kDirect, kStored}, {Serves::kAny, "MP2 with a density-functional part", run_mp2df}}},
    {.word = {.word = "MP2DF_PARAM", .dipole = WordDipole::kReference, .reads_dft = true},
     .cases = {{Serves::kDirect, kStored}, {Serves::kAny, "MP2 with a density-functional part", run_mp2df_param}}},
    {.word = {.word = "LMP2", .dipole = WordDipole::kReference},
     .cases = {{Serves::kDirectOpen, kDirectOpen}, {Serves::kDirect, "the integral-direct local MP2", run_lmp2}}},
    {.word = {.word = "CID_OLD", .tight = true, .natural = true, .stored_gradient = true},
     .cases = {{Serves::kRestrictedOpen, kNotRohf},
               {Serves::kDirect, kStored},
               {Serves::kAny, "configuration-interaction doubles", run_cid_old, true, check_cid_old}}},
    {.word = {.word = "CCD_OLD", .tight = true, .dipole = WordDipole::kReference},
     .cases = {{Serves::kRestrictedOpen, kNotRohf},
               {Serves::kDirect, kStored},
               {Serves::kAny, "coupled-cluster doubles", run_ccd_old, false, iterations_check}}},
    {.word = {.word = "OMP2", .dipole = WordDipole::kReference, .valence = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kUnrestricted, kOptimisedNotUhf},
               {Serves::kRestrictedOpen, kOptimisedNotRohf},
               {Serves::kAny, "orbital-optimised MP2", run_optimised<EOMP2>}}},
    {.word = {.word = "OCID", .tight = true, .natural = true, .valence = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kUnrestricted, kOptimisedNotUhf},
               {Serves::kRestrictedOpen, kOptimisedNotRohf},
               {Serves::kAny, "orbital-optimised CID", run_optimised<EOCID>, false, iterations_check}}},
};

// The joined tables read words and rows: both are laid out from the words.
constexpr auto kWords = method_words_of<word_count(kMethods)>(kMethods);
constexpr auto kRows = method_rows_of<case_count(kMethods)>(kMethods);

}  // namespace

void register_conventional_rows(const XcGridTerms& xc) {
  xc_terms = xc;
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
