// Gradient densities of the fitted SCF energy.
//
// E_J = b.V^-1.b / 2 with b_f = sum_i w_i (f|ii), and per spin (factor f)
// E_K = -(f/2) sum_ik (f|ik) V^-1 (g|ik). With dV^-1 = -V^-1 dV V^-1 their
// derivatives are sum P(f|ik) d(f|ik) + sum PMM dV, P and PMM as in the
// header; the orbital parts of d(f|ik) go through the energy-weighted
// density of the one-electron gradient. Only the plain inverse makes these
// the exact derivatives: a regularised slot 0 of "VMM" gives them to the
// size of the regularisation.
// Tests: tests/scf/ri/gradient_densities_test.cpp and the central
// differences of tests/decks/scf/rihf_gradient_differences.py.
#include "scf/ri/gradient_densities.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/half_transformed.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

int64_t owned_blocks(int count) { return count > Iproc ? (count - Iproc + Nproc - 1) / Nproc : 0; }

// Shared by both forms: spin s has `count[s]` orbitals, the first `twice[s]`
// of weight 2, blocks of count[s] rows.
void coulomb_part(const char* const* moo, const char* const* P, int spins, const int* count, const int* twice,
                  const char* metric, const char* PMM, double* EJ, int64_t m) {
  std::vector<double> b(m, 0.0), row(m), d(m);
  for (int s = 0; s < spins; ++s)
    for (int i = Iproc; i < count[s]; i += Nproc) {
      disk_read(moo[s], 8 * ((int64_t{i} / Nproc) * count[s] + i) * m, row.data(), 8 * m);
      const double w = i < twice[s] ? 2.0 : 1.0;
      for (int64_t f = 0; f < m; ++f) b[f] += w * row[f];
    }
  mpi_message(b.data(), m, kMsgDouble, 0, '+');
  if (master) {
    const int64_t e = packed_size(m);
    fit::inverse_times(fit::read_metric(metric, m, 0, false), b.data(), d.data(), 1);
    double* V = arena_alloc<double>(std::max<int64_t>(1, e));
    double ej = 0.0;
    for (int64_t f = 0; f < m; ++f) ej += b[f] * d[f];
    *EJ = 0.5 * ej;
    for (int64_t i = 0, k = 0; i < m; ++i)
      for (int64_t j = 0; j <= i; ++j, ++k) V[k] = -0.5 * d[i] * d[j];
    disk_write(PMM, 0, V, 8 * e);
    arena_free(V);
  }
  mpi_message(d.data(), m, kMsgDouble, 0, 'b');
  for (int s = 0; s < spins; ++s) {
    const int64_t h = count[s];
    disk_alloc(P[s], 8 * h * m * owned_blocks(count[s]));
    std::vector<double> block(std::max<int64_t>(1, h * m));
    for (int j = Iproc; j < count[s]; j += Nproc) {
      std::fill(block.begin(), block.end(), 0.0);
      const double w = j < twice[s] ? 2.0 : 1.0;
      for (int64_t f = 0; f < m; ++f) block[j * m + f] = w * d[f];
      disk_write(P[s], 8 * (int64_t{j} / Nproc) * h * m, block.data(), 8 * h * m);
    }
  }
}

}  // namespace

void riEJmoor(const char* moo, const char* metric, const char* P, const char* PMM, double* EJ, int c, int a, int m) {
  const int twice = std::min(a, c);
  coulomb_part(&moo, &P, 1, &c, &twice, metric, PMM, EJ, m);
}

void riEJmoou(const char* mooA, const char* mooB, const char* metric, const char* PA, const char* PB, const char* PMM,
              double* EJ, int na, int nb, int m) {
  const char* moo[2] = {mooA, mooB};
  const char* P[2] = {PA, PB};
  const int count[2] = {na, nb}, twice[2] = {0, 0};
  coulomb_part(moo, P, 2, count, twice, metric, PMM, EJ, m);
}

void riEKmoo(const char* moo, const char* metric, const char* P, const char* PMM, double* e, int acc, double f,
             int form, int g, int K, int h, int m) {
  const int64_t M = m, e2 = packed_size(M), rows = g;
  const fit::MetricTriangle Vp = fit::read_metric(metric, M, 0, true);
  double* V = arena_alloc<double>(std::max<int64_t>(1, M * M + M * M + 2 * rows * M));
  double* T = V + M * M;
  double* B = T + M * M;
  double* X = B + rows * M;
  if (!Vp.factor)
    for (int64_t i = 0, k = 0; i < M; ++i)
      for (int64_t j = 0; j <= i; ++j, ++k) V[i * M + j] = V[j * M + i] = Vp.t[k];
  std::fill(T, T + M * M, 0.0);
  if (acc == 0) disk_alloc(P, 8 * int64_t{h} * M * owned_blocks(h));
  double sum = 0.0;
  for (int k = Iproc; k < K; k += Nproc) {
    const int64_t at = 8 * (int64_t{k} / Nproc) * h * M;
    if (rows == 0 || M == 0) continue;
    disk_read(moo, at, B, 8 * rows * M);
    if (Vp.factor) {
      fit::inverse_times(Vp, B, X, g);
      for (int64_t q = 0; q < rows * M; ++q) X[q] = -X[q];
    } else {
      mulmm(V, B, X, int(M), int(M), g, -1.0, 0.0, 1, 1, 1);
    }
    if (form != 0)
      mulmm(X, X, T, int(M), g, int(M), 0.5, 1.0, 1, -1, 1);
    else
      mulmm(B, B, T, int(M), g, int(M), -0.5, 1.0, 1, -1, 1);
    for (int64_t q = 0; q < rows * M; ++q) sum += 0.5 * B[q] * X[q];
    for (int64_t q = 0; q < rows * M; ++q) X[q] *= f;
    if (acc != 0) {
      disk_read(P, at, B, 8 * rows * M);
      for (int64_t q = 0; q < rows * M; ++q) X[q] += B[q];
    }
    disk_write(P, at, X, 8 * rows * M);
  }
  // Packed in place: row i of the triangle never reaches past row i of T.
  for (int64_t i = 0, k = 0; i < M; ++i)
    for (int64_t j = 0; j <= i; ++j, ++k) T[k] = T[i * M + j];
  mpi_message(T, e2, kMsgDouble, 0, '+');
  mpi_message(&sum, 1, kMsgDouble, 0, '+');
  if (master) {
    *e += f * sum;
    disk_read(PMM, 0, V, 8 * e2);
    for (int64_t k = 0; k < e2; ++k) V[k] += f * T[k];
    disk_write(PMM, 0, V, 8 * e2);
  }
  arena_free(V);
}

void riPmon(const char* half, const char* index, const char* out, const char* orbitals, int first, int no, int acc) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t n = h.n;
  double* C = arena_alloc<double>(std::max<int64_t>(1, n * no));
  if (master && no > 0) disk_read(orbitals, 8 * n * first, C, 8 * n * no);
  mpi_message(C, n * no, kMsgDouble, 0, 'b');
  std::vector<int32_t> rows, cols;
  int64_t pos = h.header_bytes(), at = 0;
  for (int b = 0; b < h.nblk; ++b) {
    const int32_t* x = h.entry(b);
    pos += 4 * (int64_t{h.nfs} + 1);
    rows.clear();
    cols.clear();
    const int64_t T = fit::list_functions(x + 1, x[0], h.first(), rows);
    const int64_t U = fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), cols);
    const int64_t w = h.width(b);
    if (T * U == 0) {
      pos += 8 * w * no * U;
      continue;
    }
    double* R = arena_alloc<double>(no * U + T * no + 2 * T * U + 1);
    double* Cs = R + no * U;
    double* Pm = Cs + T * no;
    double* old = Pm + T * U;
    for (int64_t o = 0; o < no; ++o)
      for (int64_t t = 0; t < T; ++t) Cs[t + T * o] = C[o * n + rows[t]];
    for (int64_t i = 0; i < w; ++i, pos += 8 * no * U, at += 8 * T * U) {
      if (no > 0) {
        disk_read(half, pos, R, 8 * no * U);
        mulmm(R, Cs, Pm, int(U), no, int(T), 1.0, 0.0, 1, -1, 1);
      } else {
        std::fill(Pm, Pm + T * U, 0.0);
      }
      if (acc != 0) {
        disk_read(out, at, old, 8 * T * U);
        for (int64_t q = 0; q < T * U; ++q) Pm[q] += old[q];
      }
      disk_write(out, at, Pm, 8 * T * U);
    }
    arena_free(R);
  }
  arena_free(C);
}

}  // namespace qv
