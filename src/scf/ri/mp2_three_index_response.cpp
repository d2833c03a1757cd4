// Three-index terms of the relaxed MP2 density (mp2_three_index_response.hpp).
// Each kernel walks this process's owned shells once (twice for riPJmnn),
// holding one shell block at a time (riYKmon: up to kMetricColumns columns
// of shells whose fit list is complete), and sums its dense result onto the
// master. The fit lists are ascending, so the packed metric of a shell's
// listed fit functions is the packed extraction over the compressed space;
// with the metric's factor (metric_factor.hpp) that block times X is the
// solve over every fit function of X spread there, at the listed rows.
// Tests: tests/scf/ri/mp2_three_index_response_test.cpp.
#include "scf/ri/mp2_three_index_response.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/half_transformed.hpp"
#include "scf/ri/metric_factor.hpp"
#include "scf/ri/sparse_blocks.hpp"

namespace qv {

namespace {

namespace fr = fit_records;

using fitted::Header;
using fitted::read_header;

// The walk over the owned shells of an index record and a half-transformed
// record side by side: g(first function nu0 of the shell, its width w,
// listed orbital functions, t, fit list, nfit, u, byte offset of the
// integral matrix of nu0, byte offset of X's matrix of nu0); the matrices of
// the shell's functions follow one another (t u and no u doubles each).
template <class G>
void walk_shells(const Header& h, const char* index, const char* X, int no, G g) {
  const int64_t words = fr::shell_block_words(h.ns, h.nfs);
  std::vector<int32_t> entry(words), xlist(h.nfs + 1);
  std::vector<int32_t> mu;
  int64_t vat = 0, xat = h.bytes();
  for (int b = 0; b < h.owned; ++b) {
    disk_read(index, 4 * (fr::shell_blocks_at(h.ns, h.nfs) + b * words), entry.data(), 4 * words);
    const int32_t* olist = entry.data() + fr::orbital_list_at();
    const int ko = entry[fr::orbital_count_at()];
    const int32_t* flist = entry.data() + fr::fit_list_at(h.ns);
    const int kf = entry[fr::fit_count_at(h.ns)];
    const int t = static_cast<int>(count_ni(h.off(), olist, ko)), u = static_cast<int>(count_ni(h.fitoff(), flist, kf));
    mu.clear();
    for (int s = 0; s < ko; ++s)
      for (int g = h.off()[olist[s]]; g < h.off()[olist[s] + 1]; ++g) mu.push_back(g);
    if (X != nullptr) {
      disk_read(X, xat, xlist.data(), 4 * (int64_t{h.nfs} + 1));
      xat += 4 * (int64_t{h.nfs} + 1);
    }
    const int S = h.shell(b), w = h.off()[S + 1] - h.off()[S];
    g(h.off()[S], w, mu.data(), t, flist, kf, u, vat, xat);
    vat += 8 * int64_t{w} * t * u;
    xat += 8 * int64_t{w} * no * u;
  }
}

// The same walk function by function: f(nu, mu, t, flist, kf, u, vat, xat).
template <class F>
void walk(const Header& h, const char* index, const char* X, int no, F f) {
  walk_shells(h, index, X, no,
              [&](int nu0, int w, const int32_t* mu, int t, const int32_t* flist, int kf, int u, int64_t vat,
                  int64_t xat) {
                for (int i = 0; i < w; ++i)
                  f(nu0 + i, mu, t, flist, kf, u, vat + 8 * int64_t{i} * t * u, xat + 8 * int64_t{i} * no * u);
              });
}

// Y (u x cols) = the block over the listed fit functions of V^-1 times X
// (u x cols), with the factor: X spread over every fit function (zero
// outside the list), solved, and the listed rows taken, since (V^-1 X)
// there is the block of V^-1 times X. M x cols doubles of scratch.
void listed_solve(const fit::MetricTriangle& V, const Header& h, const int32_t* flist, int kf, const double* X,
                  double* Y, int u, int64_t cols, std::vector<double>& scratch) {
  const int64_t M = V.n;
  scratch.assign(M * cols, 0.0);
  for (int64_t c = 0; c < cols; ++c) {
    int r = 0;
    for (int s = 0; s < kf; ++s)
      for (int f = h.fitoff()[flist[s]]; f < h.fitoff()[flist[s] + 1]; ++f) scratch[c * M + f] = X[c * u + r++];
  }
  trislv_blocked(V.t.data(), scratch.data(), scratch.data(), int(M), int(cols));
  for (int64_t c = 0; c < cols; ++c) {
    int r = 0;
    for (int s = 0; s < kf; ++s)
      for (int f = h.fitoff()[flist[s]]; f < h.fitoff()[flist[s] + 1]; ++f) Y[c * u + r++] = scratch[c * M + f];
  }
}

// Columns of the half-transformed quantity multiplied by the metric at once
// when whole shells list every fit function: wide enough that the metric's
// panels are not packed again for a few columns, small beside the records.
constexpr int64_t kMetricColumns = 1536;

// The no x N contraction of riYmon (V = null) and riYKmon (V the metric).
// A shell's functions share its fit list, so the metric over the list is
// extracted once per shell and multiplies the X of all its functions in one
// product. Shells that list every fit function (W_L is the whole metric)
// are gathered, in walk order, into one product with the unpacked metric of
// up to kMetricColumns columns. Every element of a product is summed over
// the same inner indices in the same order whatever its shape and storage,
// so each grouping gives the bits of one product per function. The records
// are read in place where the store allows.
std::vector<double> contract(const char* X, const char* index, const char* values, const fit::MetricTriangle* V, int no,
                             const Header& h) {
  const bool factor = V != nullptr && V->factor;
  const double* K = V != nullptr ? V->t.data() : nullptr;
  const int N = h.N();
  const int64_t M = h.M();
  std::vector<double> Yp(int64_t{no} * N, 0.0), I, Xm, W, T, P;
  // T(mu, k) = sum_m I(mu, m) X(k, m) for the w functions of a shell: I
  // and X are u-row column-major.
  auto add_shell = [&](int w, const int32_t* mu, int t, int u, const double* In, const double* Xu) {
    const int64_t tu = int64_t{t} * u, xu = int64_t{no} * u;
    T.resize(int64_t{t} * no + 1);
    for (int i = 0; i < w; ++i) {
      mulmm(In + i * tu, Xu + i * xu, T.data(), t, u, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      for (int k = 0; k < no; ++k)
        for (int s = 0; s < t; ++s) Yp[int64_t{k} * N + mu[s]] += T[s + int64_t{t} * k];
    }
  };
  // The gathered shells: functions, listed partner functions and where
  // their integrals start; their X one after another in G (M rows).
  struct Pending {
    int w, t;
    std::vector<int32_t> mu;
    int64_t vat;
  };
  std::vector<Pending> pending;
  std::vector<double> Vfull, G, Z;
  int64_t columns = 0;
  if (K != nullptr && M > 0 && !factor) {
    Vfull.resize(M * M);
    for (int64_t c = 0; c < M; ++c)
      for (int64_t r = 0; r < M; ++r) Vfull[c * M + r] = K[packed_index(r, c)];
  }
  auto flush = [&]() {
    if (columns == 0) return;
    Z.resize(M * columns);
    if (factor)
      trislv_blocked(K, Z.data(), G.data(), int(M), int(columns));
    else
      mulmm(Vfull.data(), G.data(), Z.data(), int(M), int(M), int(columns), 1.0, 0.0, kStoreFull, kStoreFull,
            kStoreFull);
    int64_t at = 0;
    for (const Pending& s : pending) {
      const double* In = fit::read_doubles(values, s.vat, I, s.w * int64_t{s.t} * M);
      add_shell(s.w, s.mu.data(), s.t, int(M), In, Z.data() + at * M);
      at += int64_t{s.w} * no;
    }
    pending.clear();
    columns = 0;
  };
  walk_shells(h, index, X, no, [&](int, int w, const int32_t* mu, int t, const int32_t* flist, int kf, int u,
                                   int64_t vat, int64_t xat) {
    const int64_t tu = int64_t{t} * u, xu = int64_t{no} * u;
    if (K != nullptr && kf == h.nfs && u == M && xu > 0) {
      const int64_t wide = int64_t{w} * no;
      if (columns > 0 && columns + wide > kMetricColumns) flush();
      if (int64_t(G.size()) < M * (columns + wide)) G.resize(M * std::max(columns + wide, kMetricColumns));
      const double* Xu = fit::read_doubles(X, xat, Xm, w * xu);
      std::copy(Xu, Xu + w * xu, G.data() + columns * M);
      pending.push_back(Pending{w, t, std::vector<int32_t>(mu, mu + t), vat});
      columns += wide;
      return;
    }
    flush();
    const double* In = fit::read_doubles(values, vat, I, w * tu);
    const double* Xu = fit::read_doubles(X, xat, Xm, w * xu);
    if (K != nullptr) {  // X <- W_L X over the listed fit functions
      if (int64_t(P.size()) < w * xu + 1) P.resize(w * xu + 1);
      if (factor) {
        listed_solve(*V, h, flist, kf, Xu, P.data(), u, int64_t{w} * no, W);
      } else {
        if (int64_t(W.size()) < packed_size(u) + 1) W.resize(packed_size(u) + 1);
        extract_Amm(K, W.data(), h.fitoff(), flist, kf);
        mulmm(W.data(), Xu, P.data(), u, u, w * no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      }
      Xu = P.data();
    }
    add_shell(w, mu, t, u, In, Xu);
  });
  flush();
  mpi_message(Yp.data(), static_cast<int64_t>(Yp.size()), kMsgDouble, 0, '+');
  return Yp;
}

}  // namespace

void riYmon(const char* X, const char* index, const char* values, const char* Y, int j, int no) {
  const Header h = read_header(index);
  const int64_t n = int64_t{no} * h.N();
  const std::vector<double> Yp = contract(X, index, values, nullptr, no, h);
  if (!master || n == 0) return;
  std::vector<double> Ym(n);
  disk_read(Y, 8 * int64_t{j} * h.N(), Ym.data(), 8 * n);
  add(Ym.data(), Yp.data(), n, 1.0);
  disk_write(Y, 8 * int64_t{j} * h.N(), Ym.data(), 8 * n);
}

void riYKmon(const char* out, const char* index, const char* values, const char* X, const char* metric, int j,
             int no) {
  const Header h = read_header(index);
  const fit::MetricTriangle V = fit::read_metric(metric, h.M(), 0, true);
  std::vector<double> K = contract(X, index, values, &V, no, h);
  scale(K.data(), static_cast<int64_t>(K.size()), -1.0);
  if (master && !K.empty()) disk_write(out, 8 * int64_t{j} * h.N(), K.data(), 8 * static_cast<int64_t>(K.size()));
}

void riVmmPmon(const char* record, const char* metric, const char*, int no) {
  const Header h = read_header(record);
  const fit::MetricTriangle V = fit::read_metric(metric, h.M(), 0, true);
  std::vector<int32_t> list(h.nfs + 1);
  std::vector<double> W, X, Y;
  int64_t at = h.bytes();
  for (int b = 0; b < h.owned; ++b) {
    disk_read(record, at, list.data(), 4 * (int64_t{h.nfs} + 1));
    at += 4 * (int64_t{h.nfs} + 1);
    const int u = static_cast<int>(count_ni(h.fitoff(), list.data() + 1, list[0]));
    X.resize(int64_t{no} * u + 1);
    Y.resize(int64_t{no} * u + 1);
    if (!V.factor) {
      W.resize(packed_size(u) + 1);
      extract_Amm(V.t.data(), W.data(), h.fitoff(), list.data() + 1, list[0]);
    }
    const int S = h.shell(b);
    for (int nu = h.off()[S]; nu < h.off()[S + 1]; ++nu) {
      const int64_t bytes = 8 * int64_t{no} * u;
      if (bytes > 0) {
        disk_read(record, at, X.data(), bytes);
        if (V.factor)
          listed_solve(V, h, list.data() + 1, list[0], X.data(), Y.data(), u, no, W);
        else
          mulmm(W.data(), X.data(), Y.data(), u, u, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
        disk_write(record, at, Y.data(), bytes);
      }
      at += bytes;
    }
  }
}

void ricopymon(const char* copy, const char* source, int no) {
  const Header h = read_header(source);
  int64_t L = 0;
  for (int b = 0; b < h.owned; ++b) L += h.off()[h.shell(b) + 1] - h.off()[h.shell(b)];
  disk_alloc(copy, fr::orbital_record_bytes(h.ns, h.nfs, h.M(), L, no));
  // The contents run from 0 without gaps: header, then per shell its fit
  // list and its matrices.
  std::vector<int32_t> list(h.nfs + 1);
  int64_t at = h.bytes();
  for (int b = 0; b < h.owned; ++b) {
    disk_read(source, at, list.data(), 4 * (int64_t{h.nfs} + 1));
    const int64_t u = count_ni(h.fitoff(), list.data() + 1, list[0]);
    at += 4 * (int64_t{h.nfs} + 1) + 8 * int64_t{no} * u * (h.off()[h.shell(b) + 1] - h.off()[h.shell(b)]);
  }
  disk_copy(copy, source, 0, 0, at);
}

void riPJmnn(const char* A, const char* B, const char* index, const char* out, const char* in, const char* PMM,
             const char* metric, int accumulate) {
  const Header h = read_header(index);
  const int N = h.N(), M = h.M();
  const int64_t npk = packed_size(N), mpk = packed_size(M);
  std::vector<double> Am(npk), Bp(npk), bA(M, 0.0), bB(M, 0.0), I;
  if (master) {
    disk_read(A, 0, Am.data(), 8 * npk);
    disk_read(B, 0, Bp.data(), 8 * npk);
    for (int64_t k = 0; k < npk; ++k) Bp[k] = 2.0 * Bp[k] - Am[k];
  }
  mpi_message(Am.data(), npk, kMsgDouble, 0, 'b');
  mpi_message(Bp.data(), npk, kMsgDouble, 0, 'b');
  // First walk: the projections of both densities on the fit functions.
  int64_t total = 0;
  walk(h, index, nullptr, 0, [&](int nu, const int32_t* mu, int t, const int32_t* flist, int kf, int u, int64_t vat,
                                 int64_t) {
    I.resize(int64_t{t} * u + 1);
    disk_read(in, vat, I.data(), 8 * int64_t{t} * u);
    int64_t m0 = 0;
    for (int s = 0; s < kf; ++s) {
      const int w = h.fitoff()[flist[s] + 1] - h.fitoff()[flist[s]];
      for (int c = 0; c < w; ++c)
        for (int r = 0; r < t; ++r) {
          const double x = I[int64_t{r} * u + m0 + c];
          bA[h.fitoff()[flist[s]] + c] += x * Am[packed_index(nu, mu[r])];
          bB[h.fitoff()[flist[s]] + c] += x * Bp[packed_index(nu, mu[r])];
        }
      m0 += w;
    }
    total = vat + 8 * int64_t{t} * u;
  });
  mpi_message(bA.data(), M, kMsgDouble, 0, '+');
  mpi_message(bB.data(), M, kMsgDouble, 0, '+');
  std::vector<double> dA(M, 0.0), dB(M, 0.0);
  if (master) {
    const fit::MetricTriangle V = fit::read_metric(metric, M, 0, false);
    if (V.factor) {
      fit::inverse_times(V, bA.data(), dA.data(), 1);
      fit::inverse_times(V, bB.data(), dB.data(), 1);
    } else {
      mulmm(V.t.data(), bA.data(), dA.data(), M, M, 1, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      mulmm(V.t.data(), bB.data(), dB.data(), M, M, 1, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    }
    std::vector<double> P(mpk, 0.0);
    if (accumulate != 0) disk_read(PMM, 0, P.data(), 8 * mpk);
    for (int m = 0; m < M; ++m)
      for (int n = 0; n <= m; ++n) P[packed_index(m, n)] -= 0.25 * (dA[m] * dB[n] + dA[n] * dB[m]);
    disk_write(PMM, 0, P.data(), 8 * mpk);
  }
  mpi_message(dA.data(), M, kMsgDouble, 0, 'b');
  mpi_message(dB.data(), M, kMsgDouble, 0, 'b');
  // Second walk: the gradient density in the layout of the value record.
  if (total > 0 && disk_inquire(out) == 0) disk_alloc(out, total);
  walk(h, index, nullptr, 0, [&](int nu, const int32_t* mu, int t, const int32_t* flist, int kf, int u, int64_t vat,
                                 int64_t) {
    I.resize(int64_t{t} * u + 1);
    int64_t m0 = 0;
    for (int s = 0; s < kf; ++s) {
      const int w = h.fitoff()[flist[s] + 1] - h.fitoff()[flist[s]];
      for (int c = 0; c < w; ++c) {
        const int m = h.fitoff()[flist[s]] + c;
        for (int r = 0; r < t; ++r)
          I[int64_t{r} * u + m0 + c] =
              0.5 * (dB[m] * Am[packed_index(nu, mu[r])] + dA[m] * Bp[packed_index(nu, mu[r])]);
      }
      m0 += w;
    }
    if (int64_t{t} * u > 0) disk_write(out, vat, I.data(), 8 * int64_t{t} * u);
  });
}

void riPKmon(const char* A, const char* B, const char* out, const char* in, const char* PMM, const char* metric,
             int no, int accumulate) {
  const Header h = read_header(in);
  const int N = h.N(), M = h.M();
  // Own functions in block order.
  std::vector<int> own;
  for (int b = 0; b < h.owned; ++b)
    for (int nu = h.off()[h.shell(b)]; nu < h.off()[h.shell(b) + 1]; ++nu) own.push_back(nu);
  const int L = h.L();
  if (accumulate == 0) {
    disk_alloc(out, fr::orbital_record_bytes(h.ns, h.nfs, M, L, no));
    disk_write(out, 0, h.words.data(), h.bytes());
  }
  const int64_t npk = packed_size(N), mpk = packed_size(M);
  std::vector<double> Dp(npk);
  if (master) {
    std::vector<double> Am(npk);
    disk_read(A, 0, Am.data(), 8 * npk);
    disk_read(B, 0, Dp.data(), 8 * npk);
    for (int64_t k = 0; k < npk; ++k) Dp[k] = 2.0 * Dp[k] - Am[k];
  }
  mpi_message(Dp.data(), npk, kMsgDouble, 0, 'b');
  const fit::MetricTriangle V = fit::read_metric(metric, M, 0, true);
  // D' of the own rows against every process's functions: (r, c) at r + L c
  // for the function who.cols[c].
  const fit::Owners who = fit::gather_owners(std::vector<int32_t>(own.begin(), own.end()));
  const int64_t ncols = who.at[Nproc];
  std::vector<double> Dc(int64_t{L} * ncols + 1);
  for (int64_t c = 0; c < ncols; ++c)
    for (int r = 0; r < L; ++r) Dc[r + L * c] = Dp[packed_index(own[r], who.cols[c])];
  const int64_t ml = int64_t{M} * L;
  const int nb = fit::batch_size(2 * ml + M * ncols, no);
  double* batch = arena_alloc<double>(std::max<int64_t>(1, nb * (2 * ml + M * ncols)));
  double* W = batch + nb * ml;
  // Z_k(m, nu) = -sum_mu W_k(m, mu) D'(mu, nu): process q's columns of the
  // whole batch together (M x L_q per orbital), so that one sum sends each
  // process the columns it holds.
  double* Z = W + nb * ml;
  std::vector<double> G(mpk, 0.0), mat;
  std::vector<int32_t> list(h.nfs + 1);
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int n = no - k0 < nb ? no - k0 : nb;
    const int64_t nm = int64_t{n} * M;
    fitted::scatter_batch(in, h, no, 1, 0, k0, n, batch, ml);
    clear(Z, nm * ncols, 0.0);
    for (int k = 0; k < n && L > 0; ++k) {
      fit::inverse_product(V, batch + k * ml, W + k * ml, L);
      for (int q = 0; q < Nproc; ++q) {
        const int64_t Lq = who.at[q + 1] - who.at[q];
        if (Lq > 0)
          mulmm(W + k * ml, Dc.data() + L * who.at[q], Z + nm * who.at[q] + k * M * Lq, M, L, int(Lq), -1.0, 0.0,
                kStoreFull, kStoreFull, kStoreFull);
      }
    }
    for (int q = 0; q < Nproc; ++q)
      mpi_message(Z + nm * who.at[q], nm * (who.at[q + 1] - who.at[q]), kMsgDouble, q, '+');
    int col = 0;
    for (int k = 0; k < n; ++k) {
      double* Xk = batch + k * ml;  // column mu (own) at mu M
      const double* Zk = Z + nm * who.at[Iproc] + k * ml;
      for (int r = 0; r < L; ++r) {
        const double* z = Zk + int64_t{r} * M;
        const double* w = W + k * ml + int64_t{r} * M;
        for (int m = 0; m < M; ++m)
          for (int q = 0; q <= m; ++q) G[packed_index(m, q)] -= 0.25 * (w[m] * z[q] + w[q] * z[m]);
        copy(Xk + int64_t{r} * M, z, M);
      }
    }
    // Into the output: rows k0 .. k0+n-1 gain Z_k at the listed fit functions.
    const bool fresh = k0 == 0 && accumulate == 0;
    int64_t oat = h.bytes(), iat = h.bytes();
    for (int b = 0; b < h.owned; ++b) {
      disk_read(fresh ? in : out, fresh ? iat : oat, list.data(), 4 * (int64_t{h.nfs} + 1));
      if (fresh) disk_write(out, oat, list.data(), 4 * (int64_t{h.nfs} + 1));
      oat += 4 * (int64_t{h.nfs} + 1);
      iat += 4 * (int64_t{h.nfs} + 1);
      const int u = static_cast<int>(count_ni(h.fitoff(), list.data() + 1, list[0]));
      mat.resize(int64_t{no} * u + 1);
      const int width = h.off()[h.shell(b) + 1] - h.off()[h.shell(b)];
      for (int f = 0; f < width; ++f, ++col) {
        const int64_t bytes = 8 * int64_t{no} * u;
        if (fresh)
          clear(mat.data(), int64_t{no} * u, 0.0);
        else if (bytes > 0)
          disk_read(out, oat, mat.data(), bytes);
        for (int k = 0; k < n; ++k)
          add_in(mat.data() + int64_t{k0 + k} * u, batch + k * ml + int64_t{col} * M, h.fitoff(), list.data() + 1,
                 list[0], 1.0);
        if (bytes > 0) disk_write(out, oat, mat.data(), bytes);
        oat += bytes;
        iat += bytes;
      }
    }
  }
  arena_free(batch);
  mpi_message(G.data(), mpk, kMsgDouble, 0, '+');
  if (master) {
    std::vector<double> P(mpk);
    disk_read(PMM, 0, P.data(), 8 * mpk);
    add(P.data(), G.data(), mpk, 1.0);
    disk_write(PMM, 0, P.data(), 8 * mpk);
  }
}

}  // namespace qv
