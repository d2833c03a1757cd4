// Three-index records in the layout of V44fffI written by hand for the
// fitted kernels: three row shells s, p, s of 10 spinors (rows stored in
// another order than the shells), two fit shells of 4 functions; values
// S(m; a, b) = int chi_m phi_a^* phi_b at (m, b) of row a, Hermitian in
// the pair, so the fitted integrals are (pq|rs) = sum_mm' S(m; p, q)
// W(m, m') S(m'; r, s), W the inverse metric (first triangle of "Vmm");
// random spinors C (N x N, in "test_C").
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "relativistic/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using cplx = std::complex<double>;

constexpr char kTestC[] = "test_C";
constexpr char kTestD[] = "test_D";
constexpr char kTestK[] = "test_K";

class FittedRecords : public testing::Test {
 protected:
  static constexpr int ns = 3, nfs = 2, N = 10, M = 4, O = 3;
  using cplx = std::complex<double>;
  const int32_t sf[ns + 1] = {0, 2, 8, 10};
  const int32_t ff[nfs + 1] = {0, 1, 4};
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
    S_.assign(int64_t{M} * N * N, 0.0);
    for (int m = 0; m < M; ++m)
      for (int a = 0; a < N; ++a)
        for (int b = 0; b <= a; ++b) {
          const cplx s(std::sin(0.9 * a + 0.4 * b + 1.7 * m) + (a == b ? 1.0 : 0.0),
                       a == b ? 0.0 : std::cos(1.3 * a - 0.6 * b + m));
          S_[(int64_t{m} * N + a) * N + b] = s;
          S_[(int64_t{m} * N + b) * N + a] = std::conj(s);
        }
    W_.assign(M * M, 0.0);
    for (int p = 0; p < M; ++p)
      for (int q = 0; q < M; ++q) W_[p * M + q] = (p == q ? 2.0 : 0.0) + 0.3 / (1.0 + p + q);
    C_.resize(int64_t{N} * N);
    for (int i = 0; i < N; ++i)
      for (int b = 0; b < N; ++b) C_[int64_t{i} * N + b] = {std::sin(0.7 * b + 1.9 * i), std::cos(1.1 * b - 0.3 * i)};
    write_records();
  }
  void TearDown() override { disk_close(); }
  cplx S(int m, int a, int b) const { return S_[(int64_t{m} * N + a) * N + b]; }
  void write_records() {
    namespace fr = fit_records;
    std::vector<int32_t> idx(fr::index_words(ns, nfs, ns), 0);
    idx[0] = ns, idx[1] = nfs;
    for (int s = 0; s <= ns; ++s) idx[fr::orbital_table_at() + s] = sf[s];
    for (int f = 0; f <= nfs; ++f) idx[fr::fit_table_at(ns) + f] = ff[f];
    idx[fr::owned_count_at(ns, nfs)] = ns;
    // Rows in another order than the shells, as a partner table may give.
    const int order[ns] = {2, 0, 1};
    std::vector<cplx> values;
    for (int o = 0; o < ns; ++o) {
      const int s = order[o];
      idx[fr::owned_at(ns, nfs) + o] = s;
      int32_t* blk = idx.data() + fr::shell_blocks_at(ns, nfs) + o * fr::shell_block_words(ns, nfs);
      blk[fr::orbital_count_at()] = ns;
      for (int t = 0; t < ns; ++t) blk[fr::orbital_list_at() + t] = t;
      blk[fr::fit_count_at(ns)] = nfs;
      for (int t = 0; t < nfs; ++t) blk[fr::fit_list_at(ns) + t] = t;
      for (int a = sf[s]; a < sf[s + 1]; ++a)
        for (int b = 0; b < N; ++b)
          for (int m = 0; m < M; ++m) values.push_back(S(m, a, b));
    }
    disk_alloc(rel4::kImnn, 4 * int64_t(idx.size()));
    disk_write(rel4::kImnn, 0, idx.data(), 4 * int64_t(idx.size()));
    disk_alloc(rel4::kVmnn, 16 * int64_t(values.size()));
    disk_write(rel4::kVmnn, 0, values.data(), 16 * int64_t(values.size()));
    std::vector<double> Wp;
    for (int p = 0; p < M; ++p)
      for (int q = 0; q <= p; ++q) Wp.push_back(W_[p * M + q]);
    disk_alloc(rel4::kVmm, 8 * int64_t(Wp.size()));
    disk_write(rel4::kVmm, 0, Wp.data(), 8 * int64_t(Wp.size()));
    disk_alloc(kTestC, 16 * int64_t(C_.size()));
    disk_write(kTestC, 0, C_.data(), 16 * int64_t(C_.size()));
  }
  // D(p, q) = sum_i C(p, i) conj(C(q, i)), packed to the record.
  std::vector<cplx> density() {
    std::vector<cplx> D(N * N, 0.0), packed;
    for (int q = 0; q < N; ++q)
      for (int p = 0; p < N; ++p)
        for (int i = 0; i < O; ++i) D[p * N + q] += C_[i * N + p] * std::conj(C_[i * N + q]);
    for (int c = 0; c < N; ++c)
      for (int r = 0; r <= c; ++r) packed.push_back(D[r * N + c]);
    disk_alloc(kTestD, 16 * int64_t(packed.size()));
    disk_write(kTestD, 0, packed.data(), 16 * int64_t(packed.size()));
    return D;
  }
  cplx four(int p, int q, int r, int s) const {
    cplx v = 0.0;
    for (int m = 0; m < M; ++m)
      for (int n = 0; n < M; ++n) v += S(m, p, q) * W_[m * M + n] * S(n, r, s);
    return v;
  }
  std::vector<cplx> packed(const char* name) const {
    std::vector<cplx> x(N * (N + 1) / 2);
    disk_read(name, 0, x.data(), 16 * int64_t(x.size()));
    return x;
  }
  std::vector<cplx> S_, C_;
  std::vector<double> W_;
};

}  // namespace qv
