// Packed and full matrix operations: matrix-vector products, rank-one and
// rank-two updates, diagonal operations, scalings by vectors, Gershgorin
// bounds and scatter-adds through index lists.
//
// Layouts: a full m x n matrix holds (i, j) at i + m j; a packed symmetric
// matrix holds (i, j), j <= i, at i(i+1)/2 + j, its diagonal (i, i) at
// i(i+3)/2. Positions are formed in 64 bits (i(i+1)/2 and m j pass 2^31
// while the counts are 32-bit). Counts <= 0 make loops empty; nothing is
// checked and nothing is allocated.
//
// Tests: tests/numlib/numerics/matrix_ops_test.cpp (every routine against plain
// loops over the expanded matrices).
#include "numlib/numerics/matrix_ops.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

inline int64_t diag_pos(int64_t i) { return i * (i + 3) / 2; }
// Packed position of (a, b) in either order.
inline int64_t sym_pos(int64_t a, int64_t b) { return a >= b ? packed_size(a) + b : packed_size(b) + a; }

// The element moved as an 8-byte word, every bit pattern intact.
inline void move_word(double* to, const double* from) { std::memcpy(to, from, sizeof(double)); }

// Sum of abs(A(i, j)) over j != i: packed row i left of the diagonal, then
// the column below it.
double offdiag_abs(const double* A, int64_t i, int64_t n) {
  double r = 0.0;
  const int64_t p = packed_size(i);
  for (int64_t j = 0; j < i; ++j) r += std::fabs(A[p + j]);
  for (int64_t k = i + 1; k < n; ++k) r += std::fabs(A[packed_size(k) + i]);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Matrix-vector products and updates.

void mulmv(const double* A, const double* x, double* y, int n, int m, int code, double alpha, double beta) {
  scale(y, n, beta);
  if (code > 0) {
    for (int64_t j = 0; j < m; ++j) add(y, A + int64_t{n} * j, n, alpha * x[j]);
  } else if (code < 0) {
    for (int64_t i = 0; i < n; ++i) y[i] += alpha * dot(A + int64_t{m} * i, x, m);
  } else {
    // Row i of the triangle serves y(i) through its i + 1 elements and
    // y(0 ... i-1) through its off-diagonal ones: each off-diagonal element twice.
    for (int64_t i = 0; i < n; ++i) {
      const double* row = A + packed_size(i);
      y[i] += alpha * dot(row, x, i + 1);
      add(y, row, i, alpha * x[i]);
    }
  }
}

void mulvm(double* A, const double* x, const double* y, int n, int m, int code, double alpha, double beta) {
  if (code == 1) {
    for (int64_t j = 0; j < m; ++j) {
      double* col = A + int64_t{n} * j;
      if (beta != 1.0) scale(col, n, beta);
      add(col, x, n, alpha * y[j]);
    }
  } else if (code == -1) {
    for (int64_t i = 0; i < n; ++i) {
      double* row = A + int64_t{m} * i;
      if (beta != 1.0) scale(row, m, beta);
      add(row, y, m, alpha * x[i]);
    }
  } else if (code == 0) {
    for (int64_t i = 0; i < n; ++i) {
      double* row = A + packed_size(i);
      if (beta != 1.0) scale(row, i + 1, beta);
      add(row, x, i + 1, 0.5 * alpha * y[i]);
      add(row, y, i + 1, 0.5 * alpha * x[i]);
    }
  }
}

void addvv(double* A, const double* u, const double* w, int m, int n, int full, double x) {
  if (full != 0) {
    for (int64_t j = 0; j < n; ++j) {
      double* col = A + int64_t{m} * j;
      for (int64_t i = 0; i < m; ++i) col[i] += x * (u[i] + w[j]);
    }
  } else {
    for (int64_t i = 0; i < m; ++i) {
      double* row = A + packed_size(i);
      for (int64_t j = 0; j <= i; ++j) row[j] += x * (u[i] + u[j]);
    }
  }
}

// ---------------------------------------------------------------------------
// Diagonal operations.

void idenm(double* A, int n, int full, double x) {
  for (int64_t i = 0; i < n; ++i) A[full != 0 ? i * (int64_t{n} + 1) : diag_pos(i)] += x;
}

void add1m(double* A, int first, int n, double x) {
  for (int64_t i = first; i < int64_t{first} + n; ++i) A[diag_pos(i)] += x;
}

void clear1m(double* A, int first, int n, double x) {
  for (int64_t i = first; i < int64_t{first} + n; ++i) A[diag_pos(i)] = x;
}

void scal1m(double* A, int n, double x) {
  for (int64_t i = 0; i < n; ++i) A[diag_pos(i)] *= x;
}

void zer0m(double* A, int n) {
  for (int64_t i = 0; i < n; ++i) A[diag_pos(i)] = 0.0;
}

void addvm(double* A, const double* v, int first, int n, int ld, double x) {
  for (int64_t k = 0; k < n; ++k) {
    const int64_t i = first + k;
    A[ld != 0 ? i * (ld + int64_t{1}) : diag_pos(i)] += x * v[k];
  }
}

void movvm(const double* A, double* v, int first, int n, int ld) {
  for (int64_t k = 0; k < n; ++k) {
    const int64_t i = first + k;
    v[k] = A[ld != 0 ? i * (ld + int64_t{1}) : diag_pos(i)];
  }
}

void add0m(double* A, const double* B, int first, int n) {
  for (int64_t k = 0; k < n; ++k) {
    double* a = A + (packed_size(first + k) + first);
    const double* b = B + packed_size(k);
    for (int64_t l = 0; l <= k; ++l) a[l] += b[l];
  }
}

double annmin(const double* A, int n) {
  if (n <= 0) return 0.0;
  double lo = A[0] - offdiag_abs(A, 0, n);
  for (int64_t i = 1; i < n; ++i) lo = std::min(lo, A[diag_pos(i)] - offdiag_abs(A, i, n));
  return lo;
}

double annmax(const double* A, int n) {
  if (n <= 0) return 0.0;
  double hi = A[0] + offdiag_abs(A, 0, n);
  for (int64_t i = 1; i < n; ++i) hi = std::max(hi, A[diag_pos(i)] + offdiag_abs(A, i, n));
  return hi;
}

// ---------------------------------------------------------------------------
// Whole-matrix combinations and scalings.

void addm(double* A, const double* B, int n, int full, double x) {
  const int64_t nn = n;
  if (full == 0) {
    for (int64_t i = 0; i < nn; ++i) {
      double* row = A + packed_size(i);
      for (int64_t j = 0; j <= i; ++j) row[j] += 0.5 * x * (B[i + nn * j] + B[j + nn * i]);
    }
  } else {
    for (int64_t i = 0; i < nn; ++i) {
      const double* row = B + packed_size(i);
      for (int64_t j = 0; j < i; ++j) {
        const double s = x * row[j];
        A[i + nn * j] += s;
        A[j + nn * i] += s;
      }
      A[i + nn * i] += x * row[i];
    }
  }
}

// For the packed A every element goes to the packed position of its pair, so
// a block that strays across the diagonal lands on its mirror instead of
// outside the triangle.
void addnn(double* A, const double* B, int row0, int col0, int brows, int bcols, double x, int ld) {
  const int64_t br = brows;
  if (ld >= 1) {
    for (int64_t l = 0; l < bcols; ++l) {
      double* a = A + (row0 + int64_t{ld} * (col0 + l));
      const double* b = B + br * l;
      for (int64_t k = 0; k < br; ++k) a[k] += x * b[k];
    }
  } else if (row0 == col0) {
    // Square diagonal block: its upper triangle (k <= l) only.
    for (int64_t l = 0; l < br; ++l) {
      double* a = A + (packed_size(col0 + l) + row0);
      const double* b = B + br * l;
      for (int64_t k = 0; k <= l; ++k) a[k] += x * b[k];
    }
  } else {
    for (int64_t l = 0; l < bcols; ++l) {
      for (int64_t k = 0; k < br; ++k) A[sym_pos(row0 + k, col0 + l)] += x * B[k + br * l];
    }
  }
}

void mulnn(double* A, const double* d, int n) {
  for (int64_t i = 0; i < n; ++i) {
    double* row = A + packed_size(i);
    for (int64_t j = 0; j <= i; ++j) row[j] = d[i] * d[j] * row[j];
  }
}

void divnn(double* A, const double* e, int n) {
  for (int64_t i = 0; i < n; ++i) {
    double* row = A + packed_size(i);
    for (int64_t j = 0; j <= i; ++j) row[j] /= e[i] + e[j];
  }
}

void divmn(double* A, const double* e, const double* f, int m, int n) {
  for (int64_t j = 0; j < n; ++j) {
    double* col = A + int64_t{m} * j;
    for (int64_t i = 0; i < m; ++i) col[i] /= e[i] + f[j];
  }
}

void scalij(double* A, const double* e, int m, int n, int code) {
  if (code == 0) {
    for (int64_t i = 0; i < n; ++i) {
      double* row = A + packed_size(i);
      for (int64_t j = 0; j <= i; ++j) row[j] = (e[i] + e[j]) * row[j];
    }
  } else if (code == 1 || code == -1) {
    for (int64_t j = 0; j < n; ++j) {
      double* col = A + int64_t{m} * j;
      if (code == 1) {
        for (int64_t i = 0; i < m; ++i) col[i] *= e[j];
      } else {
        for (int64_t i = 0; i < m; ++i) col[i] *= e[i];
      }
    }
  }
}

void mulnm(double* A, const double* B, const double* v, int m, int n) {
  for (int64_t j = 0; j < n; ++j) {
    double* col = A + int64_t{m} * j;
    if (B != nullptr) {
      const double* bcol = B + int64_t{m} * j;
      for (int64_t i = 0; i < m; ++i) col[i] += v[i] * bcol[i];
    } else {
      for (int64_t i = 0; i < m; ++i) col[i] = v[i] * col[i];
    }
  }
}

void mulmn(double* A, const double* B, const double* w, int m, int n) {
  for (int64_t j = 0; j < n; ++j) {
    double* col = A + int64_t{m} * j;
    if (B != nullptr) {
      const double* bcol = B + int64_t{m} * j;
      for (int64_t i = 0; i < m; ++i) col[i] += bcol[i] * w[j];
    } else {
      for (int64_t i = 0; i < m; ++i) col[i] = col[i] * w[j];
    }
  }
}

void normm(double* A, double* d, int n) {
  for (int64_t i = 0; i < n; ++i) d[i] = std::sqrt(1.0 / A[diag_pos(i)]);
  mulnn(A, d, n);
}

void normv(double* V, const double* w, int n, int m, int type) {
  for (int64_t k = 0; k < m; ++k) {
    const double a = std::fabs(w[k]);
    double f;
    switch (type) {
      case 1:
        f = 1.0 / std::sqrt(a);
        break;
      case 2:
        f = 1.0 / std::sqrt(std::sqrt(a));
        break;
      case -1:
        f = std::sqrt(a);
        break;
      case -2:
        f = std::sqrt(std::sqrt(a));
        break;
      case 0:
        f = 1.0 / w[k];
        break;
      default:
        f = w[k];
        break;
    }
    scale(V + int64_t{n} * k, n, f);
  }
}

void dotnm(double* out, const double* A, const double* B, int n, int m) {
  for (int64_t i = 0; i < m; ++i) out[i] += dot(A + int64_t{n} * i, B + int64_t{n} * i, n);
}

// Column by column, so that every pass runs over contiguous memory.
void dotmn(double* out, const double* A, const double* B, int n, int m) {
  for (int64_t i = 0; i < m; ++i) addmuln(out, A + int64_t{n} * i, B + int64_t{n} * i, n);
}

// ---------------------------------------------------------------------------
// Index-list operations.

void addmii(double* A, const double* B, const int32_t* p, const int32_t* q, int n, int m, double x) {
  const int64_t nn = n;
  if (p != nullptr && q == nullptr) {
    for (int64_t i = 0; i < nn; ++i) {
      const double* row = B + packed_size(i);
      for (int64_t j = 0; j <= i; ++j) A[sym_pos(p[i], p[j])] += x * row[j];
    }
  } else if (p == nullptr && q != nullptr) {
    for (int64_t j = 0; j < nn; ++j) {
      for (int64_t k = 0; k <= j; ++k) A[sym_pos(q[j], q[k])] += x * B[j * nn + k];
    }
  } else if (p != nullptr) {
    // B stands for both B and B^T in the symmetric A: a diagonal position is
    // reached twice.
    for (int64_t j = 0; j < m; ++j) {
      const double* col = B + nn * j;
      for (int64_t i = 0; i < nn; ++i) {
        const double w = p[i] == q[j] ? 2.0 * x : x;
        A[sym_pos(p[i], q[j])] += w * col[i];
      }
    }
  }
}

void moviim(double* B, const double* A, const int32_t* p, const int32_t* q, int n, int m) {
  if (q == nullptr) {
    aiicopy(B, A, p, n);
    return;
  }
  for (int64_t j = 0; j < m; ++j) {
    double* col = B + int64_t{n} * j;
    for (int64_t i = 0; i < n; ++i) move_word(col + i, A + sym_pos(p[i], q[j]));
  }
}

void aiicopy(double* B, const double* A, const int32_t* p, int n) {
  for (int64_t i = 0; i < n; ++i) {
    double* row = B + packed_size(i);
    for (int64_t j = 0; j <= i; ++j) move_word(row + j, A + sym_pos(p[i], p[j]));
  }
}

}  // namespace qv
