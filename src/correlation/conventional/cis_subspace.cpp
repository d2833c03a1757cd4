// Exchange-only CIS through SecEq1: the driver and its four kernels.
//
// The exchange matrices come from FK11I (F = -K[T]), so that C_v^T F[T_k]
// C_o = -sum_bj (ab|ij) t_bj. The trial record holds maxsub vectors and the
// solver is told so: it appends only what fits, and a space full before
// the residuals fall below the threshold ends with one line saying so (a
// step that adds no vector because none is left independent ends quietly).
//
// The lowest roots are guarded (numlib/numerics/root_guard.hpp): more start
// vectors than roots, then the pairs above the converged roots watched and
// the guard's check, before the roots stand. The diagonal is the matrix's
// own, e_a - e_i - (aa|ii): the check's bound is the n-th root plus the
// shift of the diagonal over the start vectors' own, and with the
// orbital-energy differences alone that shift (0.485 hartree on NF3 in
// 6-31G) fell short of a configuration's (aa|ii) of 0.55, so the lone state
// on it, below the fourth root, was never added. The pair integrals of
// that diagonal, and of the CIS driver's, come from one pass over the
// integrals (cis_pair_integrals: the unrestricted build of the occupied
// orbitals' densities with no beta part gives J - K and J, packed); two
// builds over full densities took five times as long (formaldehyde
// cc-pVDZ, eight orbitals: 0.083 s against 0.017 s).
//
// Tests: tests/decks/correlation/cism_water.in (triplets of water against a
// peer's CIS), tests/decks/correlation/cis_lowest_roots.py (the lowest roots
// for every count against the word's whole spectrum).
#include "correlation/conventional/cis_subspace.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/conventional/records.hpp"
#include "correlation/conventional/subspace_eigen.hpp"
#include "correlation/kernels/cis_start_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Trial vectors per root at most; the space holds one root's more, the
// room the guard's watch takes to converge the rest of a degenerate set
// that the roots asked end inside (CO's lowest triplet pair for one root
// took 33 vectors).
constexpr int kVectorsPerRoot = 32;

constexpr char kTimeCis[] = "CI-Singles";
constexpr char kTimeIntegrals[] = "Integral Transformation";
constexpr char kTimeFock[] = "Fock Matrix";
constexpr char kTimeMultiply[] = "Matrix Multiply";

// C_o (first Na columns of Cocc) and C_v (columns Nb .. N-1 of Cvirt).
void orbitals(const char* Cocc, const char* Cvirt, Vec& Co, Vec& Cv, int Na, int Nb, int N) {
  const int64_t n = N;
  Co.resize(n * Na);
  Cv.resize(n * (N - Nb));
  if (Na > 0) disk_read(Cocc, 0, Co.data(), 8 * n * Na);
  if (N > Nb) disk_read(Cvirt, 8 * n * Nb, Cv.data(), 8 * n * (N - Nb));
}

}  // namespace

void cism_h0(const char* diagonal, const char* eps_occ, const char* eps_virt, int Na, int Nb, int N) {
  if (!master) return;
  const int nv = N - Nb;
  Vec eo(std::max(Na, 1)), ev(std::max(nv, 1)), d;
  if (Na > 0) disk_read(eps_occ, 0, eo.data(), 8 * int64_t{Na});
  if (nv > 0) disk_read(eps_virt, 8 * int64_t{Nb}, ev.data(), 8 * int64_t{nv});
  for (int i = 0; i < Na; ++i)
    for (int a = 0; a < nv; ++a) d.push_back(ev[a] - eo[i]);
  if (!d.empty()) disk_write(diagonal, 0, d.data(), 8 * static_cast<int64_t>(d.size()));
}

void cis_pair_integrals(const char* integrals, const char* Cocc, const char* Cvirt, double* coulomb, double* exchange,
                        int Na, int Nb, int N) {
  const int nv = N - Nb;
  const int64_t np = packed_size(N);
  if (Na <= 0 || nv <= 0) return;
  Vec Co, Cv, D, Fa, Fb, Cj(N);
  if (master) {
    D.resize(np), Fa.resize(np), Fb.resize(np);
    orbitals(Cocc, Cvirt, Co, Cv, Na, Nb, N);
    for (const char* r : {conv_rec::kPairDa, conv_rec::kPairDb, conv_rec::kPairFa, conv_rec::kPairFb})
      disk_alloc(r, 8 * np * Na);
    for (int i = 0; i < Na; ++i) {
      const double* c = Co.data() + int64_t{N} * i;
      for (int p = 0; p < N; ++p)
        for (int q = 0; q <= p; ++q) D[packed_size(p) + q] = c[p] * c[q];
      disk_write(conv_rec::kPairDa, 8 * int64_t{i} * np, D.data(), 8 * np);
    }
    std::fill(D.begin(), D.end(), 0.0);
    for (int i = 0; i < Na; ++i) disk_write(conv_rec::kPairDb, 8 * int64_t{i} * np, D.data(), 8 * np);
  }
  // With no beta density the unrestricted build gives J - K and J alone, both from one pass.
  FJKNuI(conv_rec::kPairFa, conv_rec::kPairFb, conv_rec::kPairDa, conv_rec::kPairDb, integrals, N, Na);
  if (!master) return;
  for (int i = 0; i < Na; ++i) {
    disk_read(conv_rec::kPairFa, 8 * int64_t{i} * np, Fa.data(), 8 * np);
    disk_read(conv_rec::kPairFb, 8 * int64_t{i} * np, Fb.data(), 8 * np);
    for (int64_t t = 0; t < np; ++t) Fa[t] = Fb[t] - Fa[t];
    for (int a = 0; a < nv; ++a) {
      const double* c = Cv.data() + int64_t{N} * a;
      mulmm(Fb.data(), c, Cj.data(), N, N, 1, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      double aaii = 0.0;
      for (int p = 0; p < N; ++p) aaii += c[p] * Cj[p];
      coulomb[a + int64_t{nv} * i] = aaii;
      if (exchange == nullptr) continue;
      mulmm(Fa.data(), c, Cj.data(), N, N, 1, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      double iaia = 0.0;
      for (int p = 0; p < N; ++p) iaia += c[p] * Cj[p];
      exchange[a + int64_t{nv} * i] = iaia;
    }
  }
  for (const char* r : {conv_rec::kPairFb, conv_rec::kPairFa, conv_rec::kPairDb, conv_rec::kPairDa}) disk_free(r);
}

void cism_diagonal(const char* diagonal, const char* integrals, const char* Cocc, const char* Cvirt, int Na, int Nb,
                   int N) {
  const int64_t nvo = int64_t{Na} * (N - Nb);
  if (nvo <= 0) return;
  Vec d, aaii(master ? nvo : 0);
  cis_pair_integrals(integrals, Cocc, Cvirt, aaii.data(), nullptr, Na, Nb, N);
  if (!master) return;
  d.resize(nvo);
  disk_read(diagonal, 0, d.data(), 8 * nvo);
  for (int64_t t = 0; t < nvo; ++t) d[t] -= aaii[t];
  disk_write(diagonal, 0, d.data(), 8 * nvo);
}

void cism_Tnn(const char* densities, const char* Cocc, const char* Cvirt, const char* trial, int M, int K, int Na,
              int Nb, int N) {
  if (!master) return;
  const int nv = N - Nb;
  const int64_t nvo = int64_t{nv} * Na, nn = int64_t{N} * N;
  Vec Co, Cv, t(nvo), tmp(int64_t{N} * Na), T(nn);
  orbitals(Cocc, Cvirt, Co, Cv, Na, Nb, N);
  for (int k = 0; k < K; ++k) {
    disk_read(trial, 8 * (M + int64_t{k}) * nvo, t.data(), 8 * nvo);
    mulmm(Cv.data(), t.data(), tmp.data(), N, nv, Na, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(tmp.data(), Co.data(), T.data(), N, Na, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    disk_write(densities, 8 * int64_t{k} * nn, T.data(), 8 * nn);
  }
}

void cism_Gnn(const char* exchange, const char* Cocc, const char* Cvirt, const char* products, const char* trial,
              const char* eps_occ, const char* eps_virt, int M, int K, int Na, int Nb, int N) {
  if (!master) return;
  const int nv = N - Nb;
  const int64_t nvo = int64_t{nv} * Na, nn = int64_t{N} * N;
  Vec Co, Cv, t(nvo), F(nn), tmp(int64_t{N} * Na), s(nvo), eo(std::max(Na, 1)), ev(std::max(nv, 1));
  orbitals(Cocc, Cvirt, Co, Cv, Na, Nb, N);
  if (Na > 0) disk_read(eps_occ, 0, eo.data(), 8 * int64_t{Na});
  if (nv > 0) disk_read(eps_virt, 8 * int64_t{Nb}, ev.data(), 8 * int64_t{nv});
  for (int k = 0; k < K; ++k) {
    disk_read(exchange, 8 * int64_t{k} * nn, F.data(), 8 * nn);
    mulmm(F.data(), Co.data(), tmp.data(), N, N, Na, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Cv.data(), tmp.data(), s.data(), nv, N, Na, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    disk_read(trial, 8 * (M + int64_t{k}) * nvo, t.data(), 8 * nvo);
    for (int i = 0; i < Na; ++i)
      for (int a = 0; a < nv; ++a) s[a + int64_t{nv} * i] += (ev[a] - eo[i]) * t[a + int64_t{nv} * i];
    disk_write(products, 8 * (M + int64_t{k}) * nvo, s.data(), 8 * nvo);
  }
}

void ECISM(const char* integrals, const char* Ca, const char* Cb, const char* ea, const char* eb, double tau,
           const char* DaT, const char* FaT, const char* TCIS, const char* trial, const char* products,
           const char* diagonal, const char* subspace, double* E, int Na, int Nb, int N, int Nstates) {
  if (integrals == nullptr) stopf(" theory CISM needs the stored integrals, not direct ones\n");
  for (const char* t : {kTimeCis, kTimeIntegrals, kTimeFock, kTimeMultiply}) timer(t, '0');
  timer(kTimeCis, '-');
  const int nv = N - Nb;
  const int64_t nvo = int64_t{nv} * Na, nn = int64_t{N} * N;
  const int nroots = static_cast<int>(std::min<int64_t>(std::max(Nstates, 0), nvo));
  const int maxsub = static_cast<int>(std::min<int64_t>(int64_t{kVectorsPerRoot} * (nroots + 1), nvo));
  // The guard's start set; once the roots converge, its watch and check.
  const int start = std::min(guard_start_count(nroots, nvo), maxsub);
  const int margin = std::max(start - nroots, 1);
  if (master) {
    std::printf("\n CIS: N=%4d, Na=%3d, Nb=%3d, Nvo=%6lld\n", N, Na, Nb, static_cast<long long>(nvo));
    std::fflush(stdout);
    disk_alloc(TCIS, 8 * std::max<int64_t>(nroots * nvo, 1));
    disk_alloc(diagonal, 8 * std::max<int64_t>(nvo, 1));
    // One build takes the guard's start set, or the roots' and watched pairs' corrections.
    const int64_t slots = std::max(int64_t{start}, int64_t{1});
    disk_alloc(DaT, 8 * nn * slots);
    disk_alloc(FaT, 8 * nn * slots);
    disk_alloc(trial, 8 * std::max<int64_t>(maxsub * nvo, 1));
    disk_alloc(products, 8 * std::max<int64_t>(maxsub * nvo, 1));
    disk_alloc(subspace, 8 * std::max<int64_t>(int64_t{maxsub} * maxsub, 1));
  }
  cism_h0(diagonal, ea, eb, Na, Nb, N);
  if (nvo > 0) cism_diagonal(diagonal, integrals, Ca, Cb, Na, Nb, N);
  T0CI(trial, diagonal, static_cast<int>(nvo), start);
  Vec omega(std::max(nroots, 1)), g(std::max(nroots, 1));
  int M = 0, K = start, watch = 0;
  ProductGram gram;
  while (K > 0 && M + K <= maxsub) {
    cism_Tnn(DaT, Ca, Cb, trial, M, K, Na, Nb, N);
    timer(kTimeIntegrals, '-');
    FK11I(FaT, DaT, integrals, N, K);
    timer(kTimeIntegrals, '+');
    cism_Gnn(FaT, Ca, Cb, products, trial, ea, eb, M, K, Na, Nb, N);
    SecEq1(TCIS, trial, products, diagonal, subspace, omega.data(), g.data(), &tau, &M, &K, static_cast<int>(nvo),
           nroots, nroots, 1, maxsub, watch, &gram);
    if (master) {
      std::printf(" K=%3d: E=", M);
      for (int r = 0; r < nroots; ++r) std::printf("%10.8lf,", omega[r]);
      std::printf(" g=");
      for (int r = 0; r < nroots; ++r) std::printf("%5.0e%c", g[r], r + 1 < nroots ? ',' : '\n');
      std::fflush(stdout);
    }
    if (K == 0 && watch == 0 && nroots > 0) {
      watch = margin;
      SecEq1(TCIS, trial, products, diagonal, subspace, omega.data(), g.data(), &tau, &M, &K, static_cast<int>(nvo),
             nroots, nroots, 1, maxsub, watch, &gram);
    }
    if (K == 0 && nroots > 0) {
      double wn = 0.0;
      if (master) wn = omega[nroots - 1];
      K = SecEqGuard(trial, products, diagonal, subspace, static_cast<int>(nvo), M, wn, margin, maxsub);
    }
  }
  if (master) {
    if (M >= maxsub && nroots > 0 && *std::max_element(g.begin(), g.begin() + nroots) > tau)
      stop_at_limit("CISM states", M, "subspace vectors", nullptr, nullptr);
    for (int r = 0; r < nroots; ++r) E[r + 1] = E[0] + omega[r];
    for (const char* r : {subspace, products, trial, FaT, DaT, diagonal, TCIS}) disk_free(r);
  }
  timer(kTimeCis, '+');
  for (const char* t : {kTimeIntegrals, kTimeFock, kTimeMultiply, kTimeCis}) timer(t, 'r');
}

}  // namespace qv
