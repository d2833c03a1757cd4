// Pair integrals over orbital and atom domains and their back-contraction
// (local_pair_integrals.hpp).
//
// Every process forms the pairs (i, j) of its own orbitals i with every j:
// the partners' blocks come in windows of consecutive orbitals, each block
// broadcast once by its owner, so memory is bounded by the window (the
// free arena less a reserve, agreed over the processes). Each block is
// placed into the pair domain first: what a block lists but the domain
// does not is dropped, a domain member the block does not list is zero.
// Tests: tests/scf/local/sparse_sorts_mpi_test.cpp (the orbital form against
// the dense fitted integrals over domains of different lengths) and
// tests/decks/correlation/rilmp2*.in.
#include "scf/local/local_pair_integrals.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

// The per-orbital blocks of either form: rows x (listed virtuals, or the
// functions of listed atoms with offsets goff) by fit functions.
struct Blocks {
  bool atoms = false;
  int no = 0, nown = 0, S = 0, nM = 0;
  std::vector<int32_t> moff, goff, orb, count, list, mcount, mlist;  // lists global after set_up
  std::vector<int64_t> start;
  int64_t U(int i) const { return count_ni(moff.data(), mlist.data() + int64_t{i} * nM, mcount[i]); }
};

Blocks read_blocks(const char* index, bool atoms) {
  Blocks b;
  b.atoms = atoms;
  if (atoms) {
    const sparse::SortedIndex s = sparse::read_sorted_index(index, true);
    b.no = s.no, b.nown = s.nown, b.S = s.nA, b.nM = s.nM;
    b.moff = s.moff, b.goff = s.off, b.orb = s.orb, b.start = s.start;
    b.count = s.acount, b.list = s.alist, b.mcount = s.mcount, b.mlist = s.mlist;
  } else {
    const sparse::OrbitalIndex o = sparse::read_orbital_index(index);
    b.no = o.no, b.nown = o.nown, b.S = o.n, b.nM = o.nM;
    b.moff = o.moff, b.orb = o.orb, b.start = o.start;
    b.count = o.vcount, b.list = o.vlist, b.mcount = o.mcount, b.mlist = o.mlist;
  }
  return b;
}

struct Setup {
  Blocks b;
  sparse::PairIndex x;
  std::vector<int32_t> owner;
  std::vector<int64_t> size;
  std::vector<double> W;  // packed inverse metric
  int64_t capacity = 0;
};

Setup set_up(const char* index, const char* metric, const char* domains, bool atoms) {
  Setup u;
  u.b = read_blocks(index, atoms);
  Blocks& b = u.b;
  const int no = b.no, S = b.S, nM = b.nM, M = b.moff[nM];
  // Every orbital's lists on every process.
  std::vector<int32_t> list(int64_t{no} * S + 1, 0), count(no + 1, 0), mlist(int64_t{no} * nM + 1, 0),
      mcount(no + 1, 0);
  std::copy(b.list.begin(), b.list.begin() + int64_t{b.nown} * S, list.begin());
  std::copy(b.count.begin(), b.count.begin() + b.nown, count.begin());
  std::copy(b.mlist.begin(), b.mlist.begin() + int64_t{b.nown} * nM, mlist.begin());
  std::copy(b.mcount.begin(), b.mcount.begin() + b.nown, mcount.begin());
  if (no > 0) {
    collect_index(list.data(), count.data(), b.orb.data(), S, no, b.nown);
    collect_index(mlist.data(), mcount.data(), b.orb.data(), nM, no, b.nown);
  }
  b.list = list, b.count = count, b.mlist = mlist, b.mcount = mcount;
  sparse::PairIndex& x = u.x;
  x.no = no;
  x.nown = b.nown;
  x.nv = S;
  x.form = atoms ? 1 : 0;
  x.goff = b.goff;
  x.orb = b.orb;
  std::vector<int32_t> dom(no + int64_t{no} * S + 1, 0);
  if (master && no > 0) disk_read(domains, 0, dom.data(), 4 * (no + int64_t{no} * S));
  if (no > 0) mpi_message(dom.data(), no + int64_t{no} * S, kMsgInt32, 0, 'b');
  x.dcount.assign(dom.begin(), dom.begin() + no);
  x.dlist.assign(dom.begin() + no, dom.begin() + no + int64_t{no} * S);
  u.owner.assign(no + 1, 0);
  u.size.assign(no + 1, 0);
  for (int k = 0; k < b.nown; ++k) {
    u.owner[b.orb[k]] = Iproc;
    u.size[b.orb[k]] = b.start[k + 1] - b.start[k];
  }
  if (no > 0) {
    mpi_message(u.owner.data(), no, kMsgInt32, 0, '+');
    mpi_message(u.owner.data(), no, kMsgInt32, 0, 'b');
    mpi_message(u.size.data(), no, kMsgInt64, 0, '+');
    mpi_message(u.size.data(), no, kMsgInt64, 0, 'b');
  }
  std::vector<int32_t> D;
  x.pairstart.assign(int64_t{b.nown} * no + 1, 0);
  for (int k = 0; k < b.nown; ++k)
    for (int j = 0; j < no; ++j) {
      x.domain(b.orb[k], j, D);
      const int64_t w = x.functions(D);
      x.pairstart[int64_t{k} * no + j + 1] = x.pairstart[int64_t{k} * no + j] + w * w;
    }
  x.keep.assign(int64_t{b.nown} * no, 0);
  const int64_t e = packed_size(M);
  u.W.assign(e + 1, 0.0);
  if (master && e > 0) disk_read(metric, 8 * fit::kInverseSlot * e, u.W.data(), 8 * e);
  if (e > 0) mpi_message(u.W.data(), e, kMsgDouble, 0, 'b');
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  const int64_t width = atoms ? b.goff[S] : S;
  const int64_t big = int64_t{M} * std::max<int64_t>(width, 1);
  const int64_t f = static_cast<int64_t>(free_bytes / 8) - width - M - 64;
  u.capacity = std::min(big * std::max(no, 1), std::max(big, f));
  mpi_message(&u.capacity, 1, kMsgInt64, 0, '<');
  mpi_message(&u.capacity, 1, kMsgInt64, 0, 'b');
  return u;
}

// The block of orbital i placed over the pair domain: rows the domain's
// positions (w), row length U_i.
void place(std::vector<double>& H, const Setup& u, const double* B, int i, const std::vector<int32_t>& D, int64_t w) {
  const Blocks& b = u.b;
  const int64_t U = b.U(i);
  H.assign(w * U + 1, 0.0);
  const int32_t* listed = b.list.data() + int64_t{i} * b.S;
  if (b.atoms)
    add_Rmn(H.data(), B, b.goff.data(), D.data(), listed, static_cast<int>(U), static_cast<int>(D.size()), b.count[i]);
  else
    add_Rmv(H.data(), B, D.data(), listed, static_cast<int>(U), static_cast<int>(D.size()), b.count[i]);
}

// Calls pair(k, i, j, Bi, Bj) for every own k and every j, partners in
// windows of the agreed capacity.
void windows(const Setup& u, const char* values, bool print,
             const std::function<void(int, int, int, const double*, const double*)>& pair,
             const std::function<void(int)>& window_done) {
  const Blocks& b = u.b;
  const int no = b.no;
  std::vector<double> window, Bi;
  std::vector<int64_t> where(no + 1, 0);
  for (int io = 0; io < no;) {
    int nw = 0;
    int64_t used = 0;
    while (io + nw < no && used + u.size[io + nw] <= u.capacity) used += u.size[io + nw++];
    if (nw == 0) {
      std::printf(" pair integrals: the window holds %lld doubles, orbital %d needs %lld\n",
                  static_cast<long long>(u.capacity), io, static_cast<long long>(u.size[io]));
      std::fflush(stdout);
      stop();
    }
    if (print) std::printf("io=%d, no=%d\n", io, nw);
    window.assign(used + 1, 0.0);
    int64_t at = 0;
    for (int j = io; j < io + nw; ++j) {
      where[j] = at;
      if (u.owner[j] == Iproc && u.size[j] > 0) {
        const int k = static_cast<int>(std::lower_bound(b.orb.begin(), b.orb.end(), j) - b.orb.begin());
        disk_read(values, 8 * b.start[k], window.data() + at, 8 * u.size[j]);
      }
      if (u.size[j] > 0) mpi_message(window.data() + at, u.size[j], kMsgDouble, u.owner[j], 'b');
      at += u.size[j];
    }
    for (int k = 0; k < b.nown; ++k) {
      const int i = b.orb[k];
      Bi.assign(u.size[i] + 1, 0.0);
      if (u.size[i] > 0) disk_read(values, 8 * b.start[k], Bi.data(), 8 * u.size[i]);
      for (int j = io; j < io + nw; ++j) pair(k, i, j, Bi.data(), window.data() + where[j]);
    }
    window_done(io + nw);
    io += nw;
  }
}

// W[F(j), F(i)], row-major U_j x U_i.
void metric_block(std::vector<double>& Ws, const Setup& u, int i, int j) {
  const Blocks& b = u.b;
  Ws.assign(b.U(j) * b.U(i) + 1, 0.0);
  extract_Aij(u.W.data(), Ws.data(), b.moff.data(), b.mlist.data() + int64_t{i} * b.nM,
              b.mlist.data() + int64_t{j} * b.nM, b.mcount[i], b.mcount[j]);
}

void pair_integrals(const char* pair_values, const char* pair_index, const char* values, const char* index,
                    const char* metric, const char* domains, bool atoms) {
  const Setup u = set_up(index, metric, domains, atoms);
  const Blocks& b = u.b;
  if (atoms) {
    std::printf("kpo:\n");
    primat(u.owner.data(), b.no, 1, 4);
    std::vector<int32_t> sizes(b.no + 1, 0);
    for (int o = 0; o < b.no; ++o) sizes[o] = static_cast<int32_t>(std::min<int64_t>(u.size[o], 2147483647));
    std::printf("mn:\n");
    primat(sizes.data(), b.no, 1, 8);
    std::printf("Kno:\n");
    print_index(u.x.dlist.data(), u.x.dcount.data(), b.S, b.no);
  }
  sparse::write_pair_index(pair_index, u.x);
  disk_alloc(pair_values, 8 * u.x.pairstart.back());
  std::vector<int32_t> D;
  std::vector<double> Hj, Hi, Ws, Z, K;
  windows(
      u, values, atoms,
      [&](int k, int i, int j, const double* Bi, const double* Bj) {
        u.x.domain(i, j, D);
        const int64_t w = u.x.functions(D);
        if (w == 0) return;
        const int64_t Ui = b.U(i), Uj = b.U(j);
        metric_block(Ws, u, i, j);
        place(Hj, u, Bj, j, D, w);
        place(Hi, u, Bi, i, D, w);
        // Row-major R = Hi Ws^T Hj^T holds K(p, q) at p + q w.
        Z.assign(w * Uj + 1, 0.0);
        sparse::product_rm(Hi.data(), false, Ws.data(), true, Z.data(), static_cast<int>(w), static_cast<int>(Ui),
                           static_cast<int>(Uj), 1.0, 0.0);
        K.assign(w * w + 1, 0.0);
        sparse::product_rm(Z.data(), false, Hj.data(), true, K.data(), static_cast<int>(w), static_cast<int>(Uj),
                           static_cast<int>(w), 1.0, 0.0);
        disk_write(pair_values, 8 * u.x.at(k, j), K.data(), 8 * w * w);
      },
      [](int) {});
}

}  // namespace

void ri_Rvvoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains) {
  pair_integrals(pair_values, pair_index, values, index, metric, domains, false);
}

void ri_Rnnoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains) {
  pair_integrals(pair_values, pair_index, values, index, metric, domains, true);
}

void ri_Pnnoo(const char* amplitudes, const char* out, const char* values, const char* index,
              const char* two_index, const char* metric, const char* domains) {
  const Setup u = set_up(index, metric, domains, true);
  const Blocks& b = u.b;
  const int M = b.moff[b.nM];
  std::vector<double> P(packed_size(M) + 1, 0.0);
  disk_alloc(out, 8 * b.start[b.nown]);
  std::vector<std::vector<double>> acc(b.nown);
  for (int k = 0; k < b.nown; ++k) acc[k].assign(u.size[b.orb[k]] + 1, 0.0);
  std::vector<int32_t> D;
  std::vector<double> T, Tt, Hj, Hi, Ws, X, Y, R, Rt;
  windows(
      u, values, false,
      [&](int k, int i, int j, const double*, const double* Bj) {
        u.x.domain(i, j, D);
        const int64_t w = u.x.functions(D);
        if (w == 0) return;
        const int64_t Ui = b.U(i), Uj = b.U(j);
        T.assign(w * w + 1, 0.0);
        disk_read(amplitudes, 8 * u.x.at(k, j), T.data(), 8 * w * w);
        // Row-major Tm[x][p] = T~(p, x) = 2 T(p, x) - T(x, p).
        Tt.assign(w * w + 1, 0.0);
        for (int64_t p = 0; p < w; ++p)
          for (int64_t q = 0; q < w; ++q) Tt[q * w + p] = 2.0 * T[p + q * w] - T[q + p * w];
        metric_block(Ws, u, i, j);
        place(Hj, u, Bj, j, D, w);
        std::vector<double> Bi(u.size[i] + 1, 0.0);
        if (u.size[i] > 0) disk_read(values, 8 * b.start[k], Bi.data(), 8 * u.size[i]);
        place(Hi, u, Bi.data(), i, D, w);
        // X(m, x) = sum_p Hj[p][m] T~(p, x): U_j x w.
        X.assign(Uj * w + 1, 0.0);
        sparse::product_rm(Hj.data(), true, Tt.data(), true, X.data(), static_cast<int>(Uj), static_cast<int>(w),
                           static_cast<int>(w), 1.0, 0.0);
        // Y(m, n) = sum_q X(m, q) Hi[q][n], into P over (F(j), F(i)).
        Y.assign(Uj * Ui + 1, 0.0);
        sparse::product_rm(X.data(), false, Hi.data(), false, Y.data(), static_cast<int>(Uj), static_cast<int>(w),
                           static_cast<int>(Ui), 1.0, 0.0);
        add_Aij(P.data(), Y.data(), b.moff.data(), b.mlist.data() + int64_t{i} * b.nM,
                b.mlist.data() + int64_t{j} * b.nM, b.mcount[i], b.mcount[j]);
        // R^T(x, n) = sum_m X(m, x) Ws(m, n), placed back on i's listed functions.
        Rt.assign(w * Ui + 1, 0.0);
        sparse::product_rm(X.data(), true, Ws.data(), false, Rt.data(), static_cast<int>(w), static_cast<int>(Uj),
                           static_cast<int>(Ui), 1.0, 0.0);
        add_Rmn(acc[k].data(), Rt.data(), b.goff.data(), b.list.data() + int64_t{i} * b.S, D.data(),
                static_cast<int>(Ui), b.count[i], static_cast<int>(D.size()));
      },
      [&](int) {});
  for (int k = 0; k < b.nown; ++k)
    if (u.size[b.orb[k]] > 0) disk_write(out, 8 * b.start[k], acc[k].data(), 8 * u.size[b.orb[k]]);
  if (packed_size(M) > 0) mpi_message(P.data(), packed_size(M), kMsgDouble, 0, '+');
  if (master && packed_size(M) > 0) disk_write(two_index, 0, P.data(), 8 * packed_size(M));
}

}  // namespace qv
