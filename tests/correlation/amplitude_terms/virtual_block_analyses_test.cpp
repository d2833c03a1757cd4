// Virtual-space analyses: the pair natural orbitals of rci_Bvvo against the
// pair amplitudes solved here from their own equation
//   Fvv T + T Fvv - 2 Foo(i,i) T = -Rvvoo(.,.,i,i)
// by fixed-point steps in the given (non-canonical) virtual orbitals; the
// kept and dropped sets made canonical; the count at its threshold edge; the
// printed lines; and the reference and scaled density terms beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/virtual_block_analyses.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

class VirtualBlockAnalyses : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// Pair amplitudes of (i,i): T(a,b) with (Fvv T + T Fvv)(a,b) - 2 f T(a,b) = -R(a,b).
Vec pair_amplitudes(const Vec& fvv, const double* R, double f, I nv) {
  Vec t(nv * nv, 0.0);
  for (int step = 0; step < 400; ++step) {
    Vec next(nv * nv);
    for (I b = 0; b < nv; ++b)
      for (I a = 0; a < nv; ++a) {
        double off = 0;
        for (I c = 0; c < nv; ++c) {
          if (c != a) off += fvv[a + nv * c] * t[c + nv * b];
          if (c != b) off += t[a + nv * c] * fvv[c + nv * b];
        }
        next[a + nv * b] = -(R[a + nv * b] + off) / (fvv[a + nv * a] + fvv[b + nv * b] - 2 * f);
      }
    t = next;
  }
  return t;
}

// x^T M y over columns of length n.
double form(const double* x, const Vec& M, const double* y, I n) {
  double s = 0;
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) s += x[p] * M[p + n * q] * y[q];
  return s;
}

std::vector<std::string> headers(const std::string& out) {
  std::vector<std::string> h;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.find_first_of("wCne") == 0 || line.rfind("nv=", 0) == 0) h.push_back(line.substr(0, line.find('(')));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return h;
}

TEST_F(VirtualBlockAnalyses, PairNaturalOrbitalsAndTheirCanonicalSets) {
  const SpinSystem s = closed_system(8, 2, 41);
  const I no = s.noa, nv = s.nva();
  // Fock blocks with a clear gap; the virtual block not diagonal.
  Vec foo = s.u_fock("oo", 'a'), fvv = s.u_fock("vv", 'a');
  for (I q = 0; q < no; ++q)
    for (I p = 0; p < no; ++p) foo[p + no * q] = p == q ? -2.0 - 0.3 * p : 0.05 * foo[p + no * q];
  for (I q = 0; q < nv; ++q)
    for (I p = 0; p < nv; ++p) fvv[p + nv * q] = p == q ? 1.0 + 0.4 * p : 0.05 * fvv[p + nv * q];
  const Vec R = s.r_block("vvoo");
  for (const double threshold : {-1.0, 1e-3, 1e9}) {
    Vec C(nv * nv * no), e(nv * no);
    std::vector<int32_t> kept(no);
    testing::internal::CaptureStdout();
    rci_Bvvo(foo.data(), fvv.data(), R.data(), C.data(), e.data(), kept.data(), threshold, no, nv);
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> want;
    for (I i = 0; i < no; ++i) want.insert(want.end(), {"w", "C", "nv=" + std::to_string(kept[i]), "e", "C"});
    EXPECT_EQ(headers(out), want) << out;
    for (I i = 0; i < no; ++i) {
      const double* Ci = C.data() + nv * nv * i;
      const Vec t = pair_amplitudes(fvv, R.data() + nv * nv * (i + no * i), foo[i + no * i], nv);
      Vec tt(nv * nv, 0.0), packed(nv * (nv + 1) / 2), U(nv * nv), w(nv);
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          for (I c = 0; c < nv; ++c) tt[a + nv * b] += t[a + nv * c] * t[c + nv * b];
      for (I q = 0; q < nv; ++q)
        for (I p = 0; p <= q; ++p) packed[p + q * (q + 1) / 2] = -tt[p + nv * q];
      jacdiag(packed.data(), U.data(), w.data(), static_cast<int>(nv), 0);
      I n = 0;
      while (n < nv && -w[n] >= threshold) ++n;
      ASSERT_EQ(kept[i], n) << i;
      double top = 0;
      for (I k = 0; k < n; ++k) top -= w[k];
      double trace = 0;
      for (I p = 0; p < nv; ++p) {
        // Orthonormal columns; the kept set spans the leading natural orbitals
        // (its pair-density trace is their occupation sum) and each set is
        // canonical in Fvv with the energies given, ascending.
        if (p < n) trace += form(Ci + nv * p, tt, Ci + nv * p, nv);
        for (I q = 0; q < nv; ++q) {
          double ov = 0;
          for (I a = 0; a < nv; ++a) ov += Ci[a + nv * p] * Ci[a + nv * q];
          EXPECT_NEAR(ov, p == q ? 1.0 : 0.0, 1e-12) << i << " " << p << " " << q;
          if ((p < n) == (q < n)) {
            EXPECT_NEAR(form(Ci + nv * p, fvv, Ci + nv * q, nv), p == q ? e[p + nv * i] : 0.0, 1e-12);
          }
        }
        if (p + 1 < nv && (p + 1 < n || p >= n)) {
          EXPECT_LE(e[p + nv * i], e[p + 1 + nv * i]);
        }
      }
      EXPECT_NEAR(trace, top, 1e-12 * (1 + std::fabs(top)));
      if (threshold == 1e-3) {
        EXPECT_GT(n, 0) << "the middle threshold must split the set";
        EXPECT_LT(n, nv);
      }
    }
  }
}

// One pair element in canonical virtual orbitals: the occupation is the
// square of the amplitude, formed as the kernel forms it, and a threshold
// equal to it keeps the orbital.
TEST_F(VirtualBlockAnalyses, OccupationEqualToTheThresholdIsKept) {
  const int no = 1, nv = 3;
  const Vec foo = {-1.0}, fvv = {0.5, 0, 0, 0, 0.9, 0, 0, 0, 1.7};
  Vec R(nv * nv, 0.0);
  R[1 + nv * 1] = 0.3;
  const double a = 0.3 / (2 * -1.0 - 0.9 - 0.9), w = a * a;
  for (const auto& [threshold, want] : {std::pair{w, 1}, std::pair{std::nextafter(w, 1.0), 0}}) {
    Vec C(nv * nv), e(nv);
    int32_t kept = -1;
    testing::internal::CaptureStdout();
    rci_Bvvo(foo.data(), fvv.data(), R.data(), C.data(), e.data(), &kept, threshold, no, nv);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(kept, want);
  }
}

TEST_F(VirtualBlockAnalyses, VirtualDensityEigenvaluesPrinted) {
  const I no = 1, nv = 2;
  // T2(a,b,0,0) = diag(1, 2): D = 2 (2 T - T^T) T = diag(2, 8).
  const Vec t2 = {1, 0, 0, 2};
  testing::internal::CaptureStdout();
  rci_Dvvo(t2.data(), no, nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("o(0):\n", 0), 0u) << out;
  double x = 0, y = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + 6, "%lf %lf", &x, &y), 2) << out;
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(y, 8.0);
}

TEST(RestrictedDensityTerms, ReferenceAndScaledTerms) {
  const int no = 2, nv = 3;
  const Vec t1 = random_vec(nv * no, 51), X2 = exchange_symmetric_doubles(no, nv, 52),
            Y2 = exchange_symmetric_doubles(no, nv, 53);
  Vec Dvo(t1.size(), 1.0);
  rci_D10(t1.data(), Dvo.data(), 0.25, no, nv);
  for (std::size_t k = 0; k < t1.size(); ++k) EXPECT_EQ(Dvo[k], 1.0 + 0.5 * t1[k]);
  Vec P(X2.size(), 0.0);
  rci_D20(X2.data(), P.data(), 2.0, no, nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          EXPECT_NEAR(P[at4(a, b, i, j, nv, nv, no)],
                      2 * (2 * X2[at4(a, b, i, j, nv, nv, no)] - X2[at4(b, a, i, j, nv, nv, no)]), 1e-15);
  // rci_d22 is the one-particle part of rci_D22 times x, block by block.
  Vec Doo(no * no, 0.0), Dvv(nv * nv, 0.0), Dooq(no * no, 0.0), Dvvq(nv * nv, 0.0);
  rci_D22(X2.data(), Y2.data(), Doo.data(), Dvv.data(), nullptr, nullptr, nullptr, nullptr, no, nv);
  rci_d22(X2.data(), Y2.data(), Dooq.data(), nullptr, -0.5, no, nv);
  rci_d22(X2.data(), Y2.data(), nullptr, Dvvq.data(), -0.5, no, nv);
  for (I k = 0; k < no * no; ++k) EXPECT_NEAR(Dooq[k], -0.5 * Doo[k], 1e-15);
  for (I k = 0; k < nv * nv; ++k) EXPECT_NEAR(Dvvq[k], -0.5 * Dvv[k], 1e-15);
}

}  // namespace
}  // namespace qv
