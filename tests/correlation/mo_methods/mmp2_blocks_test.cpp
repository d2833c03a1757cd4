// The auxiliary blocks of MMP2J and MMP2C(CCD) against sums over the model's
// (pq|rs) array itself (not its records), and FcMMP2 over the MMP2C(CCD)
// directions: its coefficient gradient against central differences of the
// amplitude fit, its last objective not above the one at H = F (also where
// a narrow gap makes its first step overshoot), and with one occupied
// orbital the traceless direction (zero) kept at coefficient 0.
#include "correlation/mo_methods/mmp2_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mmp2.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using qv_test::get;
using qv_test::MoModel;
using qv_test::put;

class Mmp2Blocks_ : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// (pq|rs) of the model, p fastest.
double eri(const MoModel& m, int p, int q, int r, int s) {
  const int64_t M = m.M;
  return m.eri[p + M * (q + M * (r + M * s))];
}

// The records the bench hands rci_Vmmp2, with Voo and Vvv at a sentinel, in
// a store of their own.
void put_model(const MoModel& m, const char* method) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const Mmp2Blocks b = rci_mmp2_blocks(method);
  put("Foo", m.Foo);
  put("Fvv", m.Fvv);
  put("Roooo", m.block("oooo"));
  put("Rvovo", m.block("vovo"));
  put("Voo", std::vector<double>(b.oo * m.No * m.No, 7.0));
  put("Vvv", std::vector<double>(b.vv * m.Nv * m.Nv, 7.0));
}

struct Case {
  int No, Nv;
  unsigned seed;
};

TEST_F(Mmp2Blocks_, BlocksOfBothWordsFromTheIntegrals) {
  for (const Case c : {Case{2, 3, 11}, Case{3, 2, 12}, Case{1, 3, 13}}) {
    const MoModel m(c.No, c.Nv, false, c.seed);
    const int No = m.No, Nv = m.Nv;
    const int64_t oo = No * No, vv = Nv * Nv;
    std::vector<double> J(vv), Joo(oo), Koo(oo);
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i) J[a + Nv * b] += eri(m, No + a, No + b, i, i) / No;
    for (int k = 0; k < No; ++k)
      for (int l = 0; l < No; ++l)
        for (int i = 0; i < No; ++i) {
          Joo[k + No * l] += eri(m, k, l, i, i) / No;
          Koo[k + No * l] += eri(m, k, i, l, i) / No;
        }
    // Coulomb and exchange differ on the model, so the checks tell K from J.
    double apart = 0.0;
    for (int64_t k = 0; k < oo; ++k) apart = std::max(apart, std::fabs(Joo[k] - Koo[k]));
    if (No > 1) {
      EXPECT_GT(apart, 1e-3);
    }
    double trace = 0.0;
    for (int i = 0; i < No; ++i) trace += m.Foo[i * (No + 1)];

    put_model(m, "MMP2J");
    rci_Vmmp2("MMP2J", "Foo", "Fvv", "Roooo", "Rvovo", "Voo", "Vvv", No, Nv);
    std::vector<double> Voo = get("Voo", oo), Vvv = get("Vvv", 2 * vv);
    for (int64_t k = 0; k < oo; ++k) EXPECT_EQ(Voo[k], m.Foo[k]) << "MMP2J Voo " << k;
    for (int64_t k = 0; k < vv; ++k) {
      EXPECT_NEAR(Vvv[vv + k], J[k], 1e-15) << "MMP2J J " << No << " " << k;
      EXPECT_NEAR(Vvv[k], m.Fvv[k] - J[k], 1e-15) << "MMP2J Fvv - J " << No << " " << k;
    }

    put_model(m, "MMP2C(CCD)");
    rci_Vmmp2("MMP2C(CCD)", "Foo", "Fvv", "Roooo", "Rvovo", "Voo", "Vvv", No, Nv);
    Voo = get("Voo", 6 * oo);
    Vvv = get("Vvv", 6 * vv);
    for (int k = 0; k < No; ++k)
      for (int l = 0; l < No; ++l) {
        const int64_t q = k + No * l;
        const double unit = k == l ? 1.0 : 0.0;
        EXPECT_EQ(Voo[q], m.Foo[q]);
        EXPECT_EQ(Voo[oo + q], 0.0);
        EXPECT_EQ(Voo[2 * oo + q], unit);
        EXPECT_NEAR(Voo[3 * oo + q], m.Foo[q] - unit * trace / No, 1e-15) << "traceless " << No << " " << q;
        EXPECT_NEAR(Voo[4 * oo + q], Joo[q], 1e-15) << "Joo " << No << " " << q;
        EXPECT_NEAR(Voo[5 * oo + q], Koo[q], 1e-15) << "Koo " << No << " " << q;
        if (No == 1) {
          EXPECT_EQ(Voo[3 * oo + q], 0.0);
        }
      }
    for (int64_t k = 0; k < vv; ++k) EXPECT_EQ(Vvv[k], m.Fvv[k]);
    for (int64_t k = vv; k < 6 * vv; ++k) EXPECT_EQ(Vvv[k], 0.0);
  }
}

TEST_F(Mmp2Blocks_, OtherWordsLeaveTheRecords) {
  const MoModel m(2, 2, false, 5);
  put_model(m, "MMP2");
  rci_Vmmp2("MMP2", "Foo", "Fvv", "Roooo", "Rvovo", "Voo", "Vvv", m.No, m.Nv);
  for (double x : get("Voo", 4)) EXPECT_EQ(x, 7.0);
  for (double x : get("Vvv", 4)) EXPECT_EQ(x, 7.0);
  EXPECT_EQ(rci_mmp2_blocks("MMP2").oo, 1);
  EXPECT_EQ(rci_mmp2_blocks("MMP2J").vv, 2);
  EXPECT_EQ(rci_mmp2_blocks("MMP2C(CCD)").oo, 6);
}

// The numbers printed after label (up to the next line with a letter).
std::vector<double> numbers_after(const std::string& out, const std::string& label, size_t from = 0) {
  const size_t at = out.find(label, from);
  std::vector<double> x;
  if (at == std::string::npos) return x;
  std::istringstream in(out.substr(at + label.size()));
  double v;
  while (in >> v) x.push_back(v);
  return x;
}

// All f= values of the iteration lines.
std::vector<double> objectives(const std::string& out) {
  std::vector<double> f;
  for (size_t at = out.find("f="); at != std::string::npos; at = out.find("f=", at + 2))
    f.push_back(std::stod(out.substr(at + 2)));
  return f;
}

// Reference amplitudes off the span of the directions: the first-order
// doubles of F shifted along the directions and a further symmetric matrix,
// plus a pair-symmetric perturbation, as CCD's would be.
std::vector<double> reference_amplitudes(const MoModel& m, const std::vector<double>& R) {
  const int No = m.No, Nv = m.Nv;
  std::vector<double> Hoo = m.Foo, Hvv = m.Fvv, T(R.size());
  for (int i = 0; i < No; ++i) {
    Hoo[i * (No + 1)] += 0.04 + 0.03 * (i - 0.5 * (No - 1));
    for (int j = 0; j < No; ++j) Hoo[i + No * j] += 0.01 * std::cos(1.0 + i + j);
  }
  for (int a = 0; a < Nv; ++a) Hvv[a * (Nv + 1)] -= 0.02;
  rci_T2n(T.data(), R.data(), Hoo.data(), Hvv.data(), No, Nv);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          T[a + Nv * (b + Nv * (i + No * j))] +=
              1e-3 * (std::sin(0.3 + a + 2 * b + 3 * i + 5 * j) + std::sin(0.3 + b + 2 * a + 3 * j + 5 * i));
  return T;
}

TEST_F(Mmp2Blocks_, FcMmp2OverTheBenchDirections) {
  // The last case has a narrow gap: the first Newton step raises the fit
  // and is taken back.
  for (const Case c : {Case{3, 3, 21}, Case{1, 3, 22}, Case{2, 2, 23}}) {
    MoModel m(c.No, c.Nv, false, c.seed);
    const bool narrow = c.seed == 23;
    if (narrow) {
      for (int i = 0; i < m.No; ++i) m.Foo[i * (m.No + 1)] = -0.3 + 0.1 * i;
      for (int a = 0; a < m.Nv; ++a) m.Fvv[a * (m.Nv + 1)] = 0.1 + 0.1 * a;
    }
    const int No = m.No, Nv = m.Nv;
    const int64_t oo = No * No, vv = Nv * Nv;
    const std::vector<double> R = m.Rvvoo(), Tref = reference_amplitudes(m, R);
    put_model(m, "MMP2C(CCD)");
    rci_Vmmp2("MMP2C(CCD)", "Foo", "Fvv", "Roooo", "Rvovo", "Voo", "Vvv", No, Nv);
    const std::vector<double> V = get("Voo", 6 * oo);
    put("Rvvoo", R);
    put("Tvvoo", Tref);
    testing::internal::CaptureStdout();
    r_FcMMP2("Foo", "Fvv", "Voo", "Vvv", "Rvvoo", "Tvvoo", No, Nv);
    const std::string out = testing::internal::GetCapturedStdout();

    // The objective along H = F + x B_q, B_q = Voo blocks 2 and 3.
    auto f_at = [&](int q, double x) {
      std::vector<double> Hoo = m.Foo;
      for (int64_t k = 0; k < oo; ++k) Hoo[k] += x * V[(2 + q) * oo + k];
      double f = 0.0;
      r_FMMP2_g(R.data(), Tref.data(), m.Foo.data(), m.Fvv.data(), Hoo.data(), m.Fvv.data(), nullptr, nullptr, &f, No,
                Nv);
      return f;
    };
    const std::vector<double> g = numbers_after(out, "g:\n");
    ASSERT_GE(g.size(), 2u);
    const double h = 1e-5;
    for (int q = 0; q < 2; ++q)
      EXPECT_NEAR(g[q], (f_at(q, h) - f_at(q, -h)) / (2 * h), 2e-8) << "No=" << No << " direction " << q;
    EXPECT_GT(std::fabs(g[0]), 1e-5);  // a gradient the differences can tell from zero

    const std::vector<double> f = objectives(out);
    ASSERT_GE(f.size(), 2u);
    EXPECT_NEAR(f.front(), f_at(0, 0.0), 1e-14);  // iteration 0 is at H = F
    EXPECT_LE(f.back(), f.front());
    EXPECT_LT(f.back(), 0.5 * f.front());  // the fit lowers it, not just keeps it
    EXPECT_EQ(out.find("taken back") != std::string::npos, narrow);

    const std::vector<double> p = numbers_after(out, "p:\n", out.rfind("Hvv:"));
    ASSERT_GE(p.size(), 2u);
    if (No == 1) {
      EXPECT_EQ(p[1], 0.0);  // the traceless direction is zero
    }
    const std::vector<double> H = get("Voo", oo), Hv = get("Vvv", vv);
    for (int64_t k = 0; k < oo; ++k) EXPECT_NEAR(H[k], m.Foo[k] + p[0] * V[2 * oo + k] + p[1] * V[3 * oo + k], 1e-7);
    for (int64_t k = 0; k < vv; ++k) EXPECT_EQ(Hv[k], m.Fvv[k]);
  }
}

}  // namespace

}  // namespace qv
