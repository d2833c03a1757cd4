// The local MP2 pair kernels over orbital domains (local_pair_kernels.hpp).
//
// The coupling, the Fock action and the symmetrisation applied in that
// order give the closed-shell MP2 Hessian on a pair-symmetric X:
// (A X)^ij = F X^ij + X^ij F - sum_k (f_ik X^kj + X^ik f_kj): the coupling
// kernel forms twice the second sum's right term for the own orbital and
// the symmetrisation splits it over (i, j) and (j, i).
// Tests: tests/decks/scf/rilmp2_*.in (with every virtual in every domain
// the iteration converges to the canonical RI-MP2 energy).
#include "scf/local/local_pair_kernels.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/sparse_blocks.hpp"

namespace qv {

namespace {

using sparse::PairIndex;

// Offsets and lengths count doubles and become bytes here. The extra element keeps the buffer
// non-empty for an empty pair, where nothing is read.
void read_block(const char* record, int64_t at, std::vector<double>& b, int64_t n) {
  b.resize(n + 1);
  if (n > 0) disk_read(record, 8 * at, b.data(), 8 * n);
}

// A packed matrix of the master on every process.
std::vector<double> shared_packed(const char* record, int n) {
  // Collective: each process has to make the call with the same n, since the master's read is
  // followed by a broadcast.
  const int64_t e = packed_size(n);
  std::vector<double> v(e + 1, 0.0);
  if (master && e > 0) disk_read(record, 0, v.data(), 8 * e);
  if (e > 0) mpi_message(v.data(), e, kMsgDouble, 0, 'b');
  return v;
}

// The values process 0 holds replace everyone else's, so all processes scale alike and take the
// same zero tests on x and y afterwards.
void shared_scalars(double& x, double& y) {
  double xy[2] = {x, y};
  mpi_message(xy, 2, kMsgDouble, 0, 'b');
  x = xy[0];
  y = xy[1];
}

// The block number of every own orbital, and the owner of every orbital.
std::vector<int32_t> owners(const PairIndex& p) {
  // Each process enters its rank for its own orbitals and zero elsewhere, so with one owner per
  // orbital the sum is the owner's rank. The sum is then broadcast from process 0.
  std::vector<int32_t> owner(p.no + 1, 0);
  for (int k = 0; k < p.nown; ++k) owner[p.orb[k]] = Iproc;
  if (p.no > 0) {
    mpi_message(owner.data(), p.no, kMsgInt32, 0, '+');
    mpi_message(owner.data(), p.no, kMsgInt32, 0, 'b');
  }
  return owner;
}

// out (w x w) := transpose of in.
void transpose(double* out, const double* in, int64_t w) {
  // The two buffers must be distinct: elements are written while their mirror images are still to
  // be read.
  for (int64_t p = 0; p < w; ++p)
    for (int64_t q = 0; q < w; ++q) out[p + q * w] = in[q + p * w];
}

}  // namespace

// Forms dst := x src + y dst block by block over the own pairs. Both records must follow the
// layout of index.
void local_add_vvoo(const char* dst, const char* src, const char* index, double x, double y) {
  shared_scalars(x, y);
  const PairIndex p = sparse::read_pair_index(index);
  const int64_t total = p.pairstart.back();
  if (disk_inquire(dst) == 0) disk_alloc(dst, 8 * total);
  std::vector<double> a, b;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      const int64_t n = p.at(k, j + 1) - p.at(k, j);
      a.assign(n + 1, 0.0);
      // With y zero the old contents are never read, so a record allocated just above can be
      // filled whatever it holds.
      if (y != 0.0) {
        read_block(dst, p.at(k, j), a, n);
        for (int64_t t = 0; t < n; ++t) a[t] *= y;
      }
      if (x != 0.0) {
        read_block(src, p.at(k, j), b, n);
        for (int64_t t = 0; t < n; ++t) a[t] += x * b[t];
      }
      write_doubles(dst, p.at(k, j), a.data(), n);
    }
}

// Sums A^ij (2 B^ij - B^ij transposed) over ordered pairs, so (i, j) and (j, i) both count. For a
// 1 x 1 block this reduces to a b. The result is set on the master alone; other processes leave it
// untouched.
void local_dot_vvoo(const char* A, const char* B, const char* index, double* result) {
  const PairIndex p = sparse::read_pair_index(index);
  const bool same = std::string_view(A) == std::string_view(B);
  std::vector<double> a, b, t;
  double s = 0.0;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      const int64_t n = p.at(k, j + 1) - p.at(k, j), w = p.width(k, j);
      read_block(A, p.at(k, j), a, n);
      if (same)
        b = a;
      else
        read_block(B, p.at(k, j), b, n);
      t.assign(n + 1, 0.0);
      transpose(t.data(), b.data(), w);
      for (int64_t e = 0; e < n; ++e) s += a[e] * (2.0 * b[e] - t[e]);
    }
  mpi_message(&s, 1, kMsgDouble, 0, '+');
  if (master) *result = s;
}

// Replaces Y^ij by half the sum of Y^ij and the transpose of Y^ji. This relies on (i, j) and (j,
// i) having the same domain in the same order, as one width serves both blocks.
void local_sym_vvoo(const char* Y, const char* index) {
  const PairIndex p = sparse::read_pair_index(index);
  const std::vector<int32_t> owner = owners(p);
  std::vector<int32_t> block(p.no + 1, -1);
  for (int k = 0; k < p.nown; ++k) block[p.orb[k]] = k;
  std::vector<double> a, b, t;
  // Both orbitals here.
  for (int k = 0; k < p.nown; ++k)
    for (int l = 0; l <= k; ++l) {
      const int i = p.orb[k], j = p.orb[l];
      const int64_t n = p.at(k, j + 1) - p.at(k, j), w = p.width(k, j);
      read_block(Y, p.at(k, j), a, n);
      read_block(Y, p.at(l, i), b, n);
      t.assign(n + 1, 0.0);
      transpose(t.data(), b.data(), w);
      for (int64_t e = 0; e < n; ++e) a[e] = 0.5 * (a[e] + t[e]);
      // The partner block gets the transpose of the average, so the two agree exactly. For k == l
      // both writes go to one block with equal values, the average being symmetric already.
      transpose(b.data(), a.data(), w);
      write_doubles(Y, p.at(k, j), a.data(), n);
      write_doubles(Y, p.at(l, i), b.data(), n);
    }
  // Orbitals of two processes: the owner of i sends first.
  for (int i = 1; i < p.no; ++i)
    for (int j = 0; j < i; ++j) {
      // Pairs within one process were averaged above; averaging them again is skipped. All
      // processes walk (i, j) in the same order, which keeps sends and receives matched.
      if (owner[i] == owner[j] || (owner[i] != Iproc && owner[j] != Iproc)) continue;
      const bool first = owner[i] == Iproc;
      // Each side works on the block it stores. If process 1 owns i = 5 and process 0 owns j = 2,
      // process 1 handles (5, 2) and process 0 handles (2, 5).
      const int k = block[first ? i : j], partner = first ? j : i, other = first ? owner[j] : owner[i];
      const int64_t n = p.at(k, partner + 1) - p.at(k, partner), w = p.width(k, partner);
      read_block(Y, p.at(k, partner), a, n);
      b.assign(n + 1, 0.0);
      if (first) {
        if (n > 0) mpi_message(a.data(), n, kMsgDouble, other, 's');
        if (n > 0) mpi_message(b.data(), n, kMsgDouble, other, 'r');
      } else {
        if (n > 0) mpi_message(b.data(), n, kMsgDouble, other, 'r');
        if (n > 0) mpi_message(a.data(), n, kMsgDouble, other, 's');
      }
      t.assign(n + 1, 0.0);
      transpose(t.data(), b.data(), w);
      // The unaveraged blocks were exchanged, so both sides compute the same mean up to a
      // transpose and each writes just its own.
      for (int64_t e = 0; e < n; ++e) a[e] = 0.5 * (a[e] + t[e]);
      write_doubles(Y, p.at(k, partner), a.data(), n);
    }
}

// Forms out := y out + x G / (F_aa + F_bb - f_ii - f_jj), using only the diagonals of the two Fock
// matrices. Diagonals 0.5 and 0.7 with -0.4 and -0.6 divide by 2.2.
void local_evvoo(const char* out, const char* G, const char* index, const char* Foo, const char* Fvv, double x,
                 double y) {
  shared_scalars(x, y);
  const PairIndex p = sparse::read_pair_index(index);
  const std::vector<double> fo = shared_packed(Foo, p.no), fv = shared_packed(Fvv, p.nv);
  if (disk_inquire(out) == 0) disk_alloc(out, 8 * p.pairstart.back());
  std::vector<int32_t> D;
  std::vector<double> o, g;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      const int i = p.orb[k];
      p.domain(i, j, D);
      // The domain entries serve directly as virtual indices, so the width is the list length;
      // this needs the orbital form of the index, not the atom form.
      const int64_t w = static_cast<int64_t>(D.size()), n = w * w;
      o.assign(n + 1, 0.0);
      if (y != 0.0) {
        read_block(out, p.at(k, j), o, n);
        for (int64_t e = 0; e < n; ++e) o[e] *= y;
      }
      if (x != 0.0) {
        read_block(G, p.at(k, j), g, n);
        // Despite its name this is the sum of two diagonal elements, not the coupling element
        // f_ij.
        const double fij = fo[packed_index(i, i)] + fo[packed_index(j, j)];
        for (int64_t q = 0; q < w; ++q)
          for (int64_t r = 0; r < w; ++r)
            o[r + q * w] += x * g[r + q * w] / (fv[packed_index(D[q], D[q])] + fv[packed_index(D[r], D[r])] - fij);
      }
      write_doubles(out, p.at(k, j), o.data(), n);
    }
}

// Overwrites Y^il with -2 sum_j f_jl X^ij. Orbital i stays fixed, so a process needs only its own
// X blocks; the other side of the coupling arrives through local_sym_vvoo, whose factor one half
// turns the 2 into 1.
void local_TvvooFoo(const char* Y, const char* X, const char* index, const char* Foo, double thr) {
  const PairIndex p = sparse::read_pair_index(index);
  const std::vector<double> fo = shared_packed(Foo, p.no);
  if (disk_inquire(Y) == 0) disk_alloc(Y, 8 * p.pairstart.back());
  std::vector<std::vector<double>> y(p.no);
  std::vector<std::vector<int32_t>> dom(p.no);
  std::vector<double> xb;
  for (int k = 0; k < p.nown; ++k) {
    const int i = p.orb[k];
    for (int l = 0; l < p.no; ++l) {
      // The targets for all partners l are held at once, so each X block is read a single time per
      // own orbital.
      p.domain(i, l, dom[l]);
      y[l].assign(dom[l].size() * dom[l].size() + 1, 0.0);
    }
    for (int j = 0; j < p.no; ++j) {
      const int64_t n = p.at(k, j + 1) - p.at(k, j);
      read_block(X, p.at(k, j), xb, n);
      for (int l = 0; l < p.no; ++l) {
        const double f = fo[packed_index(j, l)];
        // The test is on |f| before the factor 2, and j == l is included. A zero thr keeps zero
        // elements too.
        if (!(std::fabs(f) >= thr)) continue;
        // Source and target domains differ, so elements are matched through both lists: for {1, 3}
        // into {3, 4} only (3, 3) is common.
        add_Rvv(y[l].data(), xb.data(), dom[l].data(), dom[j].data(), static_cast<int>(dom[l].size()),
                static_cast<int>(dom[j].size()), -2.0 * f);
      }
    }
    for (int l = 0; l < p.no; ++l) write_doubles(Y, p.at(k, l), y[l].data(), p.at(k, l + 1) - p.at(k, l));
  }
}

// Adds F X + X F to Y, with F cut down to the pair domain. Y must already exist, so this runs
// after local_TvvooFoo, which would otherwise overwrite the contribution.
void local_FvvTvvoo(const char* Y, const char* X, const char* index, const char* Fvv) {
  const PairIndex p = sparse::read_pair_index(index);
  const std::vector<double> fv = shared_packed(Fvv, p.nv);
  std::vector<int32_t> D;
  std::vector<double> F, xb, yb;
  for (int k = 0; k < p.nown; ++k)
    for (int j = 0; j < p.no; ++j) {
      p.domain(p.orb[k], j, D);
      const int w = static_cast<int>(D.size());
      const int64_t n = int64_t{w} * w;
      if (w == 0) continue;
      F.assign(n, 0.0);
      for (int a = 0; a < w; ++a)
        for (int b = 0; b < w; ++b) F[a * w + b] = fv[packed_index(D[a], D[b])];
      read_block(X, p.at(k, j), xb, n);
      read_block(Y, p.at(k, j), yb, n);
      // F and X^T F + F X^T: the symmetric form holds in either storage order.
      sparse::product_rm(xb.data(), false, F.data(), false, yb.data(), w, w, w, 1.0, 1.0);
      // The final 1.0 keeps what Y already holds, here including the first product.
      sparse::product_rm(F.data(), false, xb.data(), false, yb.data(), w, w, w, 1.0, 1.0);
      write_doubles(Y, p.at(k, j), yb.data(), n);
    }
}

}  // namespace qv
