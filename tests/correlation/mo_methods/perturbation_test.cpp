// Restricted MP3, MP4(DQ) and MP4(SDQ) of the bench: every density element
// is the finite-difference derivative of the energy by the block element of
// the same letters, on non-canonical blocks with a non-Brillouin Fvo; and
// without singles couplings MP4(SDQ) is MP4(DQ).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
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

}  // namespace

}  // namespace qv
