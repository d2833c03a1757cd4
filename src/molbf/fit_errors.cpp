// Charge-constrained fit of a molecule's density in the contracted fit
// functions and its derivatives.
//
// With x = c0 + Co y, Ao = Co^T A Co, u = Co^T (v - A c0), so = Co^T s:
//   e0 = min_y 1/2 x^T A x - x^T v  subject to s^T x = N,
//   e1 = 1/3 sum_k min_y 1/2 y^T Ao y - y^T Co^T p_k  subject to so^T y = 0,
// measured from the full-basis values e0ref, e1ref (mdf_DJm): both are half
// the A-norm of the distance to the full-basis fit, so never negative. The
// minimiser is y = R (u - lambda so), R = Ao^-1 (|mu|^-1 of its eigenvalues),
// lambda from the constraint; without a positive so^T R so the constraint is
// dropped. By the envelope theorem de/dCo = g y^T and de/dc0 = g with the
// stationarity residual g = A x - v + lambda s. Along a direction (dCo, dc0)
// the bordered system Ao dy + dlambda so = du - dAo y - lambda dso,
// so^T dy = -(s^T dc0 + dso^T y) gives dy and dlambda, and
// d(g y^T) = dg y^T + g dy^T with dg = A (dc0 + dCo y + Co dy) + dlambda s.
//
// mdf_FJ_1p gives the same errors with the coefficients -y of the fits.
//
// Tests: tests/molbf/fit_errors_test.cpp (the errors against the distance to
// the full fit, the derivatives against central differences).
#include "molbf/fit_errors.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Row and column maps of the contraction matrix of one molecule.
struct Contraction {
  int64_t nf = 0, K = 0;
  std::vector<int64_t> atom_row;  // first primitive function of each atom
  std::vector<int64_t> atom_col;  // first contracted function of each atom
};

Contraction layout(const int32_t* elements, const int32_t* L, const int32_t* const* n, const int32_t* const* c,
                   const int32_t* const* o, int natoms) {
  Contraction t;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    t.atom_row.push_back(t.nf);
    t.atom_col.push_back(t.K);
    for (int l = 0; l <= L[z]; ++l) {
      t.nf += int64_t{2 * l + 1} * n[z][l];
      t.K += int64_t{2 * l + 1} * (c[z][l] + o[z][l]);
    }
  }
  return t;
}

// Co (nf x K, column after column) from the element blocks B.
void contract(double* Co, double** const* B, const Contraction& t, const int32_t* elements, const int32_t* L,
              const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, int natoms) {
  for (int64_t i = 0; i < t.nf * t.K; ++i) Co[i] = 0.0;
  if (B == nullptr) return;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    int64_t row = t.atom_row[static_cast<size_t>(a)], col = t.atom_col[static_cast<size_t>(a)];
    for (int l = 0; l <= L[z]; ++l) {
      const int g = 2 * l + 1, nl = n[z][l], kl = c[z][l] + o[z][l];
      for (int j = 0; j < kl; ++j)
        for (int m = 0; m < g; ++m)
          for (int i = 0; i < nl; ++i)
            Co[(col + int64_t{j} * g + m) * t.nf + row + int64_t{i} * g + m] = B[z][l][int64_t{j} * nl + i];
      row += int64_t{g} * nl;
      col += int64_t{g} * kl;
    }
  }
}

// The transpose of contract: adds to the element
// blocks out the sums over atoms and components of G (nf x K).
void spread(double** const* out, const double* G, const Contraction& t, const int32_t* elements, const int32_t* L,
            const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    int64_t row = t.atom_row[static_cast<size_t>(a)], col = t.atom_col[static_cast<size_t>(a)];
    for (int l = 0; l <= L[z]; ++l) {
      const int g = 2 * l + 1, nl = n[z][l], kl = c[z][l] + o[z][l];
      for (int j = 0; j < kl; ++j)
        for (int m = 0; m < g; ++m)
          for (int i = 0; i < nl; ++i)
            out[z][l][int64_t{j} * nl + i] += G[(col + int64_t{j} * g + m) * t.nf + row + int64_t{i} * g + m];
      row += int64_t{g} * nl;
      col += int64_t{g} * kl;
    }
  }
}

// The fixed-function vector over the primitive functions (function 0 of the
// C0 blocks on each atom's s functions), and the transpose: per-element sums.
void fixed_vector(double* x, const double* const* B, const Contraction& t, const int32_t* elements,
                  const int32_t* L, const int32_t* const* n, int natoms) {
  for (int64_t i = 0; i < t.nf; ++i) x[i] = 0.0;
  if (B == nullptr) return;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    if (L[z] < 0) continue;
    for (int i = 0; i < n[z][0]; ++i) x[t.atom_row[static_cast<size_t>(a)] + i] = B[z][i];
  }
}

void fixed_spread(double* const* out, const double* g, const Contraction& t, const int32_t* elements,
                  const int32_t* L, const int32_t* const* n, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    if (L[z] < 0) continue;
    for (int i = 0; i < n[z][0]; ++i) out[z][i] += g[t.atom_row[static_cast<size_t>(a)] + i];
  }
}

using Vec = std::vector<double>;

double dotv(const double* a, const double* b, int64_t m) {
  double s = 0.0;
  for (int64_t i = 0; i < m; ++i) s += a[i] * b[i];
  return s;
}

// y = M x for a full symmetric m x m matrix M.
Vec symv(const Vec& M, const double* x, int64_t m) {
  Vec y(static_cast<size_t>(m), 0.0);
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < m; ++i) y[static_cast<size_t>(i)] += M[static_cast<size_t>(i + m * j)] * x[j];
  return y;
}

// y = Co^T x (K values) and y = Co x (nf values).
Vec ctv(const double* Co, const double* x, const Contraction& t) {
  Vec y(static_cast<size_t>(t.K));
  for (int64_t k = 0; k < t.K; ++k) y[static_cast<size_t>(k)] = dotv(Co + k * t.nf, x, t.nf);
  return y;
}
Vec cv(const double* Co, const double* y, const Contraction& t) {
  Vec x(static_cast<size_t>(t.nf), 0.0);
  for (int64_t k = 0; k < t.K; ++k)
    for (int64_t i = 0; i < t.nf; ++i) x[static_cast<size_t>(i)] += Co[k * t.nf + i] * y[k];
  return x;
}

}  // namespace

static void fit_molecule(double* errors, double* X, double* const* gC0, double** const* gC, double* const* hC0, double** const* hC,
               const double* const* C0, double w, double w1, double** const* C, const double* const* dC0,
               double** const* dC, double** const* sdf, const double* A, const double* V, const int32_t* elements,
               const int32_t* L, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
               int natoms, double N) {
  const Contraction t = layout(elements, L, n, c, o, natoms);
  const int64_t nf = t.nf, K = t.K;
  const bool second = hC != nullptr || hC0 != nullptr;
  Vec Af(static_cast<size_t>(nf * nf));
  for (int64_t i = 0; i < nf; ++i)
    for (int64_t j = 0; j < nf; ++j) Af[static_cast<size_t>(i + nf * j)] = A[packed_index(i, j)];
  Vec Co(static_cast<size_t>(nf * K)), dCo(static_cast<size_t>(nf * K)), c0(static_cast<size_t>(nf)),
      dc0(static_cast<size_t>(nf)), s(static_cast<size_t>(nf), 0.0);
  contract(Co.data(), C, t, elements, L, n, c, o, natoms);
  fixed_vector(c0.data(), C0, t, elements, L, n, natoms);
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    if (L[z] >= 0)
      for (int i = 0; i < n[z][0]; ++i) s[static_cast<size_t>(t.atom_row[static_cast<size_t>(a)] + i)] = sdf[z][0][i];
  }
  // AC = A Co, Ao = Co^T A Co and R = Ao^-1 through its eigenpairs.
  Vec AC(static_cast<size_t>(nf * K));
  for (int64_t k = 0; k < K; ++k) {
    const Vec col = symv(Af, Co.data() + k * nf, nf);
    for (int64_t i = 0; i < nf; ++i) AC[static_cast<size_t>(k * nf + i)] = col[static_cast<size_t>(i)];
  }
  Vec R(static_cast<size_t>(K * K), 0.0);
  if (K > 0) {
    double* work = arena_alloc<double>(K * (K + 1) / 2 + K * K + K);
    double* Ap = work;
    double* U = Ap + K * (K + 1) / 2;
    double* mu = U + K * K;
    for (int64_t i = 0; i < K; ++i)
      for (int64_t j = 0; j <= i; ++j) Ap[packed_index(i, j)] = dotv(Co.data() + i * nf, AC.data() + j * nf, nf);
    diagm(Ap, U, mu, static_cast<int>(K));
    for (int64_t q = 0; q < K; ++q) {
      const double f = 1.0 / std::fabs(mu[q]);
      for (int64_t j = 0; j < K; ++j)
        for (int64_t i = 0; i < K; ++i) R[static_cast<size_t>(i + K * j)] += f * U[q * K + i] * U[q * K + j];
    }
    arena_free(work);
  }
  const Vec Ac0 = symv(Af, c0.data(), nf);
  const Vec so = ctv(Co.data(), s.data(), t);
  const Vec tR = symv(R, so.data(), K);
  const double sigma = dotv(so.data(), tR.data(), K);
  const double iota = sigma > 0.0 ? 1.0 / sigma : 0.0;
  const double q0 = dotv(c0.data(), s.data(), nf);
  // Right-hand sides: u for the density, Co^T p_k for the polarisations;
  // targets of the constraint N - q0 and 0.
  Vec rhs[4], y[4], g[4];
  double lambda[4];
  Vec vmAc0(static_cast<size_t>(nf));
  for (int64_t i = 0; i < nf; ++i) vmAc0[static_cast<size_t>(i)] = V[i] - Ac0[static_cast<size_t>(i)];
  rhs[0] = ctv(Co.data(), vmAc0.data(), t);
  for (int k = 1; k < 4; ++k) rhs[k] = ctv(Co.data(), V + k * nf, t);
  double e[4];
  for (int q = 0; q < 4; ++q) {
    y[q] = symv(R, rhs[q].data(), K);
    const double target = q == 0 ? N - q0 : 0.0;
    lambda[q] = -iota * (target - dotv(so.data(), y[q].data(), K));
    for (int64_t k = 0; k < K; ++k) y[q][static_cast<size_t>(k)] -= lambda[q] * tR[static_cast<size_t>(k)];
    // 1/2 y^T Ao y - y^T rhs, with Ao y = rhs - lambda so at the minimiser.
    e[q] = -0.5 * dotv(y[q].data(), rhs[q].data(), K) - 0.5 * lambda[q] * dotv(y[q].data(), so.data(), K);
    Vec x = cv(Co.data(), y[q].data(), t);
    if (q == 0)
      for (int64_t i = 0; i < nf; ++i) x[static_cast<size_t>(i)] += c0[static_cast<size_t>(i)];
    g[q] = symv(Af, x.data(), nf);
    for (int64_t i = 0; i < nf; ++i)
      g[q][static_cast<size_t>(i)] += lambda[q] * s[static_cast<size_t>(i)] - V[q * nf + i];
  }
  errors[0] = 0.5 * dotv(c0.data(), Ac0.data(), nf) - dotv(c0.data(), V, nf) + e[0];
  if (X != nullptr)
    for (int q = 0; q < 4; ++q)
      for (int64_t k = 0; k < K; ++k) X[q * K + k] = -y[q][static_cast<size_t>(k)];
  errors[1] = (e[1] + e[2] + e[3]) / 3.0;
  const double f[4] = {w, w * w1 / 3.0, w * w1 / 3.0, w * w1 / 3.0};
  // Gradient blocks: G = sum_q f_q g_q y_q^T.
  Vec G(static_cast<size_t>(nf * K), 0.0);
  for (int q = 0; q < 4; ++q)
    for (int64_t k = 0; k < K; ++k)
      for (int64_t i = 0; i < nf; ++i)
        G[static_cast<size_t>(k * nf + i)] += f[q] * g[q][static_cast<size_t>(i)] * y[q][static_cast<size_t>(k)];
  if (gC != nullptr) spread(gC, G.data(), t, elements, L, n, c, o, natoms);
  if (gC0 != nullptr) {
    Vec g0(g[0]);
    for (double& x : g0) x *= w;
    fixed_spread(gC0, g0.data(), t, elements, L, n, natoms);
  }
  if (!second) return;
  contract(dCo.data(), dC, t, elements, L, n, c, o, natoms);
  fixed_vector(dc0.data(), dC0, t, elements, L, n, natoms);
  const Vec dso = ctv(dCo.data(), s.data(), t);
  const Vec Adc0 = symv(Af, dc0.data(), nf);
  Vec dG(static_cast<size_t>(nf * K), 0.0), dg0;
  for (int q = 0; q < 4; ++q) {
    // dAo y = dCo^T A Co y + Co^T A dCo y; du.
    const Vec Cy = cv(Co.data(), y[q].data(), t), dCy = cv(dCo.data(), y[q].data(), t);
    const Vec ACy = symv(Af, Cy.data(), nf), AdCy = symv(Af, dCy.data(), nf);
    const Vec t1 = ctv(dCo.data(), ACy.data(), t), t2 = ctv(Co.data(), AdCy.data(), t);
    Vec du;
    if (q == 0) {
      du = ctv(dCo.data(), vmAc0.data(), t);
      const Vec t3 = ctv(Co.data(), Adc0.data(), t);
      for (int64_t k = 0; k < K; ++k) du[static_cast<size_t>(k)] -= t3[static_cast<size_t>(k)];
    } else {
      du = ctv(dCo.data(), V + q * nf, t);
    }
    Vec r1(static_cast<size_t>(K));
    for (int64_t k = 0; k < K; ++k) {
      const size_t kk = static_cast<size_t>(k);
      r1[kk] = du[kk] - t1[kk] - t2[kk] - lambda[q] * dso[kk];
    }
    const double r2 = -(q == 0 ? dotv(s.data(), dc0.data(), nf) : 0.0) - dotv(dso.data(), y[q].data(), K);
    Vec dy = symv(R, r1.data(), K);
    const double dlambda = iota * (dotv(so.data(), dy.data(), K) - r2);
    for (int64_t k = 0; k < K; ++k) dy[static_cast<size_t>(k)] -= dlambda * tR[static_cast<size_t>(k)];
    Vec dx = cv(Co.data(), dy.data(), t);
    for (int64_t i = 0; i < nf; ++i)
      dx[static_cast<size_t>(i)] += dCy[static_cast<size_t>(i)] + (q == 0 ? dc0[static_cast<size_t>(i)] : 0.0);
    Vec dg = symv(Af, dx.data(), nf);
    for (int64_t i = 0; i < nf; ++i) dg[static_cast<size_t>(i)] += dlambda * s[static_cast<size_t>(i)];
    for (int64_t k = 0; k < K; ++k)
      for (int64_t i = 0; i < nf; ++i)
        dG[static_cast<size_t>(k * nf + i)] +=
            f[q] * (dg[static_cast<size_t>(i)] * y[q][static_cast<size_t>(k)] +
                    g[q][static_cast<size_t>(i)] * dy[static_cast<size_t>(k)]);
    if (q == 0) dg0 = dg;
  }
  if (hC != nullptr) spread(hC, dG.data(), t, elements, L, n, c, o, natoms);
  if (hC0 != nullptr) {
    for (double& x : dg0) x *= w;
    fixed_spread(hC0, dg0.data(), t, elements, L, n, natoms);
  }
}

void mdf_EJ_1p(double* errors, double* const* gC0, double** const* gC, double* const* hC0, double** const* hC,
               const double* const* C0, double w, double w1, double** const* C, const double* const* dC0,
               double** const* dC, double** const* sdf, const double* A, const double* V, const int32_t* elements,
               const int32_t* L, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
               int natoms, double N) {
  fit_molecule(errors, nullptr, gC0, gC, hC0, hC, C0, w, w1, C, dC0, dC, sdf, A, V, elements, L, n, c, o, natoms, N);
}

void mdf_FJ_1p(double* errors, double* X, const double* const* C0, double** const* C, double** const* sdf,
               const double* A, const double* V, const int32_t* elements, const int32_t* L, const int32_t* const* n,
               const int32_t* const* c, const int32_t* const* o, int natoms, double N) {
  fit_molecule(errors, X, nullptr, nullptr, nullptr, nullptr, C0, 0.0, 0.0, C, nullptr, nullptr, sdf, A, V, elements,
               L, n, c, o, natoms, N);
}

int mdf_nq(const int32_t* qo, const int32_t* elements, int natoms) {
  int q = 0;
  for (int a = 0; a < natoms; ++a) q += qo[elements[a]];
  return q;
}

namespace {

// -M^-1 B M^-1 for packed symmetric m x m M and B (M through its eigenpairs
// with |lambda|^-1), packed into B.
void inverse_sandwich(double* B, const double* M, int64_t m) {
  const int64_t np = m * (m + 1) / 2;
  double* work = arena_alloc<double>(np + m * m + m + 1);
  double* Mp = work;
  double* U = Mp + np;
  double* lam = U + m * m;
  for (int64_t i = 0; i < np; ++i) Mp[i] = M[i];
  diagm(Mp, U, lam, static_cast<int>(m));
  Vec Mi(static_cast<size_t>(m * m), 0.0), Bf(static_cast<size_t>(m * m));
  for (int64_t k = 0; k < m; ++k)
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < m; ++i)
        Mi[static_cast<size_t>(i + m * j)] += U[k * m + i] * U[k * m + j] / std::fabs(lam[k]);
  arena_free(work);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < m; ++j) Bf[static_cast<size_t>(i + m * j)] = B[packed_index(i, j)];
  Vec T(static_cast<size_t>(m * m), 0.0);
  for (int64_t j = 0; j < m; ++j)
    for (int64_t k = 0; k < m; ++k)
      for (int64_t i = 0; i < m; ++i)
        T[static_cast<size_t>(i + m * j)] += Mi[static_cast<size_t>(i + m * k)] * Bf[static_cast<size_t>(k + m * j)];
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int64_t k = 0; k < m; ++k) x += T[static_cast<size_t>(i + m * k)] * Mi[static_cast<size_t>(k + m * j)];
      B[packed_index(i, j)] = -x;
    }
}

// Co^T M Co packed (K), M packed (nf).
Vec congruence(const double* M, const Vec& Co, const Contraction& t) {
  Vec Mf(static_cast<size_t>(t.nf * t.nf));
  for (int64_t i = 0; i < t.nf; ++i)
    for (int64_t j = 0; j < t.nf; ++j) Mf[static_cast<size_t>(i + t.nf * j)] = M[packed_index(i, j)];
  Vec out(static_cast<size_t>(t.K * (t.K + 1) / 2 + 1));
  for (int64_t j = 0; j < t.K; ++j) {
    const Vec MC = symv(Mf, Co.data() + j * t.nf, t.nf);
    for (int64_t i = j; i < t.K; ++i)
      out[static_cast<size_t>(packed_index(i, j))] = dotv(Co.data() + i * t.nf, MC.data(), t.nf);
  }
  return out;
}

}  // namespace

void mdf_Vo_1p(double* A, double* W, double* V, double* s, const double* const* C0, double** const* C,
               const int32_t* elements, const int32_t* L, const int32_t* const* n, const int32_t* const* c,
               const int32_t* const* o, int natoms, int mode) {
  const Contraction t = layout(elements, L, n, c, o, natoms);
  const int64_t nf = t.nf, K = t.K;
  if (mode < 0) inverse_sandwich(W, A, nf);
  Vec Co(static_cast<size_t>(nf * K)), c0(static_cast<size_t>(nf));
  contract(Co.data(), C, t, elements, L, n, c, o, natoms);
  fixed_vector(c0.data(), C0, t, elements, L, n, natoms);
  Vec Af(static_cast<size_t>(nf * nf));
  for (int64_t i = 0; i < nf; ++i)
    for (int64_t j = 0; j < nf; ++j) Af[static_cast<size_t>(i + nf * j)] = A[packed_index(i, j)];
  const Vec Ac0 = symv(Af, c0.data(), nf);
  Vec r(static_cast<size_t>(nf));
  for (int64_t i = 0; i < nf; ++i) r[static_cast<size_t>(i)] = V[i] - Ac0[static_cast<size_t>(i)];
  const Vec so = ctv(Co.data(), s, t), u = ctv(Co.data(), r.data(), t);
  Vec Ao = congruence(A, Co, t), Wo = congruence(W, Co, t);
  if (mode > 0 && K > 0) inverse_sandwich(Wo.data(), Ao.data(), K);
  for (int64_t k = 0; k < K; ++k) s[k] = so[static_cast<size_t>(k)], V[k] = u[static_cast<size_t>(k)];
  for (int64_t i = 0; i < K * (K + 1) / 2; ++i) A[i] = Ao[static_cast<size_t>(i)], W[i] = Wo[static_cast<size_t>(i)];
}

}  // namespace qv
