// Dipole-operator matrices and their position derivative on one process.
// Only the position part depends on the geometry, so the derivative of the
// dipole for a fixed density is minus the trace of each atom's own density
// blocks on the diagonal of the atom's 3 x 3 block.
// Tests: tests/models/qm/energy_terms/dipole_1p_test.cpp.
#include "models/qm/energy_terms/dipole_1p.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/one_centre_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// Combined offsets: off[a] starts atom a's functions of set 0, off[n + a] those of set 1, and
// off[2n] is the total. off[n] is both the end of set 0 and the start of set 1.
std::vector<int32_t> offsets(const int32_t* Z, const char* b, int n) {
  std::vector<int32_t> off(2 * n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  return off;
}

// The own blocks of one shell set (s 0 or 1 with itself).
void own(double* M, const double* X, const int32_t* Z, const char* b, int64_t step, int n, int set) {
  if (n < 1) return;
  const std::vector<int32_t> off = offsets(Z, b, n);
  for (int a = 0; a < n; ++a) {
    const int t = type_of(b, Z[a]), L = lset(b, t, set);
    // A negative L means this type has no shells in the set. Otherwise the set runs from 0 to L,
    // with (L + 1)^2 functions: 4 for L = 1, 9 for L = 2.
    if (L < 0) continue;
    const int N = (L + 1) * (L + 1), first = set == 0 ? off[a] : off[n + a];
    std::vector<double> blk(3 * N * N);
    qm_Hrii(blk.data(), reinterpret_cast<const double*>(row(b, set == 0 ? kind::qa : kind::q2a, t)), L, L, 0);
    for (int c = 0; c < 3; ++c)
      for (int q = 0; q < N; ++q)
        for (int p = q; p < N; ++p) {
          // The position operator is the atom's position plus the displacement from it. The
          // constant part only reaches the diagonal, and the kernel's block supplies the rest.
          const double v = blk[c * N * N + p + N * q] + (p == q ? X[3 * a + c] : 0.0);
          M[c * step + packed_index(first + p, first + q)] = -v;
        }
  }
}

// Only diagonal elements of the atom's blocks depend on its position, each with slope -1.
// Component c moves only with coordinate c, so the touched slots are 9a, 9a + 4 and 9a + 8.
// Results add to dr, which lets the two sets be summed.
void traces(double* dr, const double* D, const int32_t* Z, const char* b, int n, int set) {
  if (n < 1) return;
  const std::vector<int32_t> off = offsets(Z, b, n);
  for (int a = 0; a < n; ++a) {
    const int first = set == 0 ? off[a] : off[n + a], last = set == 0 ? off[a + 1] : off[n + a + 1];
    double tr = 0;
    for (int f = first; f < last; ++f) tr += D[packed_index(f, f)];
    for (int c = 0; c < 3; ++c) dr[9 * a + 4 * c] -= tr;
  }
}

}  // namespace

void qm_H0rn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t step, int n) {
  own(M, X, Z, b, step, n, 0);
}

void qm_H2rn_1p(double* M, const double* X, const int32_t* Z, const char* b, int64_t step, int n) {
  own(M, X, Z, b, step, n, 1);
}

// Set 1 against set 0 on the same atom. No position enters because the two sets share no function
// and so the block has no diagonal elements. A negative layout packs the own blocks back to back,
// 0 writes into the combined packed matrix, and a positive one fills a rectangle with N1 rows per
// set-0 function.
void qm_H1rn_1p(double* M, const double*, const int32_t* Z, const char* b, int64_t step, int n, int layout) {
  if (n < 1) return;
  const std::vector<int32_t> off = offsets(Z, b, n);
  const int N0 = off[n], N1 = off[2 * n] - N0;
  int64_t at = 0;
  for (int a = 0; a < n; ++a) {
    const int t = type_of(b, Z[a]), L0 = lset(b, t, 0), L1 = lset(b, t, 1);
    const int n0 = off[a + 1] - off[a], n1 = off[n + a + 1] - off[n + a];
    if (L1 >= 0) {
      std::vector<double> blk(3 * n0 * n1);
      qm_Hrii(blk.data(), reinterpret_cast<const double*>(row(b, kind::q1a, t)), L1, L0, 1);
      for (int c = 0; c < 3; ++c)
        for (int q = 0; q < n0; ++q)
          for (int p = 0; p < n1; ++p) {
            const double v = -blk[c * n0 * n1 + p + n1 * q];
            if (layout < 0)
              M[c * step + at + p + n1 * q] = v;
            else if (layout == 0)
              M[c * step + packed_index(off[n + a] + p, off[a] + q)] = v;
            else
              M[c * step + int64_t{off[a] + q} * N1 + (off[n + a] - N0 + p)] = v;
          }
    }
    // With 4 functions in set 0 and 9 in set 1, the next atom's block starts 36 further on.
    at += int64_t{n0} * n1;
  }
}

void qm_Hrn_1p(double* M, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 1) return;
  const std::vector<int32_t> off = offsets(Z, b, n);
  const int64_t N = off[2 * n], step = N * (N + 1) / 2;
  // The three builders write only blocks within one atom, so the elements between atoms get their
  // zeros here and this must come first.
  for (int64_t k = 0; k < 3 * step; ++k) M[k] = 0;
  qm_H0rn_1p(M, X, Z, b, step, n);
  qm_H1rn_1p(M, X, Z, b, step, n, 0);
  qm_H2rn_1p(M, X, Z, b, step, n);
}

void qm_H0rxDn_1p(double* dr, const double* D, const double*, const int32_t* Z, const char* b, int n) {
  traces(dr, D, Z, b, n, 0);
}

void qm_H2rxDn_1p(double* dr, const double* D, const double*, const int32_t* Z, const char* b, int n) {
  traces(dr, D, Z, b, n, 1);
}

// The blocks between set 0 and set 1 hold no position, so they add nothing and need no call. dr is
// added to, not cleared.
void qm_HrxDn_1p(double* dr, const double* D, const double* X, const int32_t* Z, const char* b, int n) {
  qm_H0rxDn_1p(dr, D, X, Z, b, n);
  qm_H2rxDn_1p(dr, D, X, Z, b, n);
}

}  // namespace qv
