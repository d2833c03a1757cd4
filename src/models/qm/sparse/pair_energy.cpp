// One coupling direction at a time: the occupied orbitals of block O with
// the virtual orbitals of block V through G = F_OV, read from the stored
// entry as it is or transposed, so that both directions of an off-diagonal
// entry share one routine and its derivative lands back in the entry's own
// layout.
//
// Tests: tests/models/qm/sparse/pair_energy_test.cpp (the energy against
// the dense sum over the couplings, W and Y against central differences,
// D against its closed form, the stored orientation of a pair, diagonal-only
// patterns, blocks without occupied or virtual orbitals, equal energies).
#include "models/qm/sparse/pair_energy.hpp"

#include <algorithm>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

struct Couple {
  double* E2;
  double *P, *Q, *T;  // C_O,occ G (occ x nV), G C_V,virt' (nO x virt), T (occ x virt)
  int64_t skipped = 0;
};

// G(p, q) = F[p nV + q] (transposed: F[q nO + p]); W likewise.
void couple(Couple& w, double* W, double* YO, double* YV, double* DO, double* DV, const double* F, bool transposed,
            const double* CO, const double* CV, const double* eO, const double* eV, int nO, int oO, int nV, int oV) {
  const int vV = nV - oV;
  if (oO <= 0 || vV <= 0) return;
  auto G = [&](int p, int q) { return transposed ? F[q * nO + p] : F[p * nV + q]; };
  double *P = w.P, *Q = w.Q, *T = w.T;
  for (int o = 0; o < oO; ++o)
    for (int q = 0; q < nV; ++q) {
      double s = 0.0;
      for (int p = 0; p < nO; ++p) s += CO[o * nO + p] * G(p, q);
      P[o * nV + q] = s;
    }
  for (int p = 0; p < nO; ++p)
    for (int a = 0; a < vV; ++a) {
      double s = 0.0;
      for (int q = 0; q < nV; ++q) s += G(p, q) * CV[(oV + a) * nV + q];
      Q[p * vV + a] = s;
    }
  double sum = 0.0;
  for (int o = 0; o < oO; ++o)
    for (int a = 0; a < vV; ++a) {
      double x = 0.0;
      for (int q = 0; q < nV; ++q) x += P[o * nV + q] * CV[(oV + a) * nV + q];
      const double d = eV[oV + a] - eO[o];
      if (d == 0.0) {
        T[o * vV + a] = 0.0, ++w.skipped;
        continue;
      }
      T[o * vV + a] = x / d;
      sum += T[o * vV + a] * x;
    }
  *w.E2 -= sum;
  if (YO && YV) {
    for (int a = 0; a < vV; ++a)
      for (int o = 0; o < oO; ++o) {
        const double t = -2.0 * T[o * vV + a];
        for (int q = 0; q < nV; ++q) YV[(oV + a) * nV + q] += t * P[o * nV + q];
      }
    for (int o = 0; o < oO; ++o)
      for (int a = 0; a < vV; ++a) {
        const double t = -2.0 * T[o * vV + a];
        for (int p = 0; p < nO; ++p) YO[o * nO + p] += t * Q[p * vV + a];
      }
  }
  if (DO && DV) {
    for (int o = 0; o < oO; ++o)
      for (int o2 = 0; o2 <= o; ++o2) {
        double s = 0.0;
        for (int a = 0; a < vV; ++a) s += T[o * vV + a] * T[o2 * vV + a];
        DO[packed_size(o) + o2] -= s;
      }
    for (int a = 0; a < vV; ++a)
      for (int b = 0; b <= a; ++b) {
        double s = 0.0;
        for (int o = 0; o < oO; ++o) s += T[o * vV + a] * T[o * vV + b];
        DV[packed_size(oV + a) + oV + b] += s;
      }
  }
  if (W) {
    // W_OV(p, q) += -2 sum_o C_O(o, p) (T C_V,virt)(o, q); P reused.
    for (int o = 0; o < oO; ++o)
      for (int q = 0; q < nV; ++q) {
        double s = 0.0;
        for (int a = 0; a < vV; ++a) s += T[o * vV + a] * CV[(oV + a) * nV + q];
        P[o * nV + q] = -2.0 * s;
      }
    for (int p = 0; p < nO; ++p)
      for (int q = 0; q < nV; ++q) {
        double s = 0.0;
        for (int o = 0; o < oO; ++o) s += CO[o * nO + p] * P[o * nV + q];
        (transposed ? W[q * nO + p] : W[p * nV + q]) += s;
      }
  }
}

}  // namespace

int64_t qm_n1_E2mm(double* E2, double* const* W, double* const* Y, double* const* D, const double* const* F,
                   const double* const* C, const double* const* e, const int32_t* offsets, const int32_t* occ,
                   const int32_t* cols, const int32_t* rows, int n) {
  *E2 = 0.0;
  int m = 1;
  for (int i = 0; i < n; ++i) m = std::max(m, offsets[i + 1] - offsets[i]);
  const int64_t q = int64_t{m} * m;
  double* scratch = arena_alloc<double>(3 * q);
  Couple w{E2, scratch, scratch + q, scratch + 2 * q};
  for (int i = 0; i < n; ++i) {
    const int ni = offsets[i + 1] - offsets[i];
    for (int en = rows[i]; en < rows[i + 1]; ++en) {
      const int k = cols[en], nk = offsets[k + 1] - offsets[k];
      double* We = W ? W[en] : nullptr;
      couple(w, We, Y ? Y[i] : nullptr, Y ? Y[k] : nullptr, D ? D[i] : nullptr, D ? D[k] : nullptr, F[en], false, C[i],
             C[k], e[i], e[k], ni, occ[i], nk, occ[k]);
      if (k != i)
        couple(w, We, Y ? Y[k] : nullptr, Y ? Y[i] : nullptr, D ? D[k] : nullptr, D ? D[i] : nullptr, F[en], true, C[k],
               C[i], e[k], e[i], nk, occ[k], ni, occ[i]);
    }
  }
  arena_free(scratch);
  return w.skipped;
}

}  // namespace qv
