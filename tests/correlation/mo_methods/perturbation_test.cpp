// Restricted MP3, MP4(DQ) and MP4(SDQ) of the bench: every density element
// is the finite-difference derivative of the energy by the block element of
// the same letters, on non-canonical blocks with a non-Brillouin Fvo; and
// without singles couplings MP4(SDQ) is MP4(DQ).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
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

// Fixture that opens the record store before each test and closes it after. Tests and kernels
// exchange data through named records, so a test has to put its input blocks and create its output
// records before it calls mp or pt4.
class Perturbation : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// The letters give the index ranges in storage order. The name after an R is the input record, so
// "vvoo" is stored as "Rvvoo". Tests pick entries by position, so a reordering must be matched by
// the density lists that run alongside.
constexpr const char* kClasses[6] = {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"};

// Writes the inputs under the names that mp and pt4 pass to the kernels and prepares the density
// records they fill. One size, M to the fourth, serves the two-index densities as well; the
// product starts from an int64_t, so it is formed in 64 bits.
void put_blocks(const MoModel& m) {
  put("Foo", m.Foo);
  put("Fvo", m.Fvo);
  put("Fvv", m.Fvv);
  for (const char* c : kClasses) put((std::string("R") + c).c_str(), m.block(c));
  outputs({"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
          int64_t{m.M} * m.M * m.M * m.M);
}

// Evaluates the energy from whatever the records hold at the time of the call, which is how a
// changed record shows up in a finite difference. Each call also rewrites the density records. A
// value of 3 selects MP3, 4 MP4(DQ), and any other value MP4(SDQ); the tests pass 5 for that.
double mp(int which, int No, int Nv) {
  double e = 0.0;
  // The kernels' output is caught and dropped. GoogleTest permits one stdout capture at a time, so
  // mp must not be called while a caller is capturing.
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

// Differences are taken for every input block that each method receives. MP3 and MP4(DQ) take no
// Fvo, Rvooo or Rvvvo, so their lists are shorter than the one for MP4(SDQ).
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
  // The lists run in parallel: entry k of the inputs belongs to entry k of the densities and entry
  // k of the index letters, for Fock and integral blocks alike. An entry added to one list needs
  // its partners at the same place.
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
  // With No = 2 and Nv = 3, n is 6, so the zeroed blocks have 6 elements for Fvo, 24 for Rvooo and
  // 54 for Rvvvo. They must be written after put_blocks, which stores nonzero values under the
  // same names.
  const int64_t n = int64_t{m.Nv} * m.No;
  put("Fvo", std::vector<double>(n, 0.0));
  put("Rvooo", std::vector<double>(n * m.No * m.No, 0.0));
  put("Rvvvo", std::vector<double>(n * m.Nv * m.Nv, 0.0));
  const double dq = mp(4, m.No, m.Nv), sdq = mp(5, m.No, m.Nv);
  // Requires a clearly nonzero correlation energy, since two vanishing energies would also agree
  // in the next check.
  EXPECT_LT(dq, -1e-3);
  EXPECT_NEAR(sdq, dq, 1e-13);
}

// A symmetric zeroth order near the Fock blocks.
std::vector<double> near(const std::vector<double>& F, int n, double shift) {
  std::vector<double> H = F;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      // Each pair gets one displacement, computed for j <= i and added to both triangles, so a
      // symmetric F gives a symmetric H. For i = 1, j = 0 it is 0.02 sin(2), about 0.0182; for i =
      // j = 0 with shift 0.05 it is 0.02 sin(1) + 0.05, about 0.0668.
      const double d = 0.02 * std::sin(1.0 + i + 3 * j) + (i == j ? shift : 0.0);
      H[i + n * j] += d;
      // The guard keeps a diagonal element from receiving d twice.
      if (i != j) H[j + n * i] += d;
    }
  return H;
}

// Evaluates the energy with a zeroth order separate from the Fock blocks, read from the records at
// each call. With virtual_energies the vector "ev" takes the place of both matrices "Hoo" and
// "Hvv", and "Xvv" is the one zeroth-order density passed; otherwise "Xoo" and "Xvv" both are. The
// caller creates these records first.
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
      // Stride 0 means the record is a plain vector of n diagonal energies, so there is no
      // off-diagonal element to move. Any other value means a full n x n matrix; its size is not
      // used. D is n x n in both cases.
      if (stride == 0 && i != j) continue;
      double e[2];
      for (int s = 0; s < 2; ++s) {
        // Each displacement starts from a fresh copy of H, so steps do not accumulate and no
        // rounding is left from adding and subtracting h.
        std::vector<double> X = H;
        if (stride == 0) {
          X[i] += s == 0 ? h : -h;
        } else {
          X[i + n * j] += s == 0 ? h : -h;
          // The mirrored element moves too, so that H stays symmetric; the guard stops a diagonal
          // element from moving by 2h.
          if (i != j) X[j + n * i] += s == 0 ? h : -h;
        }
        put(name, X);
        e[s] = energy();
      }
      // Puts the undisplaced record back, so the next block is differenced about the same point.
      put(name, H);
      // An off-diagonal step moves two elements, so the slope is the sum of both density elements;
      // a diagonal step moves one. For n = 2 the pair (1,0) expects D[1] + D[2], and the diagonal
      // element i = 1 expects D[3].
      const double want = i == j ? D[i * (n + 1)] : D[i + n * j] + D[j + n * i];
      EXPECT_NEAR((e[0] - e[1]) / (2 * h), want, 2e-7) << name << " " << i << j;
    }
}

TEST_F(Perturbation, Pt4WithTheFockZerothOrderIsMp4Sdq) {
  const MoModel m(2, 3, false, 59);
  put_blocks(m);
  // The zeroth order is set equal to the Fock blocks, off-diagonal elements included, so the
  // general routine has to reduce to the MP4(SDQ) one.
  put("Hoo", m.Foo);
  put("Hvv", m.Fvv);
  outputs({"Xoo", "Xvv", "ev"}, 64);
  EXPECT_NEAR(pt4(m.No, m.Nv, false), mp(5, m.No, m.Nv), 1e-13);
}

TEST_F(Perturbation, Pt4DensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 61);
  put_blocks(m);
  // Occupied and virtual blocks are displaced differently, so H differs from F in both and the
  // densities are tested away from the special case H = F.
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
  // The differences above leave the records as their last evaluation wrote them, which can be a
  // displaced point. This call recomputes Xoo and Xvv from the blocks in the store before they are
  // read.
  energy();
  // The densities are copied out first because every energy evaluation in zeroth_differences
  // writes to the same records.
  const std::vector<double> Xoo = qv_test::get("Xoo", 4), Xvv = qv_test::get("Xvv", 4);
  zeroth_differences("Hoo", Hoo, m.No, Xoo, 1, energy);
  zeroth_differences("Hvv", Hvv, m.Nv, Xvv, 1, energy);
}

TEST_F(Perturbation, Pt4VirtualEnergiesDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 67);
  put_blocks(m);
  std::vector<double> ev(m.Nv);
  // The shifts grow with a, 0.04 and 0.08 for the two virtuals, so ev is not Fvv's diagonal moved
  // by one constant.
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
  // Stride 0 selects the vector form: ev[a] is moved alone and compared with the diagonal element
  // Xvv[a * (Nv + 1)], which is element 0 or 3 here.
  zeroth_differences("ev", ev, m.Nv, qv_test::get("Xvv", 4), 0, energy);
}

// The MMP2 functional's gradient by Voo and Vvv and its Hessian column
// against central differences (symmetric pairs moved together).
TEST_F(Perturbation, Mmp2GradientAndHessianAreDifferences) {
  const MoModel m(2, 2, false, 89);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo(), Ro = m.block("oooo"), Rr = m.block("vovo"), Rv = m.block("vvvv");
  const std::vector<double> Voo = near(m.Foo, No, 0.05), Vvv = near(m.Fvv, Nv, -0.02);
  // Returns the functional at the given oo and vv blocks and fills the gradients there. The
  // integrals and Fock blocks stay fixed, so differences of the value isolate the dependence on
  // Voo and Vvv.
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
        // A symmetric unit direction: two ones for an off-diagonal pair, a single one on the
        // diagonal because both assignments then hit the same element.
        X[i + n * j] = X[j + n * i] = 1.0;
        std::vector<double> po = Voo, pv = Vvv, mo = Voo, mv = Vvv;
        // Both displaced points are built in one pass. The direction is zero in the block not
        // selected, so that block keeps its reference value.
        for (int64_t k = 0; k < No * No; ++k) po[k] += h * Xoo[k], mo[k] -= h * Xoo[k];
        for (int64_t k = 0; k < Nv * Nv; ++k) pv[k] += h * Xvv[k], mv[k] -= h * Xvv[k];
        // The displaced gradients have their own storage, because Goo and Gvv must keep the
        // gradient at the reference point for all directions.
        std::vector<double> Gp(No * No), Gm(No * No), Hp(Nv * Nv), Hm(Nv * Nv);
        const double ep = value(po, pv, Gp.data(), Hp.data()), em = value(mo, mv, Gm.data(), Hm.data());
        const std::vector<double>& G = block == 0 ? Goo : Gvv;
        EXPECT_NEAR((ep - em) / (2 * h), i == j ? G[i * (n + 1)] : G[i + n * j] + G[j + n * i], 1e-7)
            << "gradient " << block << i << j;
        // The Hessian is applied to the direction at the undisplaced point, where the central
        // difference of the two gradients is centred.
        r_EMMP2_gx1(m.Foo.data(), m.Fvv.data(), Ro.data(), R.data(), Rr.data(), Rv.data(), Voo.data(), Vvv.data(),
                    Xoo.data(), Xvv.data(), HXoo.data(), HXvv.data(), No, Nv);
        // Both output blocks are compared for each direction, so a step in Voo also tests its
        // effect on the gradient by Vvv, and the reverse.
        for (int64_t k = 0; k < No * No; ++k) EXPECT_NEAR((Gp[k] - Gm[k]) / (2 * h), HXoo[k], 1e-6) << "Hoo " << k;
        for (int64_t k = 0; k < Nv * Nv; ++k) EXPECT_NEAR((Hp[k] - Hm[k]) / (2 * h), HXvv[k], 1e-6) << "Hvv " << k;
      }
  }
}

// The second MMP2 functional (the CCD residual of T(V) in the Fock metric):
// its gradient by Voo and Vvv against central differences of its value.
TEST_F(Perturbation, Mmp2ResidualFunctionalGradientIsDifferences) {
  const MoModel m(2, 2, false, 91);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo(), Ro = m.block("oooo"), Rr = m.block("vovo"), Rv = m.block("vvvv");
  const std::vector<double> Voo = near(m.Foo, No, 0.05), Vvv = near(m.Fvv, Nv, -0.02);
  auto value = [&](const std::vector<double>& oo, const std::vector<double>& vv, double* Goo, double* Gvv) {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_EMMP2_g2(m.Foo.data(), m.Fvv.data(), Ro.data(), R.data(), Rr.data(), Rv.data(), oo.data(), vv.data(), Goo, Gvv,
               &e, No, Nv);
    testing::internal::GetCapturedStdout();
    return e;
  };
  std::vector<double> Goo(No * No), Gvv(Nv * Nv);
  const double e = value(Voo, Vvv, Goo.data(), Gvv.data());
  EXPECT_GT(e, 0.0);  // -<W|S_F W> = <W|F^-1 W> with F negative on the doubles: a positive measure
  const double h = 1e-5;
  double largest = 0.0;
  for (int block = 0; block < 2; ++block) {
    const int n = block == 0 ? No : Nv;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        std::vector<double> po = Voo, pv = Vvv, mo = Voo, mv = Vvv;
        // References select the block to move, so the same lines below serve both; the other block
        // stays at its reference in both points.
        std::vector<double>& p = block == 0 ? po : pv;
        std::vector<double>& q = block == 0 ? mo : mv;
        p[i + n * j] += h, q[i + n * j] -= h;
        if (i != j) p[j + n * i] += h, q[j + n * i] -= h;
        // The displaced calls pass null for the gradients, since the value is all that the
        // difference needs.
        const double d = (value(po, pv, nullptr, nullptr) - value(mo, mv, nullptr, nullptr)) / (2 * h);
        const std::vector<double>& G = block == 0 ? Goo : Gvv;
        const double g = i == j ? G[i * (n + 1)] : G[i + n * j] + G[j + n * i];
        largest = std::max(largest, std::fabs(g));
        EXPECT_NEAR(d, g, 1e-8) << "gradient " << block << i << j;
      }
  }
  EXPECT_GT(largest, 1e-4);  // a gradient far from zero, so that the comparison tells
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
  // The index a runs fastest, then b, i and j. The second sine is the first with a and b swapped
  // together with i and j, so partners are equal: with No = Nv = 2, (a,b,i,j) = (1,0,0,1) is
  // element 9 and its partner (0,1,1,0) is element 6.
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          Tref[a + Nv * (b + Nv * (i + No * j))] = 0.05 * std::sin(0.3 + a + 2 * b + 3 * i + 5 * j) +
                                                   0.05 * std::sin(0.3 + b + 2 * a + 3 * j + 5 * i);
  // Pass 0 fits the reference densities Dro and Drv, pass 1 the reference amplitudes Tref with the
  // Fock blocks. Both use the same directions and tolerances, and fit appears in the messages to
  // tell them apart.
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

// The factorised triples kernels of MP4T against the stored-triples
// references: M A (sci_F33TA) is G3(h T3(A)) (s_gx_E4T), with full Fock
// blocks; G (sci_G32TA) is the reference pair at A = 0 (s_g_E4T); the
// reference pair is half the gradient of the functional f (s_f_E4T) along
// antisymmetric directions; s_gnum_E4T prints that gradient and its
// differences alike and puts A back.
TEST_F(Perturbation, Mp4TriplesChecksAgreeWithFactorisedKernels) {
  const MoModel m(2, 2, false, 41);
  const int No = 2 * m.No, Nv = 2 * m.Nv;
  // Sizes in spin orbitals, twice the spatial counts. Here o = v = 4, so a1, a3 and L are 256 each
  // and L3, which is v^3 o^3, is 4096.
  const int64_t o = No, v = Nv, a1 = v * o * o * o, a3 = v * v * v * o, L = v * v * o * o, L3 = a3 * o * o;
  const std::vector<double> Foo = MoModel::spin_fock(m.Foo, m.No), Fvv = MoModel::spin_fock(m.Fvv, m.Nv);
  const std::vector<double> Rvooo = m.spin_block("vooo"), Rvvvo = m.spin_block("vvvo"), Rvvoo = m.spin_block("vvoo");
  std::vector<double> T2(L, 0.0), X3(L3, 0.0), fvo(v * o, 0.0);
  // The doubles come first because sci_H3T2 builds X3 from them. The fvo passed there is zero, so
  // X3 carries no singles Fock coupling.
  sci_T2(T2.data(), Rvvoo.data(), Foo.data(), Fvv.data(), 0.0, No, Nv);
  sci_H3T2(X3.data(), T2.data(), fvo.data(), Rvooo.data(), Rvvvo.data(), No, Nv);
  // Antisymmetric pairs: Avooo(a,i,j,k) = -Avooo(a,i,k,j), Avvvo(a,b,c,i) = -Avvvo(b,a,c,i).
  auto pair = [&](double phase, std::vector<double>& A1, std::vector<double>& A3) {
    // Clearing the arrays first leaves zeros where the two antisymmetric indices coincide, which
    // the loops below skip; antisymmetry demands zero there.
    A1.assign(a1, 0.0);
    A3.assign(a3, 0.0);
    for (int64_t k = 0; k < o; ++k)
      for (int64_t j = 0; j < k; ++j)
        for (int64_t i = 0; i < o; ++i)
          for (int64_t a = 0; a < v; ++a) {
            const double x = 0.1 * std::sin(phase + a + 3 * i + 7 * j + 11 * k);
            A1[a + v * (i + o * (j + o * k))] = x;
            A1[a + v * (i + o * (k + o * j))] = -x;
          }
    for (int64_t i = 0; i < o; ++i)
      for (int64_t c = 0; c < v; ++c)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < b; ++a) {
            const double x = 0.1 * std::cos(phase + 2 * a + 5 * b + c + 13 * i);
            A3[a + v * (b + v * (c + v * i))] = x;
            A3[b + v * (a + v * (c + v * i))] = -x;
          }
  };
  std::vector<double> A1, A3, D1, D3;
  pair(0.4, A1, A3);
  pair(1.9, D1, D3);
  auto near_all = [](const std::vector<double>& x, const std::vector<double>& y, double tol, const char* what) {
    double largest = 0.0;
    for (size_t k = 0; k < x.size(); ++k) {
      EXPECT_NEAR(x[k], y[k], tol) << what << " " << k;
      largest = std::max(largest, std::fabs(y[k]));
    }
    EXPECT_GT(largest, 1e3 * tol) << what;  // not a comparison of zeros
  };
  std::vector<double> F1(a1, 0.0), F3(a3, 0.0), S1(a1), S3(a3);
  sci_F33TA(F1.data(), F3.data(), A1.data(), A3.data(), T2.data(), Foo.data(), Fvv.data(), No, Nv);
  s_gx_E4T(S1.data(), S3.data(), Foo.data(), Fvv.data(), T2.data(), A1.data(), A3.data(), No, Nv);
  near_all(F1, S1, 1e-12, "M A vooo");
  near_all(F3, S3, 1e-12, "M A vvvo");
  std::vector<double> G1(a1, 0.0), G3(a3, 0.0), Z1(a1, 0.0), Z3(a3, 0.0);
  sci_G32TA(G1.data(), G3.data(), T2.data(), Rvooo.data(), Rvvvo.data(), No, Nv);
  // S1 and S3 still hold the previous product, so this comparison counts on s_g_E4T overwriting
  // its outputs. Z1 and Z3 supply the zero amplitudes.
  s_g_E4T(S1.data(), S3.data(), Foo.data(), Fvv.data(), X3.data(), T2.data(), Z1.data(), Z3.data(), No, Nv);
  near_all(G1, S1, 1e-12, "G vooo");
  near_all(G3, S3, 1e-12, "G vvvo");
  // df along D is 2 <R|D>.
  s_g_E4T(S1.data(), S3.data(), Foo.data(), Fvv.data(), X3.data(), T2.data(), A1.data(), A3.data(), No, Nv);
  // Contracts the reference pair at A with the direction D over all elements, counting both
  // members of each antisymmetric pair.
  double rd = 0.0;
  for (int64_t k = 0; k < a1; ++k) rd += S1[k] * D1[k];
  for (int64_t k = 0; k < a3; ++k) rd += S3[k] * D3[k];
  const double h = 1e-4;
  // Evaluates the functional at A + t D on copies, leaving A1 and A3 intact for the printed check
  // below.
  auto f_at = [&](double t) {
    std::vector<double> B1 = A1, B3 = A3;
    for (int64_t k = 0; k < a1; ++k) B1[k] += t * D1[k];
    for (int64_t k = 0; k < a3; ++k) B3[k] += t * D3[k];
    return s_f_E4T(Foo.data(), Fvv.data(), X3.data(), T2.data(), B1.data(), B3.data(), No, Nv);
  };
  // Makes sure the slope along D is not negligible before it is compared.
  EXPECT_GT(std::fabs(rd), 1e-4);
  EXPECT_NEAR((f_at(h) - f_at(-h)) / (2 * h), 2 * rd, 1e-9);
  // The printed check: four matrices, the analytic pair and its differences.
  std::vector<double> B1 = A1, B3 = A3;
  testing::internal::CaptureStdout();
  s_gnum_E4T(Foo.data(), Fvv.data(), X3.data(), T2.data(), B1.data(), B3.data(), No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::vector<double>> blocks;
  // A matrix starts after a ':' and runs to the next 'G', or to the end of the text for the last
  // one. With ':' at 3 and 'G' at 40 the numbers are read from characters 4 to 39.
  for (size_t at = out.find(':'); at != std::string::npos; at = out.find(':', at + 1)) {
    const size_t end = out.find('G', at);
    std::istringstream in(out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    blocks.emplace_back();
    double x;
    while (in >> x) blocks.back().push_back(x);
  }
  ASSERT_EQ(blocks.size(), 4u);
  ASSERT_EQ(blocks[0].size(), static_cast<size_t>(a1));
  ASSERT_EQ(blocks[1].size(), static_cast<size_t>(a3));
  // Analytic block s is compared with the difference block s + 2, that is 0 with 2 and 1 with 3.
  for (int s = 0; s < 2; ++s)
    for (size_t k = 0; k < blocks[s].size(); ++k) EXPECT_NEAR(blocks[s][k], blocks[s + 2][k], 2e-6) << s << " " << k;
  for (int64_t k = 0; k < a1; ++k) EXPECT_NEAR(B1[k], A1[k], 1e-15);
  for (int64_t k = 0; k < a3; ++k) EXPECT_NEAR(B3[k], A3[k], 1e-15);
}

// FcMMP2 on reference amplitudes that are the first-order doubles of
// F + 0.05 B0 - 0.03 B1: the fit gives those coefficients back (f = 0 is the
// minimum), "Voo:" is their sum of directions, the virtual block stays F's,
// and the blocks that enter with coefficient 0 change nothing.
TEST_F(Perturbation, FcMmp2RecoversItsCoefficients) {
  const MoModel m(2, 3, false, 53);
  const int No = m.No, Nv = m.Nv;
  const int64_t oo = No * No, vv = Nv * Nv;
  const std::vector<double> R = m.Rvvoo();
  std::vector<double> B0(oo), B1(oo);
  for (int i = 0; i < No; ++i)
    for (int j = 0; j <= i; ++j) {
      B0[i + No * j] = B0[j + No * i] = std::cos(1.0 + i + 2 * j);
      B1[i + No * j] = B1[j + No * i] = std::sin(0.5 + 3 * i - j);
    }
  std::vector<double> Hoo = m.Foo, Tref(R.size(), 0.0);
  // The target matrix whose first-order doubles become the reference; the fit sees it through Tref
  // alone, as Hoo itself is not stored.
  for (int64_t k = 0; k < oo; ++k) Hoo[k] += 0.05 * B0[k] - 0.03 * B1[k];
  rci_T2n(Tref.data(), R.data(), Hoo.data(), m.Fvv.data(), No, Nv);
  // Voo: blocks 0 and 1 arbitrary, 2 and 3 the directions; Vvv: three arbitrary blocks.
  std::vector<double> Voo(4 * oo), Vvv(3 * vv);
  // With oo = 4, elements 0 to 7 get these arbitrary values and the directions B0 and B1 follow at
  // 8 to 11 and 12 to 15. Recognisable values make later changes visible.
  for (int64_t k = 0; k < 2 * oo; ++k) Voo[k] = 0.3 + 0.01 * k;
  for (int64_t k = 0; k < oo; ++k) Voo[2 * oo + k] = B0[k], Voo[3 * oo + k] = B1[k];
  for (int64_t k = 0; k < 3 * vv; ++k) Vvv[k] = -0.2 + 0.02 * k;
  put("Foo", m.Foo);
  put("Fvv", m.Fvv);
  put("Rvvoo", R);
  put("Tvvoo", Tref);
  put("Voo", Voo);
  put("Vvv", Vvv);
  testing::internal::CaptureStdout();
  r_FcMMP2("Foo", "Fvv", "Voo", "Vvv", "Rvvoo", "Tvvoo", No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  // Takes the last "p:" in the output, so that of several printed sets of coefficients the final
  // one is read.
  std::istringstream in(out.substr(out.rfind("p:") + 2));
  double p0 = 0.0, p1 = 0.0;
  ASSERT_TRUE(in >> p0 >> p1);
  EXPECT_NEAR(p0, 0.05, 1e-7);
  EXPECT_NEAR(p1, -0.03, 1e-7);
  const std::vector<double> H = qv_test::get("Voo", 4 * oo), Hv = qv_test::get("Vvv", 3 * vv);
  for (int64_t k = 0; k < oo; ++k) EXPECT_NEAR(H[k], m.Foo[k] + p0 * B0[k] + p1 * B1[k], 1e-8);  // p printed to 1e-8
  // Exact equality is asked for because the virtual block has to come back as an unchanged copy.
  for (int64_t k = 0; k < vv; ++k) EXPECT_EQ(Hv[k], m.Fvv[k]);
  for (int64_t k = oo; k < 4 * oo; ++k) EXPECT_EQ(H[k], Voo[k]);  // the later blocks as they were
}

}  // namespace

}  // namespace qv
