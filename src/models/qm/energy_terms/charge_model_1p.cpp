// The charge model on one process. The bonding signature of an atom counts,
// level by level out to the depth of the "l" line, each atom's bonds
// inwards, within its level and outwards; the environment value is the
// value of the first "k" entry of the type whose rows equal the sorted
// signature. The populations are the stationary point of 1/2 q D q + u q +
// 1/2 sd x A x over x with q = k + A x, solved with the pseudo-inverse of M =
// A D A + sd A (+ 2^-40) over its eigenvalues above 2^-24.
// Tests: tests/models/qm/energy_terms/charge_model_1p_test.cpp.
#include "models/qm/energy_terms/charge_model_1p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/multipole_kernels.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// The packed triangle holds one value for (i, j) and (j, i); writing both here lets the products
// below run over plain rows and columns.
std::vector<double> dense(const double* A, int n) {
  std::vector<double> M(int64_t{n} * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M[i * n + j] = A[packed_index(i, j)];
  return M;
}

// M+ (dense) of the packed M over its eigenvalues from the first with |e| >= 2^-24 on.
std::vector<double> pseudo_inverse(std::vector<double> Mp, int n) {
  // Mp arrives by value, so whatever the eigensolver does to its argument stays inside this
  // function.
  std::vector<double> V(int64_t{n} * n), e(n), Minv(int64_t{n} * n, 0.0);
  jacdiag(Mp.data(), V.data(), e.data(), n, 0);
  // The scan stops at the first eigenvalue that is large enough and keeps everything after it, so
  // it relies on the small ones coming first. The constant vector is such a case: the rows of A
  // sum to zero, so M maps it to 2^-40 (about 9.1e-13) times itself, below the 2^-24 (about
  // 6.0e-8) cut, and it is dropped.
  int k0 = 0;
  while (k0 < n && std::fabs(e[k0]) < 5.9604644775390625e-08) ++k0;
  // Eigenvector k is row k of V, and each kept one adds its outer product divided by the size of
  // its eigenvalue. With n = 1 nothing is kept, Minv stays zero and the population is just k.
  for (int k = k0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Minv[i * n + j] += V[k * n + i] * V[k * n + j] / std::fabs(e[k]);
  return Minv;
}

// Intermediates that the populations and their gradient weights both need: A in full form, the
// pseudo-inverse of M, b = D k + u and the solution x.
struct Solve {
  std::vector<double> Ad, Minv, b, x;
};

// Setting the derivative with respect to x to zero gives (A D A + sd A) x = -A (D k + u), which is
// M x = -A b once the small diagonal shift is added.
Solve solve(const double* k, const double* u, const double* d, const double* A, int n, double sd) {
  Solve s;
  s.Ad = dense(A, n);
  std::vector<double> Mp(int64_t{n} * (n + 1) / 2);
  // M is symmetric, so only its lower triangle is formed; the triple loop costs about n^3 / 2
  // multiplications.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double m = 0;
      for (int l = 0; l < n; ++l) m += s.Ad[i * n + l] * d[l] * s.Ad[l * n + j];
      Mp[packed_index(i, j)] = m + sd * s.Ad[i * n + j] + (i == j ? 9.094947017729282e-13 : 0.0);  // 2^-40
    }
  s.Minv = pseudo_inverse(Mp, n);
  s.b.resize(n);
  for (int i = 0; i < n; ++i) s.b[i] = d[i] * k[i] + u[i];
  std::vector<double> Ab(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Ab[i] += s.Ad[i * n + j] * s.b[j];
  s.x.assign(n, 0.0);
  // Subtracting here carries the minus sign of x = -M+ A b; Ab itself is kept positive.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s.x[i] -= s.Minv[i * n + j] * Ab[j];
  return s;
}

}  // namespace

// Fills a dense n x n table of 0 and 1 from distances. The cutoff is looked up per unordered type
// pair and the distance is symmetric, so B is symmetric too, which the level counting in qm_ckbnn
// relies on.
void qm_kbnn_1p(int32_t* B, const double* X, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j) {
        // A set diagonal would make qm_ckbnn count an atom as its own neighbour within its level.
        B[i * n + j] = 0;
        continue;
      }
      const int ti = type_of(b, Z[i]), tj = type_of(b, Z[j]);
      const double rb = getd(getp(b, kind::rb), 8 * tri(ti, tj));
      double r2 = 0;
      for (int x = 0; x < 3; ++x) r2 += (X[3 * i + x] - X[3 * j + x]) * (X[3 * i + x] - X[3 * j + x]);
      // A distance equal to the cutoff still counts as a bond, while a zero or negative cutoff
      // means the pair of types never bonds.
      B[i * n + j] = rb > 0 && std::sqrt(r2) <= rb ? 1 : 0;
    }
}

// Breadth-first walk over the bonds from atom c. For a chain c-p-q and depth 1 the rows are (0, Z,
// 0, 0, 1) for c and (1, Z, 1, 0, 0) for p: q is never reached, so p's bond to it is not counted.
// The rows buffer needs room for n + 1 rows of five.
int qm_ckbnn(int32_t* rows, const int32_t* Z, const int32_t* B, int c, int n, int depth) {
  std::vector<int32_t> r(5 * n);
  for (int a = 0; a < n; ++a) {
    // Level -2 marks an atom not reached yet; those atoms are left out of the rows at the end.
    r[5 * a] = -2;
    r[5 * a + 1] = Z[a];
    r[5 * a + 2] = r[5 * a + 3] = r[5 * a + 4] = 0;
  }
  r[5 * c] = 0;
  // Handles the atoms of level j. Newly reached neighbours get level j + 1 but no counts yet; the
  // pass for j + 1 looks back and books each such bond on both ends, as inward for the outer atom
  // and outward for the inner one.
  auto count = [&](int j, bool assign) {
    for (int a = 0; a < n; ++a) {
      if (r[5 * a] != j) continue;
      for (int b2 = 0; b2 < n; ++b2) {
        if (!B[a * n + b2]) continue;
        const int lb = r[5 * b2];
        if (lb < 0) {
          if (assign) r[5 * b2] = j + 1;
        } else if (lb == j) {
          ++r[5 * a + 3];
        } else if (lb == j - 1) {
          ++r[5 * b2 + 4];
          ++r[5 * a + 2];
        }
      }
    }
  };
  for (int j = 0; j < depth; ++j) count(j, true);
  // The last level still needs its inward and same-level counts, and the level before it its
  // outward ones, but no further atoms may be added.
  if (depth >= 0) count(depth, false);
  int m = 0;
  for (int a = 0; a < n; ++a)
    if (r[5 * a] >= 0) {
      for (int f = 0; f < 5; ++f) rows[5 * m + f] = r[5 * a + f];
      ++m;
    }
  const int32_t end[5] = {-1, 0, 0, 0, 0};
  for (int f = 0; f < 5; ++f) rows[5 * m + f] = end[f];
  return m;
}

// Lexicographic order with the level first, so sorted rows run from the centre outwards and then
// by atomic number.
int qm_ckb_cmp(const int32_t* a, const int32_t* b) {
  for (int f = 0; f < 5; ++f)
    if (a[f] != b[f]) return a[f] < b[f] ? -1 : 1;
  return 0;
}

// Both lists must end in a row with a negative level, since that is the only stop. When one list
// is a prefix of the other, the shorter sorts first.
int qm_ckb_cmpn(const int32_t* a, const int32_t* b) {
  for (;; a += 5, b += 5) {
    const bool ea = a[0] < 0, eb = b[0] < 0;
    if (ea || eb) return ea && eb ? 0 : ea ? -1 : 1;
    const int c = qm_ckb_cmp(a, b);
    if (c != 0) return c;
  }
}

void qm_qkbnn_1p(double* k, const int32_t* Z, const int32_t* B, const char* b, int n) {
  const int depth = geti(b, kLFirst);
  std::vector<int32_t> rows(5 * (n + 1)), sorted(5 * (n + 1));
  const char* first = getp(b, kind::kfirst);
  for (int i = 0; i < n; ++i) {
    const int m = qm_ckbnn(rows.data(), Z, B, i, n, depth);
    std::vector<int> idx(m);
    for (int q = 0; q < m; ++q) idx[q] = q;
    // Sorting makes the signature independent of the order of the atoms in the input. Rows that
    // compare equal are identical, so an unstable sort is enough.
    std::sort(idx.begin(), idx.end(), [&](int x, int y) { return qm_ckb_cmp(&rows[5 * x], &rows[5 * y]) < 0; });
    for (int q = 0; q < m; ++q)
      for (int f = 0; f < 5; ++f) sorted[5 * q + f] = rows[5 * idx[q] + f];
    for (int f = 0; f < 5; ++f) sorted[5 * m + f] = rows[5 * m + f];
    const int t = type_of(b, Z[i]);
    k[i] = 0;
    bool found = false;
    if (geti(b, kNk) > 0)
      for (int e = geti(first, 4 * t); e < geti(first, 4 * (t + 1)) && !found; ++e) {
        const int32_t* rec = reinterpret_cast<const int32_t*>(getp(getp(b, kind::kentry), 8 * int64_t{e}));
        int q = 0;
        for (; q <= m; ++q) {
          // A match needs both lists to end at the same row, so a stored signature that is only a
          // prefix of the atom's is rejected. Row m of sorted is the terminator, which stops the
          // loop by q = m at the latest.
          const bool end_e = rec[5 * q] < 0, end_s = sorted[5 * q] < 0;
          if (end_e || end_s) {
            found = end_e && end_s;
            break;
          }
          if (qm_ckb_cmp(&rec[5 * q], &sorted[5 * q]) != 0) break;
        }
        if (found) k[i] = getd(getp(b, kind::kval), 8 * int64_t{e});
      }
    // Without a match the value stays 0, the signature is printed with its terminator row, and the
    // loop goes on to the next atom.
    if (!found) {
      std::printf("error:\n");
      primat(sorted.data(), m + 1, 5, 0);
    }
  }
}

void qm_u0d_1p(double* u, double* d, const int32_t* Z, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const char* p = getp(b, kind::una) + 16 * int64_t{type_of(b, Z[i])};
    u[i] = getd(p, 0);
    d[i] = getd(p, 8);
  }
}

// Starts from the same per-type pair as qm_u0d_1p and adds one term per other atom to U; d does
// not depend on the geometry.
void qm_Ud_1p(double* U, double* d, const double* X, const int32_t* Z, const char* b, int n) {
  const int nt = ntypes(b);
  for (int i = 0; i < n; ++i) {
    const int ti = type_of(b, Z[i]);
    const char* p = getp(b, kind::una) + 16 * int64_t{ti};
    U[i] = getd(p, 0);
    d[i] = getd(p, 8);
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const int tj = type_of(b, Z[j]);
      double v;
      // The pair table is ordered, not symmetric: the type of the atom receiving the term is the
      // minor index, so swapping ti and tj picks another record.
      qm_Udij(&v, X + 3 * i, X + 3 * j, getp(b, kind::unb) + kPairRecordBytes * (int64_t{tj} * nt + ti),
              reinterpret_cast<const double*>(getp(b, kind::aunb) + 16 * int64_t{ti}),
              reinterpret_cast<const double*>(getp(b, kind::aunb) + 16 * int64_t{tj}),
              getd(getp(b, kind::r0), 8 * ti) + getd(getp(b, kind::r0), 8 * tj));
      U[i] += v;
    }
  }
}

void qm_An_1p(double* A, const double* X, const int32_t* Z, const char* b, int n) {
  for (int64_t q = 0; q < int64_t{n} * (n + 1) / 2; ++q) A[q] = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int ti = type_of(b, Z[i]), tj = type_of(b, Z[j]);
      double a;
      qm_Aij(&a, X + 3 * j, X + 3 * i, getp(b, kind::sdb) + kPairRecordBytes * tri(class_of(b, ti), class_of(b, tj)),
             reinterpret_cast<const double*>(getp(b, kind::asdb) + 16 * int64_t{tj}),
             reinterpret_cast<const double*>(getp(b, kind::asdb) + 16 * int64_t{ti}),
             getd(getp(b, kind::r0), 8 * ti) + getd(getp(b, kind::r0), 8 * tj), 0);
      A[packed_index(i, j)] = a;
      // Taking each off-diagonal value from both diagonals makes every row sum to zero. Two atoms
      // with value a give rows (-a, a) and (a, -a).
      A[packed_index(i, i)] -= a;
      A[packed_index(j, j)] -= a;
    }
}

// Because the columns of A sum to zero as well, A x only moves population between atoms and the
// sum of q equals the sum of k.
void qm_qA_1p(double* q, const double* k, const double* u, const double* d, const double* A, int n, double sd) {
  const Solve s = solve(k, u, d, A, n, sd);
  for (int i = 0; i < n; ++i) {
    q[i] = k[i];
    for (int j = 0; j < n; ++j) q[i] += s.Ad[i * n + j] * s.x[j];
  }
}

// Adjoint form: y = -M+ A X is found once, so no derivative of x for each element of A is needed.
// Varying A in X^T A x and in M x = -A b then gives the outer products X x, y b, y (D A x), (D A
// y) x and sd y x. The vectors k, u and d are held fixed.
void qm_uA_1p(double* W, const double* Xv, const double* k, const double* u, const double* d, const double* A,
              double sd, int n) {
  const Solve s = solve(k, u, d, A, n, sd);
  std::vector<double> AX(n, 0.0), y(n, 0.0), DAx(n, 0.0), DAy(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) AX[i] += s.Ad[i * n + j] * Xv[j];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) y[i] -= s.Minv[i * n + j] * AX[j];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      DAx[i] += s.Ad[i * n + j] * s.x[j];
      DAy[i] += s.Ad[i * n + j] * y[j];
    }
    DAx[i] *= d[i];
    DAy[i] *= d[i];
  }
  // A is symmetric, so each outer product is split evenly over (i, j) and (j, i); one packed
  // element holds half of the total for the pair, and qm_AxWn_1p doubles it.
  auto sym = [](const std::vector<double>& a, const std::vector<double>& c, int i, int j) {
    return 0.5 * (a[i] * c[j] + c[i] * a[j]);
  };
  const std::vector<double> X(Xv, Xv + n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      W[packed_index(i, j)] = sym(X, s.x, i, j) + sym(y, s.b, i, j) + sym(y, DAx, i, j) + sym(s.x, DAy, i, j) +
                   sd * sym(y, s.x, i, j);
}

// Adds to g without clearing it. The kernel arguments repeat those of qm_An_1p, so the derivative
// belongs to the same A.
void qm_AxWn_1p(double* g, const double* W, const double* X, const int32_t* Z, const char* b, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int ti = type_of(b, Z[i]), tj = type_of(b, Z[j]);
      double gr[3];
      qm_Aij(gr, X + 3 * j, X + 3 * i, getp(b, kind::sdb) + kPairRecordBytes * tri(class_of(b, ti), class_of(b, tj)),
             reinterpret_cast<const double*>(getp(b, kind::asdb) + 16 * int64_t{tj}),
             reinterpret_cast<const double*>(getp(b, kind::asdb) + 16 * int64_t{ti}),
             getd(getp(b, kind::r0), 8 * ti) + getd(getp(b, kind::r0), 8 * tj), 1);
      // One pair value a enters A at (i, j) and (j, i) with plus and at both diagonals with minus,
      // which gives this weight.
      const double w = 2 * W[packed_index(i, j)] - W[packed_index(i, i)] - W[packed_index(j, j)];
      for (int x = 0; x < 3; ++x) {
        // gr is the derivative for atom j, passed first; the pair value depends only on relative
        // position, so atom i gets the opposite and the pair adds no net force.
        g[3 * j + x] += w * gr[x];
        g[3 * i + x] -= w * gr[x];
      }
    }
}

}  // namespace qv
