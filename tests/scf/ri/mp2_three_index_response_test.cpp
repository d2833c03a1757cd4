// The three-index terms of the relaxed MP2 density on a synthetic set of
// records (three orbital shells, three fit shells, one shell pair and one
// fit shell not listed) against sums over the listed functions written out
// element by element.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "three_index_records.hpp"
#include "scf/ri/mp2_three_index_response.hpp"

namespace qv {
namespace {

using namespace tri;

// Separates two update rules. riYmon adds its contraction to rows j .. j + no - 1 of Y, while
// riYKmon replaces the same rows of FK by minus the contraction that also runs through the metric.
// Both must leave the remaining rows as they were, and the result may not depend on whether the
// metric comes packed or as its factor.
TEST_F(FittedKernel, ContractionsWithTheStoredIntegrals) {
  write_records();
  const Vec V = metric();
  put("VMM", V);
  put_factor_form("VMMf", V, M);
  for (const char* metric_record : {"VMM", "VMMf"}) {
    SCOPED_TRACE(metric_record);
    const int j = 1;  // rows 1 and 2 of a 4-orbital Y
    const Vec Y0 = waves(0.5, 4 * N);
    put("Y", Y0);
    // FK starts from the same nonzero values as Y, so adding where the rows should be replaced, or
    // writing outside them, shows up in the comparison.
    put("FK", Y0);
    riYmon("X", "IMNN", "VMNN", "Y", j, no);
    riYKmon("FK", "IMNN", "VMNN", "X", metric_record, j, no);
    const Vec Y = get("Y", 4 * N), K = get("FK", 4 * N);
    for (int p = 0; p < 4; ++p)
      for (int mu = 0; mu < N; ++mu) {
        double y = 0.0, x = 0.0;
        if (p >= j && p < j + no)
          for (int nu = 0; nu < N; ++nu)
            if (partner(nu, mu))
              for (int m = 0; m < M; ++m)
                if (fits(nu, m)) {
                  // The half-transformed record counts its orbitals from zero, so row p pairs with
                  // orbital p - j: with j = 1, row 2 reads orbital 1.
                  y += xval(m, nu, p - j) * integral(m, nu, mu);
                  for (int n = 0; n < M; ++n)
                    if (fits(nu, n)) x -= V[pk(m, n)] * xval(n, nu, p - j) * integral(m, nu, mu);
                }
        EXPECT_NEAR(Y[p * N + mu], Y0[p * N + mu] + y, 1e-13) << p << " " << mu;
        EXPECT_NEAR(K[p * N + mu], (p >= j && p < j + no) ? x : Y0[p * N + mu], 1e-13) << p << " " << mu;
      }
  }
}

TEST_F(FittedKernel, MetricTimesHalfTransformedAndCopy) {
  write_records();
  const Vec V = metric();
  put("VMM", V);
  put_factor_form("VMMf", V, M);
  for (const char* metric_record : {"VMM", "VMMf"}) {
    SCOPED_TRACE(metric_record);
    // riVmmPmon overwrites Xc, so each round needs a fresh copy of X; without it the second round
    // would apply the metric twice.
    ricopymon("Xc", "X", no);
    riVmmPmon("Xc", metric_record, nullptr, no);
    for_each_half("Xc", [&](int nu, int k, int m, double got) {
      double want = 0.0;
      for (int n = 0; n < M; ++n)
        if (fits(nu, n)) want += V[pk(m, n)] * xval(n, nu, k);
      EXPECT_NEAR(got, want, 1e-14);
    });
  }
  // Length in bytes of 2 ns + nfs + 5 leading 4-byte words, which is 56 for ns = nfs = 3. The
  // comparison adds nfs + 1 words. Xc has been through riVmmPmon by now, so equality also shows
  // that the multiplication keeps this part.
  const int64_t head = 4 * (2 * ns + nfs + 5);
  // The source is untouched and the copy's header and lists are its own.
  std::vector<unsigned char> a(head + 4 * (nfs + 1)), b(a.size());
  disk_read("X", 0, a.data(), static_cast<int64_t>(a.size()));
  disk_read("Xc", 0, b.data(), static_cast<int64_t>(b.size()));
  EXPECT_EQ(a, b);
}

// The reference goes in two steps: bA and bB contract the integrals with A and with 2 B - A, then
// the metric turns them into dA and dB. PMM must receive -1/4 of the symmetrized product of the
// two.
TEST_F(FittedKernel, CoulombGradientDensity) {
  write_records();
  const Vec V = metric(), A = waves(0.2, N * (N + 1) / 2), B = waves(0.9, N * (N + 1) / 2);
  put("VMM", V);
  put("A", A);
  put("B", B);
  Vec bA(M, 0.0), bB(M, 0.0);
  for (int nu = 0; nu < N; ++nu)
    for (int mu = 0; mu < N; ++mu)
      if (partner(nu, mu))
        for (int m = 0; m < M; ++m)
          if (fits(nu, m)) {
            bA[m] += integral(m, nu, mu) * A[pk(nu, mu)];
            bB[m] += integral(m, nu, mu) * (2.0 * B[pk(nu, mu)] - A[pk(nu, mu)]);
          }
  Vec dA(M, 0.0), dB(M, 0.0);
  for (int m = 0; m < M; ++m)
    for (int n = 0; n < M; ++n) {
      dA[m] += V[pk(m, n)] * bA[n];
      dB[m] += V[pk(m, n)] * bB[n];
    }
  const Vec P0 = waves(0.1, M * (M + 1) / 2);
  put_factor_form("VMMf", V, M);
  for (int round : {0, 1, 2}) {
    // Both accumulations with the inverse, the first with the factor.
    const int accumulate = round % 2;
    const char* metric_record = round < 2 ? "VMM" : "VMMf";
    SCOPED_TRACE(metric_record);
    // Reset before each call, so that accumulate = 0 has to discard P0 and accumulate = 1 has to
    // keep it.
    put("PMM", P0);
    riPJmnn("A", "B", "IMNN", "VMNN", "VMNN", "PMM", metric_record, accumulate);
    const Vec P = get("PMM", M * (M + 1) / 2);
    for (int m = 0; m < M; ++m)
      for (int n = 0; n <= m; ++n)
        EXPECT_NEAR(P[pk(m, n)], accumulate * P0[pk(m, n)] - 0.25 * (dA[m] * dB[n] + dA[n] * dB[m]), 1e-13);
    write_records();  // the density replaced the integrals
  }
  riPJmnn("A", "B", "IMNN", "G", "VMNN", "PMM", "VMM", 0);
  // G holds bare doubles in the order nu, mu, m with the unlisted combinations skipped, so a
  // running counter gives the offset instead of an index formula.
  int64_t at = 0;
  for (int nu = 0; nu < N; ++nu)
    for (int mu = 0; mu < N; ++mu)
      if (partner(nu, mu))
        for (int m = 0; m < M; ++m)
          if (fits(nu, m)) {
            double got;
            disk_read("G", 8 * at++, &got, 8);
            EXPECT_NEAR(got, 0.5 * (dB[m] * A[pk(nu, mu)] + dA[m] * (2.0 * B[pk(nu, mu)] - A[pk(nu, mu)])), 1e-13);
          }
  EXPECT_EQ(get("VMNN", 1)[0], integral(0, 0, 0)) << "a separate output leaves the integrals";
}

TEST_F(FittedKernel, ExchangeGradientDensity) {
  write_records();
  const Vec V = metric(), A = waves(0.2, N * (N + 1) / 2), B = waves(0.9, N * (N + 1) / 2);
  put("VMM", V);
  put("A", A);
  put("B", B);
  auto Dp = [&](int i, int j) { return 2.0 * B[pk(i, j)] - A[pk(i, j)]; };
  // Dense references over all fit functions (zero outside the lists).
  std::vector<Vec> Wk(no, Vec(M * N, 0.0)), Zk(no, Vec(M * N, 0.0));
  for (int k = 0; k < no; ++k) {
    // Only listed n enter, but m runs over all fit functions: the metric spreads X beyond its
    // lists, and the PMM reference needs those elements too.
    for (int m = 0; m < M; ++m)
      for (int mu = 0; mu < N; ++mu)
        for (int n = 0; n < M; ++n)
          if (fits(mu, n)) Wk[k][mu * M + m] += V[pk(m, n)] * xval(n, mu, k);
    for (int m = 0; m < M; ++m)
      for (int nu = 0; nu < N; ++nu)
        for (int mu = 0; mu < N; ++mu) Zk[k][nu * M + m] -= Wk[k][mu * M + m] * Dp(mu, nu);
  }
  const Vec P0 = waves(0.1, M * (M + 1) / 2);
  put("PMM", P0);
  put_factor_form("VMMf", V, M);
  riPKmon("A", "B", "XK", "X", "PMM", "VMM", no, 0);
  // The last argument governs XK: 0 starts it anew, 1 adds to it. PMM grows in both calls, so P0
  // survives the first, and the two equal contributions explain the factors 2.0 below.
  riPKmon("A", "B", "XK", "X", "PMM", "VMMf", no, 1);  // a second spin adds, the metric as its factor
  const Vec P = get("PMM", M * (M + 1) / 2);
  for (int m = 0; m < M; ++m)
    for (int n = 0; n <= m; ++n) {
      double s = 0.0;
      for (int k = 0; k < no; ++k)
        for (int mu = 0; mu < N; ++mu)
          for (int nu = 0; nu < N; ++nu) s += Wk[k][mu * M + m] * Dp(mu, nu) * Wk[k][nu * M + n];
      EXPECT_NEAR(P[pk(m, n)], P0[pk(m, n)] + 2.0 * 0.5 * s, 1e-12);
    }
  for_each_half("XK", [&](int nu, int k, int m, double got) { EXPECT_NEAR(got, 2.0 * Zk[k][nu * M + m], 1e-12); });
}

}  // namespace
}  // namespace qv
