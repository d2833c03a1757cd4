// Exchange from the pair-fitted half transforms and the exchange parts of
// the gradient densities (pair_fit_hf.hpp).
//
// Per orbital i the fitted vectors Q_i(nu, m) of every function are needed
// against the own functions' V Q_i (and, robust form, the exact R_i), so
// each orbital's N x M set is summed over the processes and shared; the
// own rows of K are placed in an N x N matrix summed on the master. The
// orbitals are taken in batches the arena holds on every process, each
// record read once per batch. K here is the plain fitted form:
//   plain   K(mu, nu) = sum_i sum_mn Q(m|mu i) V_mn Q(n|nu i),
//   robust  K(mu, nu) = sum_i [(mu i|~nu i) + (~mu i|nu i) - (~mu i|~nu i)],
// with (mu i|~nu i) = sum_m R(m|mu i) Q(m|nu i); the output is -K.
// Tests: tests/scf/local/pair_fit_kernels_test.cpp (dense sums over the
// coefficients and the three-index integrals) and tests/decks/scf/le_gradient_differences.py.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/local/pair_fit_hf.hpp"
#include "scf/local/pair_fit_index.hpp"
#include "scf/ri/half_transformed.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

// -K over orbitals 0 .. no - 1 into outA and over 0 .. nb - 1 into outB
// (null: none), from the atom-blocked Q of no orbitals and, robust, R.
void pair_exchange(const char* outA, const char* outB, const char* R, const char* Q, const char* metric, int no,
                   int nb) {
  const fitted::Header hq = fitted::read_header(Q);
  const int64_t N = hq.N(), M = hq.M(), LQ = hq.L();
  const std::vector<int32_t> fq = pair_fit::own_functions(hq);
  fitted::Header hr;
  std::vector<int32_t> fr;
  int64_t LR = 0;
  if (R != nullptr) {
    hr = fitted::read_header(R);
    fr = pair_fit::own_functions(hr);
    LR = hr.L();
  }
  const std::vector<double> V = pair_fit::plain_metric(metric, M);
  const int two = outB != nullptr ? 2 : 1;
  // K rows: own Q functions (KQ) and own R functions (KR), N columns, per spin set.
  std::vector<double> KQ(std::max<int64_t>(1, two * LQ * N), 0.0), KR(std::max<int64_t>(1, two * LR * N), 0.0);
  const int batch = fitted::agree_batch(M, LQ + LR + 1, 1, no);
  std::vector<double> BQ(std::max<int64_t>(1, batch * LQ * M)), BR(std::max<int64_t>(1, batch * LR * M));
  std::vector<double> full(std::max<int64_t>(1, N * M)), W(std::max<int64_t>(1, LQ * M));
  for (int k0 = 0; k0 < no; k0 += batch) {
    const int cnt = std::min(batch, no - k0);
    fitted::scatter_batch(Q, hq, no, 1, 0, k0, cnt, BQ.data(), LQ * M);
    if (R != nullptr) fitted::scatter_batch(R, hr, no, 1, 0, k0, cnt, BR.data(), LR * M);
    for (int k = 0; k < cnt; ++k) {
      const double* q = BQ.data() + k * LQ * M;
      std::fill(full.begin(), full.end(), 0.0);
      for (int64_t l = 0; l < LQ; ++l) std::copy_n(q + l * M, M, full.data() + fq[l] * M);
      mpi_message(full.data(), N * M, kMsgDouble, 0, '+');
      mpi_message(full.data(), N * M, kMsgDouble, 0, 'b');
      // W (column l the own function) = V Q_i^own.
      if (LQ > 0) mulmm(V.data(), q, W.data(), int(M), int(M), int(LQ), 1.0, 0.0, 1, 1, 1);
      const int sets = outB != nullptr && k0 + k < nb ? 2 : 1;
      for (int s = 0; s < sets; ++s) {
        // KQ(l, nu) += sum_m W(m, l) Q(nu, m); KR(l, nu) += sum_m R(m, l) Q(nu, m).
        if (LQ > 0)
          mulmm(W.data(), full.data(), KQ.data() + s * LQ * N, int(LQ), int(M), int(N), 1.0, 1.0, -1, 1, 1);
        if (LR > 0)
          mulmm(BR.data() + k * LR * M, full.data(), KR.data() + s * LR * N, int(LR), int(M), int(N), 1.0, 1.0,
                -1, 1, 1);
      }
    }
  }
  for (int s = 0; s < two; ++s) {
    // T: the exact rows minus half the fitted ones (robust), or half the
    // fitted ones (plain); -(T + T^T) is -K.
    std::vector<double> T(N * N, 0.0);
    const double fitted_share = R != nullptr ? -0.5 : 0.5;
    for (int64_t l = 0; l < LQ; ++l)
      for (int64_t nu = 0; nu < N; ++nu) T[fq[l] * N + nu] += fitted_share * KQ[s * LQ * N + l + nu * LQ];
    for (int64_t l = 0; l < LR; ++l)
      for (int64_t nu = 0; nu < N; ++nu) T[fr[l] * N + nu] += KR[s * LR * N + l + nu * LR];
    mpi_message(T.data(), N * N, kMsgDouble, 0, '+');
    if (!master) continue;
    std::vector<double> F(packed_size(N));
    for (int64_t i = 0; i < N; ++i)
      for (int64_t j = 0; j <= i; ++j) F[packed_index(i, j)] = -(T[i * N + j] + T[j * N + i]);
    disk_write(s == 0 ? outA : outB, 0, F.data(), 8 * packed_size(N));
  }
}

// One orbital's slice (h x M) of an orbital-distributed record.
int64_t slice_at(int i, int64_t S) { return 8 * int64_t{i / Nproc} * S; }

// The exchange parts of the gradient densities over slices i < n, rows j <
// r of the h x M slices: plain (D null) or robust.
void pk_moo(const char* D, const char* P, const char* PMM, const char* R, const char* Q, const char* metric,
            double b, int n, int r, int h, int M) {
  const int64_t m = M, S = int64_t{h} * m, e = packed_size(m);
  const std::vector<double> V = pair_fit::plain_metric(metric, m);
  std::vector<double> pmm(std::max<int64_t>(e, 1), 0.0);
  if (master) disk_read(PMM, 0, pmm.data(), 8 * e);
  std::vector<double> q(S), p(S), rr(D != nullptr ? S : 0), d(D != nullptr ? S : 0);
  const double half = D != nullptr ? 0.5 * b : -0.5 * b;
  for (int i = Iproc; i < n; i += Nproc) {
    disk_read(Q, slice_at(i, S), q.data(), 8 * S);
    disk_read(P, slice_at(i, S), p.data(), 8 * S);
    if (D != nullptr) {
      disk_read(R, slice_at(i, S), rr.data(), 8 * S);
      disk_read(D, slice_at(i, S), d.data(), 8 * S);
    }
    for (int j = 0; j < r; ++j) {
      const double* qj = q.data() + j * m;
      for (int64_t a = 0; a < m; ++a)
        for (int64_t c = 0; c <= a; ++c) pmm[packed_index(a, c)] += half * qj[a] * qj[c];
      const double sign = D != nullptr ? 1.0 : -1.0;
      for (int64_t a = 0; a < m; ++a) {
        double t = 0.0;
        for (int64_t c = 0; c < m; ++c) t += V[a * m + c] * qj[c];
        p[j * m + a] += sign * b * t;
        if (D != nullptr) {
          p[j * m + a] -= b * rr[j * m + a];
          d[j * m + a] -= b * qj[a];
        }
      }
    }
    disk_write(P, slice_at(i, S), p.data(), 8 * S);
    if (D != nullptr) disk_write(D, slice_at(i, S), d.data(), 8 * S);
  }
  mpi_message(pmm.data(), e, kMsgDouble, 0, '+');
  if (master) disk_write(PMM, 0, pmm.data(), 8 * e);
}

}  // namespace

void le_FKnn_n3(const char* out, const char* Q, const char* metric, int n) {
  pair_exchange(out, nullptr, nullptr, Q, metric, n, 0);
}

void le2_FKnn_n3(const char* out, const char* R, const char* Q, const char* metric, int n) {
  pair_exchange(out, nullptr, R, Q, metric, n, 0);
}

void le_FKnn2_n3(const char* alpha, const char* beta, const char* R, const char* Q, const char* metric, int na,
                 int nb) {
  pair_exchange(alpha, beta, R, Q, metric, na, nb);
}

void le_PKmoo(const char* P, const char* PMM, const char* Q, const char* metric, int n, int h, double b, int M) {
  pk_moo(nullptr, P, PMM, nullptr, Q, metric, b, n, std::min(n, h), h, M);
}

void le2_PKmoo(const char* D, const char* P, const char* PMM, const char* R, const char* Q, const char* metric,
               double b, int n, int h, int M) {
  pk_moo(D, P, PMM, R, Q, metric, b, n, std::min(n, h), h, M);
}

}  // namespace qv
