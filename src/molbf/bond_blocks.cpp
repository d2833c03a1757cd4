// Bond-frame blocks.
//
// The frame A (rows e0, e1, e2 = r/|r|, Axyz2c) turns the harmonics of
// degree l by H_l (rotCll): y'_p = sum_m H_l(p, m) y_m, per function; with
// U_a the block-diagonal turn of atom a's functions the pair block becomes
// U_i X U_j^T. The eigenvalues of P P^T do not depend on the frame.
// Tested in tests/molbf/bond_blocks_test.cpp.
#include "molbf/bond_blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "molbf/atomic_sets.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

// Shells with a zero count do not raise the result: counts 2, 0, 1, 0 give 2. With L = -1 the loop
// does not run, so counts is not read and the result is -1.
int top_l(const int32_t* counts, int L) {
  int top = -1;
  for (int l = 0; l <= L; ++l)
    if (counts[l] > 0) top = l;
  return top;
}

// U (n x n) of one atom's functions from the harmonic turns H[l].
Block turn(double* const* H, const int32_t* counts, int L, int n) {
  Block U(static_cast<size_t>(n) * n + 1, 0.0);
  int at = 0;
  for (int l = 0; l <= L; ++l) {
    const int g = 2 * l + 1;
    // Each radial function gets its own copy of H_l on the diagonal, in the order l, function,
    // component. Counts 2, 1 give n = 5: two 1 x 1 blocks at 0 and 1, then a 3 x 3 block at 2.
    // H[l] is read only where counts[l] > 0.
    for (int k = 0; k < counts[l]; ++k, at += g)
      for (int p = 0; p < g; ++p)
        for (int m = 0; m < g; ++m) U[(at + p) + int64_t{n} * (at + m)] = H[l][p + g * m];
  }
  return U;
}

// Descending eigenpairs of the symmetric n x n A (full): values e, vectors
// as the columns of V.
void descending(const Block& A, int n, Block& e, Block& V) {
  Block P(static_cast<size_t>(packed_size(n)) + 1), W(static_cast<size_t>(n) * n + 1), w(n + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = A[i + int64_t{n} * j];
  jacdiag(P.data(), W.data(), w.data(), n, 0);
  e.assign(n + 1, 0.0), V.assign(static_cast<size_t>(n) * n + 1, 0.0);
  // The reversal takes the pairs from jacdiag as ascending. Value and column must move together:
  // for n = 3, column 0 of V is column 2 of W.
  for (int k = 0; k < n; ++k) {
    e[k] = w[n - 1 - k];
    std::copy(W.begin() + int64_t{n - 1 - k} * n, W.begin() + int64_t{n - k} * n, V.begin() + int64_t{k} * n);
  }
}

}  // namespace

void mbf_bondm(const double* Da, const double* Db, const double* Ha, const double* Hb, const int32_t* const* counts,
               const int32_t* L, const double* xyz, int natoms, int offset) {
  if (!master) return;
  std::vector<int64_t> start(natoms + 1, offset);
  // start[a + 1] - start[a] is the function count of atom a, zero for a negative L. With offset 3
  // and a first atom of two s and one p function, start begins 3, 8.
  for (int a = 0; a < natoms; ++a) start[a + 1] = start[a] + (L[a] >= 0 ? mbf_nf1(counts[a], L[a]) : 0);
  // Checked before anything is printed, because turn indexes H by l and that table ends at
  // kRotCllMaxDegree. Higher shells with a zero count pass: top_l ignores them and turn does not
  // touch their H[l].
  for (int a = 0; a < natoms; ++a)
    if (top_l(counts[a], L[a]) > kRotCllMaxDegree)
      stopf("mbf_bondm: atom %d has functions of l = %d, beyond %d", a + 1, top_l(counts[a], L[a]), kRotCllMaxDegree);
  const double* mats[4] = {Da, Db, Ha, Hb};
  const char* titles[4] = {" Da:", " Db:", " Ha:", " Hb:"};
  for (int i = 1; i < natoms; ++i)
    for (int j = 0; j < i; ++j) {
      const int ni = static_cast<int>(start[i + 1] - start[i]), nj = static_cast<int>(start[j + 1] - start[j]);
      const int li = top_l(counts[i], std::max(L[i], -1)), lj = top_l(counts[j], std::max(L[j], -1));
      std::printf(" bond %2d %2d: L=%d,%d N=%d,%d\n", i + 1, j + 1, li, lj, ni, nj);
      // A pair with an empty atom leaves just its header line; the products below need both
      // dimensions positive.
      if (ni == 0 || nj == 0) continue;
      const double r[3] = {xyz[3 * i] - xyz[3 * j], xyz[3 * i + 1] - xyz[3 * j + 1], xyz[3 * i + 2] - xyz[3 * j + 2]};
      double A[9];
      Axyz2c(A, r, 0);
      const int lmax = std::max(li, lj);
      std::vector<Block> Hl(kRotCllMaxDegree + 1);
      std::vector<double*> H(kRotCllMaxDegree + 1);
      for (int l = 0; l <= kRotCllMaxDegree; ++l) Hl[l].assign((2 * l + 1) * (2 * l + 1), 0.0), H[l] = Hl[l].data();
      rotCll(H.data(), A, std::max(lmax, 0), 0);
      const Block Ui = turn(H.data(), counts[i], L[i], ni), Uj = turn(H.data(), counts[j], L[j], nj);
      std::vector<Block> X(4, Block(static_cast<size_t>(ni) * nj + 1, 0.0));
      for (int k = 0; k < 4; ++k) {
        Block raw(static_cast<size_t>(ni) * nj + 1), T(static_cast<size_t>(ni) * nj + 1, 0.0);
        // Since j < i, the functions of atom i all come after those of atom j. The row index is
        // therefore the larger one and the whole block lies in the stored lower triangle.
        for (int p = 0; p < ni; ++p)
          for (int q = 0; q < nj; ++q) raw[p + int64_t{ni} * q] = mats[k][packed_index(start[i] + p, start[j] + q)];
        // T is the half-turned block U_i X; the next product applies U_j^T from the right.
        mulmm(Ui.data(), raw.data(), T.data(), ni, ni, nj, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        mulmm(T.data(), Uj.data(), X[k].data(), ni, nj, nj, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
        std::printf("%s\n", titles[k]);
        prmat(X[k].data(), ni, nj, 0);
      }
      Block P(static_cast<size_t>(ni) * nj + 1), Pi(static_cast<size_t>(ni) * ni + 1, 0.0),
          Pj(static_cast<size_t>(nj) * nj + 1, 0.0);
      // The total density is formed from the turned blocks, so Bi and Bj come out in the bond
      // frame and fit X below. Pi and Pj share their nonzero eigenvalues, at most min(ni, nj) of
      // them: with ni = 5 and nj = 2, at least three of si vanish up to rounding.
      for (int64_t k = 0; k < int64_t{ni} * nj; ++k) P[k] = X[0][k] + X[1][k];
      mulmm(P.data(), P.data(), Pi.data(), ni, nj, ni, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      mulmm(P.data(), P.data(), Pj.data(), nj, ni, nj, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      std::printf(" Pi:\n");
      prmat(Pi.data(), ni, ni, 0);
      std::printf(" Pj:\n");
      prmat(Pj.data(), nj, nj, 0);
      Block si, Bi, sj, Bj;
      descending(Pi, ni, si, Bi);
      descending(Pj, nj, sj, Bj);
      std::printf("si:\n");
      prmat(si.data(), 1, -ni, 0);
      std::printf("Bi:\n");
      prmat(Bi.data(), ni, ni, 0);
      std::printf("sj:\n");
      prmat(sj.data(), 1, -nj, 0);
      std::printf("Bj:\n");
      prmat(Bj.data(), nj, nj, 0);
      for (int k = 0; k < 4; ++k) {
        // Y = Bi^T X Bj. Da and Db transformed this way add up to a diagonal block wherever the
        // eigenvalues are distinct, with entries of size sqrt(si): an eigenvalue 4 shows as 2 or
        // -2. The sign is open because Bi and Bj come from separate diagonalisations.
        Block T(static_cast<size_t>(ni) * nj + 1, 0.0), Y(static_cast<size_t>(ni) * nj + 1, 0.0);
        mulmm(Bi.data(), X[k].data(), T.data(), ni, ni, nj, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        mulmm(T.data(), Bj.data(), Y.data(), ni, nj, nj, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        std::printf("%s\n", titles[k]);
        prmat(Y.data(), ni, nj, 0);
      }
    }
  std::fflush(stdout);
}

}  // namespace qv
