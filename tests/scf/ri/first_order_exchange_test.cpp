// The two-quantity exchange kernels on the synthetic three-index records
// (three_index_records.hpp) against their sums written out: the magnetic
// first-order exchange (antisymmetric with s < 0, symmetric with s >= 0,
// "FK:" printed per component) and the MP2 exchange term in the "no" form,
// which with the density equal to the integrals is twice the plain fitted
// exchange applied to the orbitals, also from the kept fitted integrals;
// each with the metric record as the inverse and as the factor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scf/ri/first_order_exchange.hpp"
#include "three_index_records.hpp"

namespace qv {
namespace {

using namespace tri;

TEST_F(FittedKernel, MagneticFirstOrderExchange) {
  write_records();
  const Vec V = metric();
  put("VMM", V);
  put_factor_form("VMMf", V, M);
  for (const char* metric_record : {"VMM", "VMMf"})
    for (int sign : {-1, 1}) {
      SCOPED_TRACE(metric_record);
      testing::internal::CaptureStdout();
      riF1Knn_mon("FK1", "X", "H", metric_record, no, 3, sign);
      const std::string printed = testing::internal::GetCapturedStdout();
      int blocks = 0;
      for (size_t at = printed.find("FK:\n"); at != std::string::npos; at = printed.find("FK:\n", at + 1)) ++blocks;
      EXPECT_EQ(printed.find("FK:\n"), 0u);
      EXPECT_EQ(blocks, 3);
      const Vec F = get("FK1", 3 * N * (N + 1) / 2);
      for (int j = 0; j < 3; ++j) {
        auto K = [&](int nu, int mu) {
          double s = 0.0;
          for (int o = 0; o < no; ++o)
            for (int m = 0; m < M; ++m)
              for (int n = 0; n < M; ++n)
                if (fits(mu, m) && fits(nu, n)) s += xval(m, mu, o) * V[pk(m, n)] * hval(j, n, nu, o);
          return s;
        };
        for (int nu = 0; nu < N; ++nu)
          for (int mu = 0; mu <= nu; ++mu) {
            const double want = sign < 0 ? K(nu, mu) - K(mu, nu) : -(K(nu, mu) + K(mu, nu));
            EXPECT_NEAR(F[j * N * (N + 1) / 2 + pk(nu, mu)], want, 1e-13) << j << " " << nu << " " << mu;
          }
      }
    }
}

TEST_F(FittedKernel, ExchangeTermOfTheMp2Lagrangian) {
  write_records();
  const Vec V = metric(), C = waves(0.35, N * no);
  put("VMM", V);
  put("C", C);
  auto half = [&](bool density, int m, int i, int o) {  // (m|i o) = sum_nu C(nu, i) (m|nu o)
    double s = 0.0;
    for (int nu = 0; nu < N; ++nu)
      if (fits(nu, m)) s += C[i * N + nu] * (density ? pval(m, nu, o) : xval(m, nu, o));
    return s;
  };
  put_factor_form("VMMf", V, M);
  auto check = [&](const char* metric_record) {
    SCOPED_TRACE(metric_record);
    riF1Kno_mon("Fna", "C", "X", "P", metric_record, no);
    riF1Kno_mon("Fsame", "C", "X", "X", metric_record, no);
    // The same terms from the kept fitted integrals, called twice on one record.
    riF1Kno_fix("Kept", "C", "X", metric_record, no);
    riF1Kno_fixed("Fkept", "C", "Kept", "P", no);
    riF1Kno_fixed("Fsamekept", "C", "Kept", "X", no);
    const Vec F = get("Fna", N * no), S = get("Fsame", N * no);
    const Vec Fk = get("Fkept", N * no), Sk = get("Fsamekept", N * no);
    for (int i = 0; i < no; ++i)
      for (int nu = 0; nu < N; ++nu) {
        double f = 0.0, k = 0.0;
        for (int o = 0; o < no; ++o)
          for (int m = 0; m < M; ++m)
            for (int n = 0; n < M; ++n) {
              if (!fits(nu, m)) continue;
              f -= xval(m, nu, o) * V[pk(m, n)] * half(true, n, i, o) +
                   pval(m, nu, o) * V[pk(m, n)] * half(false, n, i, o);
              k -= xval(m, nu, o) * V[pk(m, n)] * half(false, n, i, o);
            }
        EXPECT_NEAR(F[i * N + nu], f, 1e-13);
        EXPECT_NEAR(S[i * N + nu], 2.0 * k, 1e-13) << "twice the plain exchange";
        EXPECT_NEAR(Fk[i * N + nu], f, 1e-13) << "kept fitted integrals";
        EXPECT_NEAR(Sk[i * N + nu], 2.0 * k, 1e-13) << "kept fitted integrals";
      }
  };
  check("VMM");
  check("VMMf");
}

}  // namespace
}  // namespace qv
