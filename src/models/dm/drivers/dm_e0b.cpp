// The coordination-switched pair energy E = sum_{i>j} e F_j F_i, kernels at
// first atom j (d = R_j - R_i).
#include "models/dm/drivers/dm_e0b.hpp"

#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "models/dm/electronic/dm_oij.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// Scratch for one pair. The contents count only after evaluate returns true, and only up to the
// derivative order it was asked for.
struct PairTerm {
  // Slot 0 holds the value, 1 to 3 the gradient with respect to R_j, 4 to 9 the second derivatives
  // packed xx, xy, yy, xz, yz, zz.
  double e[10], o[10];   // amplitude and bond value records
  double Fj[3], Fi[3];   // the switches and their derivatives with respect to x
  double aj, ai;         // steepness of the two switches
};

// The pair's records; false when its amplitude is 0.
bool evaluate(PairTerm& t, const double* u, const double* R, const int32_t* el, const DmData* b, int i, int j,
              int order) {
  const double* eb = dm_eb(b, el[i], el[j]);
  // Leaves t unfilled, so callers must skip the pair.
  if (eb[0] == 0) return false;
  dm_eij(t.e, R + 3 * j, R + 3 * i, eb, 1, order);
  dm_oij(t.o, R + 3 * j, R + 3 * i, dm_ob(b, el[i], el[j]), 1, order);
  const double *oj = dm_oa(b, el[j]), *oi = dm_oa(b, el[i]);
  t.aj = oj[dm_slot::oa_a];
  t.ai = oi[dm_slot::oa_a];
  const int k = order >= 2 ? 2 : 1;  // F' always (the u derivatives), F'' for the Hessian
  // The steepness sits inside the argument, not in the returned derivatives; callers scale F' by a
  // and F'' by a squared to get derivatives in u.
  fexp1exp(t.Fj, k, t.aj * (u[j] - t.o[0] - oj[dm_slot::oa_b]));
  fexp1exp(t.Fi, k, t.ai * (u[i] - t.o[0] - oi[dm_slot::oa_b]));
  return true;
}

}  // namespace

void dm_e0b(double* E, double* Eu, const double* u, const double* R, const int32_t* el, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      PairTerm t;
      if (!evaluate(t, u, R, el, b, i, j, 0)) continue;
      const double e = t.e[0];
      *E += e * t.Fj[0] * t.Fi[0];
      // Only F_j depends on u_j, so e and F_i stay as plain factors.
      Eu[j] += t.aj * t.Fj[1] * e * t.Fi[0];
      Eu[i] += t.ai * t.Fi[1] * e * t.Fj[0];
    }
}

void dm_e0bx(double* G, const double* u, const double* R, const int32_t* el, const DmData* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      PairTerm t;
      if (!evaluate(t, u, R, el, b, i, j, 1)) continue;
      const double e = t.e[0], pj = t.aj * t.Fj[1], pi = t.ai * t.Fi[1];
      for (int k = 0; k < 3; ++k) {
        // The bond value enters both switch arguments with a minus sign, hence the subtracted
        // term.
        const double v = t.Fj[0] * t.Fi[0] * t.e[1 + k] - e * (pj * t.Fi[0] + pi * t.Fj[0]) * t.o[1 + k];
        G[3 * j + k] += v;
        // The pair depends on R_j - R_i alone, so atom i takes the exact opposite.
        G[3 * i + k] -= v;
      }
    }
}

void dm_e0bxx(double* H, double* Hu, const double* u, const double* D, const double* R, const int32_t* el,
              const DmData* b, int n) {
  constexpr int kA[6] = {0, 0, 1, 0, 1, 2}, kB[6] = {0, 1, 1, 2, 2, 2};
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      PairTerm t;
      if (!evaluate(t, u, R, el, b, i, j, 2)) continue;
      const double e = t.e[0];
      const double Fj = t.Fj[0], Fi = t.Fi[0];
      const double Fj1 = t.aj * t.Fj[1], Fi1 = t.ai * t.Fi[1];
      const double Fj2 = t.aj * t.aj * t.Fj[2], Fi2 = t.ai * t.ai * t.Fi[2];
      // P is the switch product; its first derivative in o is -Q and its second is +K. With Fj =
      // 0.5, Fi = 0.8, Fj1 = 0.2 and Fi1 = 0.1, Q = 0.16 + 0.05 = 0.21.
      const double P = Fj * Fi, Q = Fj1 * Fi + Fj * Fi1, K = 2 * Fj1 * Fi1 + Fj2 * Fi + Fj * Fi2;
      const double *ge = t.e + 1, *go = t.o + 1, *he = t.e + 4, *ho = t.o + 4;
      double h[6];
      for (int k = 0; k < 6; ++k) {
        const int a = kA[k], c = kB[k];
        h[k] = P * he[k] - e * Q * ho[k] - Q * (ge[a] * go[c] + go[a] * ge[c]) + e * K * go[a] * go[c];
      }
      r3adds6ij(H, h, j, j, 1);
      r3adds6ij(H, h, i, i, 1);
      r3adds6ij(H, h, j, i, -1);
      double A[3], C[3];
      for (int k = 0; k < 3; ++k) {
        // A and C are the R_j derivatives of dE/du_j and dE/du_i.
        A[k] = Fj1 * Fi * ge[k] - e * (Fj2 * Fi + Fj1 * Fi1) * go[k];
        C[k] = Fj * Fi1 * ge[k] - e * (Fj * Fi2 + Fj1 * Fi1) * go[k];
      }
      // The first index picks the u column, the second the atom whose coordinates move; moving
      // atom i flips the sign.
      dm_addu0x(Hu, A, n, j, j, 1);
      dm_addu0x(Hu, C, n, i, j, 1);
      dm_addu0x(Hu, A, n, j, i, -1);
      dm_addu0x(Hu, C, n, i, i, -1);
      dm_addu0n(Hu, D, n, j, j, 0.5 * e * Fj2 * Fi);
      // The cross curvature needs both this call and the next, one per column of Hu.
      dm_addu0n(Hu, D, n, j, i, 0.5 * e * Fj1 * Fi1);
      dm_addu0n(Hu, D, n, i, j, 0.5 * e * Fj1 * Fi1);
      dm_addu0n(Hu, D, n, i, i, 0.5 * e * Fj * Fi2);
    }
}

}  // namespace qv
