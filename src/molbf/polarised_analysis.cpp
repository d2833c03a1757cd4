// The MPBF analysis.
//
// Stages: per-l functions optimised for the SCF orbital energies
// (mbf_c1opt); each atom's core and occupied functions polarised, free
// over the atom's basis, with a weak pull to per-l form (mpbf_opt); the
// per-l subspaces that best carry the polarised functions; the polarised
// functions ordered by SCF core population and aligned with them; the set
// projected onto the core and the occupied valence (plus best virtual)
// spaces, orthonormalised core first, per atom, jointly, localised on the
// atoms and aligned with the polarised functions. Each of the last three
// sets is analysed (energy loss, populations, bond orders).
// Tested by the decks tests/decks/molecule/mpbf_* and, for the services,
// tests/molbf/polarised_analysis_test.cpp.
#include "molbf/polarised_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/analysis_blocks.hpp"
#include "molbf/atom_localisation.hpp"
#include "molbf/atomic_orthonormal.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/mbf_space.hpp"
#include "molbf/orbital_selection.hpp"
#include "molbf/polarised_blocks.hpp"
#include "molbf/projection_optimisation.hpp"
#include "molbf/subspace_projection.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

constexpr double kPullWeight = 0.00390625;          // 2^-8, the subspace term of the polarised blocks
// The same weight reaches mbf_print_Ea, whose result Ea then enters mbf_c1opt, as well as both
// optimisers and mpbf_Esc, so a change here acts on all of these calls.
constexpr double kReferenceWeight = 1.52587890625e-05;  // 2^-16
constexpr double kTolerance = 5.9604644775390625e-8;    // 2^-24
constexpr int kMaxIterations = 32;
constexpr double kLocTolerance = 9.094947017729282e-13;  // 2^-40
constexpr int kLocOuter = 32, kLocInner = 64;

// The expanded per-l functions of one atom (m x m, the mbf_cnl order),
// covariant (S_l C) when Sl is given.
Block expanded(double* const* C, double* const* Sl, const int32_t* n, const int32_t* c, const int32_t* o, int L) {
  // The functions of C[l] must be stored core first, then occupied, then the rest, because the
  // group is read off the radial index j alone. The result keeps that grouping across all l: every
  // core column of the atom comes before the first occupied one, whatever its l.
  const int64_t m = mbf_nf1(n, L);
  int64_t h = 0, Nc = 0;
  for (int l = 0; l <= L; ++l) {
    h += int64_t{2 * l + 1} * (c[l] + o[l]);
    Nc += int64_t{2 * l + 1} * c[l];
  }
  Block out(static_cast<size_t>(m * m) + 1, 0.0);
  // Each group has its own column cursor. For n = {3, 2}, c = {1, 0}, o = {1, 1} the order m is 9
  // and the cursors start at 0, 1 and 5: core s in column 0, occupied s in 1, occupied p in 2 to
  // 4, the remaining s in 5 and p in 6 to 8.
  int64_t next[3] = {0, Nc, h}, off = 0;
  for (int l = 0; l <= L; ++l) {
    const int nl = n[l], g = 2 * l + 1;
    for (int j = 0; j < nl; ++j) {
      Block f(C[l] + int64_t{j} * nl, C[l] + int64_t{j + 1} * nl);
      if (Sl != nullptr) {
        Block t(nl, 0.0);
        for (int i = 0; i < nl; ++i)
          for (int k = 0; k < nl; ++k) t[i] += Sl[l][packed_index(i, k)] * f[k];
        f = t;
      }
      const int group = j < c[l] ? 0 : j < c[l] + o[l] ? 1 : 2;
      for (int mu = 0; mu < g; ++mu) {
        const int64_t col = next[group]++;
        // Within an l block the component mu runs fastest and the radial index k slowest, the same
        // row layout that mbf_sco reads. One radial function fills 2l+1 columns with the same
        // coefficients on different rows.
        for (int k = 0; k < nl; ++k) out[col * m + off + int64_t{k} * g + mu] = f[k];
      }
    }
    off += int64_t{g} * nl;
  }
  return out;
}

// A^(power) of the symmetric k x k matrix A (full) by Jacobi.
Block spectral(const Block& A, int k, double power) {
  // Only the lower triangle of A is read. Roots 4 and 0.25 with power -0.5 become 0.5 and 2. The
  // absolute value keeps a root that rounding made slightly negative from giving NaN, but a
  // negative power still needs a matrix without zero roots.
  Block P(static_cast<size_t>(packed_size(k)) + 1), V(static_cast<size_t>(k) * k + 1), e(k + 1);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = A[i + int64_t{k} * j];
  jacdiag(P.data(), V.data(), e.data(), k, 0);
  Block out(static_cast<size_t>(k) * k + 1, 0.0);
  for (int v = 0; v < k; ++v) {
    const double f = std::pow(std::fabs(e[v]), power);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) out[i + int64_t{k} * j] += f * V[int64_t{v} * k + i] * V[int64_t{v} * k + j];
  }
  return out;
}

// out (packed m) = B^T A B, A packed N, B N x m; collective.
void project(double* out, const double* A, const double* B, int N, int m) {
  // The N x m half product is formed first, then only the packed triangle of the symmetric result.
  // Both products are collective, so no process may skip this call; the matrices count on the
  // master only.
  Block t(static_cast<size_t>(N) * m + 1, 0.0);
  multiply(A, B, t.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(B, t.data(), out, m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
}

// F = S C diag(e) C^T S over all N orbitals (packed); collective.
void fock_from_orbitals(double* F, const double* S, const double* C, const double* e, int N) {
  // F C = S C e together with C^T S C = 1 gives this form, which holds only for a complete set of
  // N orbitals with energies in the same order as the columns of C.
  Block SC(static_cast<size_t>(N) * N + 1, 0.0), W(SC);
  multiply(S, C, SC.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // Scaling column k by e[k] is enough on the master, where the product has left SC; elsewhere W
  // stays zero.
  if (master)
    for (int k = 0; k < N; ++k)
      for (int i = 0; i < N; ++i) W[i + int64_t{N} * k] = SC[i + int64_t{N} * k] * e[k];
  multiply(W.data(), SC.data(), F, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

struct Spin {
  // Working set of one spin. C is N x N and F packed over N; B holds the M functions as N x M,
  // core columns first; SB = B^T S B and H = B^T F B are packed over M. X is S C for the Nc core
  // orbitals, not an operator matrix. D and SD are storage handed to mbf_print_sets.
  Block C, e, occ, F, B, SB, H, D, SD, X;
  // Sum of the first nel orbital energies, set on the master and left at zero on the other
  // processes.
  double E0 = 0.0;
  int nel = 0;
};

}  // namespace

void mbf_cnl(double* const* Cp, double** const* C, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* L, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    // A negative L marks an atom without functions; its Cp block is left as it is.
    if (L[a] < 0) continue;
    const Block e = expanded(C[a], nullptr, n[a], c[a], o[a], L[a]);
    const int64_t m = mbf_nf1(n[a], L[a]);
    std::copy(e.begin(), e.begin() + m * m, Cp[a]);
  }
}

void mbf_print_cnm(double* const* Cp, double* const* eps, const int32_t* m, const int32_t* Nc, const int32_t* No,
                   int natoms) {
  for (int a = 0; a < natoms; ++a) {
    const int h = Nc[a] + No[a];
    if (h <= 0) continue;
    std::printf("\n atom %3d:\n", a + 1);
    if (eps != nullptr) {
      prmat(eps[a], 1, -h, 0);
      std::printf("\n");
    }
    prmat(Cp[a], m[a], h, 0);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// Element (i, j) is the dot product of per-l function i with column j of X. With S given the per-l
// functions are already multiplied by it, so this is C^T S X; a diagonal near one means the
// polarised function has kept its per-l form. X must use the column order of expanded.
void mbf_print_snl1(const double* X, double* const* C, double* const* S, const int32_t* n, const int32_t* c,
                    const int32_t* o, int lmax) {
  const int m = static_cast<int>(mbf_nf1(n, lmax));
  const int h = static_cast<int>(mbf_nf1(c, lmax) + mbf_nf1(o, lmax));
  const Block e = expanded(C, S, n, c, o, lmax);
  Block O(static_cast<size_t>(h) * h + 1, 0.0);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < h; ++j)
      for (int k = 0; k < m; ++k) O[i + int64_t{h} * j] += e[int64_t{i} * m + k] * X[int64_t{j} * m + k];
  prmat(O.data(), h, h, 0);
}

void mbf_print_snl(double* const* Cp, double** const* C, double** const* Sl, const int32_t* const* n,
                   const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    std::printf("s %2d:\n", a + 1);
    mbf_print_snl1(Cp[a], C[a], Sl[a], n[a], c[a], o[a], L[a]);
  }
}

// Turns the columns V of X towards the per-l functions R without changing their span: O = R^T V, U
// = O (O^T O)^-1/2 and V becomes V U^T, after which R^T V is symmetric with no negative root. For
// a single function with O = -0.8, O^T O = 0.64 and U = -1, so its sign flips and E is 0.8.
void mbf_snl1(double* X, double* E, double* const* C, double* const* S, const int32_t* n, const int32_t* c,
              const int32_t* o, int lmax, int flag) {
  const int m = static_cast<int>(mbf_nf1(n, lmax));
  const int Nca = static_cast<int>(mbf_nf1(c, lmax)), h = Nca + static_cast<int>(mbf_nf1(o, lmax));
  const Block e = expanded(C, S, n, c, o, lmax);
  // A nonzero flag aligns core and occupied functions as two separate groups, so neither mixes
  // into the other. With Nca = 1 and h = 5 the groups are 0 to 1 and 1 to 5; with flag 0 they are
  // 0 to 5 and an empty one, which the loop skips.
  const int bounds[3] = {0, flag != 0 ? Nca : h, h};
  for (int gi = 0; gi < 2; ++gi) {
    const int g0 = bounds[gi], k = bounds[gi + 1] - g0;
    if (k <= 0) continue;
    double* V = X + int64_t{g0} * m;
    const double* R = e.data() + int64_t{g0} * m;
    Block O(static_cast<size_t>(k) * k + 1, 0.0), OtO(O);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < m; ++r) O[i + int64_t{k} * j] += R[int64_t{i} * m + r] * V[int64_t{j} * m + r];
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < k; ++r) OtO[i + int64_t{k} * j] += O[r + int64_t{k} * i] * O[r + int64_t{k} * j];
    // The inverse root needs O^T O without zero roots: no combination of the group's functions may
    // be orthogonal to all of its per-l functions.
    const Block Xh = spectral(OtO, k, -0.5);
    Block U(static_cast<size_t>(k) * k + 1, 0.0), W(static_cast<size_t>(m) * k + 1, 0.0);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < k; ++r) U[i + int64_t{k} * j] += O[i + int64_t{k} * r] * Xh[r + int64_t{k} * j];
    // New vector i = sum_j V_j U(i, j) (V U^T).
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < m; ++r) W[int64_t{i} * m + r] += V[int64_t{j} * m + r] * U[i + int64_t{k} * j];
    std::copy(W.begin(), W.begin() + int64_t{m} * k, V);
    for (int i = 0; i < k; ++i) {
      double d = 0.0;
      for (int r = 0; r < m; ++r) d += R[int64_t{i} * m + r] * V[int64_t{i} * m + r];
      // E receives overlaps with the per-l functions, not energies, although callers pass their
      // eps arrays here.
      E[g0 + i] = d;
    }
  }
}

void mbf_snl(double* const* Cp, double* const* eps, double** const* C, double** const* Sl, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int split) {
  for (int a = 0; a < natoms; ++a)
    if (L[a] >= 0) mbf_snl1(Cp[a], eps[a], C[a], Sl[a], n[a], c[a], o[a], L[a], split);
}

// Builds an N x K matrix that is block diagonal in the atoms, each function having coefficients on
// its own atom's rows only. Atoms with m = 3 and 2 and one function each give N = 5, K = 2: column
// 0 fills rows 0 to 2 and column 1 rows 3 and 4. A null first starts at column 0 of each Cp block.
void mpbf_Cno(double* B, double* const* Cp, const int32_t* m, const int32_t* first, const int32_t* count, int natoms) {
  int64_t N = 0, K = 0;
  for (int a = 0; a < natoms; ++a) N += m[a], K += count[a];
  std::fill(B, B + N * K, 0.0);
  int64_t row = 0, col = 0;
  for (int a = 0; a < natoms; ++a) {
    const int f0 = first != nullptr ? first[a] : 0;
    for (int j = 0; j < count[a]; ++j, ++col)
      for (int i = 0; i < m[a]; ++i) B[col * N + row + i] = Cp[a][int64_t{f0 + j} * m[a] + i];
    row += m[a];
  }
}

// Rotates the m functions among themselves so that their summed squared overlaps with the k
// vectors of P become diagonal; E holds those sums. P must already contain the metric, since plain
// dot products are taken.
void mpbf_Snc1(double* X, double* E, const double* P, int n, int m, int k) {
  // Z = P^T X_m (k x m), A = -Z^T Z.
  Block Z(static_cast<size_t>(k) * m + 1, 0.0), A(static_cast<size_t>(packed_size(m)) + 1, 0.0);
  for (int s = 0; s < k; ++s) {
    const double* y = P + int64_t{s} * n;
    for (int j = 0; j < m; ++j) {
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += y[i] * X[int64_t{j} * n + i];
      Z[s + int64_t{k} * j] = d;
    }
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = 0.0;
      for (int s = 0; s < k; ++s) d += Z[s + int64_t{k} * i] * Z[s + int64_t{k} * j];
      // The sign makes the best captured functions come first in an ascending order of roots: sums
      // 0.1 and 0.9 enter as -0.1 and -0.9, are ordered -0.9, -0.1, and are turned back to 0.9,
      // 0.1 at the end.
      A[packed_index(i, j)] = -d;
    }
  // X itself is passed where spectral passes an empty vector array, with its column length n, so
  // the rotations act directly on the functions and no product follows.
  jacdiag(A.data(), X, E, m, n);
  for (int i = 0; i < m; ++i) E[i] = -E[i];
}

void mpbf_Snc(double* const* Cp, double* const* eps, const double* Xa, const double* Xb, const int32_t* m,
              const int32_t* Nc, const int32_t* No, int natoms, int k) {
  int64_t N = 0;
  for (int a = 0; a < natoms; ++a) N += m[a];
  int64_t row = 0;
  for (int a = 0; a < natoms; ++a) {
    // Core and occupied functions are rotated together, all h of them. Afterwards the first Nc[a]
    // columns are the ones with the largest core population, which later steps take as the atom's
    // core.
    const int ma = m[a], h = Nc[a] + No[a];
    if (h > 0) {
      // The atom's rows of Xa and Xb side by side (ma x 2k).
      Block P(static_cast<size_t>(2 * k) * ma + 1, 0.0);
      for (int s = 0; s < 2 * k; ++s) {
        // Both spins enter with k vectors each, so a normalised function lying wholly in both core
        // spans reaches a population of 2, not 1.
        const double* y = (s < k ? Xa + int64_t{s} * N : Xb + int64_t{s - k} * N) + row;
        std::copy(y, y + ma, P.begin() + int64_t{s} * ma);
      }
      mpbf_Snc1(Cp[a], eps[a], P.data(), ma, h, 2 * k);
    }
    row += ma;
  }
}

// Projects the k functions B onto a k-dimensional space R made of the first n orbitals of C and
// the d = k - n combinations of the following nv orbitals that overlap most with B. The projected
// functions are R T with T = R^T S B, finally transformed by mbf_atco with the atom counts. Needs
// 0 <= d <= nv.
void mbf_atBnm(double* out, const double* B, const double* C, const double* S, const int32_t* counts, int natoms,
               int N, int k, int n, int nv) {
  const int d = k - n;
  const int64_t Nk = int64_t{N} * k;
  Block SB(Nk + 1, 0.0), R(Nk + 1, 0.0), T(static_cast<size_t>(k) * k + 1, 0.0), P(Nk + 1, 0.0);
  multiply(S, B, SB.data(), N, N, k, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (master) std::copy(C, C + int64_t{N} * n, R.begin());
  // With d = 0, as in the core call, the orbitals alone span the space and nv may be zero.
  if (d > 0) {
    Block SBB(static_cast<size_t>(packed_size(k)) + 1, 0.0), X(SBB), A1(static_cast<size_t>(nv) * k + 1, 0.0),
        A(A1), Z(SBB), V(static_cast<size_t>(k) * k + 1, 0.0), z(k + 1, 0.0), AV(static_cast<size_t>(nv) * d + 1, 0.0);
    multiply(B, SB.data(), SBB.data(), k, N, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    mbf_invsqrt(X.data(), SBB.data(), k, true, "mbf_atBnm");
    const double* Cv = C + int64_t{N} * n;
    multiply(Cv, SB.data(), A1.data(), nv, N, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(A1.data(), X.data(), A.data(), nv, k, k, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    // A = Cv^T S B (B^T S B)^-1/2 has the squared singular values of the overlap as roots of A^T
    // A. This form is k x k, whereas A A^T would be nv x nv.
    multiply(A.data(), A.data(), Z.data(), k, nv, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    diagonalize(Z.data(), V.data(), z.data(), k);
    if (master) {
      // Descending: the largest overlaps first.
      Block Vd(V), zd(z);
      for (int i = 0; i < k; ++i) {
        zd[i] = z[k - 1 - i];
        std::copy(V.begin() + int64_t{k - 1 - i} * k, V.begin() + int64_t{k - i} * k, Vd.begin() + int64_t{i} * k);
      }
      V = Vd, z = zd;
      std::printf("sv:\n");
      prmat(z.data(), 1, -d, 0);
      std::printf("Cv:\n");
      prmat(V.data(), k, d, 0);
      std::printf("su:\n");
      prmat(z.data() + d, 1, -n, 0);
      std::printf("Cu:\n");
      prmat(V.data() + int64_t{d} * k, k, n, 0);
      for (int j = 0; j < d; ++j) {
        // A V has columns of squared length z, so dividing by the root makes the added
        // combinations orthonormal: z = 0.25 gives a factor 2. A zero root takes factor 1 to avoid
        // the division. The scaling follows the printing, which thus shows the unscaled vectors.
        const double f = 1.0 / std::sqrt(std::fabs(z[j]) > 0.0 ? std::fabs(z[j]) : 1.0);
        for (int i = 0; i < k; ++i) V[int64_t{j} * k + i] *= f;
      }
    }
    multiply(A.data(), V.data(), AV.data(), nv, k, d, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    // The added combinations are expanded in the basis and placed behind the n orbitals. Since Cv
    // is S-orthogonal to those, all of R is orthonormal, which the projection R R^T S B below
    // relies on.
    multiply(Cv, AV.data(), R.data() + int64_t{N} * n, N, nv, d, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  }
  multiply(R.data(), SB.data(), T.data(), k, N, k, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(R.data(), T.data(), P.data(), N, k, k, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    // Squared S-norm of each projected function; a normalised function that lies wholly in R gives
    // 1.
    Block sm(k + 1, 0.0);
    for (int f = 0; f < k; ++f)
      for (int i = 0; i < k; ++i) sm[f] += T[i + int64_t{k} * f] * T[i + int64_t{k} * f];
    std::printf("sm:\n");
    prmat(sm.data(), 1, -k, 0);
  }
  // Projection destroys normalisation and orthogonality, so the overlap is formed again from P
  // before mbf_atco builds the k x k transformation.
  Block SP(static_cast<size_t>(packed_size(k)) + 1, 0.0), Xt(static_cast<size_t>(k) * k + 1, 0.0);
  project(SP.data(), S, P.data(), N, k);
  if (master) mbf_atco(Xt.data(), SP.data(), nullptr, counts, natoms);
  multiply(P.data(), Xt.data(), out, N, k, k, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
}

void mpbf_project(const char* Fa_out, const char* Fb_out, const char* S_rec, const char* X_rec, const char* Ca_rec,
                  const char* Cb_rec, const char* ea_rec, const char* eb_rec, const char* mol_rec,
                  const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na, int Nb,
                  int restricted) {
  // This has to remain the first arena allocation of the function, because freeing mol at the end
  // also releases whatever was taken after it.
  MoleculeBlock* mol = rdmol(1, mol_rec);
  BasisBlock* basis = rdbas(1, basis_rec, mol);
  const int natoms = mol->natom;
  const AtomicBasisBlock* const* blocks = basis->atoms;
  std::vector<const EcpEntry*> ecp(static_cast<size_t>(natoms), nullptr);
  if (ecp_rec != nullptr) {
    // Only the master reads the record; the broadcast gives every process the entries. Without a
    // record the pointers stay null.
    EcpEntry* data = arena_alloc<EcpEntry>(natoms);
    if (master) disk_read(ecp_rec, 0, data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms);
    mpi_message(data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms, kMsgChar, 0, 'b');
    for (int a = 0; a < natoms; ++a) ecp[a] = data + a;
  }
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data();
  // The counts and L are read only after this call, which fills the pointer arrays attached to
  // sets above.
  mbf_nbas(sets, blocks, natoms);
  const int32_t* L = sets.L;
  const int32_t* const* n = sets.n;
  const int32_t* const* c = sets.c;
  const int32_t* const* o = sets.o;
  std::vector<int32_t> ma(natoms + 1), Nca(natoms + 1), Noa(natoms + 1), zero(natoms + 1, 0);
  for (int a = 0; a < natoms; ++a) {
    ma[a] = L[a] >= 0 ? static_cast<int32_t>(mbf_nf1(n[a], L[a])) : 0;
    Nca[a] = L[a] >= 0 ? static_cast<int32_t>(mbf_nf1(c[a], L[a])) : 0;
    Noa[a] = L[a] >= 0 ? static_cast<int32_t>(mbf_nf1(o[a], L[a])) : 0;
  }
  int32_t dims[3] = {0, 0, 0};
  if (master) {
    dims[0] = static_cast<int32_t>(basis->nbf);
    dims[1] = mpbf_nf(Nca.data(), natoms), dims[2] = mpbf_nf(Noa.data(), natoms);
    mbf_print_dims("MPBF", dims[1], dims[2], Na, Nb, dims[0], n, c, o, nullptr, mol->z, L, natoms, 1);
    std::printf(" ws = %10.8lf\n", kPullWeight);
  }
  // Broadcasting the sizes makes every process allocate alike and reach the same decision at the
  // stop below.
  mpi_message(dims, 3, kMsgInt32, 0, 'b');
  const int N = dims[0], Nc = dims[1], No = dims[2], M = Nc + No;
  if (Nc_out != nullptr) *Nc_out = Nc;
  if (No_out != nullptr) *No_out = No;
  // The later steps count on these bounds for each spin: Nc <= nel <= M <= N. With Nc = 1 and No =
  // 4 a spin may hold 1 to 5 electrons. They give mbf_atBnm d = M - nel, neither negative nor
  // above the N - nel virtuals.
  if (Nc > std::min(Na, Nb) || Na > M || Nb > M || M > N)
    stopf(" MPBF: %d core and %d valence functions of %d do not hold %d and %d occupied orbitals", Nc, No, N, Na, Nb);
  std::vector<double**> C(natoms), C0(natoms), S0(natoms), H0(natoms), eps(natoms), R(natoms);
  double** pointers = nullptr;
  mbf_clmem(C.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(C0.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(S0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(H0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(eps.data(), &pointers, n, L, natoms, kMbfVector);
  mbf_clmem(R.data(), &pointers, n, L, natoms, kMbfVector);
  std::vector<double*> Cp(natoms + 1), ep(natoms + 1);
  mbf_cnmem(Cp.data(), ma.data(), natoms, 1);
  mbf_cnmem(ep.data(), ma.data(), natoms, -1);
  // SCF data; a restricted run's beta aliases the alpha one.
  const int64_t NN = int64_t{N} * N, np = packed_size(N), mp = packed_size(M);
  Block S(np + 1, 0.0), X(3 * np + 1, 0.0);
  Spin spin[2];
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    p.nel = s == 0 ? Na : Nb;
    p.C.assign(NN + 1, 0.0), p.e.assign(N + 1, 0.0), p.occ.assign(N + 1, 0.0), p.F.assign(np + 1, 0.0);
    p.B.assign(int64_t{N} * M + 1, 0.0), p.SB.assign(mp + 1, 0.0), p.H.assign(mp + 1, 0.0), p.D.assign(mp + 1, 0.0);
    p.SD.assign(int64_t{M} * M + 1, 0.0), p.X.assign(int64_t{N} * (Nc > 0 ? Nc : 1) + 1, 0.0);
    // Occupations are set by position. They stay valid after the reordering by mbf_ordc, which
    // permutes only within the first nel orbitals.
    for (int i = 0; i < p.nel; ++i) p.occ[i] = 1.0;
  }
  const bool two = restricted == 0;
  if (master) {
    disk_read(S_rec, 0, S.data(), 8 * np);
    for (int s = 0; s < 2; ++s) {
      Spin& p = spin[s];
      // In a restricted run the second spin reads the alpha records, so the beta names are not
      // used; the alpha sum is then counted twice in the total.
      const bool beta = s == 1 && two;
      disk_read(beta ? Cb_rec : Ca_rec, 0, p.C.data(), 8 * NN);
      disk_read(beta ? eb_rec : ea_rec, 0, p.e.data(), 8 * int64_t{N});
      for (int i = 0; i < p.nel; ++i) p.E0 += p.e[i];
    }
    if (!two) spin[1].E0 = spin[0].E0;
    std::printf(" E0=%14.10lf\n", spin[0].E0 + spin[1].E0);
  }
  // Built before any reordering of the orbitals. F does not depend on their order, so it stays
  // valid when C and e are later permuted together.
  fock_from_orbitals(spin[0].F.data(), S.data(), spin[0].C.data(), spin[0].e.data(), N);
  if (two)
    fock_from_orbitals(spin[1].F.data(), S.data(), spin[1].C.data(), spin[1].e.data(), N);
  else
    spin[1].F = spin[0].F;
  double Ea = 0.0, E = 0.0;
  if (master) {
    disk_read(X_rec, 0, X.data(), 8 * 3 * np);
    mbf_h0fun(C.data(), eps.data(), S0.data(), H0.data(), mol, basis, ecp.data(), n, L);
    mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
    // C0 keeps the starting functions, since mbf_c1opt works on C in place while mpbf_opt and
    // mpbf_Esc still need the originals.
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) std::copy(C[a][l], C[a][l] + int64_t{n[a][l]} * n[a][l], C0[a][l]);
    Ea = mbf_print_Ea(C.data(), H0.data(), kReferenceWeight, n, c, o, L, natoms);
    E = spin[0].E0 + spin[1].E0;
  }
  // Per-l functions, then polarised ones.
  mbf_c1opt(C.data(), eps.data(), &E, &Ea, spin[0].F.data(), spin[1].F.data(), kReferenceWeight, kTolerance, S.data(),
            spin[0].occ.data(), spin[1].occ.data(), H0.data(), n, c, o, L, natoms, Na, Nb, two ? 1 : 0, 0,
            kMaxIterations);
  if (master) {
    mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
    mbf_cnl(Cp.data(), C.data(), n, c, o, L, natoms);
    // E was passed by address to mbf_c1opt, so the SCF sum is restored before mpbf_opt receives
    // it.
    E = spin[0].E0 + spin[1].E0;
  }
  mpbf_opt(Cp.data(), ep.data(), &E, spin[0].F.data(), spin[1].F.data(), S.data(), kPullWeight, kReferenceWeight,
           kTolerance, spin[0].occ.data(), spin[1].occ.data(), S0.data(), C0.data(), ma.data(), Nca.data(), Noa.data(),
           n, c, o, L, natoms, Na, Nb, two ? 1 : 0, 0, kMaxIterations);
  // The per-l subspaces of the polarised functions.
  Block Bc(int64_t{N} * (Nc > 0 ? Nc : 1) + 1, 0.0);
  if (master) {
    mbf_print_cnm(Cp.data(), ep.data(), ma.data(), Nca.data(), Noa.data(), natoms);
    std::vector<const double*> Xp(Cp.begin(), Cp.begin() + natoms);
    double unused = 0.0;
    // Called for the per-l functions it leaves in C, not for its energy, which is dropped.
    // mbf_cdiag then works on these functions with H0, and their core part becomes Bc.
    mpbf_Esc(&unused, Xp.data(), eps.data(), C.data(), C0.data(), S0.data(), kReferenceWeight, n, c, o, L, natoms, 1);
    mbf_cdiag(C.data(), eps.data(), H0.data(), nullptr, n, c, o, nullptr, L, nullptr, natoms, 1, 0);
    mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
    mbf_print_snl(Cp.data(), C.data(), S0.data(), n, c, o, L, natoms);
    mbf_Cno(Bc.data(), C.data(), n, nullptr, nullptr, c, L, nullptr, natoms, natoms);
  }
  // The core orbitals first: those the per-l core functions capture best.
  Block sc(N + 1, 0.0);
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    if (s == 1 && !two) break;
    if (Nc > 0) {
      // Only the nel occupied orbitals are scored, so a virtual orbital can never be moved into
      // the core. When nel equals Nc there is nothing to choose and mbf_ordc returns at once.
      mbf_Sco(sc.data(), S.data(), Bc.data(), p.C.data(), N, Nc, p.nel);
      if (master) {
        std::printf("sc:\n");
        prmat(sc.data(), 1, -p.nel, 0);
        mbf_ordc(p.C.data(), p.e.data(), sc.data(), N, Nc, p.nel - Nc);
      }
      // Must follow the reordering: it takes the first Nc columns of C as the core orbitals.
      multiply(S.data(), p.C.data(), p.X.data(), N, N, Nc, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    }
  }
  // The second spin needs its own copies, because mpbf_Snc reads both X arrays and the projections
  // below start from the reordered C.
  if (!two) spin[1].C = spin[0].C, spin[1].X = spin[0].X;
  Block Bp(int64_t{N} * M + 1, 0.0);
  if (master) {
    if (Nc > 0) {
      mpbf_Snc(Cp.data(), ep.data(), spin[0].X.data(), spin[1].X.data(), ma.data(), Nca.data(), Noa.data(), natoms,
               Nc);
      std::printf("\noc:\n");
      mbf_print_cnm(Cp.data(), ep.data(), ma.data(), Nca.data(), Noa.data(), natoms);
    }
    // The split alignment relies on mpbf_Snc having put each atom's core functions first; done
    // earlier, it would align a mixture of core and valence with the per-l core.
    mbf_snl(Cp.data(), ep.data(), C.data(), S0.data(), n, c, o, L, natoms, 1);
    mbf_print_cnm(Cp.data(), ep.data(), ma.data(), Nca.data(), Noa.data(), natoms);
    mbf_print_snl(Cp.data(), C.data(), S0.data(), n, c, o, L, natoms);
    // All atoms' core functions fill the first Nc columns and all valence functions the next No.
    // Every later N * Nc offset depends on this layout.
    mpbf_Cno(Bp.data(), Cp.data(), ma.data(), nullptr, Nca.data(), natoms);
    mpbf_Cno(Bp.data() + int64_t{N} * Nc, Cp.data(), ma.data(), Nca.data(), Noa.data(), natoms);
    std::printf("Bnmo:\n");
    prmat(Bp.data(), N, M, 0);
  }
  // Projections onto the core and the occupied valence spaces.
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    if (s == 1 && !two) {
      p.B = spin[0].B;
      break;
    }
    // As many core orbitals as core functions, hence no virtuals are added.
    if (Nc > 0) mbf_atBnm(p.B.data(), Bp.data(), p.C.data(), S.data(), Nca.data(), natoms, N, Nc, Nc, 0);
    // The valence part starts behind the core orbitals. With N = 20, Nc = 1, No = 4 and nel = 3
    // there are 2 occupied valence orbitals and 17 virtuals, from which 2 combinations are added
    // to reach 4.
    mbf_atBnm(p.B.data() + int64_t{N} * Nc, Bp.data() + int64_t{N} * Nc, p.C.data() + int64_t{N} * Nc, S.data(),
              Noa.data(), natoms, N, No, p.nel - Nc, N - p.nel);
  }
  std::vector<double> BO(static_cast<size_t>(natoms) * (natoms - 1) / 2 + 1, 0.0);
  std::vector<int32_t> ncA(Nca.begin(), Nca.end()), noA(Noa.begin(), Noa.end());
  // Has to run again after each change of B and before analyse, which only passes on the stored SB
  // and H. It is collective, as project is.
  auto matrices = [&]() {
    for (Spin& p : spin) {
      project(p.SB.data(), S.data(), p.B.data(), N, M);
      project(p.H.data(), p.F.data(), p.B.data(), N, M);
    }
  };
  auto analyse = [&]() {
    MbfSpinBlocks views[2];
    for (int s = 0; s < 2; ++s) {
      Spin& p = spin[s];
      views[s] = {p.D.data(), p.SD.data(), p.H.data(), p.SB.data(), p.occ.data(), p.E0, p.nel};
    }
    mbf_print_sets(BO.data(), views, M, Nc, mol->charge, c, o, L, ncA.data(), noA.data(), natoms);
  };
  // The first analysed set is orthonormalised within each atom only, so functions of different
  // atoms still overlap; the next step removes that for the valence columns.
  for (Spin& p : spin) mbf_atCnc(p.B.data(), p.B.data(), S.data(), noA.data(), natoms, N, M, Nc);
  matrices();
  analyse();
  // From here on only the No valence columns change; the core columns stay as mbf_atCnc left them.
  for (Spin& p : spin)
    mbf_atCno(p.B.data() + int64_t{N} * Nc, p.B.data() + int64_t{N} * Nc, nullptr, S.data(), N, No);
  matrices();
  analyse();
  // Localised on the atoms, then aligned with the polarised functions.
  const int64_t vp = packed_size(No);
  Block Xv(3 * vp + 1, 0.0), U(int64_t{No} * No + 1, 0.0), T(int64_t{No} * No + 1, 0.0), Bv(int64_t{N} * No + 1, 0.0),
      SBv(int64_t{N} * No + 1, 0.0);
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    if (s == 1 && !two) {
      p.B = spin[0].B;
      break;
    }
    double* valence = p.B.data() + int64_t{N} * Nc;
    // The three matrices of X are needed solely here, reduced to the current valence functions for
    // the localisation.
    for (int k = 0; k < 3; ++k) project(Xv.data() + vp * k, X.data() + np * k, valence, N, No);
    mbf_loc(U.data(), Xv.data(), mol->xyz, noA.data(), natoms, kLocOuter, kLocTolerance, kLocInner);
    // The product writes into valence, so its input has to come from a copy; the same holds for
    // the second rotation below.
    if (master) std::copy(valence, valence + int64_t{N} * No, Bv.begin());
    multiply(Bv.data(), U.data(), valence, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(S.data(), valence, SBv.data(), N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    // Overlap of the polarised valence functions with the localised ones. mbf_atoo replaces it by
    // the rotation for each atom's noA functions, so it must be formed after the localisation.
    multiply(Bp.data() + int64_t{N} * Nc, SBv.data(), T.data(), No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull,
             kStoreFull);
    if (master) {
      mbf_atoo(T.data(), T.data(), noA.data(), natoms);
      std::copy(valence, valence + int64_t{N} * No, Bv.begin());
    }
    multiply(Bv.data(), T.data(), valence, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  }
  matrices();
  if (master) {
    // H now belongs to the final functions, packed over M with the core first. It is stored before
    // analyse hands the array to mbf_print_sets. In a restricted run the second record receives
    // the alpha matrix.
    if (Fa_out != nullptr) disk_write(Fa_out, 0, spin[0].H.data(), 8 * mp);
    if (Fb_out != nullptr) disk_write(Fb_out, 0, spin[two ? 1 : 0].H.data(), 8 * mp);
  }
  analyse();
  if (master) std::fflush(stdout);
  arena_free(mol);  // and everything taken after it
}

}  // namespace qv
