// Restricted MP3, MP4(DQ) and MP4(SDQ) of the bench: every density element
// is the finite-difference derivative of the energy by the block element of
// the same letters, on non-canonical blocks with a non-Brillouin Fvo; and
// without singles couplings MP4(SDQ) is MP4(DQ).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
#include "correlation/mo_methods/mmp2.hpp"
#include "correlation/mo_methods/perturbation.hpp"

namespace qv {

namespace {

using qv_test::finite_differences;
using qv_test::MoModel;
using qv_test::outputs;
using qv_test::put;

class Perturbation : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

constexpr const char* kClasses[6] = {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"};

void put_blocks(const MoModel& m) {
  put("Foo", m.Foo);
  put("Fvo", m.Fvo);
  put("Fvv", m.Fvv);
  for (const char* c : kClasses) put((std::string("R") + c).c_str(), m.block(c));
  outputs({"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
          int64_t{m.M} * m.M * m.M * m.M);
}

double mp(int which, int No, int Nv) {
  double e = 0.0;
  testing::internal::CaptureStdout();
  if (which == 3)
    r_E3("Foo", "Fvv", "Roooo", "Rvvoo", "Rvovo", "Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv", &e, No, Nv);
  else if (which == 4)
    r_E4DQ("Foo", "Fvv", "Roooo", "Rvvoo", "Rvovo", "Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv", &e, No,
           Nv);
  else
    r_E4SDQ("Foo", "Fvo", "Fvv", "Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv", "Doo", "Dvo", "Dvv", "Poooo",
            "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv", &e, No, Nv);
  testing::internal::GetCapturedStdout();
  return e;
}

TEST_F(Perturbation, DensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 47);
  put_blocks(m);
  for (int which : {3, 4})
    finite_differences(m,
                       {{"Foo", "Fvv"},
                        {"Doo", "Dvv"},
                        {"oo", "vv"},
                        {"Roooo", "Rvvoo", "Rvovo", "Rvvvv"},
                        {"Poooo", "Pvvoo", "Pvovo", "Pvvvv"},
                        {"oooo", "vvoo", "vovo", "vvvv"}},
                       [&] { return mp(which, m.No, m.Nv); }, 2e-7);
  finite_differences(m,
                     {{"Foo", "Fvo", "Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     [&] { return mp(5, m.No, m.Nv); }, 2e-7);
}

TEST_F(Perturbation, WithoutSinglesCouplingsSdqIsDq) {
  const MoModel m(2, 3, false, 53);
  put_blocks(m);
  const int64_t n = int64_t{m.Nv} * m.No;
  put("Fvo", std::vector<double>(n, 0.0));
  put("Rvooo", std::vector<double>(n * m.No * m.No, 0.0));
  put("Rvvvo", std::vector<double>(n * m.Nv * m.Nv, 0.0));
  const double dq = mp(4, m.No, m.Nv), sdq = mp(5, m.No, m.Nv);
  EXPECT_LT(dq, -1e-3);
  EXPECT_NEAR(sdq, dq, 1e-13);
}

// A symmetric zeroth order near the Fock blocks.
std::vector<double> near(const std::vector<double>& F, int n, double shift) {
  std::vector<double> H = F;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double d = 0.02 * std::sin(1.0 + i + 3 * j) + (i == j ? shift : 0.0);
      H[i + n * j] += d;
      if (i != j) H[j + n * i] += d;
    }
  return H;
}

double pt4(int No, int Nv, bool virtual_energies) {
  double e = 0.0;
  testing::internal::CaptureStdout();
  if (virtual_energies)
    r_Ept4SDQ_v("Foo", "Fvo", "Fvv", "Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv", "ev", "Doo", "Dvo", "Dvv",
                "Xvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv", &e, No, Nv);
  else
    r_Ept4SDQ("Foo", "Fvo", "Fvv", "Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv", "Hoo", "Hvv", "Doo", "Dvo",
              "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv", "Xoo", "Xvv", &e, No, Nv);
  testing::internal::GetCapturedStdout();
  return e;
}

// Central differences of the energy by the elements of a record of n x n
// (symmetric pairs; only the diagonal when diagonal is set) against D.
void zeroth_differences(const char* name, std::vector<double> H, int n, const std::vector<double>& D, int stride,
                        const std::function<double()>& energy) {
  const double h = 1e-5;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      if (stride == 0 && i != j) continue;
      double e[2];
      for (int s = 0; s < 2; ++s) {
        std::vector<double> X = H;
        if (stride == 0) {
          X[i] += s == 0 ? h : -h;
        } else {
          X[i + n * j] += s == 0 ? h : -h;
          if (i != j) X[j + n * i] += s == 0 ? h : -h;
        }
        put(name, X);
        e[s] = energy();
      }
      put(name, H);
      const double want = i == j ? D[i * (n + 1)] : D[i + n * j] + D[j + n * i];
      EXPECT_NEAR((e[0] - e[1]) / (2 * h), want, 2e-7) << name << " " << i << j;
    }
}

TEST_F(Perturbation, Pt4WithTheFockZerothOrderIsMp4Sdq) {
  const MoModel m(2, 3, false, 59);
  put_blocks(m);
  put("Hoo", m.Foo);
  put("Hvv", m.Fvv);
  outputs({"Xoo", "Xvv", "ev"}, 64);
  EXPECT_NEAR(pt4(m.No, m.Nv, false), mp(5, m.No, m.Nv), 1e-13);
}

TEST_F(Perturbation, Pt4DensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 61);
  put_blocks(m);
  const std::vector<double> Hoo = near(m.Foo, m.No, 0.05), Hvv = near(m.Fvv, m.Nv, -0.03);
  put("Hoo", Hoo);
  put("Hvv", Hvv);
  outputs({"Xoo", "Xvv"}, 16);
  auto energy = [&] { return pt4(m.No, m.Nv, false); };
  finite_differences(m,
                     {{"Foo", "Fvo", "Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     energy, 2e-7);
  energy();
  const std::vector<double> Xoo = qv_test::get("Xoo", 4), Xvv = qv_test::get("Xvv", 4);
  zeroth_differences("Hoo", Hoo, m.No, Xoo, 1, energy);
  zeroth_differences("Hvv", Hvv, m.Nv, Xvv, 1, energy);
}

TEST_F(Perturbation, Pt4VirtualEnergiesDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 67);
  put_blocks(m);
  std::vector<double> ev(m.Nv);
  for (int a = 0; a < m.Nv; ++a) ev[a] = m.Fvv[a * (m.Nv + 1)] + 0.04 * (a + 1);
  put("ev", ev);
  outputs({"Xvv"}, 16);
  auto energy = [&] { return pt4(m.No, m.Nv, true); };
  finite_differences(m,
                     {{"Foo", "Fvo", "Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"Roooo", "Rvooo", "Rvvoo", "Rvovo", "Rvvvo", "Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     energy, 2e-7);
  energy();
  zeroth_differences("ev", ev, m.Nv, qv_test::get("Xvv", 4), 0, energy);
}

// The MMP2 functional's gradient by Voo and Vvv and its Hessian column
// against central differences (symmetric pairs moved together).
TEST_F(Perturbation, Mmp2GradientAndHessianAreDifferences) {
  const MoModel m(2, 2, false, 89);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo(), Ro = m.block("oooo"), Rr = m.block("vovo"), Rv = m.block("vvvv");
  const std::vector<double> Voo = near(m.Foo, No, 0.05), Vvv = near(m.Fvv, Nv, -0.02);
  auto value = [&](const std::vector<double>& oo, const std::vector<double>& vv, double* Goo, double* Gvv) {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_EMMP2_g1(m.Foo.data(), m.Fvv.data(), Ro.data(), R.data(), Rr.data(), Rv.data(), oo.data(), vv.data(), Goo, Gvv,
               &e, No, Nv);
    testing::internal::GetCapturedStdout();
    return e;
  };
  std::vector<double> Goo(No * No), Gvv(Nv * Nv), HXoo(No * No), HXvv(Nv * Nv);
  value(Voo, Vvv, Goo.data(), Gvv.data());
  const double h = 1e-5;
  for (int block = 0; block < 2; ++block) {
    const int n = block == 0 ? No : Nv;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        std::vector<double> Xoo(No * No, 0.0), Xvv(Nv * Nv, 0.0);
        std::vector<double>& X = block == 0 ? Xoo : Xvv;
        X[i + n * j] = X[j + n * i] = 1.0;
        std::vector<double> po = Voo, pv = Vvv, mo = Voo, mv = Vvv;
        for (int64_t k = 0; k < No * No; ++k) po[k] += h * Xoo[k], mo[k] -= h * Xoo[k];
        for (int64_t k = 0; k < Nv * Nv; ++k) pv[k] += h * Xvv[k], mv[k] -= h * Xvv[k];
        std::vector<double> Gp(No * No), Gm(No * No), Hp(Nv * Nv), Hm(Nv * Nv);
        const double ep = value(po, pv, Gp.data(), Hp.data()), em = value(mo, mv, Gm.data(), Hm.data());
        const std::vector<double>& G = block == 0 ? Goo : Gvv;
        EXPECT_NEAR((ep - em) / (2 * h), i == j ? G[i * (n + 1)] : G[i + n * j] + G[j + n * i], 1e-7)
            << "gradient " << block << i << j;
        r_EMMP2_gx1(m.Foo.data(), m.Fvv.data(), Ro.data(), R.data(), Rr.data(), Rv.data(), Voo.data(), Vvv.data(),
                    Xoo.data(), Xvv.data(), HXoo.data(), HXvv.data(), No, Nv);
        for (int64_t k = 0; k < No * No; ++k) EXPECT_NEAR((Gp[k] - Gm[k]) / (2 * h), HXoo[k], 1e-6) << "Hoo " << k;
        for (int64_t k = 0; k < Nv * Nv; ++k) EXPECT_NEAR((Hp[k] - Hm[k]) / (2 * h), HXvv[k], 1e-6) << "Hvv " << k;
      }
  }
}

// The density and amplitude fits of FMMP2: gradients and Hessian columns by
// Hoo and Hvv against central differences.
TEST_F(Perturbation, FmmP2FitsGradientsAndHessians) {
  const MoModel m(2, 2, false, 97);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo();
  const std::vector<double> Hoo = near(m.Foo, No, 0.03), Hvv = near(m.Fvv, Nv, -0.04);
  std::vector<double> Dro(No * No), Drv(Nv * Nv), Tref(R.size());
  // Symmetric reference densities and pair-symmetric reference amplitudes, as
  // those of CCD.
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) Dro[i + No * j] = 0.01 * std::cos(1.0 + i + j);
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b) Drv[a + Nv * b] = 0.01 * std::sin(2.0 + a * b);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          Tref[a + Nv * (b + Nv * (i + No * j))] = 0.05 * std::sin(0.3 + a + 2 * b + 3 * i + 5 * j) +
                                                   0.05 * std::sin(0.3 + b + 2 * a + 3 * j + 5 * i);
  for (int fit = 0; fit < 2; ++fit) {
    auto value = [&](const std::vector<double>& oo, const std::vector<double>& vv, double* Goo, double* Gvv) {
      double f = 0.0;
      if (fit == 0)
        r_DMMP2_g(Dro.data(), Drv.data(), oo.data(), vv.data(), R.data(), Goo, Gvv, &f, No, Nv);
      else
        r_FMMP2_g(R.data(), Tref.data(), m.Foo.data(), m.Fvv.data(), oo.data(), vv.data(), Goo, Gvv, &f, No, Nv);
      return f;
    };
    std::vector<double> Goo(No * No), Gvv(Nv * Nv), HXoo(No * No), HXvv(Nv * Nv);
    value(Hoo, Hvv, Goo.data(), Gvv.data());
    const double h = 1e-5;
    for (int block = 0; block < 2; ++block) {
      const int n = block == 0 ? No : Nv;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          std::vector<double> Xoo(No * No, 0.0), Xvv(Nv * Nv, 0.0);
          std::vector<double>& X = block == 0 ? Xoo : Xvv;
          X[i + n * j] = X[j + n * i] = 1.0;
          std::vector<double> po = Hoo, pv = Hvv, mo = Hoo, mv = Hvv;
          for (int k = 0; k < No * No; ++k) po[k] += h * Xoo[k], mo[k] -= h * Xoo[k];
          for (int k = 0; k < Nv * Nv; ++k) pv[k] += h * Xvv[k], mv[k] -= h * Xvv[k];
          std::vector<double> Gp(No * No), Gm(No * No), Vp(Nv * Nv), Vm(Nv * Nv);
          const double fp = value(po, pv, Gp.data(), Vp.data()), fm = value(mo, mv, Gm.data(), Vm.data());
          const std::vector<double>& G = block == 0 ? Goo : Gvv;
          EXPECT_NEAR((fp - fm) / (2 * h), i == j ? G[i * (n + 1)] : G[i + n * j] + G[j + n * i], 1e-8)
              << "fit " << fit << " gradient " << block << i << j;
          if (fit == 0)
            r_DMMP2_gx(Dro.data(), Drv.data(), Hoo.data(), Hvv.data(), R.data(), Xoo.data(), Xvv.data(), HXoo.data(),
                       HXvv.data(), No, Nv);
          else
            r_FMMP2_gx(R.data(), Tref.data(), m.Foo.data(), m.Fvv.data(), Hoo.data(), Hvv.data(), Xoo.data(),
                       Xvv.data(), HXoo.data(), HXvv.data(), No, Nv);
          for (int k = 0; k < No * No; ++k)
            EXPECT_NEAR((Gp[k] - Gm[k]) / (2 * h), HXoo[k], 1e-7) << "fit " << fit << " Hoo " << k;
          for (int k = 0; k < Nv * Nv; ++k)
            EXPECT_NEAR((Vp[k] - Vm[k]) / (2 * h), HXvv[k], 1e-7) << "fit " << fit << " Hvv " << k;
        }
    }
  }
}

}  // namespace

}  // namespace qv
