// The exchange schedule of the sparse matrices and the search for the
// holders of missing blocks. Stages take the remaining pairs in order of
// decreasing weight whenever both processes are still free in the stage;
// the stages are not barriers, only the common order matters. The search
// sends each partner only the entries whose two atoms the partner's
// pattern touches, and a partner answers with those it holds.
// Tests: tests/models/qm/sparse/patterns_test.cpp (schedules) and
// tests/models/qm/sparse/sparse_mpi_test.cpp (the walk on 1, 2 and 3
// processes).
#include "models/qm/sparse/exchange_schedule.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void mi_ppord(int32_t* schedule, const int32_t* traffic, int N) {
  if (N < 2) {
    schedule[0] = -1;
    return;
  }
  struct Pair {
    int j, i;
    int64_t w;
  };
  std::vector<Pair> pairs;
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) pairs.push_back({j, i, int64_t{traffic[j * N + i]} + traffic[i * N + j]});
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.w > b.w; });
  while (!pairs.empty() && pairs.back().w == 0) pairs.pop_back();
  std::vector<Pair> order;
  std::vector<char> busy(N);
  while (!pairs.empty()) {
    std::fill(busy.begin(), busy.end(), 0);
    std::vector<Pair> left;
    for (const Pair& p : pairs) {
      if (!busy[p.i] && !busy[p.j]) {
        busy[p.i] = busy[p.j] = 1;
        order.push_back(p);
      } else {
        left.push_back(p);
      }
    }
    pairs.swap(left);
  }
  std::fill(schedule, schedule + int64_t{N} * N, -1);
  std::vector<int> next(N, 0);
  for (const Pair& p : order) {
    schedule[p.j * N + next[p.j]++] = p.i;
    schedule[p.i * N + next[p.i]++] = p.j;
  }
}

int mi_run_length(const int32_t* rs, int n) {
  int m = 0;
  for (int j = 0; j < n; ++j) m += rs[j + 1] != rs[j];
  return 2 + 2 * m + rs[n];
}

void mi_run_code(int32_t* list, const int32_t* cols, const int32_t* rs, int n) {
  int m = 0;
  for (int j = 0; j < n; ++j)
    if (rs[j + 1] != rs[j]) {
      list[2 + 2 * m] = j;
      list[3 + 2 * m] = rs[j + 1];
      ++m;
    }
  list[0] = m;
  list[1] = 0;
  if (rs[n] > 0) std::memcpy(list + 2 + 2 * m, cols, sizeof(int32_t) * static_cast<size_t>(rs[n]));
}

void mi_run_starts(int32_t* rs, const int32_t* list, int n) {
  const int m = list[0];
  int at = 0, value = 0;
  for (int q = 0; q < m; ++q) {
    const int row = list[2 + 2 * q];
    while (at <= row) rs[at++] = value;
    value = list[3 + 2 * q];
  }
  while (at <= n) rs[at++] = value;
}

namespace {

// Columns of a run-coded list.
const int32_t* run_cols(const int32_t* list) { return list + 2 + 2 * list[0]; }

// Entries of (cols, rs) whose two atoms the touch row marks, run-coded.
std::vector<int32_t> request_for(const int32_t* touch, const int32_t* cols, const int32_t* rs, int n) {
  std::vector<int32_t> s(n + 1, 0), c;
  for (int i = 0; i < n; ++i) {
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      if (touch[i] && touch[cols[j]]) c.push_back(cols[j]);
    s[i + 1] = static_cast<int32_t>(c.size());
  }
  std::vector<int32_t> list(mi_run_length(s.data(), n));
  mi_run_code(list.data(), c.data(), s.data(), n);
  return list;
}

void send_list(std::vector<int32_t>& list, int to) {
  int32_t len = static_cast<int32_t>(list.size());
  mpi_message(&len, 1, kMsgInt32, to, 's');
  if (len > 2) mpi_message(list.data(), len, kMsgInt32, to, 's');
}

std::vector<int32_t> receive_list(int from) {
  int32_t len = 0;
  mpi_message(&len, 1, kMsgInt32, from, 'r');
  std::vector<int32_t> list = {0, 0};
  if (len > 2) {
    list.resize(len);
    mpi_message(list.data(), len, kMsgInt32, from, 'r');
  }
  return list;
}

}  // namespace

void mi_ippmms(int32_t** answers, const int32_t* wc, const int32_t* hc, const int32_t* wrs, const int32_t* hrs, int n) {
  const int N = Nproc;
  // The missing entries.
  std::vector<int32_t> ds(n + 1), dc(wrs[n] > 0 ? wrs[n] : 1);
  mi_k0mm2(dc.data(), ds.data(), wc, hc, wrs, hrs, n, 1);
  // Who touches what, and the traffic of this process's requests.
  std::vector<int32_t> touch(static_cast<size_t>(N) * n);
  mi_ok(touch.data(), hc, hrs, n);
  std::vector<int32_t> traffic(static_cast<size_t>(N) * N, 0), schedule(static_cast<size_t>(N) * N, -1);
  for (int q = 0; q < N; ++q) {
    if (q == Iproc) continue;
    const int32_t* t = touch.data() + static_cast<int64_t>(q) * n;
    for (int i = 0; i < n; ++i)
      for (int j = ds[i]; j < ds[i + 1]; ++j) traffic[Iproc * N + q] += t[i] && t[dc[j]];
  }
  mpi_message(traffic.data(), int64_t{N} * N, kMsgInt32, 0, '+');
  if (master) mi_ppord(schedule.data(), traffic.data(), N);
  mpi_message(schedule.data(), int64_t{N} * N, kMsgInt32, 0, 'b');
  // The walk: in each half the sender asks and the receiver answers.
  std::vector<std::vector<int32_t>> got(N, std::vector<int32_t>{0, 0});
  std::vector<int32_t> prs(n + 1);
  auto ask = [&](int q) {
    std::vector<int32_t> req = request_for(touch.data() + static_cast<int64_t>(q) * n, dc.data(), ds.data(), n);
    send_list(req, q);
    if (req.size() > 2) got[q] = receive_list(q);
  };
  auto answer = [&](int q) {
    std::vector<int32_t> req = receive_list(q);
    if (req.size() <= 2) return;
    mi_run_starts(prs.data(), req.data(), n);
    std::vector<int32_t> s(n + 1), c(prs[n] > 0 ? prs[n] : 1);
    mi_k1mm2(c.data(), s.data(), run_cols(req.data()), hc, prs.data(), hrs, n, 1);
    std::vector<int32_t> ans(mi_run_length(s.data(), n));
    mi_run_code(ans.data(), c.data(), s.data(), n);
    send_list(ans, q);
  };
  for (int t = 0; t < N && schedule[Iproc * N + t] >= 0; ++t) {
    const int q = schedule[Iproc * N + t];
    for (int half = 0; half < 2; ++half) {
      const bool sender = half == 0 ? Iproc > q : Iproc < q;
      if (sender)
        ask(q);
      else
        answer(q);
    }
  }
  int64_t total = 0;
  for (int q = 0; q < N; ++q) total += static_cast<int64_t>(got[q].size());
  int32_t* block = arena_alloc<int32_t>(total);
  for (int q = 0; q < N; ++q) {
    answers[q] = block;
    std::copy(got[q].begin(), got[q].end(), block);
    block += got[q].size();
  }
}

}  // namespace qv
