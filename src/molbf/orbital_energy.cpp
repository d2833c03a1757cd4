// Orbital-energy functionals.
//
// mbf_Eo: canonical orthogonalisation X = U |s|^(-1/2) of S, F' = X^T F X
// diagonalised, c_i = X v_i; E = sum occ_i e_i with occ_i = w_i ([i < na] +
// [i < nb]); D = sum occ_i c_i c_i^T, Wn = -sum occ_i e_i c_i c_i^T. A
// perturbation (F', S' = C^T dF C, C^T dS C) turns the orbitals by U of
// divFSoo, dC = C U, and changes the energies by e'; dD and dWn follow by
// the product rule.
// mbf_Eco: A_c = S_cc^-1, T = -A_c S_co and M = 1 + T (in the core-valence
// block) make the valence functions core-orthogonal; mbf_Eo runs on
// S~ = M^T S M and F~ = M^T F M without its core-valence block, and the
// derivatives return through M, with the dependence of T on S_cc and S_co
// (G_T = (2 F M D~ - 2 S M W~)_cv, W~ = -Wn~):
//   D = M D~ M^T,  Wn = -M W~ M^T - (1/2) A_c G_T (cv) + A_c Q A_c (cc),
//   Q = (S_co G_T^T + G_T S_co^T) / 2.
// Tested in tests/molbf/orbital_energy_test.cpp by central differences of
// E, D and Wn.
#include "molbf/orbital_energy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "molbf/orbital_response.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Dense = std::vector<double>;  // n x n, (i, j) at i + n j

// p = sum over the columns i < m of a_i (x) b_i + b_i (x) a_i scaled by f_i,
// into the packed lower triangle (added).
void add_sym(double* p, const double* a, const double* b, const double* f, int n, int m) {
  for (int i = 0; i < m; ++i) {
    if (f[i] == 0.0) continue;
    const double* ai = a + int64_t{n} * i;
    const double* bi = b + int64_t{n} * i;
    for (int r = 0; r < n; ++r)
      for (int q = 0; q <= r; ++q) p[packed_size(r) + q] += f[i] * (ai[r] * bi[q] + bi[r] * ai[q]);
  }
}

Dense unpack(const double* P, int n) {
  Dense A(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) A[i + size_t{1} * n * j] = A[j + size_t{1} * n * i] = P[packed_index(i, j)];
  return A;
}

void pack_into(double* P, const Dense& A, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = 0.5 * (A[i + size_t{1} * n * j] + A[j + size_t{1} * n * i]);
}

// op(A) op(B), n x n; ta, tb: transposed.
Dense mm(const Dense& A, const Dense& B, int n, bool ta = false, bool tb = false) {
  Dense C(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      const double b = tb ? B[j + size_t{1} * n * k] : B[k + size_t{1} * n * j];
      if (b == 0.0) continue;
      for (int i = 0; i < n; ++i)
        C[i + size_t{1} * n * j] += (ta ? A[k + size_t{1} * n * i] : A[i + size_t{1} * n * k]) * b;
    }
  return C;
}

Dense add(const Dense& A, const Dense& B, double x = 1.0) {
  Dense C(A);
  for (size_t i = 0; i < C.size(); ++i) C[i] += x * B[i];
  return C;
}

// M^T X M, M^T X dM + dM^T X M and similar triple products.
Dense tmt(const Dense& A, const Dense& X, const Dense& B, int n) { return mm(A, mm(X, B, n), n, true); }
Dense mmt(const Dense& A, const Dense& X, const Dense& B, int n) { return mm(mm(A, X, n), B, n, false, true); }

// Zeroes the core-valence blocks of a full matrix.
void drop_cv(Dense& A, int nc, int n) {
  for (int i = 0; i < nc; ++i)
    for (int j = nc; j < n; ++j) A[i + size_t{1} * n * j] = A[j + size_t{1} * n * i] = 0.0;
}

// Inverse of the packed core block (order nc) from its canonical
// orthogonalisation (|s|^-1); collective.
Dense core_inverse(const double* Scc, int nc, bool local) {
  const bool lead = local || master;
  double* work = arena_alloc<double>(packed_size(nc) + int64_t{nc} * nc + nc + 1);
  double* V = work + packed_size(nc);
  double* s = V + int64_t{nc} * nc;
  if (lead) std::copy(Scc, Scc + packed_size(nc), work);
  (local ? diagm : diagonalize)(work, V, s, nc);
  Dense A(static_cast<size_t>(nc) * nc, 0.0);
  if (lead)
    for (int k = 0; k < nc; ++k)
      for (int j = 0; j < nc; ++j)
        for (int i = 0; i < nc; ++i)
          A[i + size_t{1} * nc * j] += V[int64_t{k} * nc + i] * V[int64_t{k} * nc + j] / std::fabs(s[k]);
  arena_free(work);
  return A;
}

// The functional on every process together (local false: collective
// eigen-solver and products, results on the master) or on the calling
// process alone.
void eo(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F, const double* S,
        const double* dF, const double* dS, int n, int na, int nb, int count, bool local) {
  const bool master = local || qv::master;
  auto multiply = [local](const double* A, const double* B, double* C, int n1, int k, int m, double alpha, double beta,
                          int ca, int cb,
                          int cc) { (local ? mulmm : qv::multiply)(A, B, C, n1, k, m, alpha, beta, ca, cb, cc); };
  auto diagonalize = [local](double* A, double* V, double* w2, int k) {
    (local ? diagm : qv::diagonalize)(A, V, w2, k);
  };
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  if (master) {
    *E = 0.0;
    std::fill(D, D + np, 0.0);
    std::fill(Wn, Wn + np, 0.0);
    if (count > 0) {
      std::fill(dD, dD + np * count, 0.0);
      std::fill(dWn, dWn + np * count, 0.0);
    }
  }
  if (n < 1) return;
  double* work = arena_alloc<double>(2 * np + 6 * nn + 4 * n);
  double* Sc = work;     // packed scratch
  double* Fo = Sc + np;  // packed scratch
  double* X = Fo + np;
  double* V = X + nn;
  double* C = V + nn;
  double* T = C + nn;
  double* U = T + nn;
  double* dC = U + nn;
  double* e = dC + nn;
  double* s = e + n;
  double* occ = s + n;
  double* f = occ + n;
  // 1. Canonical orthogonalisation of S.
  if (master) std::copy(S, S + np, Sc);
  diagonalize(Sc, V, s, n);
  if (master)
    for (int k = 0; k < n; ++k) {
      const double x = 1.0 / std::sqrt(std::fabs(s[k]));
      for (int i = 0; i < n; ++i) X[int64_t{k} * n + i] = V[int64_t{k} * n + i] * x;
    }
  // 2. F' = X^T F X diagonalised; C = X V.
  multiply(F, X, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(X, T, Fo, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(Fo, V, e, n);
  multiply(X, V, C, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // 3-4. Energy, D and Wn.
  const int m = std::max(na, nb);
  if (master) {
    for (int i = 0; i < n; ++i) occ[i] = (i < na ? w[i] : 0.0) + (i < nb ? w[i] : 0.0);
    for (int i = 0; i < m; ++i) *E += occ[i] * e[i];
    for (int i = 0; i < m; ++i) f[i] = 0.5 * occ[i];
    add_sym(D, C, C, f, n, m);
    for (int i = 0; i < m; ++i) f[i] = -0.5 * occ[i] * e[i];
    add_sym(Wn, C, C, f, n, m);
  }
  // 5. Perturbations.
  for (int k = 0; k < count; ++k) {
    multiply(dF + np * k, C, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T, Fo, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(dS + np * k, C, T, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T, Sc, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master) divFSoo(U, s, Sc, Fo, e, n, kDivFSooGuard);  // s <- e'
    multiply(C, U, dC, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (!master) continue;
    double* dDk = dD + np * k;
    double* dWk = dWn + np * k;
    add_sym(dDk, dC, C, occ, n, m);
    for (int i = 0; i < m; ++i) f[i] = -occ[i] * e[i];
    add_sym(dWk, dC, C, f, n, m);
    for (int i = 0; i < m; ++i) f[i] = -0.5 * occ[i] * s[i];
    add_sym(dWk, C, C, f, n, m);
  }
  arena_free(work);
}

void eco(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F, const double* S,
         const double* dF, const double* dS, int nc, int no, int na, int nb, int count, bool local);

}  // namespace

void mbf_Eo(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F,
            const double* S, const double* dF, const double* dS, int n, int na, int nb, int count) {
  eo(E, D, Wn, dD, dWn, w, F, S, dF, dS, n, na, nb, count, false);
}

void mbf_Eco(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F,
             const double* S, const double* dF, const double* dS, int nc, int no, int na, int nb, int count) {
  eco(E, D, Wn, dD, dWn, w, F, S, dF, dS, nc, no, na, nb, count, false);
}

void mbf_Eo_1p(double* E, double* D, double* Wn, double* dD, double* dWn, const double* F, const double* S,
               const double* dF, const double* dS, int n, int na, int nb, int count) {
  const std::vector<double> ones(static_cast<size_t>(n) + 1, 1.0);
  eo(E, D, Wn, dD, dWn, ones.data(), F, S, dF, dS, n, na, nb, count, true);
}

void mbf_Eco_1p(double* E, double* D, double* Wn, double* dD, double* dWn, const double* F, const double* S,
                const double* dF, const double* dS, int nc, int no, int na, int nb, int count) {
  const std::vector<double> ones(static_cast<size_t>(nc + no) + 1, 1.0);
  eco(E, D, Wn, dD, dWn, ones.data(), F, S, dF, dS, nc, no, na, nb, count, true);
}

namespace {

void eco(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F, const double* S,
         const double* dF, const double* dS, int nc, int no, int na, int nb, int count, bool local) {
  const bool master = local || qv::master;
  const int n = nc + no;
  if (nc < 1) {
    eo(E, D, Wn, dD, dWn, w, F, S, dF, dS, n, na, nb, count, local);
    return;
  }
  const int64_t np = packed_size(n);
  // The core block of S, its inverse and the projection M.
  std::vector<double> Scc(static_cast<size_t>(packed_size(nc)));
  if (master) std::copy(S, S + packed_size(nc), Scc.begin());
  const Dense Ac = core_inverse(Scc.data(), nc, local);
  Dense Sf, Ff, Mx(static_cast<size_t>(n) * n, 0.0), Sco(static_cast<size_t>(nc) * no, 0.0);
  std::vector<Dense> dMx(static_cast<size_t>(count)), dAc(static_cast<size_t>(count));
  std::vector<double> Ft(np), St(np), dFt(np * count), dSt(np * count);
  auto sub = [](const Dense& A, int lda, int r0, int c0, int rows, int cols) {
    Dense B(static_cast<size_t>(rows) * cols);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) B[i + size_t{1} * rows * j] = A[r0 + i + size_t{1} * lda * (c0 + j)];
    return B;
  };
  // r x c products of small blocks.
  auto bm = [](const Dense& A, const Dense& B, int r, int k, int c) {
    Dense C(static_cast<size_t>(r) * c, 0.0);
    for (int j = 0; j < c; ++j)
      for (int l = 0; l < k; ++l)
        for (int i = 0; i < r; ++i) C[i + size_t{1} * r * j] += A[i + size_t{1} * r * l] * B[l + size_t{1} * k * j];
    return C;
  };
  auto place_T = [&](Dense& Mat, const Dense& T) {
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < nc; ++i) Mat[i + size_t{1} * n * (nc + j)] = T[i + size_t{1} * nc * j];
  };
  if (master) {
    Sf = unpack(S, n), Ff = unpack(F, n);
    Sco = sub(Sf, n, 0, nc, nc, no);
    Dense T = bm(Ac, Sco, nc, nc, no);
    for (double& x : T) x = -x;
    for (int i = 0; i < n; ++i) Mx[i + size_t{1} * n * i] = 1.0;
    place_T(Mx, T);
    Dense Stl = tmt(Mx, Sf, Mx, n), Ftl = tmt(Mx, Ff, Mx, n);
    drop_cv(Ftl, nc, n);
    pack_into(St.data(), Stl, n);
    pack_into(Ft.data(), Ftl, n);
    for (int k = 0; k < count; ++k) {
      const Dense dSf = unpack(dS + np * k, n), dFf = unpack(dF + np * k, n);
      const Dense dScc = sub(dSf, n, 0, 0, nc, nc), dSco = sub(dSf, n, 0, nc, nc, no);
      Dense dA = bm(bm(Ac, dScc, nc, nc, nc), Ac, nc, nc, nc);
      for (double& x : dA) x = -x;
      // dT = -A_c dS_co - dA_c S_co.
      Dense dT = add(bm(Ac, dSco, nc, nc, no), bm(dA, Sco, nc, nc, no));
      for (double& x : dT) x = -x;
      Dense dM(static_cast<size_t>(n) * n, 0.0);
      place_T(dM, dT);
      Dense dStl = add(add(tmt(dM, Sf, Mx, n), tmt(Mx, dSf, Mx, n)), tmt(Mx, Sf, dM, n));
      Dense dFtl = add(add(tmt(dM, Ff, Mx, n), tmt(Mx, dFf, Mx, n)), tmt(Mx, Ff, dM, n));
      drop_cv(dFtl, nc, n);
      pack_into(dSt.data() + np * k, dStl, n);
      pack_into(dFt.data() + np * k, dFtl, n);
      dMx[k] = std::move(dM);
      dAc[k] = std::move(dA);
    }
  }
  // The functional of the projected pair.
  std::vector<double> Dt(np), Wt(np), dDt(np * count), dWt(np * count);
  eo(E, Dt.data(), Wt.data(), dDt.data(), dWt.data(), w, Ft.data(), St.data(), dFt.data(), dSt.data(), n, na, nb, count,
     local);
  if (!master) return;
  const Dense Dl = unpack(Dt.data(), n);
  Dense Wl = unpack(Wt.data(), n);  // W~ = -Wn~
  for (double& x : Wl) x = -x;
  // G_T and Q, and their use in Wn.
  auto gradient_T = [&](const Dense& GM) { return sub(GM, n, 0, nc, nc, no); };
  auto finish_W = [&](Dense& Wf, const Dense& AGa, const Dense& core) {
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < nc; ++i) {
        const double x = -0.5 * AGa[i + size_t{1} * nc * j];
        Wf[i + size_t{1} * n * (nc + j)] += x;
        Wf[nc + j + size_t{1} * n * i] += x;
      }
    for (int j = 0; j < nc; ++j)
      for (int i = 0; i < nc; ++i) Wf[i + size_t{1} * n * j] += core[i + size_t{1} * nc * j];
  };
  auto transpose = [](const Dense& A, int r, int c) {
    Dense B(A.size());
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < r; ++i) B[j + size_t{1} * c * i] = A[i + size_t{1} * r * j];
    return B;
  };
  auto sym_q = [&](const Dense& X, const Dense& G) {  // (X G^T + G X^T) / 2, nc x nc
    Dense Q = add(bm(X, transpose(G, nc, no), nc, no, nc), bm(G, transpose(X, nc, no), nc, no, nc));
    for (double& x : Q) x *= 0.5;
    return Q;
  };
  const Dense GM = add(mm(Ff, mm(Mx, Dl, n), n), mm(Sf, mm(Mx, Wl, n), n), -1.0);
  Dense GT = gradient_T(GM);
  for (double& x : GT) x *= 2.0;
  const Dense Q = sym_q(Sco, GT);
  Dense Df = mmt(Mx, Dl, Mx, n), Wf = mmt(Mx, Wl, Mx, n);
  for (double& x : Wf) x = -x;
  finish_W(Wf, bm(Ac, GT, nc, nc, no), bm(bm(Ac, Q, nc, nc, nc), Ac, nc, nc, nc));
  pack_into(D, Df, n);
  pack_into(Wn, Wf, n);
  for (int k = 0; k < count; ++k) {
    const Dense dSf = unpack(dS + np * k, n), dFf = unpack(dF + np * k, n);
    const Dense dSco = sub(dSf, n, 0, nc, nc, no);
    const Dense& dM = dMx[k];
    const Dense& dA = dAc[k];
    const Dense dDl = unpack(dDt.data() + np * k, n);
    Dense dWl = unpack(dWt.data() + np * k, n);
    for (double& x : dWl) x = -x;
    const Dense dDf = add(add(mmt(dM, Dl, Mx, n), mmt(Mx, dDl, Mx, n)), mmt(Mx, Dl, dM, n));
    const Dense dGF = add(add(mm(dFf, mm(Mx, Dl, n), n), mm(Ff, mm(dM, Dl, n), n)), mm(Ff, mm(Mx, dDl, n), n));
    const Dense dGS = add(add(mm(dSf, mm(Mx, Wl, n), n), mm(Sf, mm(dM, Wl, n), n)), mm(Sf, mm(Mx, dWl, n), n));
    Dense dGT = gradient_T(add(dGF, dGS, -1.0));
    for (double& x : dGT) x *= 2.0;
    const Dense dQ = add(sym_q(Sco, dGT), sym_q(dSco, GT));
    Dense dWf = add(add(mmt(dM, Wl, Mx, n), mmt(Mx, dWl, Mx, n)), mmt(Mx, Wl, dM, n));
    for (double& x : dWf) x = -x;
    const Dense core = add(add(bm(bm(dA, Q, nc, nc, nc), Ac, nc, nc, nc), bm(bm(Ac, dQ, nc, nc, nc), Ac, nc, nc, nc)),
                           bm(bm(Ac, Q, nc, nc, nc), dA, nc, nc, nc));
    finish_W(dWf, add(bm(Ac, dGT, nc, nc, no), bm(dA, GT, nc, nc, no)), core);
    pack_into(dD + np * k, dDf, n);
    pack_into(dWn + np * k, dWf, n);
  }
}

}  // namespace

}  // namespace qv
