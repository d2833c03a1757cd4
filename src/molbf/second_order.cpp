// Block orthogonalisation and the second-order energy of the couplings.
//
// With A_c = S_cc^-1 and A_o = S~_oo^-1 (S~_oo = S_oo + S_co^T T_co):
//   T_co = -A_c S_co,  T_ov = -A_o (S_ov + T_co^T S_cv),
//   T_cv = -A_c (S_cv + S_co T_ov),
// M the unit matrix with these blocks makes the blocks S-orthogonal,
// Sigma = M^T S M is block diagonal and B = M Sigma^(-1/2) orthonormal. F is
// diagonalised within each block (energies core, valence, virtual, each
// ascending); with p = N - nc occupied valence orbitals of a spin,
//   E2oc = sum_i sum_{j>=p} F_oc[j,i]^2 / (e_c,i - e_o,j),
//   E2vc = sum_i sum_a F_vc[a,i]^2 / (e_c,i - e_v,a),
//   E2vo = sum_{j<p} w_(nc+j) sum_a F_vo[a,j]^2 / (e_o,j - e_v,a).
// Tested in tests/molbf/second_order_test.cpp against Gram-Schmidt by hand.
#include "molbf/second_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/fock_products.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Dense r x c block, (i, j) at i + r j.
struct Block {
  int r = 0, c = 0;
  std::vector<double> a;
  Block(int rows, int cols) : r(rows), c(cols), a(static_cast<size_t>(rows) * cols, 0.0) {}
  double& operator()(int i, int j) { return a[i + static_cast<size_t>(r) * j]; }
  double operator()(int i, int j) const { return a[i + static_cast<size_t>(r) * j]; }
};

// With ta the product is A^T B, read from A without forming the transpose: A 2 x 3 and B 2 x 4
// give 3 x 4. The inner size must equal B.r, which is not checked.
Block mul(const Block& A, const Block& B, bool ta = false) {
  const int rows = ta ? A.c : A.r, inner = ta ? A.r : A.c;
  Block C(rows, B.c);
  for (int j = 0; j < B.c; ++j)
    for (int k = 0; k < inner; ++k)
      for (int i = 0; i < rows; ++i) C(i, j) += (ta ? A(k, i) : A(i, k)) * B(k, j);
  return C;
}

Block add(Block A, const Block& B, double x = 1.0) {
  for (size_t i = 0; i < A.a.size(); ++i) A.a[i] += x * B.a[i];
  return A;
}

Block part(const Block& A, int r0, int c0, int rows, int cols) {
  Block B(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) B(i, j) = A(r0 + i, c0 + j);
  return B;
}

// Eigenpairs of a symmetric block (ascending); vectors as columns.
void eigen(const Block& A, Block& V, std::vector<double>& e) {
  const int n = A.r;
  std::vector<double> P(static_cast<size_t>(packed_size(n)) + 1), W(static_cast<size_t>(n) * n + 1);
  // Averaging the two triangles removes the rounding asymmetry that products such as Bb^T F Bb
  // leave behind.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = 0.5 * (A(i, j) + A(j, i));
  // e ends up one entry longer than the block, so callers have to take the first n entries and not
  // e.size().
  e.assign(static_cast<size_t>(n) + 1, 0.0);
  if (n > 0) diagm(P.data(), W.data(), e.data(), n);
  V = Block(n, n);
  V.a.assign(W.begin(), W.begin() + static_cast<int64_t>(n) * n);
}

// A^power from the eigenpairs, |lambda|^power (canonical forms of S^-1 and
// S^(-1/2)).
Block spectral(const Block& A, double power) {
  Block V(0, 0);
  std::vector<double> e;
  eigen(A, V, e);
  Block R(A.r, A.r);
  for (int k = 0; k < A.r; ++k) {
    // A root of 4 gives 0.25 for power -1 and 0.5 for power -0.5. The magnitude keeps pow real
    // when rounding turns a small root negative; a zero root has no finite negative power, so A
    // must be nonsingular.
    const double f = std::pow(std::fabs(e[k]), power);
    for (int j = 0; j < A.r; ++j)
      for (int i = 0; i < A.r; ++i) R(i, j) += V(i, k) * f * V(j, k);
  }
  return R;
}

// The blocks orthogonalised in turn and F diagonalised in each: the block
// energies (each ascending) and orbitals (n x size, by columns).
struct BlockOrbitals {
  std::vector<double> eps[3];
  Block O[3] = {Block(0, 0), Block(0, 0), Block(0, 0)};
};

// The order core, occupied, virtual decides which functions give way: the core functions keep
// their span, the occupied ones lose their core part, the virtual ones lose both. The three blocks
// are then separate eigenvalue problems.
BlockOrbitals block_orbitals(const Block& Sf, const Block& Ff, int nc, int no, int nv) {
  const int n = nc + no + nv, o0 = nc, v0 = nc + no;
  const Block Ac = spectral(part(Sf, 0, 0, nc, nc), -1.0);
  const Block Sco = part(Sf, 0, o0, nc, no), Scv = part(Sf, 0, v0, nc, nv), Sov = part(Sf, o0, v0, no, nv);
  Block Tco = mul(Ac, Sco);
  for (double& x : Tco.a) x = -x;
  // Tco already carries its minus sign, so this sum subtracts the core part. For one function per
  // block with S_cc = S_oo = 1 and S_co = 0.5, Tco is -0.5, the sum is 0.75 and Ao is 1.333.
  const Block Ao = spectral(add(part(Sf, o0, o0, no, no), mul(Sco, Tco, true)), -1.0);
  Block Tov = mul(Ao, add(Sov, mul(Tco, Scv, true)));
  for (double& x : Tov.a) x = -x;
  // Tov must have its final sign by now: the occupied part mixed into a virtual function brings a
  // core overlap of its own, which Tcv has to cancel as well.
  Block Tcv = mul(Ac, add(Scv, mul(Sco, Tov)));
  for (double& x : Tcv.a) x = -x;
  Block M(n, n);
  for (int i = 0; i < n; ++i) M(i, i) = 1.0;
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < nc; ++i) M(i, o0 + j) = Tco(i, j);
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < nc; ++i) M(i, v0 + j) = Tcv(i, j);
    for (int i = 0; i < no; ++i) M(o0 + i, v0 + j) = Tov(i, j);
  }
  // M^T S M has no elements between the blocks beyond rounding, so its inverse root over the whole
  // set normalises within the blocks and does not mix them.
  const Block B = mul(M, spectral(mul(M, mul(Sf, M), true), -0.5));
  const int first[3] = {0, o0, v0}, size[3] = {nc, no, nv};
  BlockOrbitals r;
  for (int b = 0; b < 3; ++b) {
    const Block Bb = part(B, 0, first[b], n, size[b]);
    Block V(0, 0);
    eigen(mul(Bb, mul(Ff, Bb), true), V, r.eps[b]);
    // V refers to the orthonormal functions of the block. Multiplying by Bb expresses the orbitals
    // in the n input functions, so that couplings can be formed with Ff directly.
    r.O[b] = mul(Bb, V);
  }
  return r;
}

void dense_pair(Block& Sf, Block& Ff, const double* S, const double* F, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Sf(i, j) = S[packed_index(i, j)], Ff(i, j) = F[packed_index(i, j)];
}

}  // namespace

void mbf_E2o(double* E, const double* F, const double* S, const double* w, int nc, int no, int nv, int na, int nb) {
  if (!master) return;
  const int n = nc + no + nv;
  Block Sf(n, n), Ff(n, n);
  dense_pair(Sf, Ff, S, F, n);
  const BlockOrbitals b = block_orbitals(Sf, Ff, nc, no, nv);
  const std::vector<double>* eps = b.eps;
  const int size[3] = {nc, no, nv};
  std::vector<double> e;
  // Copying size[k] entries leaves out the spare one of each spectrum. The joined list runs block
  // after block and is not sorted as a whole, so the sums below fill core first, then occupied,
  // whatever the energies.
  for (int k = 0; k < 3; ++k) e.insert(e.end(), eps[k].begin(), eps[k].begin() + size[k]);
  double E1 = 0.0;
  for (int i = 0; i < std::min(na, n); ++i) E1 += w[i] * e[i];
  for (int i = 0; i < std::min(nb, n); ++i) E1 += w[i] * e[i];
  const Block Foc = mul(b.O[1], mul(Ff, b.O[0]), true), Fvc = mul(b.O[2], mul(Ff, b.O[0]), true);
  const Block Fvo = mul(b.O[2], mul(Ff, b.O[1]), true);
  double E2oc = 0.0, E2vc = 0.0, E2vo = 0.0;
  const int spins = nb > 0 ? 2 : 1;
  for (int s = 0; s < spins; ++s) {
    // p is the number of occupied orbitals of this spin beyond the core. na = 5, nc = 1, no = 6
    // gives p = 4: orbitals 0 to 3 couple to the virtual block, 4 and 5 to the core. A negative p
    // leaves the whole middle block empty.
    const int p = (s == 0 ? na : nb) - nc;
    for (int i = 0; i < nc; ++i) {
      for (int j = std::max(p, 0); j < no; ++j) E2oc += Foc(j, i) * Foc(j, i) / (eps[0][i] - eps[1][j]);
      for (int a = 0; a < nv; ++a) E2vc += Fvc(a, i) * Fvc(a, i) / (eps[0][i] - eps[2][a]);
    }
    for (int j = 0; j < std::min(p, no); ++j)
      for (int a = 0; a < nv; ++a) E2vo += w[nc + j] * Fvo(a, j) * Fvo(a, j) / (eps[1][j] - eps[2][a]);
  }
  const double E2 = E2oc + E2vc + E2vo;
  std::printf(" E2oc = %13.10lf\n E2vc = %13.10lf\n E2vo = %13.10lf\n E2   = %13.10lf\n", E2oc, E2vc, E2vo, E2);
  *E = E1 + E2;
}

void mbf_E2v_1p(double* E, const double* F, const double* S, double** const* C, const int32_t* rows, const int32_t* L,
                const int32_t* const* n, const int32_t* const* first, const int32_t* const* second,
                const int32_t* const* third, int Nq, int N1, int N2, int N3, int na, int nb, int print) {
  MbfProductSets sets;
  sets.rows = rows, sets.L = L, sets.n = n, sets.c = first, sets.o = second, sets.v = third, sets.natoms = Nq;
  const int m = N1 + N2 + N3;
  std::vector<double> Sm(static_cast<size_t>(packed_size(m)) + 1), Fm(Sm.size());
  mbf_CnoFnnCno(Sm.data(), S, C, nullptr, sets);
  mbf_CnoFnnCno(Fm.data(), F, C, nullptr, sets);
  Block Sf(m, m), Ff(m, m);
  dense_pair(Sf, Ff, Sm.data(), Fm.data(), m);
  const BlockOrbitals b = block_orbitals(Sf, Ff, N1, N2, N3);
  const int size[3] = {N1, N2, N3};
  Block O(m, m);
  std::vector<double> e;
  for (int k = 0, col = 0; k < 3; ++k)
    for (int j = 0; j < size[k]; ++j, ++col) {
      e.push_back(b.eps[k][j]);
      for (int i = 0; i < m; ++i) O(i, col) = b.O[k](i, j);
    }
  // In these orbitals F is diagonal within a block, so pairs from one block in the loops below
  // have elements that vanish up to rounding, and the couplings between blocks remain.
  const Block Fo = mul(O, mul(Ff, O), true);
  double E1 = 0.0, E2c = 0.0, E2o = 0.0;
  for (int i = 0; i < std::min(na, m); ++i) E1 += e[i];
  for (int i = 0; i < std::min(nb, m); ++i) E1 += e[i];
  for (int N : {na, nb})
    for (int k = N; k < m; ++k) {
      for (int j = 0; j < std::min(N1, N); ++j) E2c += Fo(j, k) * Fo(j, k) / (e[j] - e[k]);
      // Occupied orbitals past the first set are counted here, including those of the third set
      // when N exceeds N1 + N2. For N <= N1 the loop is empty.
      for (int j = N1; j < N; ++j) E2o += Fo(j, k) * Fo(j, k) / (e[j] - e[k]);
    }
  *E = E1 + E2c + E2o;
  if (print != 0) {
    std::printf(" E2c = %11.8lf\n E2o = %11.8lf\n", E2c, E2o);
    std::printf("e:\n");
    prmat(e.data(), 1, -m, 8);
    std::printf("C:\n");
    prmat(O.a.data(), m, m, 8);
  }
}

void mbf_E2(double* E, const double* F1, const double* F2, const double* S, double** const* C, const double* w1,
            const double* w2, const MbfProductSets& sets, int na, int nb, int two_fock, int core) {
  int32_t counts[3] = {0, 0, 0};
  std::vector<double> Sm, F1m, F2m;
  if (master) {
    counts[0] = static_cast<int32_t>(mbf_nf(nullptr, sets.c, sets.L, sets.rows, sets.natoms));
    counts[1] = static_cast<int32_t>(mbf_nf(nullptr, sets.o, sets.L, sets.rows, sets.natoms));
    counts[2] = static_cast<int32_t>(mbf_nf(nullptr, sets.v, sets.L, sets.rows, sets.natoms));
  }
  // The other processes leave right after this broadcast and not before it; an earlier return
  // would leave the master's message without partners.
  mpi_message(counts, 3, kMsgInt32, 0, 'b');
  if (!master) return;
  const int n = counts[0] + counts[1] + counts[2];
  Sm.assign(static_cast<size_t>(packed_size(n)) + 1, 0.0);
  F1m = Sm, F2m = Sm;
  mbf_CnoFnnCno(Sm.data(), S, C, nullptr, sets);
  mbf_CnoFnnCno(F1m.data(), F1, C, nullptr, sets);
  if (two_fock != 0) mbf_CnoFnnCno(F2m.data(), F2, C, nullptr, sets);
  int nc = counts[0], no = counts[1];
  // The addition has to come before nc is cleared: counts 2, 5, 10 become 0, 7, 10. The matrices
  // need no change, because the core functions stand directly before the occupied ones.
  if (core == 0) no += nc, nc = 0;
  if (two_fock != 0) {
    double Ea = 0.0, Eb = 0.0;
    mbf_E2o(&Ea, F1m.data(), Sm.data(), w1, nc, no, counts[2], na, 0);
    mbf_E2o(&Eb, F2m.data(), Sm.data(), w2, nc, no, counts[2], nb, 0);
    *E = Ea + Eb;
  } else {
    mbf_E2o(E, F1m.data(), Sm.data(), w1, nc, no, counts[2], na, nb);
  }
}

}  // namespace qv
