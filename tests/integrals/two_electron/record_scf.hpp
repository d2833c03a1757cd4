// A test-only closed-shell SCF over integral block records: Coulomb and
// exchange matrices built straight from each process's record (every stored
// value added under its eight index permutations), summed over the
// processes, and a plain Roothaan iteration in the orthonormal basis of
// S^(-1/2) from the core-Hamiltonian guess. Collective.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::test_scf {

using Matrix = std::vector<double>;  // n x n, row-major

// J_pq = sum_rs (pq|rs) P_rs and K_pr = sum_qs (pq|rs) P_qs from this
// process's record.
inline void coulomb_exchange(const char* record, const BasisBlock* b, const Matrix& P, Matrix& J, Matrix& K) {
  const int64_t n = b->nbf;
  J.assign(n * n, 0.0);
  K.assign(n * n, 0.0);
  // Shell sh owns the functions f[sh] up to f[sh + 1], so the differences below are shell sizes
  // and p, q, s, t are basis-function indices.
  const int32_t* f = b->fshell;
  block_record::BlockReader r = block_record::block_reader_open(record, b, 1);
  block_record::BlockEntry e;
  const double* v = nullptr;
  while (block_record::block_reader_next(r, e, &v)) {
    const int nj = f[e.j + 1] - f[e.j], nk = f[e.k + 1] - f[e.k], nl = f[e.l + 1] - f[e.l];
    for (int64_t p = f[e.i]; p < f[e.i + 1]; ++p)
      for (int64_t q = f[e.j]; q < f[e.j + 1]; ++q)
        for (int64_t s = f[e.k]; s < f[e.k + 1]; ++s)
          for (int64_t t = f[e.l]; t < f[e.l + 1]; ++t) {
            // The index into v counts from the start of each shell, while J, K and P take the
            // absolute indices.
            const double x = v[block_record::block_value_index(static_cast<int>(p - f[e.i]), static_cast<int>(q - f[e.j]),
                                                               static_cast<int>(s - f[e.k]), static_cast<int>(t - f[e.l]),
                                                               nj, nk, nl)];
            // No weight is applied when indices coincide: for p = q = s = t all eight rows are the
            // same and J[p,p] gains 8 x P[p,p], so the stored values must already allow for the
            // repeats.
            const int64_t idx[8][4] = {{p, q, s, t}, {q, p, s, t}, {p, q, t, s}, {q, p, t, s},
                                       {s, t, p, q}, {t, s, p, q}, {s, t, q, p}, {t, s, q, p}};
            for (const auto& a : idx) {
              // For a row (a0 a1|a2 a3), J contracts P with the second pair, K with the second
              // index of each pair.
              J[a[0] * n + a[1]] += x * P[a[2] * n + a[3]];
              K[a[0] * n + a[2]] += x * P[a[1] * n + a[3]];
            }
          }
  }
  block_record::block_reader_close(r);
}

// Expands a lower triangle packed row by row, with (i, j), j <= i, at i(i+1)/2 + j; (2, 1) is read
// from element 4 and written to both halves.
inline Matrix unpack(const std::vector<double>& packed, int64_t n) {
  Matrix M(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) M[i * n + j] = M[j * n + i] = packed[i * (i + 1) / 2 + j];
  return M;
}

// Eigenvalues (ascending) and vectors (column k of V) of the symmetric A.
inline void eigen(const Matrix& A, int64_t n, std::vector<double>& w, Matrix& V) {
  std::vector<double> packed(n * (n + 1) / 2), vecs(n * n);
  // Averaging the two halves removes the rounding asymmetry that a product such as X F X leaves.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) packed[i * (i + 1) / 2 + j] = 0.5 * (A[i * n + j] + A[j * n + i]);
  w.assign(n, 0.0);
  jacdiag(packed.data(), vecs.data(), w.data(), static_cast<int>(n), 0);
  V.assign(n * n, 0.0);
  // jacdiag leaves vector k contiguous at vecs[k * n]; the copy turns it into column k.
  for (int64_t k = 0; k < n; ++k)
    for (int64_t i = 0; i < n; ++i) V[i * n + k] = vecs[k * n + i];
}

inline Matrix mul(const Matrix& A, const Matrix& B, int64_t n, bool transA = false) {
  Matrix C(n * n, 0.0);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t k = 0; k < n; ++k) {
      const double a = transA ? A[k * n + i] : A[i * n + k];
      for (int64_t j = 0; j < n; ++j) C[i * n + j] += a * B[k * n + j];
    }
  return C;
}

// Total RHF energy of nocc doubly occupied orbitals over the records.
inline double rhf_energy(const char* record, const BasisBlock* b, const MoleculeBlock* m, int nocc) {
  const int64_t n = b->nbf, np = n * (n + 1) / 2;
  std::vector<double> s(np, 0.0), h(np, 0.0);
  SbbNN(s.data(), b, 1e-15);
  // h collects both one-electron terms, so the two calls share one buffer.
  TbbNN(h.data(), b, 1e-15);
  VbbqNN(h.data(), b, m, 1e-15);
  mpi_message(s.data(), np, kMsgDouble, 0, 'b');
  mpi_message(h.data(), np, kMsgDouble, 0, 'b');
  double enuc = Enn(nullptr, nullptr, m->xyz, m->charge, m->natom);
  mpi_message(&enuc, 1, kMsgDouble, 0, 'b');
  const Matrix S = unpack(s, n), H = unpack(h, n);
  std::vector<double> w;
  Matrix U;
  eigen(S, n, w, U);
  Matrix X(n * n, 0.0);  // S^(-1/2)
  // Dividing by sqrt(w[k]) needs strictly positive overlap eigenvalues, that is, a linearly
  // independent basis.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t k = 0; k < n; ++k) X[i * n + j] += U[i * n + k] * U[j * n + k] / std::sqrt(w[k]);
  Matrix F = H, P(n * n, 0.0), J, K;
  // The unequal start values let the loop run its first pass.
  double energy = 0.0, last = 1.0;
  for (int it = 0; it < 200 && std::fabs(energy - last) > 1e-12; ++it) {
    const Matrix Fo = mul(X, mul(F, X, n), n, true);
    Matrix C;
    eigen(Fo, n, w, C);
    C = mul(X, C, n);
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < n; ++j) {
        double x = 0.0;
        // Eigenvalues ascend, so the first nocc columns are the lowest orbitals; nocc must not
        // exceed n.
        for (int o = 0; o < nocc; ++o) x += C[i * n + o] * C[j * n + o];
        P[i * n + j] = 2.0 * x;
      }
    coulomb_exchange(record, b, P, J, K);
    // The sums are broadcast from process 0 so that every process holds identical matrices and
    // leaves the loop at the same pass; otherwise the collective calls would no longer match.
    mpi_message(J.data(), n * n, kMsgDouble, 0, '+');
    mpi_message(K.data(), n * n, kMsgDouble, 0, '+');
    mpi_message(J.data(), n * n, kMsgDouble, 0, 'b');
    mpi_message(K.data(), n * n, kMsgDouble, 0, 'b');
    // P already contains the occupation 2, hence the half on exchange.
    for (int64_t x = 0; x < n * n; ++x) F[x] = H[x] + J[x] - 0.5 * K[x];
    last = energy;
    energy = enuc;
    // F was just built from this same P, so the half counts each electron pair once; F must be
    // updated before this sum.
    for (int64_t x = 0; x < n * n; ++x) energy += 0.5 * P[x] * (H[x] + F[x]);
  }
  return energy;
}

}  // namespace qv::test_scf
