// The response and gradient-density kernels of the pair-fit MP2
// (pair_fit_mp2.hpp): the exchange part of the response product and the
// exchange-type three-index density of the separable part, both over the
// atom-blocked half transforms. Per orbital the small fit-space
// intermediates (M x nocc, M x N) are summed over the processes, so each
// process contracts only its own atoms' functions.
// Tests: tests/decks/le_mp2_gradient_differences.py (the MP2 gradient
// against central differences of the energy).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "scf/local/pair_fit_mp2.hpp"
#include "scf/ri/half_transformed.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

std::vector<double> full_metric(const char* metric, int64_t M) {
  const int64_t e = packed_size(M);
  std::vector<double> p(std::max<int64_t>(e, 1)), V(std::max<int64_t>(M * M, 1));
  if (master) disk_read(metric, 8 * fit::kMetricSlot * e, p.data(), 8 * e);
  mpi_message(p.data(), e, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < M; ++i)
    for (int64_t j = 0; j < M; ++j) V[i * M + j] = p[packed_index(i, j)];
  return V;
}

std::vector<int32_t> own_functions(const fitted::Header& h) {
  std::vector<int32_t> f;
  for (int b = 0; b < h.owned; ++b)
    for (int nu = h.off()[h.shell(b)]; nu < h.off()[h.shell(b) + 1]; ++nu) f.push_back(nu);
  return f;
}

// Every orbital of an atom-blocked record as dense M x L blocks, one per orbital.
std::vector<double> dense_all(const char* record, const fitted::Header& h, int no) {
  const int64_t LM = int64_t{h.L()} * h.M();
  std::vector<double> d(std::max<int64_t>(1, LM * no));
  if (no > 0) fitted::scatter_batch(record, h, no, 1, 0, 0, no, d.data(), LM);
  return d;
}

// Rows own of the orbital-major coefficients (L x no, column-major).
std::vector<double> own_rows(const char* orbitals, const std::vector<int32_t>& own, int64_t N, int no) {
  std::vector<double> C(std::max<int64_t>(1, N * no));
  if (master && no > 0) disk_read(orbitals, 0, C.data(), 8 * N * no);
  mpi_message(C.data(), N * no, kMsgDouble, 0, 'b');
  const int64_t L = static_cast<int64_t>(own.size());
  std::vector<double> Co(std::max<int64_t>(1, L * no));
  for (int64_t j = 0; j < no; ++j)
    for (int64_t l = 0; l < L; ++l) Co[l + L * j] = C[j * N + own[l]];
  return Co;
}

void sum_and_share(std::vector<double>& v, int64_t n) {
  mpi_message(v.data(), n, kMsgDouble, 0, '+');
  mpi_message(v.data(), n, kMsgDouble, 0, 'b');
}

}  // namespace

void le_F1Kno(const char* F, const char* C, const char* X, const char* Y, const char* metric, int nocc) {
  const fitted::Header h = fitted::read_header(X);
  const int64_t N = h.N(), M = h.M(), L = h.L(), o = nocc;
  const std::vector<int32_t> own = own_functions(h);
  const std::vector<double> V = full_metric(metric, M);
  const std::vector<double> Co = own_rows(C, own, N, nocc);
  const std::vector<double> Xd = dense_all(X, h, nocc), Yd = dense_all(Y, fitted::read_header(Y), nocc);
  std::vector<double> Facc(std::max<int64_t>(1, L * o), 0.0), Xo(std::max<int64_t>(1, M * o)),
      Yo(std::max<int64_t>(1, M * o)), VXo(std::max<int64_t>(1, M * o)), VYo(std::max<int64_t>(1, M * o));
  for (int i = 0; i < nocc; ++i) {
    const double* xi = Xd.data() + i * L * M;
    const double* yi = Yd.data() + i * L * M;
    std::fill(Xo.begin(), Xo.end(), 0.0);
    std::fill(Yo.begin(), Yo.end(), 0.0);
    if (L > 0) {
      mulmm(xi, Co.data(), Xo.data(), int(M), int(L), nocc, 1.0, 0.0, 1, 1, 1);
      mulmm(yi, Co.data(), Yo.data(), int(M), int(L), nocc, 1.0, 0.0, 1, 1, 1);
    }
    sum_and_share(Xo, M * o);
    sum_and_share(Yo, M * o);
    mulmm(V.data(), Xo.data(), VXo.data(), int(M), int(M), nocc, 1.0, 0.0, 1, 1, 1);
    mulmm(V.data(), Yo.data(), VYo.data(), int(M), int(M), nocc, 1.0, 0.0, 1, 1, 1);
    if (L > 0) {
      mulmm(xi, VYo.data(), Facc.data(), int(L), int(M), nocc, -1.0, 1.0, -1, 1, 1);
      mulmm(yi, VXo.data(), Facc.data(), int(L), int(M), nocc, -1.0, 1.0, -1, 1, 1);
    }
  }
  std::vector<double> out(std::max<int64_t>(1, N * o), 0.0);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t l = 0; l < L; ++l) out[j * N + own[l]] = Facc[l + L * j];
  mpi_message(out.data(), N * o, kMsgDouble, 0, '+');
  if (master && o > 0) disk_write(F, 0, out.data(), 8 * N * o);
}

void le_PKmon(const char* P, const char* X, const char* G, const char* metric, const char* D, int nocc, double s) {
  const fitted::Header h = fitted::read_header(X);
  const int64_t N = h.N(), M = h.M(), L = h.L(), o = nocc, A = h.ns;
  const std::vector<int32_t> own = own_functions(h);
  const std::vector<double> V = full_metric(metric, M);
  std::vector<double> Dp(std::max<int64_t>(1, packed_size(N)));
  if (master) disk_read(D, 0, Dp.data(), 8 * packed_size(N));
  mpi_message(Dp.data(), packed_size(N), kMsgDouble, 0, 'b');
  // D_own (N x L): column l the own function's column of s D.
  std::vector<double> Do(std::max<int64_t>(1, N * L));
  for (int64_t l = 0; l < L; ++l)
    for (int64_t nu = 0; nu < N; ++nu) Do[nu + N * l] = s * Dp[packed_index(nu, own[l])];
  std::vector<double> Xd = dense_all(X, h, nocc);
  const int64_t e = packed_size(M);
  std::vector<double> Gf(std::max<int64_t>(1, M * M), 0.0), XD(std::max<int64_t>(1, M * N)),
      XDo(std::max<int64_t>(1, M * L));
  for (int i = 0; i < nocc; ++i) {
    double* xi = Xd.data() + i * L * M;
    std::fill(XD.begin(), XD.end(), 0.0);
    // XD (M x N) = -Xd_i D_own^T.
    if (L > 0) mulmm(xi, Do.data(), XD.data(), int(M), int(L), int(N), -1.0, 0.0, 1, -1, 1);
    sum_and_share(XD, M * N);
    for (int64_t l = 0; l < L; ++l) std::copy_n(XD.data() + own[l] * M, M, XDo.data() + l * M);
    if (L > 0) {
      mulmm(xi, XDo.data(), Gf.data(), int(M), int(L), int(M), 0.5, 1.0, 1, -1, 1);
      mulmm(V.data(), XDo.data(), xi, int(M), int(M), int(L), 1.0, 0.0, 1, 1, 1);
    }
  }
  // P: the header and lists of X, each function's rows packed back to its
  // atom's neighbourhood fit functions.
  disk_alloc(P, 8 * (3 * A + 5 + L * (A + 1 + M * o)));
  disk_write(P, 0, h.words.data(), h.bytes());
  int64_t at = h.bytes(), col = 0;
  std::vector<int32_t> list(A + 1);
  std::vector<double> blk;
  for (int b = 0; b < h.owned; ++b) {
    disk_read(X, at, list.data(), 4 * (A + 1));
    disk_write(P, at, list.data(), 4 * (A + 1));
    at += 4 * (A + 1);
    std::vector<int32_t> fits;
    for (int t = 0; t < list[0]; ++t)
      for (int f = h.fitoff()[list[1 + t]]; f < h.fitoff()[list[1 + t] + 1]; ++f) fits.push_back(f);
    const int64_t Ma = static_cast<int64_t>(fits.size());
    const int width = h.off()[h.shell(b) + 1] - h.off()[h.shell(b)];
    blk.assign(std::max<int64_t>(1, o * Ma), 0.0);
    for (int f = 0; f < width; ++f, ++col) {
      for (int64_t k = 0; k < o; ++k)
        for (int64_t mm = 0; mm < Ma; ++mm) blk[k * Ma + mm] = Xd[k * L * M + col * M + fits[mm]];
      if (o * Ma > 0) disk_write(P, at, blk.data(), 8 * o * Ma);
      at += 8 * o * Ma;
    }
  }
  std::vector<double> Gp(std::max<int64_t>(1, e));
  for (int64_t a = 0; a < M; ++a)
    for (int64_t c = 0; c <= a; ++c) Gp[packed_index(a, c)] = 0.5 * (Gf[a + M * c] + Gf[c + M * a]);
  mpi_message(Gp.data(), e, kMsgDouble, 0, '+');
  if (master) {
    std::vector<double> old(std::max<int64_t>(1, e));
    disk_read(G, 0, old.data(), 8 * e);
    for (int64_t k = 0; k < e; ++k) old[k] += Gp[k];
    disk_write(G, 0, old.data(), 8 * e);
  }
}

}  // namespace qv
