// Basis analysis of three-centre data. References: a product of one
// function of each variable has one principal function per variable; the
// full contracted t basis leaves the first-pass residual; a tensor with one
// coefficient has one singular direction per index.
#include "models/am/integrals/am_triple_analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv::test {
namespace {

// Feeds the analysis routines small synthetic data whose structure is known in advance and checks
// mostly what they print. Each test captures standard output, and row_after and nonzero turn a
// labelled line into a count of significant values. The results are therefore tied to the label
// text and to the order in which the sections are printed.
class AmTripleAnalysis : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the tests share what memm
  // sets up.
  static void SetUpTestSuite() { memm(nullptr, uint64_t{8} << 20, 0); }
};

// The numbers on the line after the label in the printed text.
std::vector<double> row_after(const std::string& out, const std::string& label, size_t from = 0) {
  // The first match at or after from wins, so callers move from forward to reach a later section.
  // A missing label gives an empty vector, which nonzero counts as 0.
  const size_t at = out.find(label + "\n", from);
  std::vector<double> v;
  if (at == std::string::npos) return v;
  // If the text ends without a newline, find returns npos and the length becomes huge; substr then
  // cuts it at the end of the text.
  std::istringstream line(
      out.substr(at + label.size() + 1, out.find('\n', at + label.size() + 1) - at - label.size() - 1));
  double x;
  while (line >> x) v.push_back(x);
  return v;
}

// The threshold is relative to the largest magnitude: with rel = 1e-8, the values 1 and 1e-9 count
// as one. The strict comparison makes an all-zero vector count as 0.
int nonzero(const std::vector<double>& v, double rel) {
  double top = 0;
  for (double x : v) top = std::max(top, std::abs(x));
  int n = 0;
  for (double x : v) n += std::abs(x) > rel * top;
  return n;
}

TEST_F(AmTripleAnalysis, ProductDataHaveOnePrincipalFunctionPerVariable) {
  const int nt = 8, ns = 10, nr = 9;
  std::vector<double> t(nt), s(ns), r(nr), wt(nt, 0.25), ws(ns), wr(nr), y(nt * ns * nr), w(nt * ns * nr, 1.0);
  for (int i = 0; i < nt; ++i) t[i] = -0.95 + 1.9 * i / (nt - 1);
  for (int j = 0; j < ns; ++j) s[j] = 0.1 + 0.5 * j, ws[j] = 0.5;
  for (int k = 0; k < nr; ++k) r[k] = 0.5 + 0.6 * k, wr[k] = 0.6;
  // t runs fastest, then s, then r. Each factor depends on one variable alone, so the data have
  // rank one in every variable.
  for (int k = 0; k < nr; ++k)
    for (int j = 0; j < ns; ++j)
      for (int i = 0; i < nt; ++i)
        y[i + nt * (j + ns * k)] = (1 + 0.3 * t[i]) * std::exp(-1.2 * s[j]) * (1 + s[j]) * std::exp(-0.8 * r[k]);
  testing::internal::CaptureStdout();
  am_tsrofit(y.data(), w.data(), t.data(), s.data(), r.data(), wt.data(), 0.6, ws.data(), wr.data(), nt, ns, nr, 4, 4,
             4);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  for (int v = 0; v < 3; ++v) {
    const size_t o = out.find("o:\n", at);
    ASSERT_NE(o, std::string::npos) << out;
    EXPECT_EQ(nonzero(row_after(out, "o:", o), 1e-8), 1) << "variable " << v << "\n" << out;
    // Steps past the label just found, so the next round reads the following variable's section
    // and not the same one again.
    at = o + 1;
  }
  EXPECT_NE(out.find("Dss:\n"), std::string::npos);
}

TEST_F(AmTripleAnalysis, FullContractedBasisKeepsTheResidual) {
  const int np = 12, lines = 2, nsv = 3;
  std::vector<double> t(np), s = {0.2, 0.7, 1.5}, y(np * lines * nsv), w(np * lines * nsv);
  for (int p = 0; p < np; ++p) t[p] = -0.9 + 1.8 * p / (np - 1);
  for (int l = 0; l < lines * nsv; ++l)
    for (int p = 0; p < np; ++p) {
      y[p + np * l] = std::cos(1.3 * t[p] + 0.2 * l) * std::exp(-0.4 * t[p] * s[l / lines]);
      w[p + np * l] = 1.0 + 0.1 * p;
    }
  double first = 0, last = 0;
  am_to1srfit(&first, y.data(), w.data(), t.data(), s.data(), np, 0.4, lines, nsv, 4, 0);
  testing::internal::CaptureStdout();
  // Differs from the first call only in the last argument, 4 in place of 0. Four contracted
  // functions out of four span the same space, so the residual must not change.
  am_to1srfit(&last, y.data(), w.data(), t.data(), s.data(), np, 0.4, lines, nsv, 4, 4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(last, first, 1e-12 * std::max(1.0, first)) << out;
  // Guards the comparison above: with a zero residual, two equal numbers would show nothing.
  EXPECT_GT(first, 0.0);
  EXPECT_NE(out.find(" L= 1 e="), std::string::npos);
  EXPECT_NE(out.find(" L= 4 e="), std::string::npos);
}

TEST_F(AmTripleAnalysis, SingleCoefficientTensor) {
  std::vector<double> c(3 * 4 * 2, 0.0);
  // Element (1, 2, 1) of the 3 x 4 x 2 tensor, at position 1 + 3*(2 + 4*1) = 19. Its square, 0.49,
  // is the single value expected for each index.
  c[1 + 3 * (2 + 4 * 1)] = 0.7;
  testing::internal::CaptureStdout();
  cijk_test(c.data(), 3, 4, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  for (int idx = 0; idx < 3; ++idx) {
    at = out.find("A(" + std::to_string(idx) + "):\n", at);
    ASSERT_NE(at, std::string::npos) << out;
    const std::vector<double> e = row_after(out, "a:", at);
    EXPECT_EQ(nonzero(e, 1e-12), 1) << idx;
    EXPECT_NEAR(*std::max_element(e.begin(), e.end()), 0.49, 1e-12);
  }
}

}  // namespace
}  // namespace qv::test
