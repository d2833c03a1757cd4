// Half transforms and fitted exchange over the per-process records.
//
// Each process holds (f | nu o) for its own functions nu. Per orbital o the
// fit matrix B_o (m x L, zero outside the listed fit shells) is built batch
// by batch from the half-transformed record, in the record's order (the
// orbitals inside the functions), so that the sums over orbitals and fit
// functions are single products; the SCF passes may hand over the values
// the half transform kept instead (riRmon_held), sparing the read back. The
// products that need every function are exchanged once per batch, not once
// per orbital, and pairwise rather than as group sums, since on a busy
// machine every message waits for the slowest process it involves. The
// inverse metric is cut into the product's panels once per call and
// multiplies a whole batch at a time. The batch of orbitals held at once is
// the largest the arena allows on every process.
// Tests: tests/scf/ri/fitted_exchange_test.cpp, fit_blocks_test.cpp,
// fitted_mpi_test.cpp.
#include "scf/ri/fitted_exchange.hpp"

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

namespace qv {

namespace {

// Coefficients of `count` orbitals from `first` (n each), read on the master, broadcast.
double* read_orbitals(const char* orbitals, int64_t n, int first, int count) {
  double* C = arena_alloc<double>(std::max<int64_t>(1, n * count));
  if (master && count > 0) disk_read(orbitals, 8 * n * first, C, 8 * n * count);
  mpi_message(C, n * count, kMsgDouble, 0, 'b');
  return C;
}

// Fit functions times orbitals of one batch: the inner index of the sums
// over orbitals (fill_by_function's (k, f) columns, at most 2^31 - 1).
int inner(int64_t m, int cnt) { return int(m * cnt); }

// -K in two parts: orbitals below split into KA, the others into KB
// (packed n, master, plus their old contents with acc); KB may be null
// when split >= no. Per batch every process forms V^-1 B_o for its own
// functions in one product and sends them to every other process (pairwise
// rounds); each contracts its own rows with the columns of every process,
// summed over the batch's orbitals and fit functions in one product.
void exchange_nn(const char* outA, const char* outB, const char* half, const char* metric, int no, int split,
                 int acc) {
  const fit::HalfRecord r = fit::read_half(half, no);
  const int64_t n = r.h.n, m = r.h.m, L = r.h.L, np = packed_size(n);
  const fit::Owners who = fit::gather_owners(r.own);
  const int64_t width = who.at[Nproc];
  const fit::Metric V = fit::read_inverse_metric(metric, m);
  // Column c of K and KB (L x width) is the function who.cols[c].
  double* K = arena_alloc<double>(2 * L * width + 1);
  double* KB = K + L * width;
  std::fill(K, K + 2 * L * width, 0.0);
  const int nb = fit::batch_size(2 * m * L + m * who.widest, no);
  double* buffer = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * m * (2 * L + who.widest)));
  double* X = buffer + int64_t{nb} * m * L;
  double* R = X + int64_t{nb} * m * L;
  for (int o0 = 0; o0 < no; o0 += nb) {
    const int cnt = std::min(nb, no - o0);
    const int below = std::clamp(split - o0, 0, cnt);
    fit::fill_by_function(half, r, buffer, no, o0, cnt);
    fit::metric_times(V, buffer, X, cnt * L);
    // Process q's columns go to the columns who.at[q] .. of K, so the order
    // in which they arrive does not touch the sums.
    auto add = [&](int q, const double* Xq) {
      const int Lq = int(who.at[q + 1] - who.at[q]), ld = inner(m, cnt);
      if (L == 0 || Lq == 0) return;
      if (below > 0)
        mulmm_ld(buffer, ld, -1, Xq, ld, 1, K + L * who.at[q], int(L), int(L), inner(m, below), Lq, 1.0, 1.0);
      if (below < cnt)
        mulmm_ld(buffer + below * m, ld, -1, Xq + below * m, ld, 1, KB + L * who.at[q], int(L), int(L),
                 inner(m, cnt - below), Lq, 1.0, 1.0);
    };
    add(Iproc, X);
    for (int k = 1; k < fit::exchange_rounds(); ++k) {
      const int q = Iproc ^ k;
      if (q >= Nproc) continue;
      fit::swap_with(q, X, cnt * m * L, R, cnt * m * (who.at[q + 1] - who.at[q]));
      add(q, R);
    }
  }
  arena_free(buffer);
  double* T = arena_alloc<double>(2 * np);
  std::fill(T, T + 2 * np, 0.0);
  for (int64_t c = 0; c < width; ++c)
    for (int64_t l = 0; l < L; ++l)
      if (who.cols[c] <= r.own[l]) {
        T[packed_index(r.own[l], who.cols[c])] = K[l + L * c];
        T[np + packed_index(r.own[l], who.cols[c])] = KB[l + L * c];
      }
  mpi_message(T, 2 * np, kMsgDouble, 0, '+');
  if (master) {
    double* old = arena_alloc<double>(np);
    // alpha = -(KA + KB); beta = -KA.
    for (int64_t k = 0; k < np; ++k) old[k] = 0.0;
    if (acc != 0) disk_read(outA, 0, old, 8 * np);
    for (int64_t k = 0; k < np; ++k) old[k] -= T[k] + T[np + k];
    disk_write(outA, 0, old, 8 * np);
    if (outB != nullptr) {
      for (int64_t k = 0; k < np; ++k) old[k] = 0.0;
      if (acc != 0) disk_read(outB, 0, old, 8 * np);
      for (int64_t k = 0; k < np; ++k) old[k] -= T[k];
      disk_write(outB, 0, old, 8 * np);
    }
    arena_free(old);
  }
  arena_free(T);
  arena_free(K);
  arena_free(V.data);
}

// Columns of the metric products at a time: whole column blocks of the
// product, so that each pass over the inverse metric serves several.
constexpr int64_t kMetricColumns = 4 * kMulmmCols;

// The "no" forms: F(i, nu) = -sum_o (K_o C)(nu, i) for the first a orbitals,
// orbitals below split into FA, the others into FB. Per batch the fit
// vectors Y_o = B_o^T C are summed and multiplied by V^-1 in one product
// (fit_column_sums), then set out as one matrix Z with the inner index
// (o, f) of the batch's B (fill_by_function), so that the sum over orbitals
// and fit functions is one product per part. When the orbitals acted on
// are those summed (a = no, the half transform of the same coefficients, as
// the SCF drivers call it) and one batch holds them all, only the vectors
// (f|io) with i <= o are formed, summed and multiplied, since (f|io) = (f|oi).
void exchange_no(const char* outA, const char* outB, const char* orbitals, const char* half, const char* metric,
                 int a, int no, int split, int acc, const double* held) {
  const fit::HalfRecord r = fit::read_half(half, no);
  const int64_t n = r.h.n, m = r.h.m, L = r.h.L;
  const fit::Metric V = fit::read_inverse_metric(metric, m);
  double* C = read_orbitals(orbitals, n, 0, a);
  double* Cl = arena_alloc<double>(std::max<int64_t>(1, L * a));
  for (int64_t i = 0; i < a; ++i)
    for (int64_t l = 0; l < L; ++l) Cl[l + L * i] = C[i * n + r.own[l]];
  double* F = arena_alloc<double>(2 * a * L + 1);
  double* FB = F + a * L;
  std::fill(F, F + 2 * a * L, 0.0);
  // Per orbital: its B (unless held), its fit vectors Y, their rearranged
  // copy Z and at most a columns of the metric products' scratch Zm.
  const int64_t own = held != nullptr ? 0 : L;
  const int nb = fit::batch_size(m * (own + 3 * int64_t{a}), no);
  const int64_t z = std::min(kMetricColumns, std::max<int64_t>(12, int64_t{nb} * a));
  double* buffer = arena_alloc<double>(int64_t{nb} * m * (own + 2 * int64_t{a}) + m * z + 1);
  double* Y = buffer + int64_t{nb} * m * own;
  double* Z = Y + int64_t{nb} * m * a;
  double* Zm = Z + int64_t{nb} * m * a;
  // B of orbitals o0 .. o0 + cnt - 1 (B_o at column o - o0, leading dimension ld).
  int ld = 0;
  auto batch = [&](int o0, int cnt) -> const double* {
    ld = inner(m, held != nullptr ? no : cnt);
    if (held != nullptr) return held + o0 * m;
    fit::fill_by_function(half, r, buffer, no, o0, cnt);
    return buffer;
  };
  // Z (cnt m x a): column i holds (V^-1 Y)(f, i, o) at row o m + f.
  // F (L x a, column i the orbital) -= B^T Z over the batch's (o, f); B as
  // the left operand reads its columns as they lie.
  auto contract = [&](const double* B, int o0, int cnt) {
    const int below = std::clamp(split - o0, 0, cnt), lz = inner(m, cnt);
    if (L == 0 || a == 0) return;
    if (below > 0) mulmm_ld(B, ld, -1, Z, lz, 1, F, int(L), int(L), inner(m, below), a, -1.0, 1.0);
    if (below < cnt)
      mulmm_ld(B + below * m, ld, -1, Z + below * m, lz, 1, FB, int(L), int(L), inner(m, cnt - below), a, -1.0,
               1.0);
  };
  if (a > 0 && a == no && nb == no) {
    // Column o (o + 1) / 2 + i of Y: (f|io), i <= o.
    const double* B = batch(0, no);
    for (int o = 0; o < no; ++o) {
      double* Yo = Y + packed_index(0, o) * m;
      if (L > 0)
        mulmm_ld(B + o * m, ld, 1, Cl, int(L), 1, Yo, int(m), int(m), int(L), o + 1, 1.0, 0.0);
      else
        std::fill(Yo, Yo + (o + 1) * m, 0.0);
    }
    fit::fit_column_sums(Y, V, packed_index(0, no), Zm, z);
    for (int64_t i = 0; i < a; ++i)
      for (int64_t o = 0; o < no; ++o) std::copy_n(Y + packed_index(i, o) * m, m, Z + (i * no + o) * m);
    contract(B, 0, no);
  } else {
    for (int o0 = 0; o0 < no && a > 0; o0 += nb) {
      const int cnt = std::min(nb, no - o0);
      const double* B = batch(o0, cnt);
      for (int o = 0; o < cnt; ++o) {
        double* Yo = Y + int64_t{o} * m * a;
        if (L > 0)
          mulmm_ld(B + o * m, ld, 1, Cl, int(L), 1, Yo, int(m), int(m), int(L), a, 1.0, 0.0);
        else
          std::fill(Yo, Yo + m * a, 0.0);
      }
      fit::fit_column_sums(Y, V, int64_t{cnt} * a, Zm, z);
      for (int64_t i = 0; i < a; ++i)
        for (int64_t o = 0; o < cnt; ++o) std::copy_n(Y + (o * a + i) * m, m, Z + (i * cnt + o) * m);
      contract(B, o0, cnt);
    }
  }
  arena_free(buffer);
  double* G = arena_alloc<double>(std::max<int64_t>(1, 2 * a * n));
  std::fill(G, G + 2 * a * n, 0.0);
  for (int64_t i = 0; i < a; ++i)
    for (int64_t l = 0; l < L; ++l) {
      G[i * n + r.own[l]] = F[l + L * i];
      G[a * n + i * n + r.own[l]] = FB[l + L * i];
    }
  mpi_message(G, 2 * a * n, kMsgDouble, 0, '+');
  if (master) {
    double* old = arena_alloc<double>(std::max<int64_t>(1, a * n));
    std::fill(old, old + a * n, 0.0);
    if (acc != 0) disk_read(outA, 0, old, 8 * a * n);
    for (int64_t k = 0; k < a * n; ++k) old[k] += G[k] + G[a * n + k];
    disk_write(outA, 0, old, 8 * a * n);
    if (outB != nullptr) disk_write(outB, 0, G, 8 * a * n);
    arena_free(old);
  }
  arena_free(G);
  arena_free(F);
  arena_free(Cl);
  arena_free(C);
  arena_free(V.data);
}

}  // namespace

namespace {

// riRmon; with held (a = 1), every R also into held in fill_by_function's
// order: computed there when the block lists every fit function, else
// scattered there from the stored u values.
void half_transform(const char* out, const char* index, const char* values, const char* orbitals, int first,
                    int count, int a, double* held) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t n = h.n, m = h.m, no = count;
  const int64_t bound = 8 * (h.header_bytes() / 4 + h.L * (h.nfs + 1) + a * h.L * no * m);
  disk_alloc(out, bound);
  disk_write(out, 0, h.words.data(), h.header_bytes());
  int64_t pos = h.header_bytes(), at = 0;
  double* C = read_orbitals(orbitals, n, first, count);
  std::vector<int32_t> rows, cols;
  double* kept = held;  // the block's first function in held
  for (int b = 0; b < h.nblk; ++b) {
    const int32_t* x = h.entry(b);
    disk_write(out, pos, x + h.ns + 1, 4 * (int64_t{h.nfs} + 1));
    pos += 4 * (int64_t{h.nfs} + 1);
    rows.clear();
    cols.clear();
    const int64_t T = fit::list_functions(x + 1, x[0], h.first(), rows);
    const int64_t U = fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), cols);
    const int64_t w = int64_t{h.width(b)} * a;
    const int64_t from = at;
    at += w * T * U;
    const bool whole = held != nullptr && fit::lists_every_fit_function(cols, m);
    if (held != nullptr && !whole) std::fill(kept, kept + w * no * m, 0.0);
    if (U == 0 || no == 0) {
      if (held != nullptr) kept += w * no * m;
      continue;
    }
    double* block = arena_alloc<double>(std::max<int64_t>(1, w * T * U + T * no + no * U));
    double* Cs = block + w * T * U;
    double* R = Cs + T * no;
    // The values are read in place where the store allows (read_doubles).
    const double* A = T > 0 ? fit::read_doubles(values, 8 * from, block, w * T * U) : block;
    for (int64_t o = 0; o < no; ++o)
      for (int64_t t = 0; t < T; ++t) Cs[t + T * o] = C[o * n + rows[t]];
    for (int64_t i = 0; i < w; ++i) {
      double* Ri = whole ? kept + i * no * m : R;
      if (T > 0)
        mulmm(A + i * T * U, Cs, Ri, U, T, no, 1.0, 0.0, 1, 1, 1);
      else
        std::fill(Ri, Ri + no * U, 0.0);
      disk_write(out, pos, Ri, 8 * no * U);
      pos += 8 * no * U;
      if (held != nullptr && !whole)
        for (int64_t o = 0; o < no; ++o)
          for (int64_t f = 0; f < U; ++f) kept[(i * no + o) * m + cols[f]] = R[o * U + f];
    }
    if (held != nullptr) kept += w * no * m;
    arena_free(block);
  }
  arena_free(C);
}

}  // namespace

void riRmon(const char* out, const char* index, const char* values, const char* orbitals, int first, int count,
            int a) {
  half_transform(out, index, values, orbitals, first, count, a, nullptr);
}

double* riRmon_held(const char* out, const char* index, const char* values, const char* orbitals, int first,
                    int count) {
  const fit::Header h = fit::read_header(index, true);
  const int64_t n = h.n, m = h.m, L = h.L, no = count;
  // The transform's largest block scratch, then after it the exchange's: the
  // room test of the metric panels, or the panels with the single batch.
  int64_t block = 0;
  std::vector<int32_t> list;
  for (int b = 0; b < h.nblk; ++b) {
    const int32_t* x = h.entry(b);
    list.clear();
    const int64_t T = fit::list_functions(x + 1, x[0], h.first(), list);
    list.clear();
    const int64_t U = fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), list);
    block = std::max(block, h.width(b) * T * U + T * no + no * U);
  }
  const int64_t panels = fit::metric_panel_doubles(m), packed = packed_size(m);
  const int64_t exchange = std::max(2 * (panels + packed), panels + 3 * m * no * no + m * kMetricColumns + 3 * L * no);
  const int64_t need = 8 * (m * L * no + std::max(block, exchange) + 2 * n * no + 1024);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  int32_t room = no > 0 && need <= int64_t(free_bytes) ? 1 : 0;
  mpi_message(&room, 1, kMsgInt32, 0, '<');
  mpi_message(&room, 1, kMsgInt32, 0, 'b');
  double* held = room != 0 ? arena_alloc<double>(std::max<int64_t>(1, m * L * no)) : nullptr;
  half_transform(out, index, values, orbitals, first, count, 1, held);
  return held;
}

void riFKnn_mon(const char* out, const char* half, const char* metric, int no, int acc) {
  exchange_nn(out, nullptr, half, metric, no, no, acc);
}

void riFKnn2_mon(const char* alpha, const char* beta, const char* half, const char* metric, int no, int nb, int acc) {
  exchange_nn(alpha, beta, half, metric, no, nb, acc);
}

void riFKno_mon(const char* out, const char* orbitals, const char* half, const char* metric, int a, int no, int acc,
                const double* held) {
  exchange_no(out, nullptr, orbitals, half, metric, a, no, no, acc, held);
}

void riFKno2_mon(const char* alpha, const char* beta, const char* orbitals, const char* half, const char* metric,
                 int no, int nb, const double* held) {
  exchange_no(alpha, beta, orbitals, half, metric, no, no, nb, 0, held);
}

void FnoSno(const char* out, const char* S, const char* no_form, const char* orbitals, int n, int no) {
  const int64_t N = n, np = packed_size(N);
  if (no == 0) {
    if (master) {
      double* zero = arena_alloc<double>(np);
      std::fill(zero, zero + np, 0.0);
      disk_write(out, 0, zero, 8 * np);
      arena_free(zero);
    }
    return;
  }
  double *Sp = nullptr, *G = nullptr, *C = nullptr, *SC = nullptr, *W = nullptr, *F = nullptr;
  if (master) {
    Sp = arena_alloc<double>(np + 3 * N * no + packed_size(no) + np + 1);
    G = Sp + np;
    C = G + N * no;
    SC = C + N * no;
    W = SC + N * no;
    F = W + packed_size(no);
    disk_read(S, 0, Sp, 8 * np);
    disk_read(no_form, 0, G, 8 * N * no);
    disk_read(orbitals, 0, C, 8 * N * no);
  }
  // Products of a few n x no matrices: spread over the processes they
  // cost more in messages than they save, so the master forms them.
  if (!master) return;
  mulmm(Sp, C, SC, n, n, no, 1.0, 0.0, 0, 1, 1);
  mulmm(C, G, W, no, n, no, 1.0, 0.0, -1, 1, 0);
  mulmm(SC, W, G, n, no, no, -0.5, 1.0, 1, 0, 1);
  mulmm(G, SC, F, n, no, n, 1.0, 0.0, 1, -1, 0);
  mulmm(SC, G, F, n, no, n, 1.0, 1.0, 1, -1, 0);
  disk_write(out, 0, F, 8 * np);
  arena_free(Sp);
}

}  // namespace qv
