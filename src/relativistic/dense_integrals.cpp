// Dense integral arrays and the fitting checks (dense_integrals.hpp). The
// stored four-index blocks hold V1 = (ij|kl), V2 = (ji|kl), scaled by 1/2
// for each coincidence I = J, K = L, (I J) = (K L) (fock_build.cpp); the
// expansion undoes the scaling and stores every one of the eight positions
// the pair stands for. The three-index records hold conj((m|ba)) at (m, b)
// of row a (fitted_scf.hpp): the expansion conjugates.
// The reference of both checks is V44bbaNN with unit fit coefficients,
// J_m(p, q) = (m|pq); the fit inverts the Coulomb metric through its
// eigenvalues, |lambda|^-1.
// Tests: tests/relativistic/dense_integrals_test.cpp, the dirac_test_*
// decks of tests/decks/scf.
#include "relativistic/dense_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "relativistic/fit_index.hpp"
#include "relativistic/fock_build.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;

constexpr double kFitThreshold = 1e-12;

void print_max(double dev) {
  std::printf(" max=%12.5e\n", dev);
  std::fflush(stdout);
}

// The fit Coulomb matrices J_m(p, q) = (m|pq) in full, element (m, p + N q)
// of an M x N^2 array, on the master; N and M from the basis records.
std::vector<cplx> fit_matrices(int* N_out, int* M_out, std::vector<double>* metric) {
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, mol);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, mol);
  const int N = 2 * basis->nbf, M = fit->nbf;
  const int64_t P = packed_size(N);
  std::vector<double> c(int64_t{M} * M, 0.0);
  for (int m = 0; m < M; ++m) c[int64_t{m} * M + m] = 1.0;
  std::vector<cplx> J(P * M, 0.0);
  V44bbaNN(basis, fit, reinterpret_cast<double*>(J.data()), c.data(), M, kFitThreshold);
  if (metric != nullptr) {
    metric->assign(packed_size(M), 0.0);
    VbbNN(metric->data(), fit, -1, 0.0);
  }
  arena_free(mol);
  std::vector<cplx> B;
  if (master) {
    B.resize(int64_t{M} * N * N);
    for (int m = 0; m < M; ++m)
      for (int q = 0; q < N; ++q)
        for (int p = 0; p <= q; ++p) {
          const cplx x = J[m * P + packed_size(q) + p];
          B[m + int64_t{M} * (p + int64_t{N} * q)] = x;
          B[m + int64_t{M} * (q + int64_t{N} * p)] = std::conj(x);
        }
  }
  *N_out = N, *M_out = M;
  return B;
}

}  // namespace

void R4nnnnI(const char* dense, const char* integrals) {
  const Rel4Blocks b = rel4_blocks(integrals);
  const int64_t N = b.N, N2 = N * N, N3 = N2 * N;
  std::vector<cplx> R(N3 * N, 0.0);
  auto at = [&](int64_t p, int64_t q, int64_t r, int64_t s) -> cplx& { return R[p + N * q + N2 * r + N3 * s]; };
  rel4_each_block(integrals, b, [&](const int32_t* h, const double* values) {
    const int I = h[0], J = h[1], K = h[2], L = h[3];
    const double w = (I == J ? 2.0 : 1.0) * (K == L ? 2.0 : 1.0) * (I == K && J == L ? 2.0 : 1.0);
    const cplx* V = reinterpret_cast<const cplx*>(values);
    int64_t e = 0;
    for (int l = b.off[L]; l < b.off[L + 1]; ++l)
      for (int k = b.off[K]; k < b.off[K + 1]; ++k)
        for (int j = b.off[J]; j < b.off[J + 1]; ++j)
          for (int i = b.off[I]; i < b.off[I + 1]; ++i, e += 2) {
            const cplx v1 = w * V[e], v2 = w * V[e + 1];
            at(i, j, k, l) = at(k, l, i, j) = v1;
            at(j, i, l, k) = at(l, k, j, i) = std::conj(v1);
            at(j, i, k, l) = at(k, l, j, i) = v2;
            at(i, j, l, k) = at(l, k, i, j) = std::conj(v2);
          }
  });
  mpi_message(R.data(), 2 * int64_t(R.size()), kMsgDouble, 0, '+');
  if (master) disk_write(dense, 0, R.data(), 16 * int64_t(R.size()));
}

void rel4_Vmnn1(const char* index, const char* values, const char* dense, int full) {
  const rel4::FitIndex x = rel4::read_fit_index(index, true);
  const int64_t N = x.N(), M = x.M(), pairs = full != 0 ? N * N : packed_size(N);
  std::vector<cplx> R(M * pairs, 0.0), block;
  int64_t at = 0;
  for (const rel4::FitRow& r : x.rows) {
    const int64_t F = int64_t(r.fits.size()), E = int64_t(r.columns.size());
    block.resize(F * E);
    for (int a = r.first; a < r.first + r.count; ++a, at += 16 * F * E) {
      disk_read(values, at, block.data(), 16 * F * E);
      for (int64_t e = 0; e < E; ++e) {
        const int64_t bcol = r.columns[e];
        if (full == 0 && bcol > a) continue;
        const int64_t pair = full != 0 ? a * N + bcol : packed_size(a) + bcol;
        for (int64_t f = 0; f < F; ++f) R[r.fits[f] + M * pair] = std::conj(block[e * F + f]);
      }
    }
  }
  mpi_message(R.data(), 2 * int64_t(R.size()), kMsgDouble, 0, '+');
  if (master) {
    std::printf("%s:\n", dense);
    cprmat(reinterpret_cast<const double*>(R.data()), int(M), int(pairs), 0);
    std::fflush(stdout);
    disk_write(dense, 0, R.data(), 16 * int64_t(R.size()));
  }
}

void test_R4mnn(const char* dense) {
  int N = 0, M = 0;
  const std::vector<cplx> B = fit_matrices(&N, &M, nullptr);
  if (!master) return;
  const int64_t NN = int64_t{N} * N;
  std::printf("Rmnn:\n");
  cprmat(reinterpret_cast<const double*>(B.data()), M, int(NN), 0);
  std::vector<cplx> R(M * NN);
  disk_read(dense, 0, R.data(), 16 * int64_t(R.size()));
  double dev = 0.0;
  for (size_t e = 0; e < R.size(); ++e) dev = std::max(dev, std::abs(R[e] - B[e]));
  print_max(dev);
}

void test_R4nnnn(const char* dense) {
  int N = 0, M = 0;
  std::vector<double> metric;
  const std::vector<cplx> B = fit_matrices(&N, &M, &metric);
  std::vector<double> U(int64_t{M} * M), lambda(M);
  diagonalize(metric.data(), U.data(), lambda.data(), M);
  if (!master) return;
  // Y = B U |lambda|^-1/2 (N^2 x M), so that B V^-1 B^T = Y diag(sign) Y^T.
  const int64_t NN = int64_t{N} * N;
  std::vector<cplx> Y(NN * M, 0.0);
  for (int k = 0; k < M; ++k) {
    const double s = 1.0 / std::sqrt(std::abs(lambda[k]));
    for (int64_t pq = 0; pq < NN; ++pq) {
      cplx y = 0.0;
      for (int m = 0; m < M; ++m) y += B[m + int64_t{M} * pq] * U[int64_t{k} * M + m];
      Y[pq + NN * k] = s * y;
    }
  }
  std::vector<cplx> R(NN * NN);
  disk_read(dense, 0, R.data(), 16 * int64_t(R.size()));
  double dev = 0.0;
  for (int64_t rs = 0; rs < NN; ++rs)
    for (int64_t pq = 0; pq < NN; ++pq) {
      cplx f = 0.0;
      for (int k = 0; k < M; ++k) f += (lambda[k] < 0.0 ? -1.0 : 1.0) * Y[pq + NN * k] * Y[rs + NN * k];
      dev = std::max(dev, std::abs(R[pq + NN * rs] - f));
    }
  print_max(dev);
}

}  // namespace qv
