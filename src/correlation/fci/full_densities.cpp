// One- and two-particle densities of a symmetric determinant matrix C over
// the complete layout: gamma_pq = sum_KL C_KL <L|E_pq|K> and
// Gamma_pqrs = sum_KL C_KL <L| sum_st a+ps a+rt a_st a_qs |K>, gathered in
// full n^2 and n^4 tables over each process's determinants K (K mod Nproc)
// and folded on the master: D1(p,q) is the mean of gamma_pq and gamma_qp,
// D2(P,R) half the mean of Gamma over the eight index orders of (pq|rs),
// so that sum_{P>=R} w w w (pq|rs) D2 + sum_{p>=q} w h D1 is the energy.
// Checked in the tests by that energy and against bit-pattern densities.
// For C = (x y^T + y x^T)/2 (ciDMMT) the tables are matrix products over
// the strings with one or two electrons fewer, as in ciHMMT:
//   <x|E_pq|y> = sum_K X[p] . Y[q] with X[p] = sign x[K + p][:] (each spin),
//   <x|a+c a+d a_a a_b|y> = sum_K' X[(c, d)] . Y[(b, a)] likewise,
//   <x|E^a_pq E^b_rs|y> = sum_Kb sum_Ka D_x[Ka][(r, p)] D_y[Ka][(s, q)]
// with D as ciHMMT gathers it; the symmetrised terms are the halves of
// these and their transposes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/density_walk.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace fci {

void fold_densities(const double* g, double* D1, double* D2, int n) {
  const int64_t n1 = n, n2 = n1 * n1, n3 = n2 * n1;
  const double* G = g + n2;
  const auto at = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return G[p * n3 + q * n2 + r * n1 + s]; };
  for (int64_t p = 0; p < n1; ++p)
    for (int64_t q = 0; q <= p; ++q) {
      D1[packed_size(p) + q] = 0.5 * (g[p * n1 + q] + g[q * n1 + p]);
      const int64_t P = packed_size(p) + q;
      for (int64_t r = 0; r < n1; ++r)
        for (int64_t s = 0; s <= r; ++s) {
          const int64_t R = packed_size(r) + s;
          if (R > P) break;
          D2[packed_size(P) + R] = (at(p, q, r, s) + at(q, p, r, s) + at(p, q, s, r) + at(q, p, s, r) + at(r, s, p, q) +
                                    at(s, r, p, q) + at(r, s, q, p) + at(s, r, q, p)) /
                                   16.0;
        }
    }
}

}  // namespace fci

namespace {

// Tables over this process's share, summed on the master and folded there.
template <class Term, class Skip>
void densities(Term&& term, Skip&& skip, double* D1, double* D2, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, true), B = fci::spin_strings(nb, n, true);
  std::vector<double> g = fci::density_tables(A, B, term, skip);
  mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, '+');
  if (master) fci::fold_densities(g.data(), D1, D2, n);
}

}  // namespace

void ciDMM(const double* C, double* D1, double* D2, int na, int nb, int n) {
  const int64_t NE = int64_t{ncomb(n, na)} * ncomb(n, nb), NN = packed_size(NE);
  std::vector<double> own;
  const double* c = C;
  if (!master) {
    own.assign(NN, 0.0);
    c = own.data();
  }
  mpi_message(const_cast<double*>(c), NN, kMsgDouble, 0, 'b');
  densities([&](int64_t K, int64_t L) { return c[packed_index(K, L)]; }, [](int64_t) { return false; }, D1, D2, na, nb,
            n);
}

namespace {

// Rows sign_e v[to_e][c0 .. c0 + cw) of the additions of string K into R (per x cw).
void signed_rows(const fci::Additions& A, int64_t K, const double* v, int64_t w, int64_t c0, int64_t cw, double* R) {
  for (int e = 0; e < A.per; ++e) {
    const double sg = A.sign[K * A.per + e];
    const double* vr = v + int64_t{A.to[K * A.per + e]} * w + c0;
    for (int64_t c = 0; c < cw; ++c) R[e * cw + c] = sg * vr[c];
  }
}

// P(e, f) = sum over the columns of X[e] . Y[f] for the additions of string K (rows of x, y: count x w).
void row_products(const fci::Additions& A, int64_t K, const double* x, const double* y, int64_t w,
                  std::vector<double>& X, std::vector<double>& Y, std::vector<double>& P) {
  const int e = A.per;
  P.assign(int64_t{e} * e, 0.0);
  for (int64_t c0 = 0; c0 < w; c0 += fci::kColumns) {
    const int64_t cw = std::min(fci::kColumns, w - c0);
    X.resize(e * cw);
    signed_rows(A, K, x, w, c0, cw, X.data());
    const double* Yp = X.data();
    if (y != x) {
      Y.resize(e * cw);
      signed_rows(A, K, y, w, c0, cw, Y.data());
      Yp = Y.data();
    }
    // P(i, j) column-major = sum_c X[i][c] Y[j][c].
    mulmm_ld(X.data(), static_cast<int>(cw), -1, Yp, static_cast<int>(cw), 1, P.data(), e, e, static_cast<int>(cw), e,
             1.0, 1.0);
  }
}

// The same-spin tables of the spin whose strings index the rows of x and y (count x w).
void same_spin_tables(int ne, int n, const double* x, const double* y, int64_t w, double* g) {
  const int64_t n1 = n, n2 = n1 * n1, n3 = n2 * n1;
  double* G = g + n2;
  std::vector<double> X, Y, P;
  const fci::Additions A1 = fci::string_additions(ne, n, 1), A2 = fci::string_additions(ne, n, 2);
  for (int64_t K = Iproc; K < A1.count; K += Nproc) {
    row_products(A1, K, x, y, w, X, Y, P);
    const int u = A1.per;
    for (int i = 0; i < u; ++i)
      for (int j = 0; j < u; ++j) {
        const int64_t p = A1.hi[K * u + i], q = A1.hi[K * u + j];
        g[p * n1 + q] += 0.5 * (P[i + int64_t{u} * j] + P[j + int64_t{u} * i]);
      }
  }
  for (int64_t K = Iproc; K < A2.count; K += Nproc) {
    row_products(A2, K, x, y, w, X, Y, P);
    const int64_t m = A2.per;
    for (int64_t k = 0; k < m; ++k)
      for (int64_t l = 0; l < m; ++l) {
        const int64_t c = A2.hi[K * m + k], d = A2.lo[K * m + k], b = A2.hi[K * m + l], a = A2.lo[K * m + l];
        const double v = 0.5 * (P[k + m * l] + P[l + m * k]);
        G[c * n3 + b * n2 + d * n1 + a] += v;
        G[d * n3 + b * n2 + c * n1 + a] -= v;
        G[c * n3 + a * n2 + d * n1 + b] -= v;
        G[d * n3 + a * n2 + c * n1 + b] += v;
      }
  }
}

// D[Ka][(i, q)] = sign sign v[Kb + r_i][Ka + q] for the alpha strings K0 .. K0 + nk - 1, as ciHMMT gathers them.
void gathered(const fci::Additions& Ab, const fci::Additions& Aa, int64_t Kb, int32_t K0, int32_t nk, const double* v,
              int64_t NA, int n, double* D) {
  const int ub = Ab.per, ua = Aa.per;
  const int64_t un = int64_t{ub} * n;
  std::fill(D, D + nk * un, 0.0);
  for (int32_t Ka = K0; Ka < K0 + nk; ++Ka) {
    double* Dr = D + (Ka - K0) * un;
    for (int e = 0; e < ua; ++e) {
      const int64_t at = int64_t{Ka} * ua + e, q = Aa.hi[at], ja = Aa.to[at];
      const double sa = Aa.sign[at];
      for (int i = 0; i < ub; ++i)
        Dr[i * n + q] = Ab.sign[Kb * ub + i] * sa * v[int64_t{Ab.to[Kb * ub + i]} * NA + ja];
    }
  }
}

}  // namespace

void ciDMMT(const double* x, const double* y, double* D1, double* D2, int na, int nb, int n) {
  const int64_t NA = ncomb(n, na), NB = ncomb(n, nb), NE = NA * NB, n1 = n, n2 = n1 * n1, n3 = n2 * n1;
  std::vector<double> own;
  const double *xx = x, *yy = y;
  if (!master) {
    own.assign(2 * NE, 0.0);
    yy = own.data();
    xx = yy + NE;
  }
  mpi_message(const_cast<double*>(yy), NE, kMsgDouble, 0, 'b');
  if (master && x == y) xx = yy;
  int32_t same = master && x == y ? 1 : 0;
  mpi_message(&same, 1, kMsgInt32, 0, 'b');
  if (same) xx = yy;
  else mpi_message(const_cast<double*>(xx), NE, kMsgDouble, 0, 'b');
  std::vector<double> g(n2 + n2 * n2, 0.0);
  {
    const std::vector<double> xt = fci::transposed(xx, NB, NA);
    const std::vector<double> yt = same ? std::vector<double>() : fci::transposed(yy, NB, NA);
    same_spin_tables(na, n, xt.data(), same ? xt.data() : yt.data(), NB, g.data());
  }
  same_spin_tables(nb, n, xx, yy, NA, g.data());
  // Alpha-beta: Gab(p, q, r, s) = <x|E^a_pq E^b_rs|y>, then its symmetrised half into both orders of G.
  const fci::Additions Ab = fci::string_additions(nb, n, 1), Aa = fci::string_additions(na, n, 1);
  const int ub = Ab.per;
  const int64_t un = int64_t{ub} * n1;
  std::vector<double> Gab(n2 * n2, 0.0), Dx, Dy, P;
  for (int64_t Kb = Iproc; Kb < Ab.count && Aa.count > 0; Kb += Nproc) {
    P.assign(un * un, 0.0);
    for (int32_t K0 = 0; K0 < Aa.count; K0 += fci::kStrings) {
      const int32_t nk = std::min(Aa.count - K0, fci::kStrings);
      Dx.resize(nk * un);
      gathered(Ab, Aa, Kb, K0, nk, xx, NA, n, Dx.data());
      const double* Dyp = Dx.data();
      if (!same) {
        Dy.resize(nk * un);
        gathered(Ab, Aa, Kb, K0, nk, yy, NA, n, Dy.data());
        Dyp = Dy.data();
      }
      // P((j, p), (i, q)) column-major = sum_Ka Dx[Ka][(j, p)] Dy[Ka][(i, q)].
      mulmm_ld(Dx.data(), static_cast<int>(un), 1, Dyp, static_cast<int>(un), -1, P.data(), static_cast<int>(un),
               static_cast<int>(un), nk, static_cast<int>(un), 1.0, 1.0);
    }
    const int16_t* r = Ab.hi.data() + Kb * ub;
    for (int64_t i = 0; i < ub; ++i)
      for (int64_t q = 0; q < n1; ++q)
        for (int64_t j = 0; j < ub; ++j) {
          const double* Pc = P.data() + (i * n1 + q) * un + j * n1;
          double* Gr = Gab.data() + q * n2 + r[j] * n1 + r[i];  // (p, q, r_j, r_i) at Gr[p n^3]
          for (int64_t p = 0; p < n1; ++p) Gr[p * n3] += Pc[p];
        }
  }
  double* G = g.data() + n2;
  for (int64_t p = 0; p < n1; ++p)
    for (int64_t q = 0; q < n1; ++q)
      for (int64_t r = 0; r < n1; ++r)
        for (int64_t s = 0; s < n1; ++s) {
          const double v = 0.5 * (Gab[p * n3 + q * n2 + r * n1 + s] + Gab[q * n3 + p * n2 + s * n1 + r]);
          G[p * n3 + q * n2 + r * n1 + s] += v;
          G[r * n3 + s * n2 + p * n1 + q] += v;
        }
  mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, '+');
  if (master) fci::fold_densities(g.data(), D1, D2, n);
}

}  // namespace qv
