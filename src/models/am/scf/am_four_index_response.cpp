// Orbital response of the four-index SCF (am_EscfN4_1p) to a correction
// energy with Lagrangian Z = dE/dC. Rotations in the three blocks (s, d),
// (u, d), (u, s) of the angle layout; the right-hand side
//   b_XY = C_X^T Z_Y - Z_X^T C_Y,
// the Hessian product A p from the orbital-basis Fock blocks plus the
// Coulomb-minus-exchange response of the density change
//   dP_a = Y_o C_o^T + C_o Y_o^T, dP_b = Y_d C_d^T + C_d Y_d^T,
//   Y_d = C_s p1 + C_u p2, Y_s = -C_d p1^T + C_u p3,
// solved by conjugate gradients with the orbital-energy differences as
// preconditioner (directions made A-conjugate to the previous one, at most
// 64 steps, |r| <= 1e-9). z/2 enters the relaxed orbital-basis densities;
// with Q = Xo C M C^T the derivative with respect to the basis transformation
// gains 2 F0 Q + 2 G(D_rel - D0) Xo P (per spin), and the tensor derivative
// is that of the density pairs (D0, 2 D - D0). The orthonormal-basis form
// (am_DscfN4s_1p) has Xo = 1, Fock matrices F0 + G(P - Dref), an optional
// Coulomb-only interaction, and the pairs of density changes from Dref.
//
// Tests: tests/models/am/am_four_index_response_test.cpp (the derivatives of
// SCF energy plus a correction against central differences after a fresh SCF,
// both forms; equal orbital energies).
#include "models/am/scf/am_four_index_response.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/scf/am_four_index_contractions.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kSteps = 64;
constexpr double kVanish = 1e-5 * 1e-5;
constexpr double kResidual = 1e-9;

// C = beta C + alpha op(A) op(B), all contiguous full matrices, op(A) r x k.
void mm(double* Cm, const double* A, bool ta, const double* B, bool tb, int r, int k, int c, double alpha,
        double beta) {
  if (r <= 0 || c <= 0) return;
  if (k <= 0) {
    if (beta == 0.0) clear(Cm, int64_t{r} * c, 0.0);
    return;
  }
  mulmm(A, B, Cm, r, k, c, alpha, beta, ta ? kStoreTransposed : kStoreFull, tb ? kStoreTransposed : kStoreFull,
        kStoreFull);
}

// Packed P = A B^T + B A^T (n x m each; alpha on both), or A A^T when B is A.
void outer(double* Pk, const double* A, const double* B, int n, int m, double beta) {
  if (m <= 0) {
    if (beta == 0.0) clear(Pk, packed_size(n), 0.0);
    return;
  }
  mulmm(A, B, Pk, n, m, n, 1.0, beta, kStoreFull, kStoreTransposed, kStorePacked);
  if (A != B) mulmm(B, A, Pk, n, m, n, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
}

struct Resp {
  int n, N, Na, Nb, Ns, Nu, X, coulomb;
  const double *C, *T, *e;
  double* Xo;                                                // n x n
  double* XC;                                                // Xo C, n x n
  double *Fd[2], *Fs[2], *Fu[2], *Fsd[2], *Fud[2], *Fus[2];  // orbital-basis Fock blocks, a then b
  double *w1, *w2, *w3;                                      // n x n work
  double *dPa, *dPb, *dDa, *dDb, *J, *Ka, *Kb;               // packed n
};

// Block (r0.., c0..) of the full n x n A into B.
void cut(const double* A, double* B, int n, int r0, int c0, int rows, int cols) {
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) B[i + int64_t{rows} * j] = A[r0 + i + int64_t{n} * (c0 + j)];
}

// Orbital-basis form (Xo C)^T A (Xo C) of the packed function-basis A.
void to_orbitals(Resp& w, double* out, const double* A) {
  const int n = w.n;
  mulmm(A, w.XC, w.w3, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mm(out, w.XC, true, w.w3, false, n, n, n, 1.0, 0.0);
}

// Two-electron parts over the first m functions: G_s = J(Da + Db) - K(D_s),
// or J(Da + Db) for both spins with the Coulomb-only switch.
void two_electron(Resp& w, double* Ga, double* Gb, const double* Da, const double* Db, int m) {
  const int64_t mh = packed_size(m);
  if (w.coulomb) {
    for (int64_t i = 0; i < mh; ++i) w.Ka[i] = Da[i] + Db[i];
    am_FJn4_1p(Ga, w.Ka, w.T, m);
    copy(Gb, Ga, mh);
    return;
  }
  am_FJKn4_1p(w.J, w.Ka, w.Kb, Da, Db, w.T, m);
  for (int64_t i = 0; i < mh; ++i) {
    Ga[i] = w.J[i] + w.Ka[i];
    Gb[i] = w.J[i] + w.Kb[i];
  }
}

// D = Xo P Xo^T (packed).
void to_functions(Resp& w, double* D, const double* Pk) {
  const int n = w.n;
  mulmm(w.Xo, Pk, w.w3, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  mulmm(w.w3, w.Xo, D, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

// q = A p over the three blocks.
void hessian(Resp& w, const double* p, double* q) {
  const int n = w.n, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  const double *p1 = p, *p2 = p + int64_t{Ns} * Nb, *p3 = p + int64_t{n - Nb} * Nb;
  double *q1 = q, *q2 = q + int64_t{Ns} * Nb, *q3 = q + int64_t{n - Nb} * Nb;
  const int a = 0, b = 1;
  // Mixed blocks: Fus_b + Fus_a/2, Fud_b - Fud_a, Fsd_a + Fsd_b/2 (in w1 .. w3 slices).
  double* Mus = w.w1;
  double* Mud = w.w1 + int64_t{Nu} * Ns;
  double* Msd = w.w1 + int64_t{Nu} * Ns + int64_t{Nu} * Nb;
  for (int64_t t = 0; t < int64_t{Nu} * Ns; ++t) Mus[t] = w.Fus[b][t] + 0.5 * w.Fus[a][t];
  for (int64_t t = 0; t < int64_t{Nu} * Nb; ++t) Mud[t] = w.Fud[b][t] - w.Fud[a][t];
  for (int64_t t = 0; t < int64_t{Ns} * Nb; ++t) Msd[t] = w.Fsd[a][t] + 0.5 * w.Fsd[b][t];
  // q1 = Fss_b p1 - p1 Fdd_b + Mus^T p2 + p3^T Mud / 2
  mm(q1, w.Fs[b], false, p1, false, Ns, Ns, Nb, 1.0, 0.0);
  mm(q1, p1, false, w.Fd[b], false, Ns, Nb, Nb, -1.0, 1.0);
  mm(q1, Mus, true, p2, false, Ns, Nu, Nb, 1.0, 1.0);
  mm(q1, p3, true, Mud, false, Ns, Nu, Nb, 0.5, 1.0);
  // q2 = (Fuu_a + Fuu_b) p2 - p2 (Fdd_a + Fdd_b) + Mus p1 - p3 Msd
  for (int s = 0; s < 2; ++s) {
    mm(q2, w.Fu[s], false, p2, false, Nu, Nu, Nb, 1.0, s == 0 ? 0.0 : 1.0);
    mm(q2, p2, false, w.Fd[s], false, Nu, Nb, Nb, -1.0, 1.0);
  }
  mm(q2, Mus, false, p1, false, Nu, Ns, Nb, 1.0, 1.0);
  mm(q2, p3, false, Msd, false, Nu, Ns, Nb, -1.0, 1.0);
  // q3 = Fuu_a p3 - p3 Fss_a + Mud p1^T / 2 - p2 Msd^T
  mm(q3, w.Fu[a], false, p3, false, Nu, Nu, Ns, 1.0, 0.0);
  mm(q3, p3, false, w.Fs[a], false, Nu, Ns, Ns, -1.0, 1.0);
  mm(q3, Mud, false, p1, true, Nu, Nb, Ns, 0.5, 1.0);
  mm(q3, p2, false, Msd, true, Nu, Nb, Ns, -1.0, 1.0);

  // Orbital change Y (n x Na in w2: d columns, then s), density change.
  const double *Cd = w.C, *Cs = w.C + int64_t{n} * Nb, *Cu = w.C + int64_t{n} * w.Na;
  double* Yd = w.w2;
  double* Ys = w.w2 + int64_t{n} * Nb;
  mm(Yd, Cs, false, p1, false, n, Ns, Nb, 1.0, 0.0);
  mm(Yd, Cu, false, p2, false, n, Nu, Nb, 1.0, 1.0);
  mm(Ys, Cd, false, p1, true, n, Nb, Ns, -1.0, 0.0);
  mm(Ys, Cu, false, p3, false, n, Nu, Ns, 1.0, 1.0);
  outer(w.dPa, w.w2, w.C, n, w.Na, 0.0);
  outer(w.dPb, Yd, w.C, n, Nb, 0.0);
  to_functions(w, w.dDa, w.dPa);
  to_functions(w, w.dDb, w.dPb);
  two_electron(w, w.dPa, w.dPb, w.dDa, w.dDb, w.n);  // dP now holds G
  to_orbitals(w, w.w1, w.dPa);
  to_orbitals(w, w.w2, w.dPb);
  for (int j = 0; j < Nb; ++j) {
    for (int i = 0; i < Ns; ++i) q1[j * Ns + i] += w.w2[(Nb + i) + int64_t{n} * j];
    for (int u = 0; u < Nu; ++u)
      q2[j * Nu + u] += w.w1[(w.Na + u) + int64_t{n} * j] + w.w2[(w.Na + u) + int64_t{n} * j];
  }
  for (int i = 0; i < Ns; ++i)
    for (int u = 0; u < Nu; ++u) q3[i * Nu + u] += w.w1[(w.Na + u) + int64_t{n} * (Nb + i)];
}

// p = r / (e_hi - e_lo) per block (block 2 halved); equal energies give 0.
int precondition(const Resp& w, const double* r, double* p) {
  int skipped = 0;
  auto div = [&](const double* rb, double* pb, int lo, int nlo, int hi, int nhi, double f) {
    for (int j = 0; j < nlo; ++j)
      for (int i = 0; i < nhi; ++i) {
        const double d = w.e[hi + i] - w.e[lo + j];
        const int64_t t = int64_t{j} * nhi + i;
        if (d == 0.0) {
          pb[t] = 0.0;
          ++skipped;
        } else {
          pb[t] = f * rb[t] / d;
        }
      }
  };
  const int Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  div(r, p, 0, Nb, Nb, Ns, 1.0);
  div(r + int64_t{Ns} * Nb, p + int64_t{Ns} * Nb, 0, Nb, w.Na, Nu, 0.5);
  div(r + int64_t{w.n - Nb} * Nb, p + int64_t{w.n - Nb} * Nb, Nb, Ns, w.Na, Nu, 1.0);
  return skipped;
}

// The work block over the counts; the arrays in order (see the callers).
double* open_work(Resp& w, double** a, const double* C, const double* e, const double* T, int Na, int Nb, int n, int Nv,
                  int coulomb) {
  w.n = n;
  w.N = n + Nv;
  w.Na = Na;
  w.Nb = Nb;
  w.Ns = Na - Nb;
  w.Nu = n - Na;
  w.X = (n - Na) * Na + w.Ns * Nb;
  w.C = C;
  w.T = T;
  w.e = e;
  w.coulomb = coulomb;
  const int N = w.N, Ns = w.Ns, Nu = w.Nu, Xn = w.X;
  const int64_t nn = int64_t{n} * n, nh = packed_size(n), PN = packed_size(N), Xs = Xn > 0 ? Xn : 1;

  // One block: 8 packed N (D0 a/b, F0 a/b, Pa, Pb, Ga, Gb), 8 n x n
  // (Xo, XC, three work, F orbital a/b, the W block), 7 packed n scratch,
  // the twelve Fock blocks, five response vectors.
  const int64_t fb[6] = {int64_t{Nb} * Nb, int64_t{Ns} * Ns, int64_t{Nu} * Nu,
                         int64_t{Ns} * Nb, int64_t{Nu} * Nb, int64_t{Nu} * Ns};
  double* block = arena_carve(a, 40, [&](int k) -> int64_t {
    if (k < 8) return PN;
    if (k < 16) return nn;
    if (k < 20) return nh;
    if (k < 23) return PN;
    if (k < 35) return fb[(k - 23) % 6] > 0 ? fb[(k - 23) % 6] : 1;
    return Xs;
  });
  w.Xo = a[8];
  w.XC = a[9];
  w.w1 = a[10];
  w.w2 = a[11];
  w.w3 = a[12];
  w.dPa = a[16];
  w.dPb = a[17];
  w.dDa = a[18];
  w.dDb = a[19];
  w.J = a[20];
  w.Ka = a[21];
  w.Kb = a[22];
  for (int s = 0; s < 2; ++s) {
    double** blocks[6] = {&w.Fd[s], &w.Fs[s], &w.Fu[s], &w.Fsd[s], &w.Fud[s], &w.Fus[s]};
    for (int k = 0; k < 6; ++k) *blocks[k] = a[23 + 6 * s + k];
  }
  return block;
}

// Fock blocks from the orbital-basis Fock matrices Fo, the right-hand side
// from Z, conjugate gradients, and the relaxed orbital-basis densities M_a,
// M_b in dPa, dPb.
void solve(Resp& w, double** a, const double* F0a, const double* F0b, const double* Z, int print) {
  double *Fo[2] = {a[13], a[14]}, *r = a[35], *z = a[36], *p = a[37], *q = a[38], *pprev = a[39];
  const int n = w.n, Na = w.Na, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu, Xn = w.X;
  const double* C = w.C;
  const int64_t nh = packed_size(n), Xs = Xn > 0 ? Xn : 1;
  const int first[3] = {0, Nb, Na}, size[3] = {Nb, Ns, Nu};
  for (int s = 0; s < 2; ++s) {
    to_orbitals(w, Fo[s], s == 0 ? F0a : F0b);
    cut(Fo[s], w.Fd[s], n, 0, 0, Nb, Nb);
    cut(Fo[s], w.Fs[s], n, Nb, Nb, Ns, Ns);
    cut(Fo[s], w.Fu[s], n, Na, Na, Nu, Nu);
    cut(Fo[s], w.Fsd[s], n, Nb, 0, Ns, Nb);
    cut(Fo[s], w.Fud[s], n, Na, 0, Nu, Nb);
    cut(Fo[s], w.Fus[s], n, Na, Nb, Nu, Ns);
  }

  // Right-hand side b_XY = C_X^T Z_Y - Z_X^T C_Y.
  const int lo[3] = {0, 0, 1}, hi[3] = {1, 2, 2};
  const int64_t off[3] = {0, int64_t{Ns} * Nb, int64_t{n - Nb} * Nb};
  for (int k = 0; k < 3; ++k) {
    const int x = hi[k], y = lo[k];
    mm(r + off[k], C + int64_t{n} * first[x], true, Z + int64_t{n} * first[y], false, size[x], n, size[y], 1.0, 0.0);
    mm(r + off[k], Z + int64_t{n} * first[x], true, C + int64_t{n} * first[y], false, size[x], n, size[y], -1.0, 1.0);
  }
  clear(z, Xs, 0.0);

  // Conjugate gradients on A z = -b, r = A z + b.
  double pq_prev = 0.0;
  int skipped = 0;
  for (int i = 0; i < kSteps && Xn > 0; ++i) {
    const int sk = precondition(w, r, p);
    if (i == 0) skipped = sk;
    if (i > 0) add(p, pprev, Xn, -dot(p, q, Xn) / pq_prev);
    const double pn = std::sqrt(dot(p, p, Xn));
    if (pn < kVanish) break;
    scale(p, Xn, 1.0 / pn);
    hessian(w, p, q);
    const double pq = dot(p, q, Xn);
    const double alpha = dot(p, r, Xn) / pq;
    add(z, p, Xn, -alpha);
    add(r, q, Xn, -alpha);
    const double rn = std::sqrt(dot(r, r, Xn));
    if (print) std::printf(" it=%2d: g=%12.10lf\n", i, rn);
    if (rn <= kResidual) break;
    copy(pprev, p, Xn);
    pq_prev = pq;
  }
  if (skipped > 0) std::printf(" AM response: %d rotations of equal orbital energies skipped\n", skipped);
  scale(z, Xn, 0.5);

  // Relaxed orbital-basis densities M_a, M_b (packed n, in dPa, dPb).
  clear(w.dPa, nh, 0.0);
  clear(w.dPb, nh, 0.0);
  for (int i = 0; i < Na; ++i) w.dPa[packed_index(i, i)] = 1.0;
  for (int i = 0; i < Nb; ++i) w.dPb[packed_index(i, i)] = 1.0;
  for (int j = 0; j < Nb; ++j) {
    for (int i = 0; i < Ns; ++i) w.dPb[packed_index(Nb + i, j)] = z[j * Ns + i];
    for (int u = 0; u < Nu; ++u) {
      w.dPa[packed_index(Na + u, j)] = z[off[1] + j * Nu + u];
      w.dPb[packed_index(Na + u, j)] = z[off[1] + j * Nu + u];
    }
  }
  for (int i = 0; i < Ns; ++i)
    for (int u = 0; u < Nu; ++u) w.dPa[packed_index(Na + u, Nb + i)] = z[off[2] + i * Nu + u];
}

}  // namespace

void am_DscfN4_1p(const double* h, double* T, double* P, const double* X, const double* C, const double* e, double* Da,
                  double* Db, double* W, const double* Z, int Na, int Nb, int n, int Nv, int print) {
  Resp w{};
  double* a[40];
  double* block = open_work(w, a, C, e, T, Na, Nb, n, Nv, 0);
  const int N = w.N;
  const int64_t nn = int64_t{n} * n, nh = packed_size(n), PN = packed_size(N);
  double *D0a = a[0], *D0b = a[1], *F0a = a[2], *F0b = a[3], *Pa = a[4], *Pb = a[5], *Ga = a[6], *Gb = a[7];
  double* Woo = a[15];

  // SCF densities and Fock matrices in the function basis.
  for (int j = 0; j < n; ++j) copy(w.Xo + int64_t{n} * j, X + int64_t{N} * j, n);
  mm(w.XC, w.Xo, false, C, false, n, n, n, 1.0, 0.0);
  clear(D0a, PN, 0.0);
  clear(D0b, PN, 0.0);
  outer(Pa, C, C, n, Na, 0.0);
  outer(Pb, C, C, n, Nb, 0.0);
  to_functions(w, D0a, Pa);
  to_functions(w, D0b, Pb);
  two_electron(w, F0a, F0b, D0a, D0b, n);
  add(F0a, h, nh, 1.0);
  add(F0b, h, nh, 1.0);

  solve(w, a, F0a, F0b, Z, print);

  // D_rel = Q Xo^T with Q = Xo C M C^T; W_oo = 2 F0 Q per spin.
  double* Drel[2] = {w.dDa, w.dDb};
  double* Mrel[2] = {w.dPa, w.dPb};
  const double* F0[2] = {F0a, F0b};
  clear(Woo, nn, 0.0);
  for (int s = 0; s < 2; ++s) {
    mulmm(w.XC, Mrel[s], w.w1, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);  // Xo C M
    mm(w.w2, w.w1, false, C, true, n, n, n, 1.0, 0.0);                                    // Q
    mulmm(w.w2, w.Xo, Drel[s], n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    mulmm(F0[s], w.w2, Woo, n, n, n, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
  }
  add(Da, w.dDa, nh, 1.0);
  add(Db, w.dDb, nh, 1.0);
  for (int64_t t = 0; t < PN; ++t) P[t] = Da[t] + Db[t];

  // The change of the Fock matrix with the relaxation: W_oo += 2 G(dD) Xo P.
  for (int64_t t = 0; t < nh; ++t) {
    w.dDa[t] -= D0a[t];
    w.dDb[t] -= D0b[t];
  }
  two_electron(w, Ga, Gb, w.dDa, w.dDb, n);
  const double* G[2] = {Ga, Gb};
  const double* Ps[2] = {Pa, Pb};
  for (int s = 0; s < 2; ++s) {
    mulmm(w.Xo, Ps[s], w.w1, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    mulmm(G[s], w.w1, Woo, n, n, n, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
  }
  for (int j = 0; j < n; ++j) add(W + int64_t{N} * j, Woo + int64_t{n} * j, n, 1.0);

  // dE/dT for the density pairs (D0, 2 D - D0); D restored afterwards.
  for (int64_t t = 0; t < PN; ++t) {
    Da[t] = 2.0 * Da[t] - D0a[t];
    Db[t] = 2.0 * Db[t] - D0b[t];
  }
  am_DJKn4_1p(T, D0a, D0b, Da, Db, N);
  for (int64_t t = 0; t < PN; ++t) {
    Da[t] = 0.5 * (Da[t] + D0a[t]);
    Db[t] = 0.5 * (Db[t] + D0b[t]);
  }
  arena_free(block);
}

void am_DscfN4s_1p(double* T, const double* F0, const double* Dref, double* Ptot, double* Da, double* Db, double* Gsum,
                   const double* Z, const double* C, const double* e, int Na, int Nb, int n, int Nv, int coulomb,
                   int print) {
  Resp w{};
  double* a[40];
  double* block = open_work(w, a, C, e, T, Na, Nb, n, Nv, coulomb);
  const int N = w.N;
  const int64_t nn = int64_t{n} * n, nh = packed_size(n), PN = packed_size(N);
  double *P0a = a[0], *P0b = a[1], *Fa = a[2], *Fb = a[3], *dDa = a[4], *dDb = a[5], *Ga = a[6], *Gb = a[7];

  // The basis is orthonormal: Xo = 1. Density change from the reference and
  // the Fock matrices F0 + G(dP0).
  clear(w.Xo, nn, 0.0);
  for (int i = 0; i < n; ++i) w.Xo[i + int64_t{n} * i] = 1.0;
  copy(w.XC, C, nn);
  clear(P0a, PN, 0.0);
  clear(P0b, PN, 0.0);
  outer(P0a, C, C, n, Na, 0.0);
  outer(P0b, C, C, n, Nb, 0.0);
  for (int64_t t = 0; t < nh; ++t) {
    P0a[t] -= Dref[t];
    P0b[t] -= Dref[t];
  }
  two_electron(w, Fa, Fb, P0a, P0b, n);
  add(Fa, F0, nh, 1.0);
  add(Fb, F0, nh, 1.0);

  solve(w, a, Fa, Fb, Z, print);

  // Relaxed densities C M C^T added to the correction densities.
  double* Mrel[2] = {w.dPa, w.dPb};
  double* D[2] = {Da, Db};
  for (int s = 0; s < 2; ++s) {
    mulmm(C, Mrel[s], w.w1, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    mulmm(w.w1, C, w.w3, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    add(D[s], w.w3, nh, 1.0);
  }
  for (int64_t t = 0; t < PN; ++t) {
    Ptot[t] = Da[t] + Db[t];
    dDa[t] = Da[t] - Dref[t];
    dDb[t] = Db[t] - Dref[t];
  }
  two_electron(w, Ga, Gb, dDa, dDb, N);
  for (int64_t t = 0; t < PN; ++t) Gsum[t] = Ga[t] + Gb[t];

  // dE/dT for the density-change pairs (dP0, 2 dD - dP0).
  for (int64_t t = 0; t < PN; ++t) {
    dDa[t] = 2.0 * dDa[t] - P0a[t];
    dDb[t] = 2.0 * dDb[t] - P0b[t];
  }
  if (coulomb) {
    for (int64_t t = 0; t < PN; ++t) {
      Ga[t] = P0a[t] + P0b[t];
      Gb[t] = dDa[t] + dDb[t];
    }
    am_DJn4_1p(T, Ga, Gb, N);
  } else {
    am_DJKn4_1p(T, P0a, P0b, dDa, dDb, N);
  }
  arena_free(block);
}

}  // namespace qv
