// rsd_ri_Energy: the restricted driver's methods over fitted integrals.
// Records in one block (freed in reverse: the store frees only its newest
// record), the fitted transformation with its fit-index blocks on top, the
// method with limit 64 and 5 DIIS slots whatever "$ci" says, then the
// release. CCSD also solves its left-hand equations, as the conventional
// driver does before a density; the CCSD excited state (CCSDSD) goes on
// from the CCSD amplitudes and a CIS vector to its right vector alone: the
// word makes no density of its state, so its left vector and the
// multipliers of their source would feed nothing printed (the conventional
// driver skips them at task energy too).
//
// Tests: the decks tests/decks/correlation/riccsd_water, riccd_water,
// rimp3_water (psi4 DF-CCSD, DF-CCD, DF-MP3 with the same fit set, 1e-9;
// 1 and 2 processes), ri_ccsdsd_* (a fit set that spans every product of
// the basis: psi4's EOM-CCSD state) and ri_sd_refused_*; the blocks themselves in
// tests/correlation/sd/fitted_transform_test.cpp.
#include "correlation/sd/drivers/fitted_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/methods/methods.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/fitted_transform.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr int kFittedMaxit = 64;
constexpr int kFittedDiis = 5;

bool same_word(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool any_word(const char* w, std::initializer_list<const char*> list) {
  for (const char* x : list)
    if (same_word(w, x)) return true;
  return false;
}

struct FittedShape {
  const char* name;
  int rows, cols, m, Ns;
};

std::vector<FittedShape> fitted_records(bool singles, bool state, int N, int No, int Nv) {
  std::vector<FittedShape> r = {{kFno, N, No, 0, 0}, {kFnv, N, Nv, 0, 0}, {kFoo, No, No, 0, 0}};
  if (singles) r.push_back({kFvo, Nv, No, 0, 0});
  r.push_back({kFvv, Nv, Nv, 0, 0});
  r.push_back({kEo, 1, No, 0, 0});
  r.push_back({kEv, 1, Nv, 0, 0});
  r.push_back({kRoooo, No, No, No, No});
  if (singles) r.push_back({kRvooo, Nv, No, No, No});
  r.push_back({kRvvoo, Nv, Nv, No, No});
  r.push_back({kRvovo, Nv, Nv, No, No});
  if (singles) r.push_back({kRvvvo, Nv, Nv, Nv, No});
  r.push_back({kRvvvv, Nv, Nv, Nv, Nv});
  if (singles) r.push_back({kTvo, Nv, No, 0, 0});
  r.push_back({kTvvoo, Nv, Nv, No, No});
  if (singles) r.push_back({kZvo, Nv, No, 0, 0});
  r.push_back({kZvvoo, Nv, Nv, No, No});
  // The excited state's right vector and the copy of a state found that
  // the right vector's search keeps (a twin of a lower CIS root's state).
  if (state)
    for (const FittedShape& x : {FittedShape{kUvo, Nv, No, 0, 0}, FittedShape{kUvvoo, Nv, Nv, No, No},
                                 FittedShape{kVvo, Nv, No, 0, 0}, FittedShape{kVvvoo, Nv, Nv, No, No}})
      r.push_back(x);
  return r;
}

// The fitted SCF leaves the (possibly regularised) inverse metric or the
// factor of the metric in the first triangle; the transformation takes
// Q = V' (m|xy) with V' from the second one, so that sum_k Q Q is the SCF's
// own fit (xy|V^-1|zw): the factor itself, or the symmetric square root of
// the inverse (master). Eigenvalues that the inverse dropped stay zero;
// rounding below zero is cut there.
void fitted_factor(const char* metric, int M) {
  if (!master) return;
  const int64_t m = M, mp = packed_size(m);
  std::vector<double> A(mp), U(m * m), l(m), half(mp, 0.0);
  disk_read(metric, 0, A.data(), 8 * mp);
  if (m > 0 && fit::holds_factor(A.data())) {
    disk_write(metric, 8 * mp, A.data(), 8 * mp);
    return;
  }
  diagm(A.data(), U.data(), l.data(), M);
  for (int64_t k = 0; k < m; ++k) {
    const double r = l[k] > 0.0 ? std::sqrt(l[k]) : 0.0;
    for (int64_t p = 0; p < m; ++p)
      for (int64_t q = 0; q <= p; ++q) half[packed_index(p, q)] += U[k * m + p] * U[k * m + q] * r;
  }
  disk_write(metric, 8 * mp, half.data(), 8 * mp);
}

}  // namespace

int rsd_ri_word_built(const char* w) { return rsd_fitted_word(w); }

void rsd_ri_Energy(const char* index, const char* values, const char* metric, const char* fock, const char* cmo,
                   const double* eref, double* E, const char* word, int Nc, int No, int Nv, int N, int nstates,
                   int state, int M, const double* conv) {
  const bool singles = rsd_profile(word, 0).singles != 0;
  const bool excited = same_word(word, "CCSDSD");
  const std::vector<FittedShape> records = fitted_records(singles, excited, N, No, Nv);
  for (const FittedShape& s : records) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, 1);
  // The CIS vectors: one per excited state (the reference is state 0).
  // The states of the guard's margin of CIS roots are counted too.
  const int counted = excited ? ccsdsd_counted_roots(nstates - 1, No, Nv) : 0;
  if (excited) rsd_alloc(kU1, Nv, No, 0, 0, counted);
  fitted_factor(metric, M);
  rsd_ri_Roooo(index, values, metric, fock, cmo, kFno, kFnv, kFoo, kFvo, kFvv, kEo, kEv, kRmno, kRmnv, kRmoo, kRmvo,
               kRmvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, kRvvvv, M, N, Nc, No, Nv, singles ? 1 : 0);

  const double thr = conv[1];
  const int it = kFittedMaxit, K = kFittedDiis;
  // No AO pairs: the ladder is the stored "ci.Rvvvv"; the densities the
  // perturbation series leaves go over blocks it has finished reading.
  if (same_word(word, "MP3")) {
    r_E_MP3(kEo, kEv, kRoooo, kRvvoo, kRvovo, kRvvvv, kTvvoo, kZvvoo, kFoo, kFvv, kRoooo, kRvvoo, kRvovo, kRvvvv,
            nullptr, nullptr, nullptr, nullptr, eref, E, N, Nc, No, Nv, 0);
  } else if (any_word(word, {"MP4D", "MP4DQ", "MP4SDQ"})) {
    Mp4Routine* const mp4 = same_word(word, "MP4D")    ? r_E_MP4D
                            : same_word(word, "MP4DQ") ? r_E_MP4DQ
                                                       : r_E_MP4SDQ;
    mp4(kEo, kEv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, kRvvvv, kTvo, kTvvoo, kZvvoo, kQoooo, kQvvoo, kQoo,
            kQvv, kFoo, kFvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, kRvvvv, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, eref, E, N, Nc, No, Nv, 0);
  } else if (same_word(word, "CID")) {
    r_E_CID(kEo, kEv, kRoooo, kRvvoo, kRvovo, kRvvvv, thr, kTvvoo, eref, E, No, Nv, it, K);
  } else if (same_word(word, "CCD")) {
    r_E_CCD(kEo, kEv, kRoooo, kRvvoo, kRvovo, kRvvvv, thr, kTvvoo, kGvvoo, kQoooo, kQvvoo, kQoo, kQvv, nullptr,
            nullptr, nullptr, nullptr, eref, E, N, Nc, No, Nv, 0, it, K);
  } else if (same_word(word, "CISD")) {
    r_E_CISD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kRvvvv, kTvo, kTvvoo, kZvvoo, nullptr,
             nullptr, nullptr, nullptr, nullptr, eref, E, N, Nc, No, Nv, 0, it);
  } else if (any_word(word, {"CCSD", "CCSDSD"})) {
    r_E_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kRvvvv, kTvo, kTvvoo, kGvo, kGvvoo, kAvvoo,
             kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, nullptr, nullptr, nullptr, nullptr, eref, E, N, Nc, No,
             Nv, 0, it, K);
    if (excited) {
      // E[1 ..] the CIS excitation energies of the states asked; E[state]
      // becomes the state's total energy.
      std::vector<double> ecis(static_cast<std::size_t>(counted), 0.0);
      r_E_CIS(kEo, kEv, kRvvoo, kRvovo, kU1, ecis.data(), conv[0], No, Nv, counted);
      if (master) {
        std::copy_n(ecis.begin(), nstates - 1, E + 1);
        std::printf(" state=%d\n", state);
        std::fflush(stdout);
      }
      r_E_CCSDSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kRvvvv, kTvo, kTvvoo, kUvo, kUvvoo,
                 kVvo, kVvvoo, kGvo, kGvvoo, kAvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, eref, E + state, N, Nc, No, Nv, 0, it, K, kU1, counted, state - 1,
                 E[0] - eref[0], 0);
    } else {
      r_E1_CCSD(kEo, kEv, kFvo, kRoooo, kRvooo, kRvvoo, thr, kRvovo, kRvvvo, kRvvvv, kTvo, kTvvoo, kZvo, kZvvoo, kFvo,
                kRvvoo, kGvo, kGvvoo, kAvvoo, kBvvoo, kQoooo, kQvooo, kQvvoo, kQoo, kQvo, kQvv, nullptr, nullptr,
                nullptr, nullptr, N, Nc, No, Nv, 0, 0, it, K);
    }
  }
  for (const char* r : {kRmvv, kRmvo, kRmoo, kRmnv, kRmno}) disk_free(r);
  if (excited) disk_free(kU1);
  for (auto s = records.rbegin(); s != records.rend(); ++s) disk_free(s->name);
}

}  // namespace qv
