// Pair integrals over orbital domains (local_pair_integrals.hpp).
//
// Every process forms the pairs (i, j) of its own orbitals i with every j:
// the partners' blocks come in windows of consecutive orbitals, each block
// broadcast once by its owner, so memory is bounded by the window (the
// free arena less a reserve, agreed over the processes). A virtual that a
// block lists but the pair domain does not is dropped; a domain member
// that a block does not list gives a zero row.
// Tests: tests/decks/scf/rilmp2_*.in (with every virtual in every domain the
// local MP2 energy is the canonical RI-MP2 one).
#include "scf/local/local_pair_integrals.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

void ri_Rvvoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains) {
  const sparse::OrbitalIndex o = sparse::read_orbital_index(index);
  const int no = o.no, nv = o.n, nM = o.nM, M = o.moff[nM];
  // Every orbital's virtual and fit lists on every process.
  std::vector<int32_t> vlist(int64_t{no} * nv + 1, 0), vcount(no + 1, 0), mlist(int64_t{no} * nM + 1, 0),
      mcount(no + 1, 0);
  std::copy(o.vlist.begin(), o.vlist.begin() + int64_t{o.nown} * nv, vlist.begin());
  std::copy(o.vcount.begin(), o.vcount.begin() + o.nown, vcount.begin());
  std::copy(o.mlist.begin(), o.mlist.begin() + int64_t{o.nown} * nM, mlist.begin());
  std::copy(o.mcount.begin(), o.mcount.begin() + o.nown, mcount.begin());
  if (no > 0) {
    collect_index(vlist.data(), vcount.data(), o.orb.data(), nv, no, o.nown);
    collect_index(mlist.data(), mcount.data(), o.orb.data(), nM, no, o.nown);
  }
  // The domains from the master.
  sparse::PairIndex x;
  x.no = no;
  x.nown = o.nown;
  x.nv = nv;
  x.orb = o.orb;
  std::vector<int32_t> dom(no + int64_t{no} * nv + 1, 0);
  if (master && no > 0) disk_read(domains, 0, dom.data(), 4 * (no + int64_t{no} * nv));
  if (no > 0) mpi_message(dom.data(), no + int64_t{no} * nv, kMsgInt32, 0, 'b');
  x.dcount.assign(dom.begin(), dom.begin() + no);
  x.dlist.assign(dom.begin() + no, dom.begin() + no + int64_t{no} * nv);
  // Owners and block sizes.
  std::vector<int32_t> owner(no + 1, 0);
  std::vector<int64_t> size(no + 1, 0);
  for (int k = 0; k < o.nown; ++k) {
    owner[o.orb[k]] = Iproc;
    size[o.orb[k]] = o.start[k + 1] - o.start[k];
  }
  if (no > 0) {
    mpi_message(owner.data(), no, kMsgInt32, 0, '+');
    mpi_message(owner.data(), no, kMsgInt32, 0, 'b');
    mpi_message(size.data(), no, kMsgInt64, 0, '+');
    mpi_message(size.data(), no, kMsgInt64, 0, 'b');
  }
  // Pair offsets.
  std::vector<int32_t> D;
  x.pairstart.assign(int64_t{o.nown} * no + 1, 0);
  for (int k = 0; k < o.nown; ++k)
    for (int j = 0; j < no; ++j) {
      x.domain(o.orb[k], j, D);
      const int64_t w = static_cast<int64_t>(D.size());
      x.pairstart[int64_t{k} * no + j + 1] = x.pairstart[int64_t{k} * no + j] + w * w;
    }
  sparse::write_pair_index(pair_index, x);
  disk_alloc(pair_values, 8 * x.pairstart.back());
  // The inverse metric on every process.
  const int64_t e = packed_size(M);
  std::vector<double> W(e + 1, 0.0);
  if (master && e > 0) disk_read(metric, 8 * fit::kInverseSlot * e, W.data(), 8 * e);
  if (e > 0) mpi_message(W.data(), e, kMsgDouble, 0, 'b');
  // Window capacity, the same on every process.
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  const int64_t b = int64_t{M} * std::max(nv, 1);
  int64_t f = static_cast<int64_t>(free_bytes / 8) - nv - M - 64;
  int64_t C = std::min(b * std::max(no, 1), std::max(b, f));
  mpi_message(&C, 1, kMsgInt64, 0, '<');
  mpi_message(&C, 1, kMsgInt64, 0, 'b');
  std::vector<double> window, Bi, Hj, Hi, Ws, Z, K;
  std::vector<int64_t> where(no + 1, 0);
  for (int io = 0; io < no;) {
    int nw = 0;
    int64_t used = 0;
    while (io + nw < no && used + size[io + nw] <= C) used += size[io + nw++];
    if (nw == 0) {
      std::printf(" ri_Rvvoo: the window holds %lld doubles, orbital %d needs %lld\n", static_cast<long long>(C), io,
                  static_cast<long long>(size[io]));
      std::fflush(stdout);
      stop();
    }
    window.assign(used + 1, 0.0);
    int64_t at = 0;
    for (int j = io; j < io + nw; ++j) {
      where[j] = at;
      if (owner[j] == Iproc && size[j] > 0) {
        const int k = static_cast<int>(std::lower_bound(o.orb.begin(), o.orb.end(), j) - o.orb.begin());
        disk_read(values, 8 * o.start[k], window.data() + at, 8 * size[j]);
      }
      if (size[j] > 0) mpi_message(window.data() + at, size[j], kMsgDouble, owner[j], 'b');
      at += size[j];
    }
    for (int k = 0; k < o.nown; ++k) {
      const int i = o.orb[k];
      const int64_t Ui = count_ni(o.moff.data(), mlist.data() + int64_t{i} * nM, mcount[i]);
      Bi.assign(size[i] + 1, 0.0);
      if (size[i] > 0) disk_read(values, 8 * o.start[k], Bi.data(), 8 * size[i]);
      for (int j = io; j < io + nw; ++j) {
        x.domain(i, j, D);
        const int w = static_cast<int>(D.size());
        if (w == 0) continue;
        const int64_t Uj = count_ni(o.moff.data(), mlist.data() + int64_t{j} * nM, mcount[j]);
        Ws.assign(Uj * Ui + 1, 0.0);
        extract_Aij(W.data(), Ws.data(), o.moff.data(), mlist.data() + int64_t{i} * nM, mlist.data() + int64_t{j} * nM,
                    mcount[i], mcount[j]);
        // The blocks over the pair domain, rows the positions of D.
        Hj.assign(w * Uj + 1, 0.0);
        Hi.assign(w * Ui + 1, 0.0);
        add_Rmv(Hj.data(), window.data() + where[j], D.data(), vlist.data() + int64_t{j} * nv, static_cast<int>(Uj), w,
                vcount[j]);
        add_Rmv(Hi.data(), Bi.data(), D.data(), vlist.data() + int64_t{i} * nv, static_cast<int>(Ui), w, vcount[i]);
        // Row-major R = Hi Ws^T Hj^T holds K(p, q) at p + q w.
        Z.assign(w * Uj + 1, 0.0);
        sparse::product_rm(Hi.data(), false, Ws.data(), true, Z.data(), w, static_cast<int>(Ui), static_cast<int>(Uj),
                           1.0, 0.0);
        K.assign(int64_t{w} * w + 1, 0.0);
        sparse::product_rm(Z.data(), false, Hj.data(), true, K.data(), w, static_cast<int>(Uj), w, 1.0, 0.0);
        disk_write(pair_values, 8 * x.at(k, j), K.data(), 8 * int64_t{w} * w);
      }
    }
    io += nw;
  }
}

}  // namespace qv
