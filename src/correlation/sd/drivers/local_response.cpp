// The response of the local drivers runs the relaxation kernels in their
// fixed order (rsd_Yno, G(D), rsd_F1nn, rsd_Xvo_leq, rsd_W1vo, rsd_D1vo,
// G(D), rsd_W1oo) on the AO density, so the localised orbitals never enter:
// the drivers have already turned the Lagrangian into dE/dC of the
// canonical orbitals. The reference density and its energy weights are added
// last.
//
// Tests: tests/decks/lmp2_dipole_differences.py (the relaxed dipole of
// LMP2_N5 against field differences of its energy, 1 and 3 processes).
#include "correlation/sd/drivers/local_response.hpp"

#include <cstdint>

#include "correlation/sd/ao/orbital_relaxation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr const char* kZvoTmp = "tmp.Zvo";  // the solver's work record

}  // namespace

void r_D1nn_HF(const char* D, const char* W, const char* Wno, const char* C, const char* e, const char* Wvo,
               double thr, const char* Xvo, const char* V, const char* D0nn, const char* D1nn, const char* F1nn, int N,
               int nO, int maxit) {
  rsd_Yno(D, W, Wno, C, Wvo, e, N, nO);
  FJKNrI(F1nn, D, V, N, 1);
  rsd_F1nn(F1nn, C, Wvo, N, nO);
  rsd_Xvo_leq(V, F1nn, D1nn, C, e, Xvo, thr, Wvo, kZvoTmp, N, nO, maxit);
  if (master) rsd_W1vo(W, Xvo, e, N, nO);
  rsd_D1vo(D, C, Xvo, N, nO, 0, 1);
  FJKNrI(F1nn, D, V, N, 1);
  rsd_W1oo(F1nn, C, W, N, nO);
  rsd_W1nn(W, C, e, N, nO);
  rsd_D0nn(D0nn, D1nn, D, C, N, nO);
}

void rsd_W1nn(const char* W, const char* C, const char* e, int N, int nO) {
  if (!master) return;
  const int64_t nn = int64_t{N} * N, np = packed_size(N);
  double* Wp = arena_alloc<double>(np + 3 * nn + nO + 1);
  double* Cm = Wp + np;
  double* Wm = Cm + nn;
  double* T = Wm + nn;
  double* eo = T + nn;
  disk_read(W, 0, Wp, 8 * np);
  disk_read(C, 0, Cm, 8 * nn);
  if (nO > 0) disk_read(e, 0, eo, 8 * int64_t{nO});
  for (int64_t i = 0; i < nO; ++i) Wp[packed_index(i, i)] -= 2.0 * eo[i];
  for (int64_t p = 0; p < N; ++p)
    for (int64_t q = 0; q < N; ++q) Wm[p + N * q] = Wp[packed_index(p, q)];
  mulmm(Cm, Wm, T, N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(T, Cm, Wp, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  disk_write(W, 0, Wp, 8 * np);
  arena_free(Wp);
}

void rsd_D0nn(const char* D0nn, const char* D1nn, const char* D, const char* C, int N, int nO) {
  if (!master) return;
  const int64_t np = packed_size(N), no = int64_t{N} * nO;
  double* Dp = arena_alloc<double>(2 * np + no + 1);
  double* D0 = Dp + np;
  double* Co = D0 + np;
  disk_read(D, 0, Dp, 8 * np);
  if (nO > 0) disk_read(C, 0, Co, 8 * no);
  mulmm(Co, Co, D0, N, nO, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  for (int64_t x = 0; x < np; ++x) Dp[x] += 2.0 * D0[x];
  disk_write(D, 0, Dp, 8 * np);
  disk_write(D0nn, 0, D0, 8 * np);
  for (int64_t x = 0; x < np; ++x) Dp[x] *= 0.5;
  disk_write(D1nn, 0, Dp, 8 * np);
  arena_free(Dp);
}

}  // namespace qv
