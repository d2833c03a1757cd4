// Checks of the dispersion kernels over the fit basis. The double
// quadrature visits each unordered pair of points once, O(M^2) kernels, over
// the basis values of every point kept for the whole sweep: for small grids.
// The model-4 fits split the points into one contiguous block per process.
// Tests: tests/dft/ks_scf/c6_kernel_tests_test.cpp, tests/decks/dft/c6_kernels_*.in.
#include "dft/ks_scf/c6_kernel_tests.hpp"

#include <cmath>
#include <cstdio>

#include "dft/c6/c6_frame.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kExtent = 5.421010862427522e-20;  // 2^-64: basis extents and screening
constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kWeightFloor = 2.938735877055719e-39;  // keeps Q / W finite where W = 0
// Column 0 of the fit vectors is the density and columns 1 to 4 are the model quantities, so
// quantity k of Q belongs to column k + 1.
constexpr int kFits = 5;                                // the density and the four model quantities
// Model 4 of the pair energy: (C, b, -, damping length a, cap width). The
// cap width is 0, so every point's capped length is a itself.
constexpr double kModel4[5] = {0.0093, 5.9, 0.0, 4.0, 0.0};
constexpr int kModelType = 4, kModelVariant = 4;
// This length, entry 3 of kModel4, kFitExponent and the three factors after it describe one
// damping: 4.0 squared is 16, and 1/(2 * 16^3) = 1/8192 = 0.0001220703125. Changing one alone
// makes the grid energy and the fitted energy of test_DF6 answer different questions.
constexpr double kPairLength = 4.0;  // the damping length of the pair energy
constexpr double kFitExponent = 16.0;  // x = a^2 of the analytic kernels
// 1/(2 x^3), 1/(6 x^3), 1/(24 x^3) with x = 16.
constexpr double kA2 = 0.0001220703125, kA3 = 4.0690104166666664e-05, kA4 = 1.0172526041666666e-05;

// Basis values at one point: the functions reaching it, ascending.
struct PointValues {
  // Start of one integer block that also holds offsets and index, so this is the pointer to free;
  // natom + 1 entries here and in offsets, nbf + 1 in index.
  int32_t* atoms;
  int32_t* offsets;
  int32_t* index;
  double* values;
};

PointValues take_values(const BasisBlock* b) {
  PointValues p;
  const int64_t na = int64_t{b->natom} + 1;
  p.atoms = arena_alloc<int32_t>(2 * na + b->nbf + 1);
  p.offsets = p.atoms + na;
  p.index = p.offsets + na;
  p.values = arena_alloc<double>(int64_t{b->nbf} + 1);
  return p;
}

// Screens the atoms by b->r2max first, then evaluates the functions of those that remain. The
// return value is the number of leading entries of p.index and p.values that count; the next call
// overwrites them.
int values_at(const BasisBlock* b, const double* P, PointValues& p) {
  grid_nadj1(p.atoms, nullptr, b->xyz, P, b->r2max, -1, b->natom);
  return bfval0(b, P, p.atoms, p.values, p.index, p.offsets);
}

// The contiguous block of points of process p.
void owned_block(int64_t M, int p, int64_t* first, int64_t* count) {
  *first = p * (M / Nproc) + (p < M % Nproc ? p : M % Nproc);
  *count = (M - p + Nproc - 1) / Nproc;
}

}  // namespace

// Mode 0 goes through the Boys function instead of dividing by r, so a point paired with itself
// stays finite: at s = 0 the kernel tends to 2 sqrt(x/pi), about 0.5642 for x = 0.25. The other
// modes need x > 0 for the same reason; s = 0 and x = 4 give 1/64.
double v6_kernel(double s, int mode, double x) {
  if (mode != 0) {
    const double d = s + x;
    return 1.0 / (d * d * d);
  }
  double K = 0.0;
  Fint(&K, 0, s, x, kTwoOverSqrtPi);
  return K;
}

void v6_analytic(double* U, double* V, const BasisBlock* basis, int mode, double x) {
  const int64_t T2 = int64_t{basis->nbf} * (basis->nbf + 1) / 2;
  if (mode == 0) {
    // erf(w r)/r = 1/r - erfc(w r)/r
    VbbNN(U, basis, -1, 0.0);
    VbbNN(V, basis, -1, x);
    // test_V6 passes null U and V on the other processes, so the subtraction has to stay on the
    // master.
    if (master)
      for (int64_t k = 0; k < T2; ++k) U[k] -= V[k];
  } else {
    VbbNN(U, basis, 2, x);
    // The factor turns the integrals into those of 1/(s + x)^3; for x = 4 it is 0.5/64 =
    // 0.0078125, and for x = 16 it equals kA2.
    if (master)
      for (int64_t k = 0; k < T2; ++k) U[k] *= 0.5 / (x * x * x);
  }
}

void test_sum_V6ij(double* V, const double* vj, const double* vi, const int32_t* ij, const int32_t* ii, int nj, double e,
                   int ni) {
  if (nj <= 0 || ni <= 0) return;
  for (int a = 0; a < ni; ++a) {
    const int64_t ia = ii[a];
    const double va = vi[a] * e;
    double* row = V + ia * (ia + 1) / 2;
    // Stopping at the first ib above ia is right because ij ascends; an unsorted list would lose
    // elements. With ia = 3 the row starts at 3 * 4 / 2 = 6, so ij = {0, 2, 5} updates V[6] and
    // V[8] and stops at 5.
    for (int b = 0; b < nj && ij[b] <= ia; ++b) row[ij[b]] += vj[b] * va;
  }
}

void test_sum_V6(double* V, const double* X, const double* W, BasisBlock* basis, int mode, int M, double x) {
  const int t = basis->nbf;
  const int64_t T2 = int64_t{t} * (t + 1) / 2, m = M > 0 ? M : 0;
  double* block = nullptr;
  // The other processes ignore the pointers they were given, which may be null, and work in a
  // block of their own: T2 partial sums, then 3m coordinates and m weights filled by the
  // broadcasts.
  if (!master) {
    block = arena_alloc<double>(T2 + 4 * m + 1);
    V = block;
    double* x0 = V + T2;
    X = x0;
    W = x0 + 3 * m;
  }
  mpi_message(const_cast<double*>(X), 3 * m, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(W), m, kMsgDouble, 0, 'b');
  // Comes before the first values_at, whose atom screening depends on the extents of the basis.
  bfsiz(basis, kExtent);
  for (int64_t k = 0; k < T2; ++k) V[k] = 0.0;
  // The basis values of every point, kept compact: the pair loop would
  // otherwise evaluate them again for every pair.
  PointValues pv = take_values(basis);
  // Running offsets into the compact lists: counts of 3, 0 and 2 functions give 0, 3, 3, 5. The
  // first pass counts, so that the lists can be taken at their exact size, and the second fills
  // them; both must screen alike or entries would overrun their slots.
  int64_t* start = arena_alloc<int64_t>(m + 1);
  start[0] = 0;
  for (int64_t p = 0; p < m; ++p) start[p + 1] = start[p] + values_at(basis, X + 3 * p, pv);
  int32_t* index = arena_alloc<int32_t>(start[m] + 1);
  double* values = arena_alloc<double>(start[m] + 1);
  for (int64_t p = 0; p < m; ++p) {
    const int np = values_at(basis, X + 3 * p, pv);
    for (int k = 0; k < np; ++k) {
      index[start[p] + k] = pv.index[k];
      values[start[p] + k] = pv.values[k];
    }
  }
  // Point i's pairs with every j <= i add phi(i) w(i)^T and its transpose,
  // w(i) = sum_j e_ij phi(j) over all functions: the kernel sum is taken
  // once per pair and function, not once per pair and pair of functions.
  double* w = arena_alloc<double>(t + 1);
  // The identity list lets the dense vector w pass as a point's function list in test_sum_V6ij; it
  // ascends, as that routine requires.
  int32_t* all = arena_alloc<int32_t>(t + 1);
  for (int k = 0; k < t; ++k) all[k] = k;
  // Point i costs i + 1 kernels, so contiguous blocks would leave the last process with most of
  // the work; dealing cyclically evens it out. Process 1 of 4 takes points 1, 5, 9 and so on.
  for (int64_t i = Iproc; i < m; i += Nproc) {
    const double* Xi = X + 3 * i;
    const int ni = static_cast<int>(start[i + 1] - start[i]);
    const double* vi = values + start[i];
    const int32_t* ii = index + start[i];
    for (int k = 0; k < t; ++k) w[k] = 0.0;
    for (int64_t j = 0; j <= i; ++j) {
      const double* Xj = X + 3 * j;
      const int nj = static_cast<int>(start[j + 1] - start[j]);
      const double* vj = values + start[j];
      const int32_t* ij = index + start[j];
      const double dx = Xi[0] - Xj[0], dy = Xi[1] - Xj[1], dz = Xi[2] - Xj[2];
      double e = W[i] * W[j] * v6_kernel(dx * dx + dy * dy + dz * dz, mode, x);
      // The two updates below add each pair in both orders. The pair (i, i) occurs once in the
      // ordered sum, so it enters each update at half weight: 0.5 + 0.5 = 1.
      if (j == i) e *= 0.5;
      for (int b = 0; b < nj; ++b) w[ij[b]] += e * vj[b];
    }
    // The first call takes rows from point i and columns from w, the second the reverse. Each
    // keeps the lower triangle, so together they give phi_a w_b + w_a phi_b for b <= a, the
    // diagonal included.
    test_sum_V6ij(V, w, vi, all, ii, t, 1.0, ni);
    test_sum_V6ij(V, vi, w, ii, all, ni, 1.0, t);
  }
  arena_free(pv.atoms);  // with everything taken after it
  mpi_message(V, T2, kMsgDouble, 0, '+');
  // Freed after the reduction because V points into this block on the other processes.
  if (block != nullptr) arena_free(block);
}

void test_V6(const char* molecule, const char* fitbasis, const char* grid, const char* weights, int mode, double x) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, fitbasis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int t = b->nbf, M = g->ngrid[0];
  const int64_t T2 = int64_t{t} * (t + 1) / 2;
  double* block = nullptr;
  double *V = nullptr, *U = nullptr, *X = nullptr, *W = nullptr;
  if (master) {
    std::printf("\n\n V6(%d): a = %12.8lf N = %d  Nw = %d\n", mode, x, t, M);
    std::fflush(stdout);
    block = arena_alloc<double>(2 * T2 + 4 * int64_t{M} + 1);
    V = block;
    U = V + T2;
    X = U + T2;
    W = X + 3 * int64_t{M};
    gridX(X, mol, g, 1);
    disk_read(weights, 0, W, 8 * int64_t{M});
  }
  // V is scratch here; test_sum_V6 clears it before summing, so what remains in it does no harm.
  v6_analytic(U, V, b, mode, x);
  if (master) {
    std::printf("U:\n");
    prmat(U, t, 0, 0);
  }
  test_sum_V6(V, X, W, b, mode, M, x);
  if (master) {
    std::printf("V:\n");
    prmat(V, t, 0, 0);
    // From here V holds quadrature minus analytic, which is what the last matrix printed shows.
    for (int64_t k = 0; k < T2; ++k) V[k] -= U[k];
    std::printf("max = %17.15lf\n", absmax(V, static_cast<int>(T2)));
    prmat(V, t, 0, 0);
  }
  if (block != nullptr) arena_free(block);
  // Released in the reverse order of taking, since freeing an arena block also gives up everything
  // taken after it.
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void test_DF6(const char* molecule, const char* basis, const char* fitbasis, const char* density, const char* grid,
              const char* weights) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* ob = rdbas(1, basis, mol);
  BasisBlock* fb = rdbas(1, fitbasis, mol);
  GridBlock* g = rdgrid(1, grid);
  const int n = ob->nbf, m = fb->nbf;
  const int64_t N2 = int64_t{n} * (n + 1) / 2, M2 = int64_t{m} * (m + 1) / 2, M = g->ngrid[0];
  // The 11 m are the eigenvalues and two sets of kFits vectors (1 + 2 * 5); the 17 M are X (3), W,
  // e, and P, Q, R (4 each). A change of kFits or of the layout must be carried into these
  // numbers.
  double* block = arena_alloc<double>(N2 + 4 * M2 + int64_t{m} * m + 11 * int64_t{m} + 17 * M + 1);
  double *D = block, *A2 = D + N2, *A3 = A2 + M2, *A4 = A3 + M2, *S = A4 + M2;
  double *U = S + M2, *lambda = U + int64_t{m} * m, *bv = lambda + m, *c = bv + kFits * int64_t{m};
  double *X = c + kFits * int64_t{m}, *W = X + 3 * M, *e = W + M, *P = e + M, *Q = P + 4 * M, *R = Q + 4 * M;
  if (master) {
    disk_read(density, 0, D, 8 * N2);
    gridX(X, mol, g, 1);
    disk_read(weights, 0, W, 8 * M);
  }
  mpi_message(D, N2, kMsgDouble, 0, 'b');
  mpi_message(X, 3 * M, kMsgDouble, 0, 'b');
  mpi_message(W, M, kMsgDouble, 0, 'b');

  // S^-1 = sum_k u_k u_k^T / |lambda_k|
  SbbNN(S, fb, kExtent);
  // S holds the overlap up to here and its inverse after the product below, so the fits are
  // least-squares fits in the overlap metric, not the Coulomb one.
  diagonalize(S, U, lambda, m);
  if (master) normv(U, lambda, m, m, 1);
  multiply(U, U, S, m, m, m, 1.0, 0.0, 1, -1, 0);

  int64_t first = 0, count = 0;
  // The first M % Nproc processes take one point more: 10 points on 4 processes give counts 3, 3,
  // 2, 2 starting at 0, 3, 6, 8.
  owned_block(M, Iproc, &first, &count);
  const int own = static_cast<int>(count);
  // Cleared over all points, not just the own block, because the reductions below gather the
  // blocks by adding them. The broadcasts that follow are needed since the sum arrives on the
  // master alone.
  for (int64_t k = 0; k < 4 * M; ++k) P[k] = Q[k] = 0.0;
  gridDbb(P + 4 * first, X + 3 * first, D, ob, 1, own, g->cutoff[0]);
  for (int64_t p = first; p < first + count; ++p) c6_di(Q + 4 * p, P + 4 * p, kModel4, kModelType, kModelVariant, W[p]);
  mpi_message(P, 4 * M, kMsgDouble, 0, '+');
  mpi_message(Q, 4 * M, kMsgDouble, 0, '+');
  mpi_message(P, 4 * M, kMsgDouble, 0, 'b');
  mpi_message(Q, 4 * M, kMsgDouble, 0, 'b');

  // b0 integrates the density with the weights; b1..b4 the weighted quantities.
  for (int k = 0; k < kFits; ++k) {
    const double* src = k == 0 ? P : Q + (k - 1);
    for (int64_t p = first; p < first + count; ++p) {
      e[p] = src[4 * p];
      // Q already carries the weight given to c6_di, so its integrals use unit weights; using W
      // again would weight them twice.
      R[p] = 1.0;
    }
    double* bk = bv + int64_t{k} * m;
    gridSa(bk, e + first, k == 0 ? W + first : R + first, X + 3 * first, fb, own, kExtent);
    mpi_message(bk, m, kMsgDouble, 0, '+');
  }
  if (master) {
    mulmm(S, bv, c, m, m, kFits, 1.0, 0.0, 0, 1, 1);
    std::printf("v,c:\n");
    // Prints b and c side by side as 2 * kFits columns, which works because c follows bv directly
    // in the block.
    prmat(bv, m, 2 * kFits, 0);
  }
  mpi_message(c, kFits * int64_t{m}, kMsgDouble, 0, 'b');

  for (int k = 0; k < kFits; ++k) {
    // After the previous reduction the master's R holds that fit at every point; without clearing,
    // it would be summed in again.
    for (int64_t p = 0; p < M; ++p) R[p] = 0.0;
    gridDa(R + first, c + int64_t{k} * m, X + 3 * first, fb, own, kExtent);
    mpi_message(R, M, kMsgDouble, 0, '+');
    if (!master) continue;
    for (int64_t p = 0; p < M; ++p) e[p] = k == 0 ? P[4 * p] : Q[4 * p + k - 1] / (W[p] + kWeightFloor);
    double se = 0.0, sf = 0.0, see = 0.0, sd = 0.0;
    for (int64_t p = 0; p < M; ++p) {
      se += W[p] * e[p];
      sf += W[p] * R[p];
      see += W[p] * e[p] * e[p];
      sd += W[p] * (e[p] - R[p]) * (e[p] - R[p]);
    }
    // The first pair compares the integral of the quantity with that of its fit. The second puts
    // the squared norm beside the squared residual: 2.0 and 0.02 mean a relative error of
    // sqrt(0.01), or 10 percent.
    std::printf("s = %12.8lf %12.8lf", se, sf);
    std::printf(" ss = %12.8lf %12.8lf\n", see, sd);
  }

  // R now serves as four potential values per point, the partners of the four quantities in Q;
  // their product summed over the points is the grid energy.
  for (int64_t k = 0; k < 4 * M; ++k) R[k] = 0.0;
  c6_E_n2(R, Q, X, static_cast<int>(M), kModelType, 4, kPairLength);
  mpi_message(R, 4 * M, kMsgDouble, 0, '+');
  mpi_message(R, 4 * M, kMsgDouble, 0, 'b');
  if (master) {
    double E = 0.0;
    for (int64_t k = 0; k < 4 * M; ++k) E += Q[k] * R[k];
    std::printf("E = %12.8lf\n", E);
  }

  VbbNN(A2, fb, 2, kFitExponent);
  VbbNN(A3, fb, 3, kFitExponent);
  VbbNN(A4, fb, 4, kFitExponent);
  if (master) {
    for (int64_t k = 0; k < M2; ++k) {
      A2[k] *= kA2;
      A3[k] *= kA3;
      A4[k] *= kA4;
    }
    // The density fit c0 is left out: c'_k = c_(k+1).
    const double *c0 = c + m, *c1 = c0 + m, *c2 = c1 + m, *c3 = c2 + m;
    double* y = bv;  // the integrated vectors are no longer needed
    double *y0 = y, *y1 = y + m, *y2 = y1 + m, *y3 = y2 + m;
    // The last argument is 0.0 in the first product of each y and 1.0 in the later ones, so the
    // order within a vector matters. The c1 terms in y0 and the c0 terms in y1 share the
    // coefficients -1.5 and 1.0, which keeps the quadratic form symmetric.
    mulmv(A2, c0, y0, m, m, 0, 1.0, 0.0);
    mulmv(A3, c0, y0, m, m, 0, 3.0, 1.0);
    mulmv(A4, c0, y0, m, m, 0, -8.0, 1.0);
    mulmv(A3, c1, y0, m, m, 0, -1.5, 1.0);
    mulmv(A4, c1, y0, m, m, 0, 1.0, 1.0);
    mulmv(A3, c0, y1, m, m, 0, -1.5, 0.0);
    mulmv(A4, c0, y1, m, m, 0, 1.0, 1.0);
    mulmv(A4, c2, y2, m, m, 0, 2.8, 0.0);
    mulmv(A4, c3, y3, m, m, 0, 3.2, 0.0);
    double E = 0.0;
    for (int k = 0; k < m; ++k) E += c0[k] * y0[k] + c1[k] * y1[k] + c2[k] * y2[k] + c3[k] * y3[k];
    std::printf("E = %12.8lf\n", -0.75 * E);
  }
  arena_free(block);
  arena_free(g);
  arena_free(fb);
  arena_free(ob);
  arena_free(mol);
}

void c6_kernel_tests(const char* print_keys) {
  // x is the square of the range parameter, so 0.25 tests erf(0.5 r)/r.
  if (strkey(print_keys, "TEST_VA") > 0) test_V6(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGridW, 0, 0.25);
  // Here x is added to the squared distance, so 4.0 tests 1/(r^2 + 4)^3.
  if (strkey(print_keys, "TEST_V6") > 0) test_V6(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGridW, 1, 4.0);
  if (strkey(print_keys, "TEST_DF6") > 0)
    test_DF6(rec::kMolecule, ks::kBasis, ks::kFitBasis, hf::kD, rec::kGridRecord, rec::kGridW);
}

}  // namespace qv
