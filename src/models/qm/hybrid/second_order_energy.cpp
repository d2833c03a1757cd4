// The second-order pair energy. Per group pair (I, J <= I): the Fock block
// W between the members of J (rows) and of I (columns), the couplings of
// J's virtual with I's occupied orbitals (and, for J != I, of I's virtual
// with J's occupied), their amplitudes and the derivative stores; the
// block derivative Z = dE/dW is scattered into the packed weights.
//
// Tests: tests/models/qm/hybrid/second_order_energy_test.cpp (the sum
// over canonical orbitals formed densely, Q, G and Y against central
// differences, invariance of the canonical form).
#include "models/qm/hybrid/second_order_energy.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

struct GroupBlocks {
  std::vector<double> data;
  std::vector<double*> p;
  GroupBlocks(const int32_t* goff, int nb, bool full) : p(std::max(nb, 0)) {
    int64_t len = 0;
    for (int g = 0; g < nb; ++g) len += size(goff[g + 1] - goff[g], full);
    data.assign(len, 0.0);
    for (int64_t g = 0, at = 0; g < nb; ++g) p[g] = data.data() + at, at += size(goff[g + 1] - goff[g], full);
  }
  static int64_t size(int64_t m, bool full) { return full ? m * m : packed_size(m); }
};

// One direction of a pair: virtual orbitals of group V against occupied
// orbitals of group O, W the n_V x n_O Fock block; Z (n_V x n_O) += dE/dW.
int couple(double* E2, double* Z, const double* W, int nV, int oV, int nO, int oO, const double* UV, const double* UO,
           const double* eV, const double* eO, double* YV, double* YO, double* EV, double* EO) {
  const int vV = nV - oV;
  if (vV <= 0 || oO <= 0) return 0;
  std::vector<double> P(int64_t{nV} * oO, 0.0), T(int64_t{vV} * oO, 0.0), R(int64_t{nO} * vV, 0.0);
  for (int i = 0; i < oO; ++i)
    for (int c = 0; c < nO; ++c) {
      const double u = UO[c + i * nO];
      for (int r = 0; r < nV; ++r) P[r + i * nV] += W[r + c * nV] * u;
    }
  int skipped = 0;
  double s = 0.0;
  for (int i = 0; i < oO; ++i)
    for (int a = 0; a < vV; ++a) {
      double f = 0.0;
      for (int r = 0; r < nV; ++r) f += UV[r + (oV + a) * nV] * P[r + i * nV];
      const double d = eV[oV + a] - eO[i];
      if (d == 0.0) {
        ++skipped;
        continue;
      }
      T[a + i * vV] = f / d;
      s += T[a + i * vV] * f;
    }
  *E2 -= s;
  // Y of V, virtual columns: -2 P T'.
  for (int a = 0; a < vV; ++a)
    for (int i = 0; i < oO; ++i) {
      const double t = -2.0 * T[a + i * vV];
      for (int r = 0; r < nV; ++r) YV[r + (oV + a) * nV] += t * P[r + i * nV];
    }
  // R = W' U_Vv; Y of O, occupied columns: -2 R T.
  for (int a = 0; a < vV; ++a)
    for (int c = 0; c < nO; ++c) {
      double x = 0.0;
      for (int r = 0; r < nV; ++r) x += W[r + c * nV] * UV[r + (oV + a) * nV];
      R[c + a * nO] = x;
    }
  for (int i = 0; i < oO; ++i)
    for (int a = 0; a < vV; ++a) {
      const double t = -2.0 * T[a + i * vV];
      for (int c = 0; c < nO; ++c) YO[c + i * nO] += t * R[c + a * nO];
    }
  // Energy weights: occupied block of O -= T'T, virtual block of V += T T'.
  for (int i = 0; i < oO; ++i)
    for (int k = 0; k <= i; ++k) {
      double x = 0.0;
      for (int a = 0; a < vV; ++a) x += T[a + i * vV] * T[a + k * vV];
      EO[packed_size(i) + k] -= x;
    }
  for (int a = 0; a < vV; ++a)
    for (int b = 0; b <= a; ++b) {
      double x = 0.0;
      for (int i = 0; i < oO; ++i) x += T[a + i * vV] * T[b + i * vV];
      EV[packed_size(oV + a) + oV + b] += x;
    }
  // Z += (-2 U_Vv T) U_Oo'.
  std::vector<double> M(int64_t{nV} * oO, 0.0);
  for (int i = 0; i < oO; ++i)
    for (int a = 0; a < vV; ++a) {
      const double t = -2.0 * T[a + i * vV];
      for (int r = 0; r < nV; ++r) M[r + i * nV] += UV[r + (oV + a) * nV] * t;
    }
  for (int c = 0; c < nO; ++c)
    for (int i = 0; i < oO; ++i) {
      const double u = UO[c + i * nO];
      for (int r = 0; r < nV; ++r) Z[r + c * nV] += M[r + i * nV] * u;
    }
  return skipped;
}

}  // namespace

int qm_E2mm_1p(double* E2, double* X, const double* Fh, double* const* Y, double* const* E, const double* const* U,
               const double* const* e, const int32_t* members, const int32_t* goff, const int32_t* occ, int nb) {
  const int nmax = nimax(goff, nb);
  std::vector<double> W(int64_t{nmax} * nmax), Wt(W.size()), Z(W.size()), Zt(W.size());
  int skipped = 0;
  for (int I = 0; I < nb; ++I)
    for (int J = 0; J <= I; ++J) {
      const int nI = goff[I + 1] - goff[I], nJ = goff[J + 1] - goff[J];
      const int32_t *mI = members + goff[I], *mJ = members + goff[J];
      moviim(W.data(), Fh, mJ, mI, nJ, nI);
      std::fill_n(Z.data(), int64_t{nJ} * nI, 0.0);
      skipped += couple(E2, Z.data(), W.data(), nJ, occ[J], nI, occ[I], U[J], U[I], e[J], e[I], Y[J], Y[I], E[J], E[I]);
      if (J != I) {
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) Wt[c + r * nI] = W[r + c * nJ];
        std::fill_n(Zt.data(), int64_t{nI} * nJ, 0.0);
        skipped +=
            couple(E2, Zt.data(), Wt.data(), nI, occ[I], nJ, occ[J], U[I], U[J], e[I], e[J], Y[I], Y[J], E[I], E[J]);
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) Z[r + c * nJ] += Zt[c + r * nI];
      }
      addmii(X, Z.data(), mJ, mI, nJ, nI, 1.0);
    }
  return skipped;
}

int qm_E2mmBC_1p(double* E2, double* Q, const double* F, double* const* G, const double* const* C, double* const* Y,
                 const double* const* U, const double* const* e, const int32_t* offsets, const int32_t* map,
                 const int32_t* members, const int32_t* goff, const int32_t* occ, int atoms, int nb) {
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n);
  std::vector<double> Fh(sz), X(sz, 0.0);
  GroupBlocks Fg(goff, nb, false), E(goff, nb, false);
  qm_Haa_1p(Fh.data(), F, C, offsets, atoms, 1);
  *E2 = 0.0;
  for (int g = 0; g < nb; ++g) std::fill_n(Y[g], int64_t{goff[g + 1] - goff[g]} * (goff[g + 1] - goff[g]), 0.0);
  const int skipped = qm_E2mm_1p(E2, X.data(), Fh.data(), Y, E.p.data(), U, e, members, goff, occ, nb);
  *E2 *= 2.0;
  for (double& x : X) x *= 0.5;
  qm_Hgaa_1p(X.data(), F, G, C, offsets, atoms);
  qm_Haa_1p(Q, X.data(), C, offsets, atoms, -1);
  qm_HBm_1p(Fg.p.data(), F, C, offsets, map, atoms);
  qm_Yem_1p(Y, E.p.data(), Fg.p.data(), U, goff, nb);
  qm_CDm_1p(E.p.data(), E.p.data(), U, goff, nb);
  qm_HBgm_1p(E.p.data(), F, G, C, offsets, map, atoms);
  qm_DBm_1p(Q, E.p.data(), C, offsets, map, atoms);
  for (int64_t k = 0; k < sz; ++k) Q[k] *= 2.0;
  return skipped;
}

int qm_E2mmBCe_1p(double* E2, double* Q, const double* F, double* const* G, const double* const* C, double* const* Y,
                  const double* const* U, const int32_t* offsets, const int32_t* map, const int32_t* members,
                  const int32_t* goff, const int32_t* occ, int atoms, int nb) {
  GroupBlocks Fg(goff, nb, false), Uc(goff, nb, true), R(goff, nb, true);
  std::vector<double> evals(nb > 0 ? goff[nb] - goff[0] : 0);
  std::vector<double*> e(std::max(nb, 0));
  for (int g = 0; g < nb; ++g) {
    const int m = goff[g + 1] - goff[g];
    std::copy_n(U[g], int64_t{m} * m, Uc.p[g]);
    e[g] = evals.data() + (goff[g] - goff[0]);
  }
  qm_HBm_1p(Fg.p.data(), F, C, offsets, map, atoms);
  qm_em_1p(Uc.p.data(), e.data(), Fg.p.data(), R.p.data(), goff, occ, nb, 1);
  for (int i = 0; i < atoms; ++i) std::fill_n(G[i], int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i]), 0.0);
  const int skipped = qm_E2mmBC_1p(E2, Q, F, G, C, Y, Uc.p.data(), e.data(), offsets, map, members, goff, occ, atoms, nb);
  qm_YBm_1p(Y, Y, R.p.data(), goff, nb, -1);
  return skipped;
}

}  // namespace qv
