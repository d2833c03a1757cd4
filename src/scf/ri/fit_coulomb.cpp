// Fitted Coulomb matrices: b = (f|pq) D over the stored pairs, d = V^-1 b
// (either form of the metric, metric_factor.hpp), J = (pq|f) d, each
// process over its own blocks and the sums on the master; and the same
// steps with the integrals recomputed.
// Tests: tests/scf/ri/fit_coulomb_test.cpp (the fit coefficients),
// fitted_exchange_test.cpp (J against the dense fit).
#include "scf/ri/fit_coulomb.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

// Rows a block needs of its listed rows: those below `end` (the end of its
// own shell) are the first ones when the list is in ascending order; all
// otherwise.
int64_t stored_rows(const std::vector<int32_t>& rows, int64_t end) {
  if (!std::is_sorted(rows.begin(), rows.end())) return int64_t(rows.size());
  return std::lower_bound(rows.begin(), rows.end(), end) - rows.begin();
}

// The first R of the T rows (U values each) of the n matrices of a block
// at value offset `at`: in place where the store allows, else read into
// buffer (n R U doubles).
struct Rows {
  const double* base;
  int64_t stride, U;
  const double* at(int64_t j, int64_t r) const { return base + j * stride + r * U; }
};
Rows block_rows(const char* values, int64_t at, double* buffer, int64_t n, int64_t T, int64_t R, int64_t U) {
  const void* first = n > 0 && R > 0 ? disk_view(values, 8 * at, 8 * R * U, alignof(double)) : nullptr;
  if (first != nullptr) {
    // The others too, so that the store counts what the reads would.
    for (int64_t j = 1; j < n; ++j) disk_view(values, 8 * (at + j * T * U), 8 * R * U, alignof(double));
    return {static_cast<const double*>(first), T * U, U};
  }
  for (int64_t j = 0; j < n && R > 0; ++j) disk_read(values, 8 * (at + j * T * U), buffer + j * R * U, 8 * R * U);
  return {buffer, R * U, U};
}

// Functions listed by every block of this process, and the most values one
// block holds (c components per function).
struct Lists {
  std::vector<std::vector<int32_t>> rows, cols;
  int64_t largest = 1;
};
Lists block_lists(const fit::Header& h, int c) {
  Lists x;
  x.rows.resize(h.nblk);
  x.cols.resize(h.nblk);
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int32_t* e = h.entry(blk);
    fit::list_functions(e + 1, e[0], h.first(), x.rows[blk]);
    fit::list_functions(e + h.ns + 2, e[h.ns + 1], h.fit_first(), x.cols[blk]);
    x.largest = std::max<int64_t>(x.largest, int64_t{c} * h.width(blk) * x.rows[blk].size() * x.cols[blk].size());
  }
  return x;
}

// This process's part of the k projections b_s = (f|pq) D_s (m each,
// overwritten) over the stored pairs; D: k packed densities on every process.
void project(const fit::Header& h, const char* values, const double* D, double* b, int k) {
  const int64_t m = h.m, np = packed_size(h.n);
  const Lists x = block_lists(h, 1);
  double* t = arena_alloc<double>(k * m + x.largest + 1);
  double* A = t + k * m;
  for (int64_t f = 0; f < k * m; ++f) b[f] = 0.0;
  int64_t at = 0;
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int64_t T = x.rows[blk].size(), U = x.cols[blk].size(), w = h.width(blk);
    if (T * U == 0) continue;
    const int64_t mu0 = h.first()[h.shell(blk)];
    // Both orders of a pair of different shells are stored, one in each
    // shell's block: the later block takes the pair twice and the earlier
    // one skips it, as the contraction does.
    const int64_t R = stored_rows(x.rows[blk], mu0 + w);
    const Rows a_rows = block_rows(values, at, A, w, T, R, U);
    at += w * T * U;
    for (int64_t f = 0; f < k * U; ++f) t[f] = 0.0;
    for (int64_t i = 0; i < w; ++i)
      for (int64_t r = 0; r < R; ++r) {
        const int64_t nu = x.rows[blk][r];
        if (nu >= mu0 + w) continue;
        const double* a = a_rows.at(i, r);
        for (int s = 0; s < k; ++s) {
          const double Dv = (nu < mu0 ? 2.0 : 1.0) * D[s * np + packed_index(nu, mu0 + i)];
          double* ts = t + s * U;
          for (int64_t f = 0; f < U; ++f) ts[f] += a[f] * Dv;
        }
      }
    for (int s = 0; s < k; ++s)
      for (int64_t f = 0; f < U; ++f) b[s * m + x.cols[blk][f]] += t[s * U + f];
  }
  arena_free(t);
}

// d (m, every process) = V^-1 b with b = (f|pq) D, D = D_A + D_B (D_A alone
// when B is null) over the stored pairs; D (n(n+1)/2) receives the density.
// The master writes d under `coefficients` when named.
void fit_coefficients(const fit::Header& h, const char* DA, const char* DB, const char* values, const char* metric,
                      const char* coefficients, double* D, double* d) {
  const int64_t n = h.n, m = h.m, np = packed_size(n);
  if (master) {
    disk_read(DA, 0, D, 8 * np);
    if (DB != nullptr) {
      double* x = arena_alloc<double>(np);
      disk_read(DB, 0, x, 8 * np);
      for (int64_t k = 0; k < np; ++k) D[k] += x[k];
      arena_free(x);
    }
  }
  mpi_message(D, np, kMsgDouble, 0, 'b');
  double* b = arena_alloc<double>(m + 1);
  project(h, values, D, b, 1);
  mpi_message(b, m, kMsgDouble, 0, '+');
  if (master) {
    fit::inverse_times(fit::read_metric(metric, m, 0, false), b, d, 1);
    if (coefficients != nullptr) disk_write(coefficients, 0, d, 8 * m);
  }
  mpi_message(d, m, kMsgDouble, 0, 'b');
  arena_free(b);
}

// This process's part of c packed matrices, c n(n+1)/2 values, overwritten:
// element (mu, nu) = sum_f (f|mu nu)_k d_f, mu the function of the block's
// own shell, component k of the c arrays stored per function. A symmetric
// pair is stored whole from either end; an antisymmetric one only where mu
// is the row of the lower triangle (its diagonal is zero).
void contract(const fit::Header& h, const char* values, const double* d, double* out, int c, bool antisymmetric) {
  const int64_t np = packed_size(h.n);
  for (int64_t k = 0; k < c * np; ++k) out[k] = 0.0;
  const Lists x = block_lists(h, c);
  double* t = arena_alloc<double>(h.m + x.largest + 1);
  double* A = t + h.m;
  int64_t at = 0;
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int64_t T = x.rows[blk].size(), U = x.cols[blk].size(), w = h.width(blk);
    if (T * U == 0) continue;
    const int64_t mu0 = h.first()[h.shell(blk)];
    // A pair of different shells is stored by the later shell's block only,
    // so only the rows of this shell and earlier ones are read.
    const std::vector<int32_t>& rows = x.rows[blk];
    const int64_t R = stored_rows(rows, mu0 + w);
    const Rows a_rows = block_rows(values, at, A, c * w, T, R, U);
    at += c * w * T * U;
    for (int64_t f = 0; f < U; ++f) t[f] = d[x.cols[blk][f]];
    for (int64_t i = 0; i < w; ++i)
      for (int64_t r = 0; r < R; ++r) {
        const int64_t nu = rows[r], mu = mu0 + i;
        if (nu >= mu0 + w || (antisymmetric && nu > mu)) continue;
        for (int k = 0; k < c; ++k) out[k * np + packed_index(mu, nu)] = dot(a_rows.at(i * c + k, r), t, U);
      }
  }
  arena_free(t);
}

struct Bases {
  MoleculeBlock* molecule;
  BasisBlock* basis;
  BasisBlock* fit;
};
Bases read_bases(const char* molecule, const char* basis, const char* fit) {
  Bases b;
  b.molecule = rdmol(1, molecule);
  b.basis = rdbas(1, basis, b.molecule);
  b.fit = rdbas(1, fit, b.molecule);
  return b;
}
void drop(Bases& b) {
  arena_free(b.fit);
  arena_free(b.basis);
  arena_free(b.molecule);
}

}  // namespace

void riVmmDm(const char* metric, const char* in, const char* out, int n, int k) {
  if (!master) return;
  const fit::MetricTriangle V = fit::read_metric(metric, n, 0, false);
  double* x = arena_alloc<double>(2 * int64_t{n} * k + 1);
  double* y = x + int64_t{n} * k;
  disk_read(in, 0, x, 8 * int64_t{n} * k);
  fit::inverse_times(V, x, y, k);
  disk_write(out, 0, y, 8 * int64_t{n} * k);
  arena_free(x);
}

void riDmDm(const char* out, const char* vectors, int n, int k, double alpha, double beta) {
  if (k != 1 && k != 2) stopf(" riDmDm: %d vectors; one or two expected\n", k);
  if (!master) return;
  const int64_t e = packed_size(n);
  double* P = arena_alloc<double>(e + 2 * int64_t{n});
  double* x = P + e;
  disk_read(vectors, 0, x, 8 * int64_t{n} * k);
  const double* y = k == 2 ? x + n : x;
  if (beta != 0.0) disk_read(out, 0, P, 8 * e);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const double s = 0.5 * alpha * (x[i] * y[j] + y[i] * x[j]);
      P[packed_index(i, j)] = beta != 0.0 ? beta * P[packed_index(i, j)] + s : s;
    }
  disk_write(out, 0, P, 8 * e);
  arena_free(P);
}

void riFJmnn(const char* J, const char* DA, const char* DB, const char* index, const char* values, const char* metric,
             const char* coefficients) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t np = packed_size(h.n);
  double* D = arena_alloc<double>(np + h.m + 1);
  double* d = D + np;
  fit_coefficients(h, DA, DB, values, metric, coefficients, D, d);
  // D is reused as the Coulomb triangle.
  contract(h, values, d, D, 1, false);
  mpi_message(D, np, kMsgDouble, 0, '+');
  if (master) disk_write(J, 0, D, 8 * np);
  arena_free(D);
}

void riFJhmnn(const char* Fh, const char* DA, const char* DB, const char* index, const char* values,
              const char* magnetic_index, const char* magnetic_values, const char* metric) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t np = packed_size(h.n);
  double* D = arena_alloc<double>(np + h.m + 1);
  double* d = D + np;
  fit_coefficients(h, DA, DB, values, metric, nullptr, D, d);
  // Own blocks of the derivative records, which have a plan of their own.
  const fit::Header g = fit::read_header(magnetic_index, true);
  double* F = arena_alloc<double>(3 * np);
  contract(g, magnetic_values, d, F, 3, true);
  mpi_message(F, 3 * np, kMsgDouble, 0, '+');
  if (master) disk_write(Fh, 0, F, 8 * 3 * np);
  arena_free(F);
  arena_free(D);
}

void riVmnnDnn(const char* index, const char* values, const char* densities, const char* out, int k) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t np = packed_size(h.n);
  double* D = arena_alloc<double>(k * (np + h.m) + 1);
  double* b = D + k * np;
  if (master) disk_read(densities, 0, D, 8 * k * np);
  mpi_message(D, k * np, kMsgDouble, 0, 'b');
  project(h, values, D, b, k);
  mpi_message(b, k * h.m, kMsgDouble, 0, '+');
  if (master) disk_write(out, 0, b, 8 * k * h.m);
  arena_free(D);
}

void riVmnnDm(const char* index, const char* values, const char* out, const char* coefficients, int k) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t np = packed_size(h.n);
  double* J = arena_alloc<double>(k * (np + h.m) + 1);
  double* d = J + k * np;
  if (master) disk_read(coefficients, 0, d, 8 * k * h.m);
  mpi_message(d, k * h.m, kMsgDouble, 0, 'b');
  for (int s = 0; s < k; ++s) contract(h, values, d + s * h.m, J + s * np, 1, false);
  mpi_message(J, k * np, kMsgDouble, 0, '+');
  if (master) disk_write(out, 0, J, 8 * k * np);
  arena_free(J);
}

void riVmnnDnn_d(const char* out, const char* densities, const char* molecule, const char* basis, const char* fit,
                 int k, double cut, int four) {
  Bases b = read_bases(molecule, basis, fit);
  const int64_t np = packed_size(b.basis->nbf), m = b.fit->nbf;
  double* D = arena_alloc<double>(k * (np + m));
  double* v = D + k * np;
  if (master) disk_read(densities, 0, D, 8 * k * np);
  if (four != 0)
    V4abbNN(D, v, b.basis, b.fit, k, 1, cut);
  else
    VabbNN(D, v, b.basis, b.fit, k, 0.0, cut);
  if (master) disk_write(out, 0, v, 8 * k * m);
  arena_free(D);
  drop(b);
}

void riVmnnDm_d(const char* out, const char* coefficients, const char* molecule, const char* basis,
                const char* fit, int k, double cut, int four) {
  Bases b = read_bases(molecule, basis, fit);
  const int64_t np = packed_size(b.basis->nbf), m = b.fit->nbf;
  double* J = arena_alloc<double>(k * (np + m));
  double* c = J + k * np;
  for (int64_t x = 0; x < k * np; ++x) J[x] = 0.0;
  if (master) disk_read(coefficients, 0, c, 8 * k * m);
  if (four != 0)
    V4bbaNN(J, c, b.basis, b.fit, k, 1, cut);
  else
    VbbaNN(J, c, b.basis, b.fit, k, 0.0, cut);
  if (master) disk_write(out, 0, J, 8 * k * np);
  arena_free(J);
  drop(b);
}

void riVmnnCno_d(const char* first_record, const char* second_record, const char* molecule, const char* basis,
                 const char* fit, const char* Kpr, double cut, const char* Krr, int first, int count, int mode,
                 int four) {
  Bases b = read_bases(molecule, basis, fit);
  const int64_t nat = b.basis->natom;
  int32_t* tables = arena_alloc<int32_t>(nat + nat * nat);
  int32_t* owner = tables;
  int32_t* partners = tables + nat;
  if (master) {
    disk_read(Kpr, 0, owner, 4 * nat);
    disk_read(Krr, 0, partners, 4 * nat * nat);
  }
  mpi_message(owner, nat, kMsgInt32, 0, 'b');
  mpi_message(partners, nat * nat, kMsgInt32, 0, 'b');
  if (mode != 0)
    VffoI(first_record, second_record, b.basis, b.fit, owner, partners, cut, first, count, four);
  else
    VfffDffo(first_record, second_record, b.basis, b.fit, owner, partners, cut, first, count, four);
  arena_free(tables);
  drop(b);
}

}  // namespace qv
