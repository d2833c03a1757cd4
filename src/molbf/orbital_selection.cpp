// Orbital selections: projection norms onto a span of functions and the
// stable reordering by them.
// Tested in tests/molbf/orbital_selection_test.cpp.
#include "molbf/orbital_selection.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Eigenvalues of B^T S B below this fraction of the largest are null
// directions of a dependent set.
constexpr double kNullDirection = 1e-12;

}  // namespace

// With B^T S B = V w V^T, each score is the sum over q of (v_q . X_i)^2 / w_q, where X = (S B)^T
// C, so no inverse is ever formed. One function with B^T S B = 4 and overlap 2 with the orbital
// gives 2 * 2 / 4 = 1.
void mbf_Sco(double* sc, const double* S, const double* B, const double* C, int N, int k, int n) {
  if (n < 1) return;
  // An empty span captures nothing, so the scores are zero; leaving here also keeps w[k - 1] below
  // from being read at index -1.
  if (k < 1) {
    if (master) std::fill(sc, sc + n, 0.0);
    return;
  }
  double* SB = arena_alloc<double>(int64_t{N} * k + packed_size(k) + int64_t{k} * k + k + int64_t{k} * n + 1);
  double* Sk = SB + int64_t{N} * k;
  double* V = Sk + packed_size(k);
  double* w = V + int64_t{k} * k;
  double* X = w + k;
  multiply(S, B, SB, N, N, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(B, SB, Sk, k, N, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(SB, C, X, k, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  diagonalize(Sk, V, w, k);
  if (master) {
    const double top = std::fabs(w[k - 1]);
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int q = 0; q < k; ++q) {
        // The negated test also skips a NaN root, and skips everything when the largest root is
        // zero, so the division below is never by zero.
        if (!(w[q] > kNullDirection * top)) continue;
        double y = 0.0;
        for (int p = 0; p < k; ++p) y += V[int64_t{q} * k + p] * X[int64_t{i} * k + p];
        sum += y * y / w[q];
      }
      sc[i] = sum;
    }
  }
  arena_free(SB);
}

void mbf_sco(double* w, const double* V, double** const* X, const int32_t* const* n, const int32_t* const* r,
             const int32_t* L, int natoms, int k) {
  // N is the stride between the vectors of V, so it has to be summed before the first one is
  // addressed.
  int64_t N = 0;
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) N += int64_t{2 * l + 1} * n[a][l];
  for (int j = 0; j < k; ++j) {
    const double* v = V + j * N;
    double sum = 0.0;
    int64_t off = 0;
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) {
        const int g = 2 * l + 1, nl = n[a][l];
        // A request for more radial combinations than the block holds is cut to nl. No metric
        // enters the dot products: V is used exactly as given.
        for (int f = 0; f < std::min(r[a][l], nl); ++f)
          for (int m = 0; m < g; ++m) {
            double dot = 0.0;
            for (int p = 0; p < nl; ++p) dot += X[a][l][int64_t{f} * nl + p] * v[off + int64_t{p} * g + m];
            sum += dot * dot;
          }
        off += int64_t{g} * nl;
      }
    w[j] = sum;
  }
}

// With k = 2, n_extra = 2 and sc = 0.1, 0.9, 0.3, 0.8 the ranking is 1, 3, 2, 0, so 1 and 3 are
// chosen and the new order is 1, 3, 0, 2. Orbitals from k + n_extra on are not touched.
void mbf_ordc(double* C, double* e, double* sc, int N, int k, int n_extra) {
  const int t = k + n_extra;
  if (k < 1 || n_extra < 1) return;
  std::vector<int> rank(static_cast<size_t>(t));
  std::iota(rank.begin(), rank.end(), 0);
  std::stable_sort(rank.begin(), rank.end(), [&](int a, int b) { return sc[a] > sc[b]; });
  std::vector<char> chosen(static_cast<size_t>(t), 0);
  for (int i = 0; i < k; ++i) chosen[rank[i]] = 1;
  std::vector<int> order;
  for (int pass = 1; pass >= 0; --pass)
    for (int i = 0; i < t; ++i)
      if (chosen[i] == pass) order.push_back(i);
  // The permutation goes through copies, since writing in place would overwrite vectors still to
  // be read.
  std::vector<double> Ct(static_cast<size_t>(N) * t), et(static_cast<size_t>(t)), st(static_cast<size_t>(t));
  for (int i = 0; i < t; ++i) {
    std::copy(C + int64_t{N} * order[i], C + int64_t{N} * (order[i] + 1), Ct.begin() + int64_t{N} * i);
    et[i] = e[order[i]], st[i] = sc[order[i]];
  }
  std::copy(Ct.begin(), Ct.end(), C);
  std::copy(et.begin(), et.end(), e);
  std::copy(st.begin(), st.end(), sc);
}

}  // namespace qv
