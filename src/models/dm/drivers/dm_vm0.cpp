// Charge-multipole coupling: damped potentials of atom i's multipoles at
// the other atoms (Tang-Toennies of order 2l, exponents 2ab/(a+b) from va a
// of the multipole and ua a of the charge) and the bond-direction coupling
// of an atom's charge to its own multipoles. Pairs i (L_i > 0) and j != i,
// d = R_i - R_j.
#include "models/dm/drivers/dm_multipole_terms.hpp"

#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Builds the matrix that couples charges to multipoles and the derivatives of the bilinear energy
// q . V mu. pair_sets produces two block sets per ordered pair: T, the multipoles of i acting on
// the charge of j, and S, the same multipoles acting on the charge of i itself along the bond to
// j. dm_Vm0 stores both, while dm_Vm0x and dm_Vm0xx contract them directly without forming V.
// Components are packed in atom order over orders 1 to lmul, and the buffers limit lmul to 3.
constexpr int kMaxComp = 15;  // nL for L = 3

int nblocks(int order) { return order <= 0 ? 1 : order == 1 ? 4 : 10; }

int offsets(const int32_t* e, const DmData* b, int n, int32_t* c) {
  int M = 0;
  for (int i = 0; i < n; ++i) {
    // Start of the components of atom i: lmul = {1, 0, 2} gives c = {0, 3, 3} and M = 11. An atom
    // with lmul 0 shares its start with the next one but owns nothing.
    c[i] = M;
    const int L = b->n[e[i]].lmul;
    M += (L + 1) * (L + 1) - 1;
  }
  return M;
}

// Damped potential blocks T (nblocks x nL) and kappa-scaled bond-direction
// blocks S of the ordered pair (i, j).
void pair_sets(double* T, double* S, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  const int L = b->n[e[i]].lmul, nL = (L + 1) * (L + 1) - 1, nb = nblocks(order);
  const double* va = dm_va(b, e[i]);
  const double bj = dm_ua(b, e[j])[dm_slot::ua_a];
  for (int l = 1, off = 0; l <= L; off += 2 * l + 1, ++l) {
    // The damping exponent depends on l, so each order needs its own kernel call; with a = 1 and
    // bj = 3 it is 1.5.
    const double a = va[3 * dm_slot::va_a + l - 1];
    double t[10 * 7];
    dm_fvll(t, R + 3 * i, R + 3 * j, 1, l, 0, 2 * a * bj / (a + bj), 0, order);
    for (int k = 0; k < nb; ++k)
      for (int m = 0; m < 2 * l + 1; ++m) T[k * nL + off + m] = t[k * (2 * l + 1) + m];
  }
  const double* vb = dm_vb(b, e[i], e[j]);
  dm_umij(S, R + 3 * i, R + 3 * j, vb, L, order);
  // The same factor per order is applied to the value and derivative blocks, so S stays consistent
  // for every derivative order.
  dm_lmuln(S, vb + 3 * dm_slot::vb_v, 1, L, nb);
}

double dotn(const double* a, const double* x, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) s += a[k] * x[k];
  return s;
}

}  // namespace

void dm_umij(double* out, const double* Ri, const double* Rj, const double* vb, int L, int order) {
  const int nL = (L + 1) * (L + 1) - 1, nb = nblocks(order);
  for (int l = 1, off = 0; l <= L; off += 2 * l + 1, ++l) {
    double u[10 * 7];
    dm_fvll(u, Ri, Rj, 3, l, 0, vb[3 * dm_slot::vb_a + l - 1], vb[3 * dm_slot::vb_o + l - 1], order);
    // Order l starts at l^2 - 1 in each block: for L = 2, block k = 1 of order 2 fills
    // out[11..15].
    for (int k = 0; k < nb; ++k)
      for (int m = 0; m < 2 * l + 1; ++m) out[k * nL + off + m] = u[k * (2 * l + 1) + m];
  }
}

void dm_Vm0(double* V, const double* R, const int32_t* e, const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  const int M = offsets(e, b, n, c);
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = (L + 1) * (L + 1) - 1;
    if (L <= 0) continue;
    double* self = V + int64_t{i} * M + c[i];
    // The row of atom i sums over its neighbours and so must start from zero. The rows of the
    // other atoms are assigned once each, so V needs no clearing by the caller.
    for (int m = 0; m < nL; ++m) self[m] = 0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double T[kMaxComp], S[kMaxComp];
      pair_sets(T, S, R, e, b, i, j, 0);
      double* row = V + int64_t{j} * M + c[i];
      for (int m = 0; m < nL; ++m) {
        row[m] = T[m];
        self[m] += S[m];
      }
    }
  }
  arena_free(c);
}

void dm_Vm0x(double* g, const double* q, const double* mu, const double* R, const int32_t* e, const DmData* b, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = (L + 1) * (L + 1) - 1;
    if (L <= 0) continue;
    const double* mi = mu + c;
    c += nL;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double T[4 * kMaxComp], S[4 * kMaxComp];
      pair_sets(T, S, R, e, b, i, j, 1);
      for (int a = 0; a < 3; ++a) {
        // The pair energy is mu_i . (q_j T + q_i S): T goes with the charge of the neighbour, S
        // with the centre's own charge. Both depend on R_i - R_j, hence the opposite signs below.
        const double t = q[j] * dotn(T + (1 + a) * nL, mi, nL) + q[i] * dotn(S + (1 + a) * nL, mi, nL);
        g[3 * i + a] += t;
        g[3 * j + a] -= t;
      }
    }
  }
}

void dm_Vm0xx(double* H, double* Xq, double* Xmu, const double* q, const double* mu, const double* R, const int32_t* e,
              const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  const int M = offsets(e, b, n, c);
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = (L + 1) * (L + 1) - 1;
    if (L <= 0) continue;
    const double* mi = mu + c[i];
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double T[10 * kMaxComp], S[10 * kMaxComp];
      pair_sets(T, S, R, e, b, i, j, 2);
      double s[6], tT[3], tS[3];
      for (int k = 0; k < 6; ++k)
        s[k] = q[j] * dotn(T + (4 + k) * nL, mi, nL) + q[i] * dotn(S + (4 + k) * nL, mi, nL);
      r3adds6ij(H, s, i, i, 1);
      r3adds6ij(H, s, j, j, 1);
      r3adds6ij(H, s, i, j, -1);
      for (int a = 0; a < 3; ++a) {
        tT[a] = dotn(T + (1 + a) * nL, mi, nL);
        tS[a] = dotn(S + (1 + a) * nL, mi, nL);
      }
      if (Xq != nullptr) {
        // T is multiplied by q_j and S by q_i, so the contracted T slopes go to charge column j
        // and the S slopes to column i, each with plus in the rows of atom i and minus in those of
        // atom j.
        dm_addu0x(Xq, tT, n, j, i, 1);
        dm_addu0x(Xq, tT, n, j, j, -1);
        dm_addu0x(Xq, tS, n, i, i, 1);
        dm_addu0x(Xq, tS, n, i, j, -1);
      }
      if (Xmu != nullptr) {
        double B[3 * kMaxComp];
        // B keeps the multipole components separate, because the derivative over mu removes the
        // contraction and leaves the charge-weighted slopes.
        for (int a = 0; a < 3; ++a)
          for (int m = 0; m < nL; ++m) B[a * nL + m] = q[j] * T[(1 + a) * nL + m] + q[i] * S[(1 + a) * nL + m];
        dm_addumx(Xmu, B, M, nL, c[i], i, 1);
        dm_addumx(Xmu, B, M, nL, c[i], j, -1);
      }
    }
  }
  arena_free(c);
}

}  // namespace qv
