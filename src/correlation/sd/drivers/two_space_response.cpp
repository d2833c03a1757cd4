// The inner space of the split is the dominant ninner-dimensional invariant
// subspace of B = Cv^T M Cv, M = Sfp Spp^-1 Sfp^T (the projection functions
// of tiny overlap eigenvalue dropped as the split drops them). A change dCv
// rotates it by kappa_wv = dB~_wv / (b_v - b_w) in the eigenbases of the two
// diagonal blocks of B over the split orbitals (w outer, v inner), while the
// energy changes by G_wv = L_wv - L_vw, L = Cno^T Y, for that rotation; so
// with A = Qw [G~ / (b_v - b_w)] Qv^T the chain rule adds M Cno_w A to the
// inner columns and M Cno_v A^T to the outer ones, and dE/dCv = (Y_v + those)
// R^T with R = Cv^T S Cno_v. The energy does not change under rotations
// inside either block, so which orbitals span each block does not enter.
//
// At fixed orbitals a change of the overlaps changes only M, and the same
// rotation gives dE = sum K.dM, K = Cno_w A Cno_v^T. With Ks = K + K^T and
// dM = dSfp Spp^-1 Sfp^T + Sfp Spp^-1 dSfp^T - Sfp Spp^-1 dSpp Spp^-1 Sfp^T
// the weights of the overlap derivatives are Wfp = Ks Sfp Spp^-1 and
// Wpp = -1/2 Spp^-1 Sfp^T Ks Sfp Spp^-1. With projection functions dropped
// Spp^-1 is the kept pseudo-inverse X X^T = sum_k v_k v_k^T / x_k, whose
// derivative also turns each kept v_k towards the dropped v_j by
// (v_j^T dSpp v_k) / (x_k - d_j): Wpp gains the terms of those rotations
// (zero when the dropped directions are exact repeats, which stay repeats).
//
// Tests: tests/decks/correlation/ccdmp2_dipole_differences.py (the relaxed CCD&MP2
// dipole against field differences of the energy, 1 and 3 processes) and
// tests/decks/correlation/ccdmp2_gradient_differences.py (the gradient against
// differences of the energy, 1 and 3 processes), and
// tests/decks/correlation/ccdmp2_dependent_checks.py (a repeated function of the second
// basis changes neither the energy nor the gradient).
#include "correlation/sd/drivers/two_space_response.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/sd/local/projected_spaces.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Matrix = std::vector<double>;

// Eigenvectors V (n x n) and values w of the symmetric block rows/columns
// first .. first + n - 1 of the full matrix B (order ld).
void block_eigen(const Matrix& B, int ld, int first, int n, Matrix& V, Matrix& w) {
  Matrix A(packed_size(n) + 1);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) A[packed_index(p, q)] = B[(first + p) + int64_t{ld} * (first + q)];
  V.assign(int64_t{n} * n + 1, 0.0);
  w.assign(n + 1, 0.0);
  if (n > 0) diagm(A.data(), V.data(), w.data(), n);
}

// The eigenpairs of Spp (packed f): X (f x fk) the kept vectors over the
// root of their values x; D (f x nd) the dropped ones, unscaled, values d.
struct Projection {
  Matrix X, x, D, d;
  int fk = 0, nd = 0;
};

Projection projection_functions(const Matrix& Spp, int f) {
  Matrix A(Spp), V(int64_t{f} * f + 1), w(f + 1);
  diagm(A.data(), V.data(), w.data(), f);
  Projection p{Matrix(int64_t{f} * f + 1), Matrix(f + 1), Matrix(int64_t{f} * f + 1), Matrix(f + 1)};
  for (int k = 0; k < f; ++k) {
    const double* v = V.data() + int64_t{f} * k;
    if (w[k] >= kProjectionDropped) {
      const double s = 1.0 / std::sqrt(w[k]);
      for (int r = 0; r < f; ++r) p.X[r + int64_t{f} * p.fk] = v[r] * s;
      p.x[p.fk++] = w[k];
    } else {
      std::copy(v, v + f, p.D.data() + int64_t{f} * p.nd);
      p.d[p.nd++] = w[k];
    }
  }
  return p;
}

// The master's work.
void chain_and_weights(const char* gin, const char* gout, const char* C, const char* Cno, const char* S,
                       const char* Sfp, const char* Spp, const char* Wfp, const char* Wpp, int nocc, int ninner, int N,
                       int f) {
  const int nv = N - nocc, ni = ninner, nw = nv - ninner;
  const int64_t NN = int64_t{N} * N, cv = int64_t{N} * nocc;
  Matrix Y(NN), Cm(NN), Cl(NN), Sp(packed_size(N)), Sf(int64_t{N} * f + 1), Pp(packed_size(f) + 1);
  disk_read(gin, 0, Y.data(), 8 * NN);
  disk_read(C, 0, Cm.data(), 8 * NN);
  disk_read(Cno, 0, Cl.data(), 8 * NN);
  disk_read(S, 0, Sp.data(), 8 * packed_size(N));
  disk_read(Sfp, 0, Sf.data(), 8 * int64_t{N} * f);
  disk_read(Spp, 0, Pp.data(), 8 * packed_size(f));
  // M = (Sfp X)(Sfp X)^T, X the kept eigenvectors of Spp over the root of their values.
  const Projection pf = projection_functions(Pp, f);
  const Matrix& X = pf.X;
  const int fk = pf.fk;
  Matrix SX(int64_t{N} * fk + 1), MC(int64_t{N} * nv + 1), B(int64_t{nv} * nv + 1);
  mulmm(Sf.data(), X.data(), SX.data(), N, f, fk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  Matrix T(int64_t{fk} * nv + 1);
  mulmm(SX.data(), Cl.data() + cv, T.data(), fk, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(SX.data(), T.data(), MC.data(), N, fk, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(Cl.data() + cv, MC.data(), B.data(), nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  Matrix Qv, bv, Qw, bw;
  block_eigen(B, nv, 0, ni, Qv, bv);
  block_eigen(B, nv, ni, nw, Qw, bw);
  // L = Cno_v^T Y_v; G~ = Qw^T (L_wv - L_vw^T) Qv, divided by the gaps.
  Matrix L(int64_t{nv} * nv + 1), G(int64_t{nw} * ni + 1), H(int64_t{nw} * ni + 1);
  mulmm(Cl.data() + cv, Y.data() + cv, L.data(), nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  for (int64_t w = 0; w < nw; ++w)
    for (int64_t v = 0; v < ni; ++v) G[w + nw * v] = L[(ni + w) + nv * v] - L[v + nv * (ni + w)];
  mulmm(Qw.data(), G.data(), H.data(), nw, nw, ni, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(H.data(), Qv.data(), G.data(), nw, ni, ni, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  for (int64_t w = 0; w < nw; ++w)
    for (int64_t v = 0; v < ni; ++v) G[w + nw * v] /= bv[v] - bw[w];
  mulmm(Qw.data(), G.data(), H.data(), nw, nw, ni, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(H.data(), Qv.data(), G.data(), nw, ni, ni, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  // Y_v += [M Cno_w A | M Cno_v A^T].
  double* Yv = Y.data() + cv;
  mulmm(MC.data() + int64_t{N} * ni, G.data(), Yv, N, nw, ni, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(MC.data(), G.data(), Yv + int64_t{N} * ni, N, ni, nw, 1.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
  // R = Cv^T S Cno_v; dE/dCv = Y_v R^T.
  Matrix SC(int64_t{N} * nv + 1), R(int64_t{nv} * nv + 1), Z(int64_t{N} * nv + 1);
  mulmm(Sp.data(), Cl.data() + cv, SC.data(), N, N, nv, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(Cm.data() + cv, SC.data(), R.data(), nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(Yv, R.data(), Z.data(), N, nv, nv, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  std::copy(Z.begin(), Z.begin() + int64_t{N} * nv, Y.begin() + cv);
  disk_write(gout, 0, Y.data(), 8 * NN);
  if (Wfp == nullptr) return;
  // Ks = K + K^T, K = (Cno_w A) Cno_v^T; U = Ks SX; Wfp = U X^T; Wpp = -1/2 X (SX^T U) X^T.
  Matrix KC(int64_t{N} * ni + 1, 0.0), K(NN), U(int64_t{N} * fk + 1), W(int64_t{N} * f + 1), V(int64_t{fk} * fk + 1),
      XV(int64_t{f} * fk + 1), Wp(packed_size(f) + 1, 0.0);
  if (nw > 0 && ni > 0)
    mulmm(Cl.data() + cv + int64_t{N} * ni, G.data(), KC.data(), N, nw, ni, 1.0, 0.0, kStoreFull, kStoreFull,
          kStoreFull);
  mulmm(KC.data(), Cl.data() + cv, K.data(), N, ni, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  for (int64_t p = 0; p < N; ++p)
    for (int64_t q = 0; q < p; ++q) K[p + N * q] = K[q + N * p] = K[p + N * q] + K[q + N * p];
  for (int64_t p = 0; p < N; ++p) K[p + N * p] *= 2.0;
  mulmm(K.data(), SX.data(), U.data(), N, N, fk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(U.data(), X.data(), W.data(), N, fk, f, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  mulmm(SX.data(), U.data(), V.data(), fk, N, fk, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(X.data(), V.data(), XV.data(), f, fk, fk, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(XV.data(), X.data(), Wp.data(), f, fk, f, -0.5, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // The kept vectors turn towards the dropped ones: with Q = SX^T Ks Sfp D,
  // E_kj = 1/2 Q_kj / (x_k - d_j), Wpp += D (X E)^T + (X E) D^T.
  const int nd = pf.nd;
  if (nd > 0) {
    Matrix SD(int64_t{N} * nd), KD(int64_t{N} * nd), Q(int64_t{fk} * nd + 1), XE(int64_t{f} * nd), Wd(int64_t{f} * f);
    mulmm(Sf.data(), pf.D.data(), SD.data(), N, f, nd, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(K.data(), SD.data(), KD.data(), N, N, nd, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(SX.data(), KD.data(), Q.data(), fk, N, nd, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t j = 0; j < nd; ++j)
      for (int64_t k = 0; k < fk; ++k) Q[k + fk * j] *= 0.5 / (pf.x[k] - pf.d[j]);
    mulmm(X.data(), Q.data(), XE.data(), f, fk, nd, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(pf.D.data(), XE.data(), Wd.data(), f, nd, f, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    for (int64_t p = 0; p < f; ++p)
      for (int64_t q = 0; q <= p; ++q) Wp[packed_index(p, q)] += Wd[p + f * q] + Wd[q + f * p];
  }
  disk_write(Wfp, 0, W.data(), 8 * int64_t{N} * f);
  disk_write(Wpp, 0, Wp.data(), 8 * packed_size(f));
}

}  // namespace

void projC1nv(const char* gin, const char* gout, const char* C, const char* Cno, const char* S, const char* Sfp,
              const char* Spp, const char* Wfp, const char* Wpp, int nocc, int ninner, int N, int f) {
  if (master) chain_and_weights(gin, gout, C, Cno, S, Sfp, Spp, Wfp, Wpp, nocc, ninner, N, f);
}

}  // namespace qv
