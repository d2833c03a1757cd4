// Written forms of the density-fitting task: templates with exactly one
// conversion (plus "%%") and no path are the only ones taken; the
// "$multipole", "$mdf" and atom fit files hold the layout of their readers,
// with the multipoles as closed-form products m_{Z,l} X, the rescaled "$mdf"
// blocks keep the quadratic form d^T V d (c' = s c, V' = V / (s s)), and the
// atom files read back to the coefficients; the owner's blocks reach the
// master unchanged. The response diagnostic on a metric and response that
// share eigenvectors, whose eigenpairs are then known in closed form.
#include "molbf/fit_output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::fit_output_test {
namespace {

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

std::string slurp(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs each test in a fresh directory: the writers name files relative to it.
class FitOutput : public testing::Test {
 protected:
  void SetUp() override {
    std::string base = std::filesystem::temp_directory_path() / "qv_fit_output_XXXXXX";
    std::vector<char> dir(base.begin(), base.end());
    dir.push_back('\0');
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir.data()), 0);
    dir_ = dir.data();
    // carbon (row 6): contracted counts 2 (l = 0) and 1 (l = 1), multipoles
    // 2 and 0.5; hydrogen (row 1) has no functions.
    for (int z = 0; z < kRows; ++z) {
      L[z] = -1;
      c[z] = zero;
      o[z] = zero;
      n[z] = zero;
      mpole[z] = mp;
    }
    L[6] = 1;
    o[6] = o6;
    n[6] = n6;
    mp[0] = &m0;
    mp[1] = &m1;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    std::filesystem::remove_all(dir_);
  }
  static constexpr int kRows = 7;
  int32_t L[kRows];
  int32_t zero[10] = {};
  int32_t o6[10] = {2, 1};
  int32_t n6[10] = {3, 2};
  const int32_t* c[kRows];
  const int32_t* o[kRows];
  const int32_t* n[kRows];
  double m0 = 2.0, m1 = 0.5;
  double* mp[10] = {};
  double** mpole[kRows];
  char old_[4096];
  std::string dir_;
};

TEST_F(FitOutput, TemplatesTakeOneConversionAndNoPath) {
  struct Case {
    const char* tmpl;
    char conv;
    bool to_stdout;
  };
  for (const Case& k : {Case{"", 's', false}, Case{"%s.mp", 's', false}, Case{"a%%b%s", 's', false},
                        Case{"-", 's', true}, Case{"Z%d.fit", 'd', false}, Case{"%%%d%%", 'd', false}})
    mdf_template_check("molecule", k.tmpl, k.conv, k.to_stdout);
  QV_EXPECT_STOP(mdf_template_check("molecule", "%s%s", 's', false), "\"molecule\" = '%s%s' must hold exactly one %s");
  QV_EXPECT_STOP(mdf_template_check("molecule", "out", 's', false), "\"molecule\" = 'out' must hold exactly one %s");
  QV_EXPECT_STOP(mdf_template_check("molecule", "-", 's', false), "\"molecule\" = '-' must hold exactly one");
  QV_EXPECT_STOP(mdf_template_check("molecule", "%n%s", 's', false), "\"molecule\" = '%n%s': only %s and %% may");
  QV_EXPECT_STOP(mdf_template_check("molecule", "%s%", 's', false), "\"molecule\" = '%s%': only");
  QV_EXPECT_STOP(mdf_template_check("atom", "%s", 'd', false), "\"atom\" = '%s': only %d and %%");
  QV_EXPECT_STOP(mdf_template_check("atom", "%5d", 'd', false), "\"atom\" = '%5d': only");
  QV_EXPECT_STOP(mdf_template_check("molecule", "../%s", 's', false), "\"molecule\" = '../%s' holds a path");
  QV_EXPECT_STOP(mdf_template_check("molecule", "x/%s", 's', false), "holds a path");
}

TEST_F(FitOutput, FileNamesAreTextNotFormats) {
  EXPECT_EQ(mdf_file_name("molecule", "a%%b%s.x", 's', "h2o"), "a%bh2o.x");
  EXPECT_EQ(mdf_file_name("molecule", "%s", 's', "%n%s"), "%n%s");
  EXPECT_EQ(mdf_file_name("atom", "Z%d", 'd', "8"), "Z8");
  QV_EXPECT_STOP(mdf_file_name("molecule", "%s.mp", 's', "sub/h2o"), "\"molecule\" gives the file name 'sub/h2o.mp'");
}

TEST_F(FitOutput, MultipoleFileHoldsProductsOfMultipolesAndCoefficients) {
  // carbon then hydrogen: L line 1,-1; p lines: l=0 (one value), l=1 (three)
  // and an empty line for hydrogen.
  const int32_t atoms[2] = {6, 1};
  const int32_t* elements[1] = {atoms};
  const int32_t Nq[1] = {2};
  std::vector<double> X(20, 0.0);
  const double col0[5] = {0.25, -1.5, 2.0, -0.75, 1.0};
  for (int i = 0; i < 5; ++i) X[i] = col0[i];
  const double* Xp[1] = {X.data()};
  const char* names[1] = {"cx"};
  testing::internal::CaptureStdout();
  mdf_o_d("%s.mp", names, Xp, mpole, elements, Nq, c, o, L, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " file: 'cx.mp'\n");
  const char* f = " %14.10lf";
  const std::string want = "$multipole\n L=1,-1\n p=\n " + fmt(f, 2.0 * 0.25) + " " + fmt(f, 0.5 * 2.0) +
                           fmt(f, 0.5 * -0.75) + fmt(f, 0.5 * 1.0) + "\n\n$end\n";
  EXPECT_EQ(slurp("cx.mp"), want);
  // an empty template writes nothing
  mdf_o_d("", names, Xp, mpole, elements, Nq, c, o, L, 1);
  QV_EXPECT_STOP(
      {
        const char* dot[1] = {"."};
        mdf_o_d("%s", dot, Xp, mpole, elements, Nq, c, o, L, 1);
      },
      " fit output: cannot write '\\.': is a directory");
}

TEST_F(FitOutput, ReportPrintsPolarisationOnlyWhenPresent) {
  const int32_t atoms[1] = {6};
  const int32_t* elements[1] = {atoms};
  const int32_t Nq[1] = {1};
  std::vector<double> X(20, 0.0);
  for (int i = 0; i < 5; ++i) X[i] = 0.5 * (i + 1);
  const double* Xp[1] = {X.data()};
  const char* names[1] = {"c1"};
  const double errors[2] = {0.125, 0.0625};
  testing::internal::CaptureStdout();
  mdf_print(names, errors, Xp, mpole, elements, Nq, c, o, L, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  testing::internal::CaptureStdout();
  mdf_print(names, errors, Xp, mpole, elements, Nq, c, o, L, 1, 0);
  const char* f = " %8.5lf";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n molecule: c1\n  e = 0.12500000\n  1 C   " + fmt(f, 2.0 * 0.5) + "  " + fmt(f, 0.5 * 1.5) +
                fmt(f, 0.5 * 2.0) + fmt(f, 0.5 * 2.5) + "\n\n");
  X[5 + 2] = 4.0;  // column x, first p component
  testing::internal::CaptureStdout();
  mdf_print(names, errors, Xp, mpole, elements, Nq, c, o, L, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const char* g = " %8.4lf";
  EXPECT_NE(out.find("  e = 0.06250000\n x\n  1 C   " + fmt(f, 0.0) + "  " + fmt(g, 2.0) + fmt(g, 0.0) + fmt(g, 0.0)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" y\n"), std::string::npos);
  EXPECT_NE(out.find(" z\n"), std::string::npos);
}

// The numbers of a "$mdf" group after its d=, V= or W= line, up to the next
// key line.
std::vector<double> block(const std::string& text, const std::string& key) {
  std::vector<double> v;
  size_t p = text.find(key);
  if (p == std::string::npos) return v;
  std::istringstream in(text.substr(p + key.size()));
  std::string w;
  while (in >> w && w.find('=') == std::string::npos && w[0] != '$') v.push_back(std::stod(w));
  return v;
}

TEST_F(FitOutput, FragmentGroupRescalesAndKeepsTheQuadraticForm) {
  const int32_t atoms[3] = {6, 1, 6};
  const int32_t* elements[1] = {atoms};
  const int32_t Nq[1] = {3};
  const int K = 10, h = K * (K + 1) / 2;
  std::vector<double> d(K), V(h), W(h);
  for (int k = 0; k < K; ++k) d[k] = 0.1 * (k + 1) - 0.3;
  for (int p = 0; p < h; ++p) {
    V[p] = 1.0 / (1.0 + p);
    W[p] = 0.01 * p - 0.2;
  }
  const double* dp[1] = {d.data()};
  const double* Vp[1] = {V.data()};
  const double* Wp[1] = {W.data()};
  const int32_t owners[1] = {0};
  const char* names[1] = {"c2h"};
  mdf_w_dV("%s.mdf", names, dp, Vp, Wp, mpole, o, L, elements, Nq, owners, 1);
  const std::string text = slurp("c2h.mdf");
  EXPECT_EQ(text.rfind("$mdf\n L=1,-1,1\n n=2,1,\n   2,1\n d=\n", 0), 0u) << text;
  const std::vector<double> d1 = block(text, " d="), V1 = block(text, " V="), W1 = block(text, " W=");
  ASSERT_EQ(d1.size(), static_cast<size_t>(K));
  ASSERT_EQ(V1.size(), static_cast<size_t>(h));
  ASSERT_EQ(W1.size(), static_cast<size_t>(h));
  const double s[K] = {2, 1, 0.5, 0.5, 0.5, 2, 1, 0.5, 0.5, 0.5};
  auto form = [&](const std::vector<double>& x, const std::vector<double>& P) {
    double e = 0.0;
    for (int k = 0, p = 0; k < K; ++k)
      for (int l = 0; l <= k; ++l, ++p) e += (k == l ? 1.0 : 2.0) * x[k] * P[p] * x[l];
    return e;
  };
  EXPECT_NEAR(form(d1, V1), form(d, V), 1e-7 * std::fabs(form(d, V)));
  for (int k = 0; k < K; ++k) EXPECT_NEAR(d1[k], s[k] * d[k], 1e-8 * std::fabs(s[k] * d[k]) + 1e-300);
  for (int k = 0, p = 0; k < K; ++k)
    for (int l = 0; l <= k; ++l, ++p) EXPECT_NEAR(W1[p], W[p] * s[k] * s[l], 1e-8 * std::fabs(W[p] * s[k] * s[l]) + 1e-300);
  // "-" sends the same group to standard output after the molecule name
  testing::internal::CaptureStdout();
  mdf_w_dV("-", names, dp, Vp, Wp, mpole, o, L, elements, Nq, owners, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nc2h\n" + text);
}

TEST_F(FitOutput, FragmentGroupWithoutAtomsOrFunctions) {
  const int32_t atoms[1] = {1};
  testing::internal::CaptureStdout();
  mdf_o_dV(stdout, nullptr, nullptr, nullptr, o, L, atoms, 0);
  mdf_o_dV(stdout, nullptr, nullptr, nullptr, o, L, atoms, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "$mdf\n\n\n d=\n V=\n W=\n$end\n"
            "$mdf\n L=-1\n\n d=\n\n V=\n W=\n$end\n");
}

// Reads an atom fit file: per l the columns of its "n=%d,%d" block.
struct AtomFile {
  int L = -9, q = -9;
  std::vector<int> rows, cols;
  std::vector<std::vector<double>> values;  // row-major per l
};

AtomFile read_atom_file(const std::string& name) {
  AtomFile a;
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return a;
  if (std::fscanf(f, "L=%d q=%d\n", &a.L, &a.q) != 2) a.L = -9;
  for (int l = 0; l <= a.L; ++l) {
    int r = 0, k = 0;
    if (std::fscanf(f, " n=%d,%d", &r, &k) != 2) break;
    std::vector<double> v(static_cast<size_t>(r) * k);
    for (double& x : v)
      if (std::fscanf(f, "%lf", &x) != 1) x = NAN;
    a.rows.push_back(r);
    a.cols.push_back(k);
    a.values.push_back(v);
  }
  std::fclose(f);
  return a;
}

TEST_F(FitOutput, AtomFilesReadBackToTheCoefficients) {
  std::vector<double> C00(9), C01(4), C0(9);
  for (int i = 0; i < 9; ++i) {
    C00[i] = 0.123456789 * (i + 1) - 0.5;
    C0[i] = -0.0625 * i + 0.3;
  }
  for (int i = 0; i < 4; ++i) C01[i] = 0.987654321 - 0.25 * i;
  double* b6[10] = {C00.data(), C01.data()};
  double* none[10] = {};
  double** C[kRows];
  const double* C0p[kRows] = {};
  for (int z = 0; z < kRows; ++z) C[z] = none;
  C[6] = b6;
  C0p[6] = C0.data();
  for (int q : {2, 0}) {
    int32_t qo[kRows] = {};
    qo[6] = q;
    mbf_atsave("Z%d.fit", C0p, C, n, c, o, L, qo, kRows);
    EXPECT_FALSE(std::ifstream("Z1.fit").good());  // hydrogen has no functions
    const AtomFile a = read_atom_file("Z6.fit");
    ASSERT_EQ(a.L, 1);
    EXPECT_EQ(a.q, q);
    ASSERT_EQ(a.rows.size(), 2u);
    const int fixed = q > 0 ? 1 : 0;
    EXPECT_EQ(a.rows[0], 3);
    EXPECT_EQ(a.cols[0], 2 + fixed);
    EXPECT_EQ(a.rows[1], 2);
    EXPECT_EQ(a.cols[1], 1);
    for (int r = 0; r < 3; ++r) {
      if (fixed) {
        EXPECT_NEAR(a.values[0][r * 3], C0[r], 1e-15);
      }
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(a.values[0][r * (2 + fixed) + fixed + j], C00[j * 3 + r], 1e-15);
    }
    for (int r = 0; r < 2; ++r) EXPECT_NEAR(a.values[1][r], C01[r], 1e-15);
  }
}

// M and Q share the eigenvectors v1 = (0.8, 0.6, 0), v2 = (-0.6, 0.8, 0),
// v3 = (0, 0, 1) with eigenvalues 4, 1, -0.25 (M) and 8, 3, 0.125 (Q). Then
// U = M^-1 Q M^-1 (|lambda|^-1) has eigenvalues q / lambda^2 = 0.5, 3, 2 on
// the same vectors, and Q c = w M c has w = q / |lambda| = 2, 3, 0.5 with
// c = v / |lambda|^(1/2). Eigenvalues ascend; each vector's largest
// component is positive.
TEST_F(FitOutput, ResponseDiagnosticInClosedForm) {
  memm(nullptr, uint64_t{1} << 20, 0);
  const double Q[9] = {6.2, 2.4, 0.0, 2.4, 4.8, 0.0, 0.0, 0.0, 0.125};
  const double M[6] = {2.92, 1.44, 2.08, 0.0, 0.0, -0.25};
  const double given[3] = {1.0, -2.0, 3.5};
  testing::internal::CaptureStdout();
  mdf_test_W(Q, M, given, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  // The blocks in order, each a title line and its numbers.
  std::vector<std::string> titles;
  std::vector<std::vector<double>> blocks;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == ':') {
      titles.push_back(line);
      blocks.emplace_back();
      continue;
    }
    ASSERT_FALSE(blocks.empty()) << out;
    std::istringstream values(line);
    for (double v; values >> v;) blocks.back().push_back(v);
  }
  const std::vector<std::string> order = {"v:", "C:", "U:", "u:", "C:", "w:", "C:"};
  ASSERT_EQ(titles, order) << out;
  EXPECT_NE(out.find("v:\n -0.250000  1.000000  4.000000\n"), std::string::npos) << out;
  const double v1[3] = {0.8, 0.6, 0.0}, v2[3] = {-0.6, 0.8, 0.0}, v3[3] = {0.0, 0.0, 1.0};
  // Full matrices print row by row: element (i, k) of a K x m matrix at i m + k.
  auto columns = [](std::initializer_list<std::vector<double>> cols) {
    std::vector<double> rows;
    const size_t K = cols.begin()->size();
    for (size_t i = 0; i < K; ++i)
      for (const std::vector<double>& c : cols) rows.push_back(c[i]);
    return rows;
  };
  auto scaled = [](const double* v, double f) { return std::vector<double>{f * v[0], f * v[1], f * v[2]}; };
  const std::vector<std::vector<double>> expected = {
      {-0.25, 1.0, 4.0},
      columns({scaled(v3, 1), scaled(v2, 1), scaled(v1, 1)}),
      // U = 0.5 v1 v1^T + 3 v2 v2^T + 2 v3 v3^T, packed by rows.
      {1.4, -1.2, 2.1, 0.0, 0.0, 2.0},
      {0.5, 2.0, 3.0},
      columns({scaled(v1, 1), scaled(v3, 1), scaled(v2, 1), {1.0, -2.0, 3.5}}),
      {0.5, 2.0, 3.0},
      columns({scaled(v3, 2.0), scaled(v1, 0.5), scaled(v2, 1)}),
  };
  for (size_t b = 0; b < expected.size(); ++b) {
    ASSERT_EQ(blocks[b].size(), expected[b].size()) << "block " << b << "\n" << out;
    for (size_t k = 0; k < expected[b].size(); ++k)
      EXPECT_NEAR(blocks[b][k], expected[b][k], 1.5e-6) << "block " << b << " value " << k << "\n" << out;
  }
}

TEST_F(FitOutput, ResponseDiagnosticStopsOnASingularMetric) {
  memm(nullptr, uint64_t{1} << 20, 0);
  const double Q[4] = {1.0, 0.0, 0.0, 1.0}, M[3] = {1.0, 1.0, 1.0}, given[2] = {0.0, 0.0};
  QV_EXPECT_STOP(mdf_test_W(Q, M, given, 2), "mdf_test_W: eigenvalue 1 of the metric is");
}

}  // namespace
}  // namespace qv::fit_output_test
