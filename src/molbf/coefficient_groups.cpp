// Coefficient groups and the completion of read blocks.
//
// In a group, line i of an l block holds coefficient i of every written
// function (the columns), so a block reads back into the rows of the square
// block (function j at offset j n). The completion keeps the span of the
// read functions and adds the eigenfunctions of H in the S-orthogonal
// complement: with P = X X^T S (X the orthonormalised read functions) the
// complement Q = 1 - P is reduced by canonical orthogonalisation of Q^T S Q
// to its n - m directions, where H is diagonalised.
// Tested in tests/molbf/coefficient_groups_test.cpp.
#include "molbf/coefficient_groups.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"

namespace qv {

namespace {

// Largest deviation of an overlap element from the unit matrix that mbf_cdiag2 accepts without
// reporting the block.
constexpr double kOrthonormal = 9.094947017729282e-13;  // 2^-40
// mbf_corth uses the same fraction on vector norms, relative to the larger of 1 and the norm
// before projection.
constexpr double kNullDirection = 1e-10;                // of the largest metric eigenvalue

// An absent table counts as zero, so callers may leave out a whole group.
int at(const int32_t* const* t, int r, int l) { return t != nullptr ? t[r][l] : 0; }

// Written columns of one l block. A positive qo[r] adds one column, at l = 0 only: c = 1, o = 1,
// no v and qo[r] > 0 give 3 columns for s, while the same counts give 2 for p. The writer and the
// reader both size their blocks by this, so it must stay common to them.
int columns(const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* qo, int r,
            int l) {
  return at(c, r, l) + at(o, r, l) + at(v, r, l) + (l == 0 && qo != nullptr && qo[r] > 0 ? 1 : 0);
}

using Dense = std::vector<double>;  // k x k, (i, j) at i + k j

// Both triangles are filled, which relies on packed_index accepting its arguments in either order.
Dense unpack(const double* P, int k) {
  Dense A(static_cast<size_t>(k) * k);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) A[i + size_t{1} * k * j] = P[packed_index(i, j)];
  return A;
}

// Eigenpairs (ascending) of a symmetric dense matrix, vectors as columns.
void eigen(const Dense& A, int k, Dense& V, std::vector<double>& w) {
  std::vector<double> P(static_cast<size_t>(packed_size(k)) + 1);
  // Products such as Q^T S Q are symmetric only up to rounding; averaging the mirrored elements
  // keeps the result from depending on which triangle is packed.
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = 0.5 * (A[i + size_t{1} * k * j] + A[j + size_t{1} * k * i]);
  V.assign(static_cast<size_t>(k) * k + 1, 0.0);
  w.assign(static_cast<size_t>(k) + 1, 0.0);
  if (k > 0) diagm(P.data(), V.data(), w.data(), k);
}

// The bilinear form x^T S y. It also serves with H in place of S, for energies and for the reduced
// H matrix.
double sdot(const double* x, const Dense& S, const double* y, int k) {
  double s = 0.0;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) s += x[i] * S[i + size_t{1} * k * j] * y[j];
  return s;
}

}  // namespace

// The key printed for a row is its index r, which mbf_read_ca matches when it is called without Z.
// The group name and the closing $ word are not written here.
void mbf_print_ca(double* const* C0, double** const* C, const int32_t* const* n, const int32_t* const* c,
                  const int32_t* const* o, const int32_t* const* v, const int32_t* qo, const int32_t* L, int rows) {
  for (int r = 0; r < rows; ++r) {
    if (L[r] < 0) continue;
    // Empty shells above the last used one are dropped, those below it are kept because the reader
    // expects each l from 0 to top. Counts 2, 0, 1, 0 give top = 2, and l = 1 appears with 0
    // columns and blank lines, which fscanf skips.
    int top = -1;
    for (int l = 0; l <= L[r]; ++l)
      if (at(c, r, l) + at(o, r, l) + at(v, r, l) > 0) top = l;
    // A row with qo[r] > 0 is written even when its other groups are empty; its single block is
    // then l = 0 with the C0 column.
    const bool fixed = qo != nullptr && qo[r] > 0;
    if (top < 0 && !fixed) continue;
    std::printf("%3d %d\n", r, top < 0 ? 0 : top);
    for (int l = 0; l <= std::max(top, 0); ++l) {
      const int nl = n[r][l], k = columns(c, o, v, qo, r, l), lead = l == 0 && fixed ? 1 : 0;
      std::printf("  %2d %2d\n", nl, k);
      for (int i = 0; i < nl; ++i) {
        if (lead != 0) std::printf(" %17.14lf", C0[r][i]);
        // Function j is a row of the square block but a column of the text. The 14 decimals round
        // a coefficient by at most 5e-15, far below kOrthonormal.
        for (int j = 0; j < k - lead; ++j) std::printf(" %17.14lf", C[r][l][int64_t{j} * nl + i]);
        std::printf("\n");
      }
    }
  }
  std::fflush(stdout);
}

// Returns 0 at the closing $ word and -1 after a message on any mismatch. Each l block is read
// completely before it is stored, but blocks stored before a failure stay, so after -1 the
// contents of C and C0 may be partly new.
int mbf_read_ca(FILE* stream, const char* group, double* const* C0, double** const* C, const int32_t* const* n,
                const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* qo,
                const int32_t* L, const int32_t* Z, int rows) {
  // The search starts from the top of the stream, so groups may be read in any order.
  std::rewind(stream);
  if (keyword(stream, group, 1) == 0) {
    std::printf(" $%s: no such group\n", group);
    return -1;
  }
  std::vector<double> values;
  for (;;) {
    char word[64] = {};
    if (std::fscanf(stream, " %63s", word) != 1) {
      std::printf(" $%s: no $end\n", group);
      return -1;
    }
    // Any word that begins with $ closes the group.
    if (word[0] == '$') return 0;  // $end
    char* end = nullptr;
    const long q = std::strtol(word, &end, 10);
    int top = -1;
    // The word must be a number to its last character: both 6x and abc leave *end nonzero. That
    // test comes first, so top is read only after a valid key.
    if (*end != 0 || std::fscanf(stream, " %d", &top) != 1 || q < 0 || top < 0) {
      std::printf("%s: q, l ?\n", group);
      return -1;
    }
    // The rows the element's blocks go to.
    std::vector<int> targets;
    // With Z, one entry serves every row of that element: Z = 8, 1, 1 and q = 1 select rows 1 and
    // 2. Without Z, q is the row itself.
    for (int r = 0; r < rows; ++r)
      if (Z != nullptr ? Z[r] == q : r == q) targets.push_back(r);
    if (targets.empty() || top > L[targets[0]]) {
      std::printf("%s: q, l ?\n", group);
      return -1;
    }
    // The first target stands for all: L, n and the column count are checked on r0 alone, so rows
    // with equal Z must have equal descriptors.
    const int r0 = targets[0];
    for (int l = 0; l <= top; ++l) {
      int nl = -1, k = -1;
      if (std::fscanf(stream, " %d %d", &nl, &k) != 2 || nl != n[r0][l] || k != columns(c, o, v, qo, r0, l)) {
        std::printf("%s: n, m ?\n", group);
        return -1;
      }
      values.assign(static_cast<size_t>(nl) * k, 0.0);
      for (int i = 0; i < nl * k; ++i)
        if (std::fscanf(stream, " %lf", &values[i]) != 1) {
          std::printf("%s: n, m ?\n", group);
          return -1;
        }
      // The inverse of the writer's transposition, with the C0 column split off. For nl = 3, k = 2
      // and lead = 1, values[4] goes to C0[r][2] and values[5] to C[r][0][2].
      const int lead = l == 0 && qo != nullptr && qo[r0] > 0 ? 1 : 0;
      for (int r : targets)
        for (int i = 0; i < nl; ++i) {
          if (lead != 0) C0[r][i] = values[int64_t{i} * k];
          for (int j = 0; j < k - lead; ++j) C[r][l][int64_t{j} * nl + i] = values[int64_t{i} * k + lead + j];
        }
    }
  }
}

// On entry the first c + o rows of each block are the read functions; the remaining rows are
// overwritten. eps is written for each block, so it may not be null. The result is the number of
// blocks whose read functions missed the orthonormality limit.
int mbf_cdiag2(double** const* C, double** const* eps, double** const* H, double** const* S, const int32_t* const* n,
               const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms) {
  int failed = 0;
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) {
      // With m = 0 there is nothing to keep: Q becomes the unit matrix and the block ends up as
      // the eigenfunctions of H in the full space.
      const int k = n[a][l], m = std::min(c[a][l] + o[a][l], k);
      if (k <= 0) continue;
      const Dense Sd = unpack(S[a][l], k), Hd = unpack(H[a][l], k);
      double* block = C[a][l];
      // The check, then X = Y (Y^T S Y)^(-1/2) of the read functions Y.
      Dense O(static_cast<size_t>(m) * m);
      double worst = 0.0;
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
          O[i + size_t{1} * m * j] = sdot(block + int64_t{i} * k, Sd, block + int64_t{j} * k, k);
          worst = std::max(worst, std::fabs(O[i + size_t{1} * m * j] - (i == j ? 1.0 : 0.0)));
        }
      // A block over the limit is reported and counted, yet still completed, since the next step
      // orthonormalises the read functions anyway.
      if (worst > kOrthonormal) {
        std::printf("k=%d l=%d so=%5.0e!\n", a, l, worst);
        ++failed;
      }
      Dense V;
      std::vector<double> w;
      eigen(O, m, V, w);
      Dense X(static_cast<size_t>(k) * m, 0.0);
      // t is element (q, j) of O^(-1/2). This symmetric form treats the read functions alike and
      // keeps function j in place j, unlike a sequential scheme. A single function with overlap 4
      // has w = 4 and t = 1/2, which brings its norm to 1.
      for (int j = 0; j < m; ++j)
        for (int q = 0; q < m; ++q) {
          double t = 0.0;
          for (int p = 0; p < m; ++p)
            t += V[q + size_t{1} * m * p] * V[j + size_t{1} * m * p] / std::sqrt(std::fabs(w[p]));
          for (int i = 0; i < k; ++i) X[i + size_t{1} * k * j] += block[int64_t{q} * k + i] * t;
        }
      // Q = 1 - X X^T S; the complement's canonical directions Z.
      Dense Q(static_cast<size_t>(k) * k, 0.0), SX(static_cast<size_t>(k) * m, 0.0);
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < k; ++i)
          for (int p = 0; p < k; ++p) SX[i + size_t{1} * k * j] += Sd[i + size_t{1} * k * p] * X[p + size_t{1} * k * j];
      // Element (i, j) of X X^T S is the sum over p of X(i, p) SX(j, p), because S is symmetric.
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          double t = i == j ? 1.0 : 0.0;
          for (int p = 0; p < m; ++p) t -= X[i + size_t{1} * k * p] * SX[j + size_t{1} * k * p];
          Q[i + size_t{1} * k * j] = t;
        }
      auto congruence = [&](const Dense& A) {  // Q^T A Q
        Dense T(static_cast<size_t>(k) * k, 0.0), R(static_cast<size_t>(k) * k, 0.0);
        for (int j = 0; j < k; ++j)
          for (int p = 0; p < k; ++p)
            for (int i = 0; i < k; ++i) T[i + size_t{1} * k * j] += A[i + size_t{1} * k * p] * Q[p + size_t{1} * k * j];
        for (int j = 0; j < k; ++j)
          for (int p = 0; p < k; ++p)
            for (int i = 0; i < k; ++i) R[i + size_t{1} * k * j] += Q[p + size_t{1} * k * i] * T[p + size_t{1} * k * j];
        return R;
      };
      Dense U;
      std::vector<double> s;
      eigen(congruence(Sd), k, U, s);
      // The eigenvalues ascend, so the last one is the largest. Q has rank k - m, which leaves m
      // eigenvalues at rounding level; dividing by their square roots would blow up noise. For k =
      // 5 and m = 2, three directions are kept.
      const double top = k > 0 ? std::fabs(s[k - 1]) : 0.0;
      std::vector<int> keep;
      for (int p = 0; p < k; ++p)
        if (s[p] > kNullDirection * top) keep.push_back(p);
      const int nz = static_cast<int>(keep.size());
      Dense Z(static_cast<size_t>(k) * nz, 0.0);  // Q U_p / sqrt(s_p)
      for (int t = 0; t < nz; ++t)
        for (int i = 0; i < k; ++i) {
          double x = 0.0;
          for (int p = 0; p < k; ++p) x += Q[i + size_t{1} * k * p] * U[p + size_t{1} * k * keep[t]];
          Z[i + size_t{1} * k * t] = x / std::sqrt(s[keep[t]]);
        }
      // Z is S-orthonormal by construction, so H in these directions is an ordinary symmetric
      // eigenproblem without a metric.
      Dense Hz(static_cast<size_t>(nz) * nz, 0.0);
      for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nz; ++j)
          Hz[i + size_t{1} * nz * j] = sdot(Z.data() + int64_t{k} * i, Hd, Z.data() + int64_t{k} * j, k);
      Dense W;
      std::vector<double> e;
      eigen(Hz, nz, W, e);
      // The block: the read functions, then the complement ascending.
      for (int j = 0; j < m; ++j) {
        for (int i = 0; i < k; ++i) block[int64_t{j} * k + i] = X[i + size_t{1} * k * j];
        // The read functions are not mixed with each other, so this is the expectation value x^T H
        // x and not an eigenvalue; eps need not ascend across the block.
        eps[a][l][j] = sdot(block + int64_t{j} * k, Hd, block + int64_t{j} * k, k);
      }
      // For m = k the metric of the complement is pure rounding noise, and the relative cut can
      // still keep directions. The bound m + t < k keeps them from being written past the block.
      for (int t = 0; t < nz && m + t < k; ++t) {
        for (int i = 0; i < k; ++i) {
          double x = 0.0;
          for (int q = 0; q < nz; ++q) x += Z[i + size_t{1} * k * q] * W[q + size_t{1} * nz * t];
          block[int64_t{m + t} * k + i] = x;
        }
        eps[a][l][m + t] = e[t];
      }
      std::printf("e(%d):\n", l);
      prmat(eps[a][l], 1, -k, 8);
      std::printf("C(%d):\n", l);
      prmat(block, k, k, 8);
    }
  return failed;
}

// Each function loses only its components along earlier ones, so with rows ordered core, occupied,
// virtual the core span survives unchanged and the occupied rows are cleared of core parts.
void mbf_corth(double** const* C, double** const* S, const int32_t* const* n, const int32_t* const* c,
               const int32_t* const* o, const int32_t* const* v, const int32_t* L, const double* W, int rows) {
  for (int r = 0; r < rows; ++r) {
    if (L[r] < 0) continue;
    // Normalisation is with respect to S / W[r]: for k = 1, an S element 4 and W[r] = 2 give the
    // metric 2 and the coefficient 1/sqrt(2).
    const double scale = W != nullptr ? 1.0 / W[r] : 1.0;
    for (int l = 0; l <= L[r]; ++l) {
      const int k = n[r][l];
      if (k <= 0) continue;
      Dense Sd = unpack(S[r][l], k);
      for (double& x : Sd) x *= scale;
      // Gram-Schmidt in order: the input functions, then unit vectors for
      // any direction a dependent input leaves out.
      std::vector<double> out;
      const double* in = C[r][l];
      // Independent input fills the block before a unit vector is tried. With S = 1 and rows
      // (1,0), (2,0), the second row and the unit vector (1,0) project to zero and are skipped,
      // then (0,1) completes the block. Rows after a skipped one move up.
      for (int cand = 0; cand < 2 * k && static_cast<int>(out.size()) < k * k; ++cand) {
        std::vector<double> x(static_cast<size_t>(k), 0.0);
        if (cand < k)
          x.assign(in + int64_t{cand} * k, in + int64_t{cand + 1} * k);
        else
          x[cand - k] = 1.0;
        const double before = std::sqrt(std::fabs(sdot(x.data(), Sd, x.data(), k)));
        for (size_t q = 0; q < out.size() / k; ++q) {
          const double* y = out.data() + q * k;
          // The projection uses x as already reduced by the earlier functions, which loses less
          // orthogonality to rounding than projecting the original vector.
          const double p = sdot(y, Sd, x.data(), k);
          for (int i = 0; i < k; ++i) x[i] -= p * y[i];
        }
        const double norm = std::sqrt(std::fabs(sdot(x.data(), Sd, x.data(), k)));
        // Written as a negated comparison so that a NaN norm is skipped too.
        if (!(norm > kNullDirection * std::max(before, 1.0))) continue;
        for (double& t : x) t /= norm;
        out.insert(out.end(), x.begin(), x.end());
      }
      (void)c, (void)o, (void)v;  // the order itself keeps every leading span
      // Copied back only now, because in points at this same block and later candidates are still
      // read from it.
      std::copy(out.begin(), out.end(), C[r][l]);
    }
  }
}

void mbf_prm(double** const* C, double** const* vectors, double* const* C0, const int32_t* const* n, const int32_t* qo,
             const int32_t* L, int rows, int full, int base) {
  for (int r = 0; r < rows; ++r) {
    if (L[r] < 0) continue;
    std::printf("\n atom %3d:\n", r + base);
    if (qo != nullptr && qo[r] > 0 && C0 != nullptr) {
      prmat(C0[r], n[r][0], n[r][0], 6);
      std::printf("\n");
    }
    for (int l = 0; l <= L[r]; ++l) {
      const int k = n[r][l];
      std::printf(" L=%d\n", l);
      if (vectors != nullptr) {
        prmat(vectors[r][l], 1, -k, 6);
        std::printf("\n");
      }
      if (full != 0) {
        prmat(C[r][l], k, k, 6);
      } else {
        // The blocks are stored square even when full is 0. Only elements with j <= i are packed
        // and printed, so this form suits symmetric blocks.
        std::vector<double> P(static_cast<size_t>(packed_size(k)) + 1);
        for (int i = 0; i < k; ++i)
          for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = C[r][l][int64_t{j} * k + i];
        prmat(P.data(), k, 0, 6);
      }
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

// Rows with negative L take no space and share the address of the next block: s counts 3 and 2
// around an empty row give 13 doubles and offsets 0, 9, 9. With rows present, table[0] is the
// start of the arena block.
int64_t mbf_c0mem(double** table, const int32_t* const* n, const int32_t* L, int rows) {
  int64_t total = 0;
  for (int r = 0; r < rows; ++r)
    if (L[r] >= 0) total += int64_t{n[r][0]} * n[r][0];
  double* data = arena_alloc<double>(total > 0 ? total : 1);
  int64_t at = 0;
  for (int r = 0; r < rows; ++r) {
    if (table != nullptr) table[r] = data + at;
    if (L[r] >= 0) at += int64_t{n[r][0]} * n[r][0];
  }
  for (int64_t i = 0; i < total; ++i) data[i] = 0.0;
  return total;
}

}  // namespace qv
