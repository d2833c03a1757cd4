// Fitted Coulomb matrices: b = (f|pq) D over the stored pairs, d = V^-1 b,
// J = (pq|f) d, each process over its own blocks and the sums on the
// master; and the same steps with the integrals recomputed.
// Tests: tests/scf/fitted/fit_coulomb_test.cpp.
#include "scf/fitted/fit_coulomb.hpp"

#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "scf/fitted/fit_blocks.hpp"

namespace qv {

namespace {

// Builds Coulomb matrices through a fit basis, either from stored integrals (riFJmnn) or in
// separate steps that recompute them (riVmnnDnn_d, riVmmDm, riVmnnDm_d). Symmetric matrices travel
// as packed lower triangles, which tri addresses in either index order and packed_times
// multiplies. Results pass between the steps as named records that the master reads and writes.
// The functions that use integrals must be entered by all processes, while riVmmDm and riDmDm do
// their work on the master and return at once elsewhere.
int64_t tri(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// y = V x, V packed of order n.
void packed_times(const double* V, const double* x, double* y, int64_t n) {
  for (int64_t i = 0; i < n; ++i) y[i] = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const double* row = V + i * (i + 1) / 2;
    double s = 0.0;
    // Each stored element below the diagonal serves twice, for row i through s and for row j
    // through y[j]; the diagonal is added once. x and y must not overlap, since later rows still
    // read x[j] after y[j] has changed.
    for (int64_t j = 0; j < i; ++j) {
      s += row[j] * x[j];
      y[j] += row[j] * x[i];
    }
    y[i] += s + row[i] * x[i];
  }
}

struct Bases {
  MoleculeBlock* molecule;
  BasisBlock* basis;
  BasisBlock* fit;
};
// The molecule comes first because both basis reads take it. The three blocks belong to the caller
// until drop frees them in reverse order.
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
  const int64_t e = int64_t{n} * (n + 1) / 2;
  // One allocation holds the packed matrix, the k input vectors and the k results, so freeing V
  // releases all three. The extra element keeps the request above zero when n = 0.
  double* V = arena_alloc<double>(e + 2 * int64_t{n} * k + 1);
  double* x = V + e;
  double* y = x + int64_t{n} * k;
  disk_read(metric, 0, V, 8 * e);
  disk_read(in, 0, x, 8 * int64_t{n} * k);
  for (int j = 0; j < k; ++j) packed_times(V, x + int64_t{j} * n, y + int64_t{j} * n, n);
  disk_write(out, 0, y, 8 * int64_t{n} * k);
  arena_free(V);
}

void riDmDm(const char* out, const char* vectors, int n, int k, double alpha, double beta) {
  // Tested before the master branch, so that a wrong k stops every process and not the master
  // alone.
  if (k != 1 && k != 2) stopf(" riDmDm: %d vectors; one or two expected\n", k);
  if (!master) return;
  const int64_t e = int64_t{n} * (n + 1) / 2;
  double* P = arena_alloc<double>(e + 2 * int64_t{n});
  double* x = P + e;
  disk_read(vectors, 0, x, 8 * int64_t{n} * k);
  const double* y = k == 2 ? x + n : x;
  // With beta = 0 the old record is not read and P is never used before it is set, so out need not
  // hold valid values beforehand.
  if (beta != 0.0) disk_read(out, 0, P, 8 * e);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      // One vector gives alpha x x^T, two give the symmetrized product. For x = (1, 2), y = (3,
      // 4), alpha = 1 and beta = 0 the triangle is 3, 5, 8.
      const double s = 0.5 * alpha * (x[i] * y[j] + y[i] * x[j]);
      P[tri(i, j)] = beta != 0.0 ? beta * P[tri(i, j)] + s : s;
    }
  disk_write(out, 0, P, 8 * e);
  arena_free(P);
}

void riFJmnn(const char* J, const char* DA, const char* DB, const char* index, const char* values, const char* metric,
             const char* coefficients) {
  // The block entries are loaded too, since they name the rows and fit functions of each block.
  // values holds the numbers alone, in the same block order.
  const fit::Header h = fit::read_header(index, true);
  const int64_t n = h.n, m = h.m, np = n * (n + 1) / 2;
  double* D = arena_alloc<double>(np + 3 * m + 1);
  double* b = D + np;
  double* d = b + m;
  double* t = d + m;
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
  for (int64_t k = 0; k < m; ++k) b[k] = 0.0;

  // The largest block's values, read once per pass over the blocks.
  int64_t largest = 1;
  std::vector<std::vector<int32_t>> rows(h.nblk), cols(h.nblk);
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int32_t* x = h.entry(blk);
    fit::list_functions(x + 1, x[0], h.first(), rows[blk]);
    // An entry is two lists of fixed room: with ns = 3, word 0 counts the orbital shells, words 1
    // to 3 name them, word 4 counts the fit shells and their names follow.
    fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), cols[blk]);
    largest = std::max<int64_t>(largest, int64_t{h.width(blk)} * rows[blk].size() * cols[blk].size());
  }
  double* A = arena_alloc<double>(largest);

  int64_t at = 0;
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int64_t T = rows[blk].size(), U = cols[blk].size(), w = h.width(blk);
    if (T * U == 0) continue;
    disk_read(values, 8 * at, A, 8 * w * T * U);
    at += w * T * U;
    for (int64_t f = 0; f < U; ++f) t[f] = 0.0;
    const int64_t mu0 = h.first()[h.shell(blk)];
    for (int64_t i = 0; i < w; ++i)
      for (int64_t r = 0; r < T; ++r) {
        // Every listed row is taken here, also those of later shells that the contraction skips. A
        // pair listed from both sides therefore enters twice, and no factor of two is applied.
        const double Dv = D[tri(rows[blk][r], mu0 + i)];
        const double* a = A + (i * T + r) * U;
        for (int64_t f = 0; f < U; ++f) t[f] += a[f] * Dv;
      }
    // t is dense over the block's U fit functions, which keeps the inner loop contiguous; cols
    // scatters it into the full vector once per block.
    for (int64_t f = 0; f < U; ++f) b[cols[blk][f]] += t[f];
  }
  mpi_message(b, m, kMsgDouble, 0, '+');
  if (master) {
    double* V = arena_alloc<double>(m * (m + 1) / 2);
    disk_read(metric, 0, V, 8 * (m * (m + 1) / 2));
    packed_times(V, b, d, m);
    arena_free(V);
    if (coefficients != nullptr) disk_write(coefficients, 0, d, 8 * m);
  }
  // The product with the metric was formed on the master alone, but each process needs d to
  // contract its own blocks.
  mpi_message(d, m, kMsgDouble, 0, 'b');

  // Contraction; D is reused as the Coulomb triangle.
  for (int64_t k = 0; k < np; ++k) D[k] = 0.0;
  // The second pass reads the same record from its start, so the offset has to return to zero and
  // the same empty blocks have to be skipped.
  at = 0;
  for (int blk = 0; blk < h.nblk; ++blk) {
    const int64_t T = rows[blk].size(), U = cols[blk].size(), w = h.width(blk);
    if (T * U == 0) continue;
    disk_read(values, 8 * at, A, 8 * w * T * U);
    at += w * T * U;
    for (int64_t f = 0; f < U; ++f) t[f] = d[cols[blk][f]];
    const int64_t mu0 = h.first()[h.shell(blk)];
    for (int64_t i = 0; i < w; ++i)
      for (int64_t r = 0; r < T; ++r) {
        // A pair of different shells is stored by the later shell's block only.
        if (rows[blk][r] >= mu0 + w) continue;
        const double* a = A + (i * T + r) * U;
        double s = 0.0;
        for (int64_t f = 0; f < U; ++f) s += a[f] * t[f];
        // Assigned, not added: within one shell, (r, mu) and (mu, r) reach the same packed
        // element, and adding would double it. Elements of other blocks stay zero, so the sum over
        // processes completes the triangle.
        D[tri(rows[blk][r], mu0 + i)] = s;
      }
  }
  arena_free(A);
  mpi_message(D, np, kMsgDouble, 0, '+');
  if (master) disk_write(J, 0, D, 8 * np);
  arena_free(D);
}

void riVmnnDnn_d(const char* out, const char* densities, const char* molecule, const char* basis, const char* fit,
                 int k, double cut, int four) {
  if (four != 0) not_available("the scalar four-component fitted Coulomb (V4abbNN)");
  Bases b = read_bases(molecule, basis, fit);
  const int64_t np = int64_t{b.basis->nbf} * (b.basis->nbf + 1) / 2, m = b.fit->nbf;
  double* D = arena_alloc<double>(k * (np + m));
  // k packed triangles come first and the k fit vectors of length m follow, in one allocation; out
  // receives the vector part.
  double* v = D + k * np;
  if (master) disk_read(densities, 0, D, 8 * k * np);
  VabbNN(D, v, b.basis, b.fit, k, 0.0, cut);
  if (master) disk_write(out, 0, v, 8 * k * m);
  arena_free(D);
  drop(b);
}

void riVmnnDm_d(const char* out, const char* coefficients, const char* molecule, const char* basis,
                const char* fit, int k, double cut, int four) {
  if (four != 0) not_available("the scalar four-component fitted Coulomb (V4bbaNN)");
  Bases b = read_bases(molecule, basis, fit);
  const int64_t np = int64_t{b.basis->nbf} * (b.basis->nbf + 1) / 2, m = b.fit->nbf;
  double* J = arena_alloc<double>(k * (np + m));
  // Same layout as in riVmnnDnn_d with the roles exchanged: the fit vectors are the input and the
  // triangles at the front the result.
  double* c = J + k * np;
  for (int64_t x = 0; x < k * np; ++x) J[x] = 0.0;
  if (master) disk_read(coefficients, 0, c, 8 * k * m);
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
  // One owner per atom, then an nat x nat partner table. The master holds the records, so both
  // tables are broadcast before any process starts on integrals.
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
