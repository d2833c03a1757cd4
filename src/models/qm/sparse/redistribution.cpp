// Copies between patterns and processes. Cursors only move forward: a
// row cursor for direct entries, one cursor per row for mirror entries,
// so that each copy is linear in the entries. The gather pulls (requests
// of row starts and columns, answers of blocks in request order); the
// redistribution pushes, first the patterns (so that the new matrix can be
// laid out) and then the blocks; both walk the process-pair schedule, the
// higher-numbered process of a pair first.
// Tests: tests/models/qm/sparse/redistribution_test.cpp and
// tests/models/qm/sparse/sparse_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/sparse/redistribution.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/sparse/exchange_schedule.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }
int cols(const int32_t* o, int b) { return o[b + 1] - o[b]; }

// b (C x R) = a (R x C) transposed, times sign.
void transpose(double* b, const double* a, int R, int C, double sign) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) b[c * R + r] = sign * a[r * C + c];
}

[[noreturn]] void missing(const int32_t* colsX, const int32_t* rsX, int row, int k, int i, int line) {
  std::printf("%d: i,j=%d,%d %s:%d\n", Iproc, k, i, "mi_movmm2", line);
  for (int j = rsX[row]; j < rsX[row + 1]; ++j) std::printf("%4d", colsX[j]);
  std::printf("\n");
  stop();
}

// The blocks of the request pattern (qc, qrs) that this process holds, put
// into the target of an aliasing move: a direct block by its source's
// address, a mirror transposed into the target's own storage (the cursors
// of mi_movmm2; request columns ascend within a row, as do target and
// source columns).
void alias_local(const BlockMove& v, const int32_t* qc, const int32_t* qrs, int n) {
  const int mode = v.mode;
  if (mode != 1 && mode != -1 && mode != 0 && mode != 2) stopf("mi_movmm2: copy mode %d\n", mode);
  std::vector<int32_t> cursor(v.srs, v.srs + n);
  for (int i = 0; i < n; ++i) {
    if (rows(v.ro, i) < 1) continue;
    int f = v.srs[i], t = v.trs[i];
    for (int j = qrs[i]; j < qrs[i + 1]; ++j) {
      const int k = qc[j], R = rows(v.ro, i), C = cols(v.co, k);
      if (C < 1) continue;
      while (t < v.trs[i + 1] && v.tcols[t] < k) ++t;
      if (t >= v.trs[i + 1] || v.tcols[t] != k) missing(v.tcols, v.trs, i, k, i, 37);
      const bool direct = mode == 1 || ((mode == 0 || mode == 2) && k <= i);
      if (direct) {
        while (f < v.srs[i + 1] && v.scols[f] < k) ++f;
        if (f >= v.srs[i + 1] || v.scols[f] != k) missing(v.scols, v.srs, i, k, i, mode == 1 ? 37 : 108);
        v.target[t] = v.source[f];
        continue;
      }
      int& c = cursor[k];
      while (c < v.srs[k + 1] && v.scols[c] < i) ++c;
      if (c >= v.srs[k + 1] || v.scols[c] != i) missing(v.scols, v.srs, k, k, i, mode == -1 ? 73 : 128);
      transpose(v.target[t], v.source[c], C, R, mode == 2 ? -1.0 : 1.0);
    }
  }
}

// A matrix over the given pattern, laid out on top of the arena.
SparseBlockMatrix* matrix_over(const int32_t* co, const int32_t* ro, const int32_t* c, const int32_t* rs, int n) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::memcpy(M->row_start, rs, sizeof(int32_t) * static_cast<size_t>(n + 1));
  M = mi_ma1(M, n);
  std::memcpy(M->col_list, c, sizeof(int32_t) * static_cast<size_t>(rs[n]));
  return mi_ma(M, co, ro, n, 0);
}

}  // namespace

void mi_movmm2(double** X, double** Y, const int32_t* co, const int32_t* ro, const int32_t* cX, const int32_t* cY,
               const int32_t* rsX, const int32_t* rsY, int n, int mode, int dir) {
  if (mode != 1 && mode != -1 && mode != 0 && mode != 2) stopf("mi_movmm2: copy mode %d\n", mode);
  const bool take = dir >= 1;
  std::vector<int32_t> cursor(rsX, rsX + n);
  for (int i = 0; i < n; ++i) {
    if (rows(ro, i) < 1) continue;
    int f = rsX[i];
    for (int j = rsY[i]; j < rsY[i + 1]; ++j) {
      const int k = cY[j], R = rows(ro, i), C = cols(co, k);
      if (C < 1) continue;
      const bool direct = mode == 1 || ((mode == 0 || mode == 2) && k <= i);
      if (direct) {
        while (f < rsX[i + 1] && cX[f] < k) ++f;
        if (f >= rsX[i + 1] || cX[f] != k) missing(cX, rsX, i, k, i, mode == 1 ? 37 : 108);
        const size_t size = sizeof(double) * static_cast<size_t>(R) * C;
        if (take)
          std::memcpy(Y[j], X[f], size);
        else
          std::memcpy(X[f], Y[j], size);
        continue;
      }
      int& c = cursor[k];
      while (c < rsX[k + 1] && cX[c] < i) ++c;
      if (c >= rsX[k + 1] || cX[c] != i) missing(cX, rsX, k, k, i, mode == -1 ? 73 : 128);
      const double sign = mode == 2 ? -1.0 : 1.0;
      if (take)
        transpose(Y[j], X[c], C, R, sign);  // X(k, i) is cols(k) x rows(i) in a square partition
      else
        transpose(X[c], Y[j], R, C, sign);
    }
  }
}

void mi_movtm2(double** Y, double** X, const int32_t* co, const int32_t* ro, const int32_t* cY, const int32_t* cX,
               const int32_t* rsY, const int32_t* rsX, int nY, int nX) {
  std::vector<int32_t> cursor(rsY, rsY + nY);
  for (int j = 0; j < nX; ++j)
    for (int e = rsX[j]; e < rsX[j + 1]; ++e) {
      const int k = cX[e];
      const int at = cursor[k]++;
      if (at >= rsY[k + 1] || cY[at] != j)
        stopf("%d: i=%d,%d j=%d %s:%d\n", Iproc, at < rsY[k + 1] ? cY[at] : -1, k, j, "mi_movmm2", 161);
      transpose(Y[at], X[e], rows(ro, j), cols(co, k), 1.0);
    }
}

SparseBlockMatrix* mi_movtm1a(double** X, const int32_t* co, const int32_t* ro, const int32_t* cX, const int32_t* rsX,
                              int m, int n) {
  const int e = rsX[n];
  std::vector<int32_t> ts(m + 1, 0), tc(e > 0 ? e : 1);
  for (int j = 0; j < e; ++j) ++ts[cX[j] + 1];
  for (int c = 0; c < m; ++c) ts[c + 1] += ts[c];
  std::vector<int32_t> cur(ts.begin(), ts.end() - 1);
  for (int i = 0; i < n; ++i)
    for (int j = rsX[i]; j < rsX[i + 1]; ++j) tc[cur[cX[j]]++] = i;
  // The transpose's rows are X's columns and its columns X's rows.
  SparseBlockMatrix* Y = mi_ma0(m);
  std::memcpy(Y->row_start, ts.data(), sizeof(int32_t) * static_cast<size_t>(m + 1));
  Y = mi_ma1(Y, m);
  std::memcpy(Y->col_list, tc.data(), sizeof(int32_t) * static_cast<size_t>(e));
  Y = mi_ma(Y, ro, co, m, 0);
  mi_movtm2(Y->table, X, co, ro, Y->col_list, cX, Y->row_start, rsX, m, n);
  return Y;
}

SparseBlockMatrix* mi_kmts(const int32_t* co, const int32_t* ro, const int32_t* c, const int32_t* rs, int n) {
  std::vector<int32_t> sc(2 * static_cast<size_t>(rs[n]) + 1), srs(rs, rs + n + 1);
  std::copy(c, c + rs[n], sc.begin());
  mi_kord(sc.data(), srs.data(), n);
  mi_ku(sc.data(), srs.data(), n, 1);
  return matrix_over(co, ro, sc.data(), srs.data(), n);
}

int mi_movmmz(SparseBlockMatrix** Mp, double** source, const int32_t* co, const int32_t* ro, const int32_t* c,
              const int32_t* rs, double threshold, int diagonal_flag, int n, int measure) {
  SparseBlockMatrix* M = *Mp;
  int kept;
  if (source) {
    std::vector<int32_t> kc(rs[n] > 0 ? rs[n] : 1), krs(n + 1);
    mi_kmz(nullptr, source, co, ro, kc.data(), c, threshold, krs.data(), rs, diagonal_flag, n, measure);
    M = matrix_over(co, ro, kc.data(), krs.data(), n);
    mi_movmm2(source, M->table, co, ro, c, M->col_list, rs, M->row_start, n, 1, 1);
    kept = M->count;
  } else {
    kept = mi_kmz(M->table, M->table, co, ro, M->col_list, M->col_list, threshold, M->row_start, M->row_start,
                  diagonal_flag, n, measure);
    M = mi_ma(M, co, ro, n, 0);
  }
  mi_amz(M->table, co, ro, M->col_list, M->row_start, diagonal_flag, threshold, n, measure);
  *Mp = M;
  return kept;
}

namespace {

// The schedule of a traffic row (this process's), summed and ordered on the
// master; with keep_traffic the summed table too (diagonal zeroed).
std::vector<int32_t> schedule_of(std::vector<int32_t>& traffic, bool keep_traffic) {
  const int N = Nproc;
  mpi_message(traffic.data(), int64_t{N} * N, kMsgInt32, 0, '+');
  std::vector<int32_t> schedule(static_cast<size_t>(N) * N, -1);
  if (master) {
    if (keep_traffic)
      for (int p = 0; p < N; ++p) traffic[p * N + p] = 0;
    mi_ppord(schedule.data(), traffic.data(), N);
  }
  mpi_message(schedule.data(), int64_t{N} * N, kMsgInt32, 0, 'b');
  if (keep_traffic) mpi_message(traffic.data(), int64_t{N} * N, kMsgInt32, 0, 'b');
  return schedule;
}

// fn(partner, this process sends first half?) over this process's row.
template <class Fn>
void walk(const std::vector<int32_t>& schedule, Fn fn) {
  const int N = Nproc;
  for (int t = 0; t < N && schedule[Iproc * N + t] >= 0; ++t) {
    const int q = schedule[Iproc * N + t];
    fn(q, Iproc > q);
    fn(q, Iproc < q);
  }
}

}  // namespace

void mi_movmm(double** target, double** source, const int32_t* co, const int32_t* ro, const int32_t* tc,
              const int32_t* sc, const int32_t* owner, const int32_t* trs, const int32_t* srs, int n, int mode) {
  const BlockMove move{target, source, co, ro, tc, sc, owner, trs, srs, mode};
  mi_movmmk(&move, 1, n);
}

// Each target block has one owner, so the blocks of several gathers travel
// in one message per direction and pair in any order of pairs. A kept
// exchange walks the kept schedule and serves the kept requests. The summed
// table carries beside the traffic the columns of every request, so that a
// server knows the length of the request (row starts and columns in one
// message) before it comes.
void mi_movmmk(const BlockMove* moves, int k, int n, MoveExchange* x) {
  const int N = Nproc;
  const size_t NN = static_cast<size_t>(N) * N;
  struct Need {
    std::vector<int32_t> per, ls, split;
  };
  std::vector<Need> need(k);
  auto req_rs = [&](int m, int q) { return need[m].per.data() + static_cast<int64_t>(q) * (n + 1); };
  auto req_cols = [&](int m, int q) { return need[m].split.data() + need[m].ls[q]; };
  // [0, NN): doubles asked of each pair (the weights of the schedule); then
  // for move m at (m + 1) NN: columns asked by process p of process q.
  std::vector<int32_t> table(NN * (k + 1), 0);
  auto asked = [&](int m, int p, int q) -> int32_t& { return table[(m + 1) * NN + static_cast<size_t>(p) * N + q]; };
  for (int m = 0; m < k; ++m) {
    const BlockMove& v = moves[m];
    Need& d = need[m];
    d.per.assign(static_cast<size_t>(N) * (n + 1), 0);
    d.ls.assign(N, 0);
    d.split.assign(v.trs[n] > 0 ? v.trs[n] : 1, 0);
    mi_ipmm(d.split.data(), d.per.data(), d.ls.data(), v.tcols, v.owner, v.trs, n, N);
    for (int q = 0; q < N; ++q) {
      if (q == Iproc) continue;
      table[static_cast<size_t>(Iproc) * N + q] += mi_ann(nullptr, v.co, v.ro, req_cols(m, q), req_rs(m, q), n, 0);
      asked(m, Iproc, q) = req_rs(m, q)[n];
    }
  }
  const bool kept = x && x->kept;
  std::vector<int32_t> schedule(NN, -1);
  if (kept) {
    schedule = x->schedule;
  } else {
    mpi_message(table.data(), static_cast<int64_t>(table.size()), kMsgInt32, 0, '+');
    if (master) mi_ppord(schedule.data(), table.data(), N);
    std::copy(schedule.begin(), schedule.end(), table.begin());
    mpi_message(table.data(), static_cast<int64_t>(table.size()), kMsgInt32, 0, 'b');
    std::copy(table.begin(), table.begin() + static_cast<int64_t>(NN), schedule.begin());
    if (x) {
      x->schedule = schedule;
      x->asked.assign(N, {});
    }
  }
  for (int m = 0; m < k; ++m) {
    const BlockMove& v = moves[m];
    if (!v.alias) {
      std::memset(v.target[0], 0,
                  sizeof(double) * static_cast<size_t>(mi_ann(nullptr, v.co, v.ro, v.tcols, v.trs, n, 0)));
      continue;
    }
    // Every block with a holder is written below; the others stay zero.
    for (int i = 0; i < n; ++i)
      for (int t = v.trs[i]; t < v.trs[i + 1]; ++t)
        if (v.owner[t] < 0) std::memset(v.target[t], 0, sizeof(double) * rows(v.ro, i) * cols(v.co, v.tcols[t]));
  }
  std::vector<SparseBlockMatrix*> T(k);
  std::vector<int32_t> ints;
  std::vector<double> blocks;
  // T[m] over the given patterns; returns the doubles of all.
  auto lay_out = [&](const int32_t* const* cols, const int32_t* const* rs) {
    int64_t total = 0;
    for (int m = 0; m < k; ++m) {
      T[m] = matrix_over(moves[m].co, moves[m].ro, cols[m], rs[m], n);
      total += T[m]->count;
    }
    return total;
  };
  std::vector<const int32_t*> pc(k), prs(k);
  walk(schedule, [&](int q, bool asking) {
    if (asking) {  // requester: row starts and columns out, blocks back
      ints.clear();
      for (int m = 0; m < k; ++m) {
        ints.insert(ints.end(), req_rs(m, q), req_rs(m, q) + n + 1);
        ints.insert(ints.end(), req_cols(m, q), req_cols(m, q) + req_rs(m, q)[n]);
        prs[m] = req_rs(m, q);
        pc[m] = req_cols(m, q);
      }
      if (!kept) mpi_message(ints.data(), static_cast<int64_t>(ints.size()), kMsgInt32, q, 's');
      const int64_t total = lay_out(pc.data(), prs.data());
      if (total > 0) {
        blocks.resize(total);
        mpi_message(blocks.data(), total, kMsgDouble, q, 'r');
        int64_t at = 0;
        for (int m = 0; m < k; ++m) {
          const BlockMove& v = moves[m];
          if (T[m]->count == 0) continue;
          std::memcpy(T[m]->table[0], blocks.data() + at, sizeof(double) * T[m]->count);
          at += T[m]->count;
          mi_movmm2(v.target, T[m]->table, v.co, v.ro, v.tcols, T[m]->col_list, v.trs, T[m]->row_start, n, 1, 0);
        }
      }
      arena_free(T[0]);
    } else {  // server: the requested blocks out of the source
      if (kept) {
        ints = x->asked[q];
      } else {
        int64_t length = 0;
        for (int m = 0; m < k; ++m) length += n + 1 + asked(m, q, Iproc);
        ints.resize(length);
        mpi_message(ints.data(), length, kMsgInt32, q, 'r');
        if (x) x->asked[q] = ints;
      }
      int64_t at = 0;
      for (int m = 0; m < k; ++m) {
        prs[m] = ints.data() + at;
        pc[m] = prs[m] + n + 1;
        at += n + 1 + prs[m][n];
      }
      const int64_t total = lay_out(pc.data(), prs.data());
      if (total > 0) {
        blocks.resize(total);
        at = 0;
        for (int m = 0; m < k; ++m) {
          const BlockMove& v = moves[m];
          if (T[m]->count == 0) continue;
          mi_movmm2(v.source, T[m]->table, v.co, v.ro, v.scols, T[m]->col_list, v.srs, T[m]->row_start, n, v.mode, 1);
          std::memcpy(blocks.data() + at, T[m]->table[0], sizeof(double) * T[m]->count);
          at += T[m]->count;
        }
        mpi_message(blocks.data(), total, kMsgDouble, q, 's');
      }
      arena_free(T[0]);
    }
  });
  for (int m = 0; m < k; ++m) {
    const BlockMove& v = moves[m];
    if (v.alias) {
      alias_local(v, req_cols(m, Iproc), req_rs(m, Iproc), n);
      continue;
    }
    SparseBlockMatrix* own = matrix_over(v.co, v.ro, req_cols(m, Iproc), req_rs(m, Iproc), n);
    mi_movmm2(v.source, own->table, v.co, v.ro, v.scols, own->col_list, v.srs, own->row_start, n, v.mode, 1);
    mi_movmm2(v.target, own->table, v.co, v.ro, v.tcols, own->col_list, v.trs, own->row_start, n, 1, 0);
    arena_free(own);
  }
}

SparseBlockMatrix* mi_movmmnsa(double** source, const int32_t* o, const int32_t* sc, const int32_t* srs,
                               const int32_t* holders, const int32_t* hs, int n) {
  const int N = Nproc;
  // What each process needs of this process's blocks.
  std::vector<int32_t> per(static_cast<size_t>(N) * (n + 1));
  mi_kmnp(nullptr, per.data(), sc, srs, holders, hs, n, N);
  std::vector<int32_t> base(N + 1, 0);
  for (int p = 0; p < N; ++p) base[p + 1] = base[p] + per[static_cast<int64_t>(p) * (n + 1) + n];
  std::vector<int32_t> lists(base[N] > 0 ? base[N] : 1);
  mi_kmnp(lists.data(), per.data(), sc, srs, holders, hs, n, N);
  auto out_rs = [&](int p) { return per.data() + static_cast<int64_t>(p) * (n + 1); };
  auto out_cols = [&](int p) { return lists.data() + base[p]; };
  // This process's new row starts: the sum of what every process sends it.
  std::vector<int32_t> mine(n + 1), sum(n + 1);
  for (int p = 0; p < N; ++p) {
    std::copy(out_rs(p), out_rs(p) + n + 1, sum.begin());
    mpi_message(sum.data(), n + 1, kMsgInt32, p, '+');
    if (p == Iproc) mine = sum;
  }
  SparseBlockMatrix* M = mi_ma0(n);
  std::copy(mine.begin(), mine.end(), M->row_start);
  M = mi_ma1(M, n);
  std::vector<int32_t> cursor(mine.begin(), mine.end() - 1);
  mi_kadd(M->col_list, cursor.data(), out_cols(Iproc), out_rs(Iproc), n);
  // Patterns, skipped form: only half-exchanges with traffic.
  std::vector<int32_t> traffic(static_cast<size_t>(N) * N, 0);
  for (int q = 0; q < N; ++q) traffic[Iproc * N + q] = out_rs(q)[n];
  const std::vector<int32_t> schedule = schedule_of(traffic, true);
  std::vector<int32_t> prs(n + 1), pc;
  walk(schedule, [&](int q, bool sending) {
    const int from = sending ? Iproc : q, to = sending ? q : Iproc;
    if (traffic[from * N + to] == 0) return;
    if (sending) {
      mpi_message(out_rs(q), n + 1, kMsgInt32, q, 's');
      mpi_message(out_cols(q), out_rs(q)[n], kMsgInt32, q, 's');
    } else {
      mpi_message(prs.data(), n + 1, kMsgInt32, q, 'r');
      pc.resize(prs[n] > 0 ? prs[n] : 1);
      mpi_message(pc.data(), prs[n], kMsgInt32, q, 'r');
      mi_kadd(M->col_list, cursor.data(), pc.data(), prs.data(), n);
    }
  });
  mi_kord(M->col_list, M->row_start, n);
  M = mi_ma(M, o, o, n, 0);
  // Blocks: own share through a temporary, then the same walk with data.
  auto place = [&](const int32_t* c, const int32_t* rs, bool from_source, int q) {
    SparseBlockMatrix* T = matrix_over(o, o, c, rs, n);
    if (from_source) {
      mi_movmm2(source, T->table, o, o, sc, T->col_list, srs, T->row_start, n, 1, 1);
      if (q >= 0) mpi_message(T->table[0], T->count, kMsgDouble, q, 's');
    } else {
      mpi_message(T->table[0], T->count, kMsgDouble, q, 'r');
    }
    if (q < 0 || !from_source)
      mi_movmm2(M->table, T->table, o, o, M->col_list, T->col_list, M->row_start, T->row_start, n, 1, 0);
    arena_free(T);
  };
  place(out_cols(Iproc), out_rs(Iproc), true, -1);
  walk(schedule, [&](int q, bool sending) {
    const int from = sending ? Iproc : q, to = sending ? q : Iproc;
    if (traffic[from * N + to] == 0) return;
    if (sending) {
      mpi_message(out_rs(q), n + 1, kMsgInt32, q, 's');
      mpi_message(out_cols(q), out_rs(q)[n], kMsgInt32, q, 's');
      place(out_cols(q), out_rs(q), true, q);
    } else {
      mpi_message(prs.data(), n + 1, kMsgInt32, q, 'r');
      pc.resize(prs[n] > 0 ? prs[n] : 1);
      mpi_message(pc.data(), prs[n], kMsgInt32, q, 'r');
      place(pc.data(), prs.data(), false, q);
    }
  });
  return M;
}

void mi_movmoo(double** full, double** part, const int32_t* tot, const int32_t* occ, const int32_t* cl,
               const int32_t* rs, int n, int trailing, int dir) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j], Ti = cols(tot, i), Tk = cols(tot, k), Oi = cols(occ, i), Ok = cols(occ, k);
      const int r0 = trailing ? Ti - Oi : 0, c0 = trailing ? Tk - Ok : 0;
      for (int r = 0; r < Oi; ++r)
        for (int c = 0; c < Ok; ++c) {
          double& f = full[j][(r0 + r) * Tk + c0 + c];
          double& p = part[j][r * Ok + c];
          if (dir >= 1)
            p = f;
          else
            f = p;
        }
    }
}

void mi_movmvo(double** full, double** part, const int32_t* tot, const int32_t* occ, const int32_t* fc,
               const int32_t* pc, const int32_t* frs, const int32_t* prs, int n, int dir) {
  const bool take = dir >= 1;
  std::vector<int32_t> cursor(prs, prs + n);
  auto find = [&](int row, int col, int& at) {
    while (at < prs[row + 1] && pc[at] < col) ++at;
    if (at >= prs[row + 1] || pc[at] != col) stopf("mi_movmvo: block (%d,%d) absent from the part pattern\n", row, col);
    return at;
  };
  for (int i = 0; i < n; ++i) {
    int f = prs[i];
    for (int j = frs[i]; j < frs[i + 1]; ++j) {
      const int k = fc[j], Ti = cols(tot, i), Tk = cols(tot, k), Oi = cols(occ, i), Ok = cols(occ, k);
      const int Vk = Tk - Ok, Vi = Ti - Oi;
      const int a = find(i, k, f);
      for (int r = 0; r < Oi; ++r)
        for (int c = 0; c < Vk; ++c) {
          double& x = full[j][r * Tk + Ok + c];
          double& p = part[a][r * Vk + c];
          if (take)
            p = x;
          else
            x = p;
        }
      if (k == i) {
        if (!take)
          for (int r = 0; r < Vi; ++r)
            for (int c = 0; c < Oi; ++c) full[j][(Oi + r) * Ti + c] = part[a][c * Vi + r];
        continue;
      }
      const int b = find(k, i, cursor[k]);  // part block (k, i): occ(k) x virt(i)
      for (int r = 0; r < Vi; ++r)
        for (int c = 0; c < Ok; ++c) {
          double& x = full[j][(Oi + r) * Tk + c];
          double& p = part[b][c * Vi + r];
          if (take)
            p = x;
          else
            x = p;
        }
    }
  }
}

void mi_ordm1(double** L, double** K, const int32_t* lists, const int32_t* ls, const int32_t* off, const int32_t* lc,
              const int32_t* lrs, const int32_t* ltc, const int32_t* ltrs, const int32_t* kc, const int32_t* krs,
              int nL, int nK, int dir) {
  const int N = off[nK];
  std::vector<int32_t> listof(N), pos(N), blockof(N);
  for (int j = 0; j < nL; ++j)
    for (int p = ls[j]; p < ls[j + 1]; ++p) {
      listof[lists[p]] = j;
      pos[lists[p]] = p - ls[j];
    }
  for (int t = 0; t < nK; ++t)
    for (int e = off[t]; e < off[t + 1]; ++e) blockof[e] = t;
  std::vector<int32_t> entry(nL, -1);
  std::vector<char> mirror(nL, 0);
  const bool gather = dir < 1;
  for (int i = 0; i < nL; ++i) {
    // How row i reaches each list block: directly or through (w, i).
    for (int a = lrs[i]; a < lrs[i + 1]; ++a) {
      entry[lc[a]] = a;
      mirror[lc[a]] = 0;
    }
    for (int a = ltrs[i]; a < ltrs[i + 1]; ++a) {
      const int w = ltc[a];
      if (w == i || entry[w] >= 0) continue;
      int found = -1;
      for (int b = lrs[w]; b < lrs[w + 1]; ++b)
        if (lc[b] == i) found = b;
      if (found < 0) stopf("mi_ordm1: block (%d,%d) absent from the list-block pattern\n", w, i);
      entry[w] = found;
      mirror[w] = 1;
    }
    const int li = ls[i + 1] - ls[i];
    for (int p = ls[i]; p < ls[i + 1]; ++p) {
      const int e = lists[p], g = p - ls[i], G = blockof[e], row = e - off[G];
      for (int q = krs[G]; q < krs[G + 1]; ++q) {
        const int t = kc[q], W = off[t + 1] - off[t];
        for (int v = 0; v < W; ++v) {
          const int e2 = off[t] + v, w = listof[e2], B = pos[e2];
          if (entry[w] < 0) continue;
          const int lw = ls[w + 1] - ls[w];
          double& k = K[q][row * W + v];
          double* blk = L[entry[w]];
          if (mirror[w]) {  // L(w, i) is lw x li
            if (gather)
              k = blk[B * li + g];
            else
              blk[B * li + g] = k;
          } else if (gather) {
            k = blk[g * lw + B] + (w == i ? blk[B * lw + g] : 0.0);
          } else {
            blk[g * lw + B] = k;
            if (w == i) blk[B * lw + g] = k;
          }
        }
      }
    }
    for (int a = lrs[i]; a < lrs[i + 1]; ++a) entry[lc[a]] = -1;
    for (int a = ltrs[i]; a < ltrs[i + 1]; ++a) entry[ltc[a]] = -1;
  }
}

namespace {

// Transposed pattern (rows m) of (cols, rs) over n rows.
void transposed(std::vector<int32_t>& tc, std::vector<int32_t>& trs, const int32_t* c, const int32_t* rs, int n,
                int m) {
  trs.assign(m + 1, 0);
  tc.assign(rs[n] > 0 ? rs[n] : 1, 0);
  for (int j = 0; j < rs[n]; ++j) ++trs[c[j] + 1];
  for (int r = 0; r < m; ++r) trs[r + 1] += trs[r];
  std::vector<int32_t> cur(trs.begin(), trs.end() - 1);
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) tc[cur[c[j]]++] = i;
}

}  // namespace

void mi_ordm1o(double** L, double** K, const int32_t* lists, const int32_t* ls, const int32_t* off, const int32_t* lc,
               double, const int32_t* lrs, const int32_t* kc, const int32_t* krs, int nL, int nK, int dir) {
  std::vector<int32_t> tc, trs;
  transposed(tc, trs, lc, lrs, nL, nL);
  mi_ordm1(L, K, lists, ls, off, lc, lrs, tc.data(), trs.data(), kc, krs, nL, nK, dir);
}

SparseBlockMatrix* mi_ordm1a(double** K, const int32_t* lists, const int32_t* ls, const int32_t* off, const int32_t* kc,
                             const int32_t* krs, const int32_t* owner, const int32_t* map, int nL, int nK) {
  // Contiguous blocks of each list block.
  std::vector<int32_t> lg(ls[nL] > 0 ? ls[nL] : 1), lgs(nL + 1);
  mi_nrcm(lg.data(), lgs.data(), lists, ls, off, nK, nL);
  // For each contiguous row of K, the list blocks in its column blocks; transposed.
  std::vector<int32_t> kl(static_cast<size_t>(nK) * nL + 1), kls(nK + 1);
  mi_kmcr(kl.data(), kls.data(), kc, krs, lg.data(), lgs.data(), nK, nL, nK);
  std::vector<int32_t> klt, klts;
  transposed(klt, klts, kl.data(), kls.data(), nK, nL);
  // For each list block, the list blocks reached through its contiguous blocks.
  std::vector<int32_t> lc(static_cast<size_t>(nL) * nL * 2 + 1), lrs(nL + 1);
  mi_kmcr(lc.data(), lrs.data(), lg.data(), lgs.data(), klt.data(), klts.data(), nK, nL, nL);
  mi_ku(lc.data(), lrs.data(), nL, 0);
  if (owner) mi_kmpp1(lc.data(), lrs.data(), owner, map, nL, Iproc);
  std::vector<int32_t> len(nL + 1);
  for (int j = 0; j <= nL; ++j) len[j] = ls[j];
  SparseBlockMatrix* L = matrix_over(len.data(), len.data(), lc.data(), lrs.data(), nL);
  std::memset(L->table[0], 0, sizeof(double) * static_cast<size_t>(L->count));
  mi_ordm1o(L->table, K, lists, ls, off, L->col_list, 0.0, L->row_start, kc, krs, nL, nK, 1);
  return L;
}

}  // namespace qv
