// Local domains of a density: the domain of atom i is its neighbour list;
// the density restricted to it is diagonalised by Jacobi sweeps, and the
// occupied spaces (occupations >= thr) of two domains are compared on their
// shared atoms by the eigenvalues of S S^T, S = A_k^T A_i, the squared
// cosines of their principal angles.
// Tests: tests/models/qm/orbital_models/local_domains_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (equal domains: cosines 1).
#include "models/qm/orbital_models/local_domains.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

// Each domain's block of the packed density is cut out and diagonalised, and its sorted eigenpairs
// are kept in one work array. A second pass then takes each pair of domains, gathers the rows of
// their occupied vectors on the shared atoms and prints the eigenvalues of the overlap product.
// The atom lists must ascend, because shared atoms are found by merging them. Function counts are
// differences of neighbouring offsets, so that array needs one entry past the last atom.
int size_of(const int32_t* offsets, int a) { return offsets[a + 1] - offsets[a]; }

int domain_size(const int32_t* offsets, const int32_t* atoms, int count) {
  int n = 0;
  for (int p = 0; p < count; ++p) n += size_of(offsets, atoms[p]);
  return n;
}

}  // namespace

int32_t qm_t_testCiCj(double* A1, double* A2, const double* C1, const double* C2, const int32_t* offsets,
                      const int32_t* atomsA, const int32_t* atomsB, int m1, int m2, int nA, int nB) {
  const int r1 = domain_size(offsets, atomsA, nA), r2 = domain_size(offsets, atomsB, nB);
  // The column length of A1 and A2: the count of a first walk.
  const int n = A1 ? qm_t_testCiCj(nullptr, nullptr, C1, C2, offsets, atomsA, atomsB, m1, m2, nA, nB) : 0;
  // pa and pb are the row positions in C1 and C2, out the row in A1 and A2. With offsets
  // {0,1,4,6}, atomsA {0,2} and atomsB {1,2}, atom 0 moves pa to 1, atom 1 moves pb to 3, and atom
  // 2 copies rows 1-2 of C1 and 3-4 of C2 to rows 0-1; the result is 2.
  int ia = 0, ib = 0, pa = 0, pb = 0, out = 0;
  while (ia < nA && ib < nB) {
    const int a = atomsA[ia], b = atomsB[ib];
    if (a < b) {
      pa += size_of(offsets, a);
      ++ia;
    } else if (b < a) {
      pb += size_of(offsets, b);
      ++ib;
    } else {
      const int s = size_of(offsets, a);
      if (A1) {
        for (int k = 0; k < m1; ++k) copy(A1 + out + int64_t{n} * k, C1 + pa + int64_t{r1} * k, s);
        for (int k = 0; k < m2; ++k) copy(A2 + out + int64_t{n} * k, C2 + pb + int64_t{r2} * k, s);
      }
      out += s;
      pa += s;
      pb += s;
      ++ia;
      ++ib;
    }
  }
  return out;
}

void qm_t_testDnnij(double* A, double* B, const int32_t* offsets, const int32_t* atoms, int count, int mode) {
  if (count < 1) return;
  const int nb = domain_size(offsets, atoms, count);
  std::vector<int> pos(count + 1, 0);
  for (int p = 0; p < count; ++p) pos[p + 1] = pos[p] + size_of(offsets, atoms[p]);
  // Packed storage holds one triangle, so the pairs j <= i cover the whole matrix. pos gives a
  // block's place in the compact B, offsets its place in A.
  for (int i = 0; i < count; ++i)
    for (int j = 0; j <= i; ++j) {
      const int rj = size_of(offsets, atoms[j]), ci = size_of(offsets, atoms[i]);
      std::vector<double> X(int64_t{rj} * ci), Y(int64_t{rj} * ci);
      if (mode >= 1) {
        submat(A, X.data(), 0, 0, kStorePacked, offsets[atoms[j]], offsets[atoms[i]], rj, ci, 1);
        submat(B, X.data(), nb, nb, kStorePacked, pos[j], pos[i], rj, ci, 0);
      } else {
        submat(A, X.data(), 0, 0, kStorePacked, offsets[atoms[j]], offsets[atoms[i]], rj, ci, 1);
        submat(B, Y.data(), nb, nb, kStorePacked, pos[j], pos[i], rj, ci, 1);
        add(X.data(), Y.data(), int64_t{rj} * ci, 1.0);
        submat(A, X.data(), 0, 0, kStorePacked, offsets[atoms[j]], offsets[atoms[i]], rj, ci, 0);
      }
    }
}

void qm_t_testDCoK(const double* D, const int32_t* offsets, const int32_t* list, const int32_t* offset, int natoms,
                   double thr) {
  std::vector<int32_t> nc(natoms), no(natoms);
  std::vector<int64_t> at(natoms + 1, 0);  // V_i then occ_i at at[i]
  for (int i = 0; i < natoms; ++i) {
    nc[i] = domain_size(offsets, list + offset[i], offset[i + 1] - offset[i]);
    // The product is widened to 64 bits before it is summed. A domain of 3 functions takes 9 + 3 =
    // 12 entries.
    at[i + 1] = at[i] + int64_t{nc[i]} * nc[i] + nc[i];
  }
  std::vector<double> work(at[natoms]);
  for (int i = 0; i < natoms; ++i) {
    const int n = nc[i], cnt = offset[i + 1] - offset[i];
    const int32_t* dom = list + offset[i];
    double* V = work.data() + at[i];
    double* occ = V + int64_t{n} * n;
    std::vector<double> A(packed_size(n));
    // Mode 1 uses D as the source alone, hence the cast.
    qm_t_testDnnij(const_cast<double*>(D), A.data(), offsets, dom, cnt, 1);
    jacdiag(A.data(), V, occ, n, 0);
    // The count below stops at the first occupation under thr, so the occupations must descend;
    // the occupied vectors are then the leading k columns of V.
    ordev(V, occ, n, n, -1);
    int k = 0;
    while (k < n && occ[k] >= thr) ++k;
    no[i] = k;
    double gap = 0.0;
    // For k = n - 1 the second branch gives the same difference: occupations 1.9, 1.8, 0.1 with
    // thr = 1 give k = 2 and a gap of 1.7.
    if (k > 0 && k < n - 1)
      gap = occ[k - 1] - occ[k];
    else if (k > 0 && k < n)
      gap = occ[k - 1] - occ[n - 1];
    // No occupation reaching thr leaves no gap to show: 0.
    std::printf("nc=%2d no=%2d d=%6.4lf:", n, k, gap);
    const int32_t cols[3] = {0, k, n};
    prnmat(occ, nullptr, cols, 1, n, 4);
  }
  for (int i = 1; i < natoms; ++i)
    for (int k = 0; k < i; ++k) {
      const int32_t *dk = list + offset[k], *di = list + offset[i];
      const int ck = offset[k + 1] - offset[k], ci = offset[i + 1] - offset[i];
      const double* Vk = work.data() + at[k];
      const double* Vi = work.data() + at[i];
      // Passing no[k] and no[i] as the column counts restricts the comparison to the occupied
      // vectors. This first call sizes the buffers.
      const int n = qm_t_testCiCj(nullptr, nullptr, Vk, Vi, offsets, dk, di, no[k], no[i], ck, ci);
      if (n <= 0) continue;
      std::vector<double> Ak(int64_t{n} * no[k]), Ai(int64_t{n} * no[i]), S(int64_t{no[k]} * no[i]);
      qm_t_testCiCj(Ak.data(), Ai.data(), Vk, Vi, offsets, dk, di, no[k], no[i], ck, ci);
      mulmm(Ak.data(), Ai.data(), S.data(), no[k], n, no[i], 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      // The product is formed on the smaller side, as S S^T and S^T S share their nonzero
      // eigenvalues: with 2 and 5 occupied vectors a 2 x 2 matrix is diagonalised, not a 5 x 5
      // one.
      const int m = std::min(no[k], no[i]);
      std::vector<double> G(packed_size(m)), U(int64_t{m} * m), g(m);
      if (no[k] <= no[i])
        mulmm(S.data(), S.data(), G.data(), m, no[i], m, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      else
        mulmm(S.data(), S.data(), G.data(), m, no[k], m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      jacdiag(G.data(), U.data(), g.data(), m, 0);
      ordev(U.data(), g.data(), m, m, -1);
      std::printf("ij=%2d,%2d N=%3d p:", k + 1, i + 1, n);
      prmat(g.data(), 1, m, 4);
    }
  std::fflush(stdout);
}

}  // namespace qv
