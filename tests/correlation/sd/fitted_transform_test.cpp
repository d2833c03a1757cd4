// The density-fitted transformation inside a process group (1, 2, 3 and 5
// processes; with 5 some own no slice of the occupied-sliced blocks). Water
// cc-pVDZ with the cc-pVDZ-JKFIT fit set, orbitals without structure: every
// block against the fitted integrals sum_fg (xy|f) V^-1_fg (g|zw) formed in
// dense loops from the three-index integrals and the exact inverse metric
// (not through the factors V^-1/2 or D^-1/2 L^-1 the program uses), the Fock blocks against
// C^T F C, and without singles the singles blocks left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/fitted_transform.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/records.hpp"

namespace qv::fitted_transform_test {
namespace {

namespace r = sd_rec;

class FittedBlocks : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Element x of slice s of a sliced record against want(s, x), worst over all.
double worst(const char* name, int64_t S, int Ns, const std::function<double(int64_t, int64_t)>& want) {
  double w = 0.0;
  std::vector<double> v(S);
  for (int s = 0; s < Ns; ++s) {
    if (!rsd_owns(s) || S == 0) continue;
    disk_read(name, 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
    for (int64_t x = 0; x < S; ++x) {
      const double d = std::abs(v[x] - want(s, x));
      w = std::isnan(d) ? 1e300 : std::max(w, d);
    }
  }
  mpi_message(&w, 1, kMsgDouble, 0, '>');
  mpi_message(&w, 1, kMsgDouble, 0, 'b');
  return w;
}

TEST_F(FittedBlocks, EveryBlockIsTheFittedIntegral) {
  const FitBases b = fit_bases(jk_water());
  const int n = b.basis->nbf, m = b.fit->nbf;
  const int64_t N = n, M = m, mp = packed_size(M);
  run_VfffI(b, 1e-13);
  const std::vector<double> eri = three_index_reference(b.basis, b.fit);  // [(mu n + nu) m + f]

  // Slot 0 the exact inverse metric, slot 1 V^-1/2 (from the eigenvectors of
  // the metric), slot 2 the metric.
  disk_alloc(fit::kMetric, 8 * 3 * mp);
  if (master) testing::internal::CaptureStdout();
  riVmm(fit::kMetric, nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  riVmm(fit::kMetric, nullptr, nullptr, "Molecule", "Basis2", 2, 0.0, 0);
  riVinv(fit::kMetric, fit::kMetric, 0, m, 0, 0.0);
  if (master) testing::internal::GetCapturedStdout();
  std::vector<double> Vinv(mp), V(mp), half(mp, 0.0);
  if (master) {
    disk_read(fit::kMetric, 0, Vinv.data(), 8 * mp);
    disk_read(fit::kMetric, 16 * mp, V.data(), 8 * mp);
    std::vector<double> A = V, U(M * M), l(M);
    diagm(A.data(), U.data(), l.data(), m);
    for (int64_t p = 0; p < M; ++p)
      for (int64_t q = 0; q <= p; ++q)
        for (int64_t k = 0; k < M; ++k) half[packed_index(p, q)] += U[k * M + p] * U[k * M + q] / std::sqrt(l[k]);
    disk_write(fit::kMetric, 8 * mp, half.data(), 8 * mp);
  }
  mpi_message(Vinv.data(), mp, kMsgDouble, 0, 'b');
  // The other form of slot 1: the L D L^T factor of -V that riVinv leaves
  // for the fitted roads with invert=0 (D^-1/2 L^-1 in place of V^-1/2).
  std::vector<double> factor(mp);
  disk_alloc("VF", 8 * mp);
  if (master) testing::internal::CaptureStdout();
  riVmm("VF", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  riVinv("VF", "VF", 0, m, 0, 0.0, false, MetricForm::factor);
  if (master) {
    testing::internal::GetCapturedStdout();
    disk_read("VF", 0, factor.data(), 8 * mp);
  }

  // Orbitals without structure; Nc = 1, No = 3, Nv = 7 of them; a Fock
  // matrix without structure.
  const int nc = 1, no = 3, nv = 7, v0 = nc + no;
  std::vector<double> C(N * N), F(packed_size(N));
  for (int64_t k = 0; k < N * N; ++k) C[k] = std::sin(0.37 * k + 0.2) / std::sqrt(double(N)) + (k % (N + 1) == 0);
  for (int64_t k = 0; k < packed_size(N); ++k) F[k] = std::cos(0.23 * k + 0.4);
  if (master) {
    disk_write(r::kCa, 0, C.data(), 8 * N * N);
    disk_write(r::kFa, 0, F.data(), 8 * packed_size(N));
  }

  // The dense reference: B[f, x, y] = (f|xy) over orbitals 0 .. v0+nv-1,
  // W = V^-1 B, (xy|zw) = sum_f B[f, x, y] W[f, z, w].
  const int64_t T = v0 + nv;
  std::vector<double> B(M * T * T, 0.0), W(M * T * T, 0.0), h(M * N * T, 0.0);
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t nu = 0; nu < N; ++nu)
      for (int64_t y = 0; y < T; ++y)
        for (int64_t f = 0; f < M; ++f) h[f + M * (mu + N * y)] += eri[(mu * N + nu) * M + f] * C[nu + N * y];
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t x = 0; x < T; ++x)
      for (int64_t y = 0; y < T; ++y)
        for (int64_t f = 0; f < M; ++f) B[f + M * (x + T * y)] += C[mu + N * x] * h[f + M * (mu + N * y)];
  for (int64_t xy = 0; xy < T * T; ++xy)
    for (int64_t f = 0; f < M; ++f) {
      double s = 0.0;
      for (int64_t g = 0; g < M; ++g) s += Vinv[packed_index(f, g)] * B[g + M * xy];
      W[f + M * xy] = s;
    }
  auto fitted = [&](int64_t x, int64_t y, int64_t z, int64_t w) {
    double s = 0.0;
    for (int64_t f = 0; f < M; ++f) s += B[f + M * (x + T * y)] * W[f + M * (z + T * w)];
    return s;
  };

  // With singles and without, for either form of slot 1.
  for (const int round : {0, 1, 2, 3}) {
    const int singles = round % 2 == 0 ? 1 : 0;
    const bool by_factor = round >= 2;
    SCOPED_TRACE(singles);
    SCOPED_TRACE(by_factor ? "slot 1: the factor" : "slot 1: V^-1/2");
    if (master) disk_write(fit::kMetric, 8 * mp, (by_factor ? factor : half).data(), 8 * mp);
    for (const auto& [name, rows, cols] :
         {std::tuple{r::kFno, n, no}, {r::kFnv, n, nv}, {r::kFoo, no, no}, {r::kFvo, nv, no}, {r::kFvv, nv, nv},
          {r::kEo, 1, no}, {r::kEv, 1, nv}})
      rsd_alloc(name, rows, cols, 0, 0, 1);
    rsd_alloc(r::kRoooo, no, no, no, no, 1);
    rsd_alloc(r::kRvooo, nv, no, no, no, 1);
    rsd_alloc(r::kRvvoo, nv, nv, no, no, 1);
    rsd_alloc(r::kRvovo, nv, nv, no, no, 1);
    rsd_alloc(r::kRvvvo, nv, nv, nv, no, 1);
    rsd_alloc(r::kRvvvv, nv, nv, nv, nv, 1);
    // Without singles these must stay as they were: 7 everywhere.
    const std::vector<double> sevens(int64_t{nv} * nv * nv * no, 7.0);
    for (int s = 0; s < no; ++s)
      if (rsd_owns(s)) {
        disk_write(r::kRvooo, 8 * rsd_slice_slot(s) * nv * no * no, sevens.data(), 8 * nv * no * no);
        disk_write(r::kRvvvo, 8 * rsd_slice_slot(s) * nv * nv * nv, sevens.data(), 8 * nv * nv * nv);
      }
    if (master) {
      disk_write(r::kFvo, 0, sevens.data(), 8 * nv * no);
      testing::internal::CaptureStdout();
    }
    rsd_ri_Roooo(fit::kIndex, fit::kValues, fit::kMetric, r::kFa, r::kCa, r::kFno, r::kFnv, r::kFoo, r::kFvo,
                 r::kFvv, r::kEo, r::kEv, r::kRmno, r::kRmnv, r::kRmoo, r::kRmvo, r::kRmvv, r::kRoooo, r::kRvooo,
                 r::kRvvoo, r::kRvovo, r::kRvvvo, r::kRvvvv, m, n, nc, no, nv, singles);
    if (master) {
      const std::string out = testing::internal::GetCapturedStdout();
      for (const char* t : {"transform. (m|nn) ->  (m|no)", "transform. (m|no) ->  (m|oo)",
                            "transform. (m|oo) ->  (k|oo)", "transform. (m|oo) -> (oo|oo)"})
        EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
      // Fock blocks: C^T F C over the columns.
      auto cfc = [&](int64_t x, int64_t y) {
        double s = 0.0;
        for (int64_t p = 0; p < N; ++p)
          for (int64_t q = 0; q < N; ++q) s += C[p + N * x] * F[packed_index(p, q)] * C[q + N * y];
        return s;
      };
      std::vector<double> Foo(no * no), Fvv(nv * nv), Fvo(nv * no), eo(no), ev(nv);
      disk_read(r::kFoo, 0, Foo.data(), 8 * no * no);
      disk_read(r::kFvv, 0, Fvv.data(), 8 * nv * nv);
      disk_read(r::kFvo, 0, Fvo.data(), 8 * nv * no);
      disk_read(r::kEo, 0, eo.data(), 8 * no);
      disk_read(r::kEv, 0, ev.data(), 8 * nv);
      for (int i = 0; i < no; ++i) {
        EXPECT_DOUBLE_EQ(eo[i], Foo[i + no * i]);
        for (int j = 0; j < no; ++j) EXPECT_NEAR(Foo[i + no * j], cfc(nc + i, nc + j), 1e-12);
      }
      for (int a = 0; a < nv; ++a) {
        EXPECT_DOUBLE_EQ(ev[a], Fvv[a + nv * a]);
        for (int c = 0; c < nv; ++c) EXPECT_NEAR(Fvv[a + nv * c], cfc(v0 + a, v0 + c), 1e-12);
        for (int i = 0; i < no; ++i) EXPECT_NEAR(Fvo[a + nv * i], singles ? cfc(v0 + a, nc + i) : 7.0, 1e-12);
      }
    }
    const int64_t O = no, Vv = nv;
    struct Block {
      const char* name;
      int64_t d[4];
      std::function<double(const int64_t*)> want;
    };
    const auto o = [&](int64_t x) { return nc + x; };
    const auto v = [&](int64_t x) { return v0 + x; };
    const Block blocks[] = {
        {r::kRoooo, {O, O, O, O}, [&](const int64_t* x) { return fitted(o(x[0]), o(x[2]), o(x[1]), o(x[3])); }},
        {r::kRvooo, {Vv, O, O, O},
         [&](const int64_t* x) { return singles ? fitted(v(x[0]), o(x[2]), o(x[1]), o(x[3])) : 7.0; }},
        {r::kRvvoo, {Vv, Vv, O, O}, [&](const int64_t* x) { return fitted(v(x[0]), o(x[2]), v(x[1]), o(x[3])); }},
        {r::kRvovo, {Vv, Vv, O, O}, [&](const int64_t* x) { return fitted(v(x[0]), v(x[1]), o(x[2]), o(x[3])); }},
        {r::kRvvvo, {Vv, Vv, Vv, O},
         [&](const int64_t* x) { return singles ? fitted(v(x[0]), v(x[2]), v(x[1]), o(x[3])) : 7.0; }},
        {r::kRvvvv, {Vv, Vv, Vv, Vv}, [&](const int64_t* x) { return fitted(v(x[0]), v(x[2]), v(x[1]), v(x[3])); }},
    };
    for (const Block& blk : blocks) {
      const int64_t S = blk.d[0] * blk.d[1] * blk.d[2];
      EXPECT_LT(worst(blk.name, S, static_cast<int>(blk.d[3]),
                      [&](int64_t s, int64_t x) {
                        const int64_t ix[4] = {x % blk.d[0], x / blk.d[0] % blk.d[1], x / (blk.d[0] * blk.d[1]), s};
                        return blk.want(ix);
                      }),
                1e-10)
          << blk.name;
    }
    for (const char* t : {r::kRmvv, r::kRmvo, r::kRmoo, r::kRmnv, r::kRmno, r::kRvvvv, r::kRvvvo, r::kRvovo,
                          r::kRvvoo, r::kRvooo, r::kRoooo, r::kEv, r::kEo, r::kFvv, r::kFvo, r::kFoo, r::kFnv,
                          r::kFno})
      disk_free(t);
  }
}

}  // namespace
}  // namespace qv::fitted_transform_test
