// Exchange kernels over two half-transformed quantities
// (first_order_exchange.hpp). Orbitals go in batches agreed over the
// processes (a process without functions sets no bound for riF1Knn_mon); the fitted
// quantities of a batch are summed and broadcast together, so every process
// contracts its own functions with complete vectors.
// Tests: tests/scf/ri/first_order_exchange_test.cpp, fitted_mpi_test.cpp.
#include "scf/ri/first_order_exchange.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_print.hpp"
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

namespace qv {

namespace {

std::vector<int> own_functions(const fitted::Header& h) {
  std::vector<int> own;
  for (int b = 0; b < h.owned; ++b)
    for (int nu = h.off()[h.shell(b)]; nu < h.off()[h.shell(b) + 1]; ++nu) own.push_back(nu);
  return own;
}

// Csub (L x no column-major, (r, i) = C(own[r], i)) from the master's first
// no orbitals.
std::vector<double> own_rows(const char* C, const std::vector<int>& own, int N, int no) {
  std::vector<double> Cm(int64_t{N} * no + 1);
  if (master && no > 0) disk_read(C, 0, Cm.data(), 8 * int64_t{N} * no);
  mpi_message(Cm.data(), int64_t{N} * no, kMsgDouble, 0, 'b');
  const int64_t L = int64_t(own.size());
  std::vector<double> Cs(L * no + 1);
  for (int i = 0; i < no; ++i)
    for (int64_t r = 0; r < L; ++r) Cs[r + L * i] = Cm[int64_t{i} * N + own[r]];
  return Cs;
}

// Y_k = B_k Csub (M x no) for the cnt orbitals of a batch, summed over the
// processes: every process ends with the complete (m|i o).
void orbital_halves(const double* B, const double* Cs, double* Y, int64_t M, int64_t L, int no, int cnt) {
  const int64_t ml = M * L, mo = M * no;
  if (L == 0) clear(Y, cnt * mo, 0.0);
  for (int k = 0; k < cnt && L > 0; ++k)
    mulmm(B + k * ml, Cs, Y + k * mo, int(M), int(L), no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  fit::pairwise_block_sums(Y, mo, cnt);
}

// Results of the own functions (L x no) to the master's no x N "no" form.
void write_no_form(const char* out, const std::vector<double>& F, const std::vector<int>& own, int N, int no) {
  const int64_t L = int64_t(own.size());
  std::vector<double> full(int64_t{N} * no + 1, 0.0);
  for (int i = 0; i < no; ++i)
    for (int64_t r = 0; r < L; ++r) full[int64_t{i} * N + own[r]] = F[r + L * i];
  mpi_message(full.data(), int64_t{N} * no, kMsgDouble, 0, '+');
  if (master && no > 0) disk_write(out, 0, full.data(), 8 * int64_t{N} * no);
}

}  // namespace

void riF1Knn_mon(const char* out, const char* plain, const char* components, const char* metric, int no, int D,
                 int s) {
  const fitted::Header h = fitted::read_header(plain);
  const int N = h.N(), M = h.M(), L = h.L();
  const std::vector<int> own = own_functions(h);
  const fit::MetricTriangle V = fit::read_metric(metric, M, 0, true);
  const int64_t ml = int64_t{M} * L, stride = ml * (D + 1);
  const int nb = fitted::agree_batch(M, L, D + 1, no);
  double* batch = arena_alloc<double>(nb * stride + 1);
  std::vector<double> X(int64_t{M} * N + 1), W(ml + 1), K(int64_t{D} * L * N + 1, 0.0);
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int n = no - k0 < nb ? no - k0 : nb;
    fitted::scatter_batch(plain, h, no, 1, 0, k0, n, batch, stride);
    for (int j = 0; j < D; ++j) fitted::scatter_batch(components, h, no, D, j, k0, n, batch + (j + 1) * ml, stride);
    for (int k = 0; k < n; ++k) {
      const double* B = batch + k * stride;
      clear(X.data(), int64_t{M} * N, 0.0);
      if (L > 0) fit::inverse_product(V, B, W.data(), L);
      for (int r = 0; r < L; ++r) copy(X.data() + int64_t{own[r]} * M, W.data() + int64_t{r} * M, M);
      mpi_message(X.data(), int64_t{M} * N, kMsgDouble, 0, '+');
      mpi_message(X.data(), int64_t{M} * N, kMsgDouble, 0, 'b');
      // K_j(nu, mu) += sum_m H_j(m, nu) X(m, mu): row r (own nu) of N values.
      for (int j = 0; j < D && L > 0; ++j)
        mulmm(batch + k * stride + (j + 1) * ml, X.data(), K.data() + int64_t{j} * L * N, L, M, N, 1.0, 1.0,
              kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  arena_free(batch);
  // K_j is held column-major L x N: (r, mu) at r + L mu.
  std::vector<double> full(int64_t{N} * N), P(packed_size(N));
  if (master && disk_inquire(out) == 0) disk_alloc(out, 8 * D * packed_size(N));
  for (int j = 0; j < D; ++j) {
    clear(full.data(), int64_t{N} * N, 0.0);
    for (int r = 0; r < L; ++r)
      for (int mu = 0; mu < N; ++mu) full[int64_t{own[r]} * N + mu] = K[int64_t{j} * L * N + r + int64_t{L} * mu];
    mpi_message(full.data(), int64_t{N} * N, kMsgDouble, 0, '+');
    if (!master) continue;
    for (int nu = 0; nu < N; ++nu)
      for (int mu = 0; mu <= nu; ++mu) {
        const double a = full[int64_t{nu} * N + mu], b = full[int64_t{mu} * N + nu];
        P[packed_index(nu, mu)] = -(s >= 0 ? a + b : -a + b);
      }
    std::printf("FK:\n");
    prmat(P.data(), N, 0, 8);
    disk_write(out, 8 * j * packed_size(N), P.data(), 8 * packed_size(N));
  }
}

void riF1Kno_mon(const char* out, const char* C, const char* integrals, const char* density, const char* metric,
                 int no) {
  const fitted::Header h = fitted::read_header(integrals);
  const int N = h.N(), M = h.M(), L = h.L();
  const std::vector<int> own = own_functions(h);
  fit::MetricTriangle V = fit::read_metric(metric, M, 0, true);
  std::vector<double> full(V.factor ? V.t : std::vector<double>(int64_t{M} * M + 1));
  if (!V.factor) submat(V.t.data(), full.data(), M, M, kStorePacked, 0, 0, M, M, 1);
  const std::vector<double> Cs = own_rows(C, own, N, no);
  const int64_t ml = int64_t{M} * L, mo = int64_t{M} * no;
  const int nb = fit::batch_size(2 * ml + 2 * mo, no);
  double* batch = arena_alloc<double>(std::max<int64_t>(1, nb * (2 * ml + 2 * mo)));
  double* Pb = batch + nb * ml;
  double* Y = Pb + nb * ml;  // per orbital: (m|i o) then P(m|i o), M x no each
  std::vector<double> F(int64_t{L} * no + 1, 0.0);
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int n = no - k0 < nb ? no - k0 : nb;
    fitted::scatter_batch(integrals, h, no, 1, 0, k0, n, batch, ml);
    fitted::scatter_batch(density, h, no, 1, 0, k0, n, Pb, ml);
    clear(Y, n * 2 * mo, 0.0);
    for (int k = 0; k < n && L > 0; ++k) {
      mulmm(batch + k * ml, Cs.data(), Y + k * 2 * mo, M, L, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(Pb + k * ml, Cs.data(), Y + k * 2 * mo + mo, M, L, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    }
    // Every process's sums, then V^-1 of them, once per batch.
    fit::fit_block_sums(Y, full.data(), M, 2 * no, n, V.factor);
    // F(r, i) -= sum_m B(m, r) Z_P(m, i) + P(m, r) Z_R(m, i).
    for (int k = 0; k < n && L > 0; ++k) {
      const double* Zk = Y + k * 2 * mo;
      mulmm(batch + k * ml, Zk + mo, F.data(), L, M, no, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(Pb + k * ml, Zk, F.data(), L, M, no, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  arena_free(batch);
  write_no_form(out, F, own, N, no);
}

// Record `fixed`: the fitted integrals, no blocks of M x L, then the fitted
// (m|i o), no blocks of M x no. Since V^-1 is symmetric, sum_m B(m, nu)
// (V^-1 Y_P)(m, i) = sum_m (V^-1 B)(m, nu) Y_P(m, i): with V^-1 B kept, a
// call needs no product with the metric.
void riF1Kno_fix(const char* fixed, const char* C, const char* integrals, const char* metric, int no) {
  const fitted::Header h = fitted::read_header(integrals);
  const int N = h.N(), M = h.M(), L = h.L();
  const std::vector<int> own = own_functions(h);
  const std::vector<double> Cs = own_rows(C, own, N, no);
  fit::MetricTriangle V = fit::read_metric(metric, M, 0, true);
  std::vector<double> full(V.factor ? 0 : int64_t{M} * M + 1);
  if (!V.factor) {
    submat(V.t.data(), full.data(), M, M, kStorePacked, 0, 0, M, M, 1);
    V.t = std::vector<double>();
  }
  const int64_t ml = int64_t{M} * L, mo = int64_t{M} * no;
  disk_alloc(fixed, 8 * std::max<int64_t>(1, no * (ml + mo)));
  const int nb = fit::batch_size(2 * ml + mo, no);
  double* batch = arena_alloc<double>(std::max<int64_t>(1, nb * (2 * ml + mo)));
  double* K = batch + nb * ml;
  double* Y = K + nb * ml;
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int n = no - k0 < nb ? no - k0 : nb;
    fitted::scatter_batch(integrals, h, no, 1, 0, k0, n, batch, ml);
    // One product over the whole batch: its blocks are consecutive columns.
    if (L > 0 && V.factor)
      trislv_blocked(V.t.data(), K, batch, M, n * L);
    else if (L > 0)
      mulmm(full.data(), batch, K, M, M, n * L, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (ml > 0) disk_write(fixed, 8 * k0 * ml, K, 8 * n * ml);
    orbital_halves(K, Cs.data(), Y, M, L, no, n);
    if (mo > 0) disk_write(fixed, 8 * (no * ml + k0 * mo), Y, 8 * n * mo);
  }
  arena_free(batch);
}

void riF1Kno_fixed(const char* out, const char* C, const char* fixed, const char* density, int no) {
  const fitted::Header h = fitted::read_header(density);
  const int N = h.N(), M = h.M(), L = h.L();
  const std::vector<int> own = own_functions(h);
  const std::vector<double> Cs = own_rows(C, own, N, no);
  const int64_t ml = int64_t{M} * L, mo = int64_t{M} * no;
  const int nb = fit::batch_size(2 * ml + 2 * mo, no);
  double* batch = arena_alloc<double>(std::max<int64_t>(1, nb * (2 * ml + 2 * mo)));
  double* K = batch + nb * ml;
  double* Y = K + nb * ml;  // P(m|i o) of the batch
  double* Z = Y + nb * mo;  // the kept fitted (m|i o)
  std::vector<double> F(int64_t{L} * no + 1, 0.0);
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int n = no - k0 < nb ? no - k0 : nb;
    fitted::scatter_batch(density, h, no, 1, 0, k0, n, batch, ml);
    // The kept record is read in place where the store allows.
    const double* Kf = ml > 0 ? fit::read_doubles(fixed, 8 * k0 * ml, K, n * ml) : K;
    const double* Zf = mo > 0 ? fit::read_doubles(fixed, 8 * (no * ml + k0 * mo), Z, n * mo) : Z;
    orbital_halves(batch, Cs.data(), Y, M, L, no, n);
    // F(r, i) -= sum_m (V^-1 B)(m, r) P(m|i o) + P(m, r) (V^-1 (.|i o))(m).
    for (int k = 0; k < n && L > 0; ++k) {
      mulmm(Kf + k * ml, Y + k * mo, F.data(), L, M, no, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(batch + k * ml, Zf + k * mo, F.data(), L, M, no, -1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  arena_free(batch);
  write_no_form(out, F, own, N, no);
}

}  // namespace qv
