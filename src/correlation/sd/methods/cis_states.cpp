// r_E_CIS: the Davidson iteration of closed-shell CIS. Start vectors at the
// 4n smallest diagonal elements (at least the lowest-roots guard's set,
// numlib/numerics/root_guard.hpp; its watch of the pairs above the
// converged roots and its check follow before they stand), then one batch
// of products per step (rsd_H11T: one pass over the integrals for the batch) and one subspace
// step (SecEq1), the basis growing by at most n per step up to Kmax =
// min(32 (n + 1), No Nv) vectors, with no collapse (the one root's more is
// the room the guard's watch takes to converge the rest of a degenerate set
// that the n roots end inside: methane's lowest triplet set for one root). When the basis would pass
// Kmax below the whole space the run ends with one line saying so and gives no
// result (a basis of the whole space holds the exact roots). The printed
// energies are the subspace eigenvalues of each step; the stored vectors
// are scaled by 1/sqrt(2), the closed-shell normalisation of the vo dot
// product.
//
// Tests: tests/correlation/sd/cis_test.cpp (roots against the dense
// eigenvalues of the explicit matrix, 1-3 processes, the whole space as
// start block) and tests/decks/correlation/cis0_* (against the stored-
// integral CIS singlets).
#include "correlation/sd/methods/cis_states.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "correlation/conventional/records.hpp"
#include "correlation/conventional/subspace_eigen.hpp"
#include "correlation/kernels/cis_start_vectors.hpp"
#include "correlation/sd/kernels/cis_products.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// The subspace solver's diagonal, trial vectors and products: the exchange-only CIS's records.
constexpr const char* kCisEvo = conv_rec::kCisDiagonal;
constexpr const char* kCisTK = conv_rec::kCisTrial;
constexpr const char* kCisGK = conv_rec::kCisProducts;
}  // namespace

void r_E_CIS(const char* eo, const char* ev, const char* Rvvoo, const char* Rvovo, const char* U, double* energies,
             double thr, int No, int Nv, int n) {
  if (n < 1) return;
  const int nvo = No * Nv, Kmax = std::min(32 * (n + 1), nvo),
            h0 = std::min(std::max(4 * n, guard_start_count(n, nvo)), Kmax);
  const int margin = std::max(h0 - n, 1);
  if (master) {
    std::printf("\n CIS:\n");
    std::fflush(stdout);
  }
  rsd_alloc(kCisEvo, Nv, No, 0, 0, 1);
  rsd_alloc(kCisTK, Nv, No, 0, 0, n + Kmax);
  rsd_alloc(kCisGK, Nv, No, 0, 0, n + Kmax);
  rsd_alloc(kCisH, Kmax, -1, 0, 0, 1);
  rsd_E11(Rvvoo, Rvovo, eo, ev, kCisEvo, No, Nv);
  if (master) T0CI(kCisTK, kCisEvo, nvo, h0);
  std::vector<double> E(n, 0.0), g(n, 0.0);
  int K = 0, h = h0, watch = 0;
  ProductGram gram;
  do {
    rsd_H11T(Rvvoo, Rvovo, eo, ev, kCisTK, kCisGK, K, h, No, Nv);
    SecEq1(U, kCisTK, kCisGK, kCisEvo, kCisH, E.data(), g.data(), &thr, &K, &h, nvo, n, n, 1, n + Kmax, watch, &gram);
    if (master) {
      std::printf(" K=%3d: E=", K);
      for (int k = 0; k < n; ++k) std::printf("%10.8lf,", E[k]);
      std::printf(" g=");
      for (int k = 0; k < n; ++k) std::printf("%5.0e%c", g[k], k + 1 < n ? ',' : '\n');
      std::fflush(stdout);
    }
    // Converged: the guard's watch of the pairs above, then its check.
    if (h == 0 && watch == 0) {
      watch = margin;
      SecEq1(U, kCisTK, kCisGK, kCisEvo, kCisH, E.data(), g.data(), &thr, &K, &h, nvo, n, n, 1, n + Kmax, watch, &gram);
    }
    if (h == 0) {
      double wn = 0.0;
      if (master) wn = E[n - 1];
      h = SecEqGuard(kCisTK, kCisGK, kCisEvo, kCisH, nvo, K, wn, margin, Kmax);
    }
  } while (h != 0 && K + h <= Kmax);
  // Corrections still waiting: the basis is full. (A root whose correction
  // vanished against the basis, h = 0, is converged as far as it can be;
  // what waits for converged roots is the guard's, which the basis ends.)
  // A subspace of the whole space holds the exact roots.
  if (master && h != 0 && Kmax < nvo) {
    double worst = 0.0;
    for (int k = 0; k < n; ++k) worst = !(g[k] <= worst) ? g[k] : worst;  // a NaN norm stays the worst
    if (!(worst <= thr)) {
      std::printf(" CIS: the largest residual is %7.1e\n", worst);
      stop_at_limit("CIS", K, "vectors", nullptr, nullptr);
    }
  }
  const double scale = 0.7071067811865476;
  for (int k = 0; k < n; ++k) rsd_add_vo(U, nullptr, nullptr, k, 0, 0, scale, No, Nv);
  if (master) std::copy(E.begin(), E.end(), energies);
  disk_free(kCisH);
  disk_free(kCisGK);
  disk_free(kCisTK);
  disk_free(kCisEvo);
}

}  // namespace qv
