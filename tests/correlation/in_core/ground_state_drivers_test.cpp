// The CIS, CID, CCD and CCSD drivers against independent references on model closed
// shells: the spin-orbital CIS spectrum is the spin-conserving unrestricted
// spectrum with the spin-flip one twice, and holds every restricted singlet;
// the restricted, spin-orbital and unrestricted CID energies agree; the
// alpha-beta CID is the whole CID for two electrons, and so is CCD; and
// every restricted
// density element is the finite-difference derivative of the energy by the
// block element of the same letters (with its images under the real-orbital
// symmetries of the integrals).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/in_core/ccd_drivers.hpp"
#include "correlation/in_core/ccsd_drivers.hpp"
#include "correlation/in_core/cid_drivers.hpp"
#include "correlation/in_core/cidd_drivers.hpp"
#include "correlation/in_core/cis_drivers.hpp"
#include "correlation/in_core/spin_ccsd.hpp"
#include "correlation/mo_methods/bench_checks.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using qv_test::Check;
using qv_test::finite_differences;
using qv_test::get;
using qv_test::MoModel;
using qv_test::outputs;
using qv_test::put;

// Every test gets its own record store. Drivers read their inputs and leave their results as named
// records, so several calls in one test work on the same records, while a test starts with a newly
// opened store.
class Drivers : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Collects the numbers printed straight after the first occurrence of the given text. Extraction
// skips blanks and newlines and ends at the first token that is not a number, so trailing prose
// ends the list without an error.
std::vector<double> column(const std::string& out, const char* after) {
  std::vector<double> v;
  std::istringstream in(out.substr(out.find(after) + std::string(after).size()));
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// The unrestricted records of a closed shell: both spins the same.
void put_unrestricted(const MoModel& m) {
  put("u_Foo", m.Foo);
  put("u_Fvv", m.Fvv);
  for (const char* c : {"oooo", "vvoo", "vovo", "vvvv"}) {
    // Same-spin records hold the block from same_spin_block, opposite-spin ones the plain spatial
    // block. No beta records are written, because in a closed shell they would equal the alpha
    // ones; uci_in names the alpha record twice instead.
    put((std::string("u_R") + c + "aa").c_str(), m.same_spin_block(c));
    put((std::string("u_R") + c + "ab").c_str(), m.block(c));
  }
}

// The slots are positional and match those of uci_out: two Foo, two Fvv, then aa, bb, ab for each
// class, with vovo having a fourth slot, ba. That makes 4 + 3 + 3 + 4 + 3 = 17 names. Where spins
// are interchangeable the same record fills both slots.
UciBlocks uci_in() {
  return {{"u_Foo", "u_Foo", "u_Fvv", "u_Fvv", "u_Rooooaa", "u_Rooooaa", "u_Rooooab", "u_Rvvooaa", "u_Rvvooaa",
           "u_Rvvooab", "u_Rvovoaa", "u_Rvovoaa", "u_Rvovoab", "u_Rvovoab", "u_Rvvvvaa", "u_Rvvvvaa",
           "u_Rvvvvab"}};
}

// Unlike the inputs, every output slot has its own record, since a driver writing both spins to
// one name would overwrite the first. The records are declared here, so the call has to come
// before the driver runs.
UciBlocks uci_out(int No, int Nv) {
  UciBlocks o{{"uDooa", "uDoob", "uDvva", "uDvvb", "uPooooaa", "uPoooobb", "uPooooab", "uPvvooaa", "uPvvoobb",
               "uPvvooab", "uPvovoaa", "uPvovobb", "uPvovoab", "uPvovoba", "uPvvvvaa", "uPvvvvbb", "uPvvvvab"}};
  // Four indices, each below max(No, Nv), bound every block, including the two-index ones: No = 2
  // and Nv = 3 give 81 elements. The leading int64_t keeps the whole product in 64 bits.
  const int64_t big = int64_t{std::max(No, Nv)} * std::max(No, Nv) * std::max(No, Nv) * std::max(No, Nv);
  for (const char* n : o.name) outputs({n}, big);
  return o;
}

// The counts have to close: 2 * 2 occupied times 2 * 3 virtual spin orbitals give n = 24 roots.
// The unrestricted driver supplies 12 spin-conserving ones, and the 6 spin-flip roots, entered
// twice, supply the other 12.
TEST_F(Drivers, CisSpectraOfTheSpinCases) {
  const MoModel m(2, 3, false, 21);
  const int No = m.No, Nv = m.Nv, n = 4 * No * Nv;
  put("s_Foo", MoModel::spin_fock(m.Foo, No));
  put("s_Fvv", MoModel::spin_fock(m.Fvv, Nv));
  put("s_Rvovo", m.spin_block("vovo"));
  std::vector<double> spin(n);
  testing::internal::CaptureStdout();
  // One call per root, with k choosing the root. The later comparison uses spin[k] unsorted, so it
  // also requires that the roots come out in ascending order of k.
  for (int k = 0; k < n; ++k) s_ECIS("s_Foo", "s_Fvv", "s_Rvovo", &spin[k], 2 * No, 2 * Nv, -1, k);
  testing::internal::GetCapturedStdout();

  put_unrestricted(m);
  testing::internal::CaptureStdout();
  // This driver takes no pointer for its energies, so its output is captured and the roots are
  // parsed from the text.
  u_ECIS("u_Foo", "u_Foo", "u_Fvv", "u_Fvv", "u_Rvovoaa", "u_Rvovoaa", "u_Rvvooab", "u_Rvvooab", No, No, Nv, Nv,
         2 * No * Nv);
  std::vector<double> both = column(testing::internal::GetCapturedStdout(), "E(CIS):");
  // An assertion rather than an expectation: with fewer roots the comparison loop below would
  // index past the end of the merged list.
  ASSERT_EQ(static_cast<int>(both.size()), 2 * No * Nv);
  testing::internal::CaptureStdout();
  for (int k = 0; k < No * Nv; ++k) {
    double e = 0.0;
    u_ECISM("u_Foo", "u_Fvv", "u_Rvovoab", "x", "x", "x", &e, No, Nv, 0, k);
    // Pushed twice because flipping alpha to beta and beta to alpha give the same energy when both
    // spins share their orbitals.
    both.push_back(e);
    both.push_back(e);
  }
  testing::internal::GetCapturedStdout();
  std::sort(both.begin(), both.end());
  // Half of the merged values were read back from printed text and carry its rounding, so the
  // tolerance is wider than the 1e-10 used for the singlets, which are returned as doubles.
  for (int k = 0; k < n; ++k) EXPECT_NEAR(spin[k], both[k], 6e-9) << k;

  put("r_Foo", m.Foo);
  put("r_Fvv", m.Fvv);
  put("r_Rvovo", m.block("vovo"));
  put("r_Rvvoo", m.block("vvoo"));
  outputs({"Doo", "Dvv", "Pvovo", "Pvvoo"}, int64_t{No} * Nv * No * Nv);
  testing::internal::CaptureStdout();
  for (int k = 0; k < No * Nv; ++k) {
    double e = 0.0;
    r_ECIS("r_Foo", "r_Fvv", "r_Rvovo", "r_Rvvoo", "Doo", "Dvv", "Pvovo", "Pvvoo", &e, No, Nv, k);
    // The restricted driver gives singlets only, 6 of the 24 levels, so root k has no fixed
    // position in the spin-orbital list. Each one is matched to its nearest level, starting from a
    // distance larger than any that can occur.
    double nearest = 1e9;
    for (double x : spin) nearest = std::min(nearest, std::abs(x - e));
    EXPECT_LT(nearest, 1e-10) << "singlet " << k;
  }
  testing::internal::GetCapturedStdout();
}

// Each density comes from the same driver call as its energy, so energy and density are tested as
// a consistent pair for one root at a time.
TEST_F(Drivers, RestrictedCisDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 3, false, 4);
  const int No = m.No, Nv = m.Nv;
  put("r_Foo", m.Foo);
  put("r_Fvv", m.Fvv);
  put("r_Rvovo", m.block("vovo"));
  put("r_Rvvoo", m.block("vvoo"));
  outputs({"Doo", "Dvv", "Pvovo", "Pvvoo"}, int64_t{No} * Nv * No * Nv);
  // The lowest singlet and the next: both non-degenerate here.
  for (int k : {0, 1}) {
    // The function takes no arguments: it rereads the named records on each call, so a change to a
    // stored integral is the only way to alter its result. It also rewrites the density records as
    // a side effect. Output is captured because the driver prints on every evaluation.
    auto energy = [&] {
      double e = 0.0;
      testing::internal::CaptureStdout();
      r_ECIS("r_Foo", "r_Fvv", "r_Rvovo", "r_Rvvoo", "Doo", "Dvv", "Pvovo", "Pvvoo", &e, No, Nv, k);
      testing::internal::GetCapturedStdout();
      return e;
    };
    // The lists pair up by position: r_Foo with Doo and "oo", r_Rvovo with Pvovo and "vovo".
    // Reordering one list without its two partners would compare a derivative with the wrong
    // density.
    finite_differences(m, {{"r_Foo", "r_Fvv"}, {"Doo", "Dvv"}, {"oo", "vv"}, {"r_Rvovo", "r_Rvvoo"}, {"Pvovo", "Pvvoo"},
                           {"vovo", "vvoo"}},
                       energy, 2e-7);
  }
}

TEST_F(Drivers, RestrictedCidDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 8);
  const int No = m.No, Nv = m.Nv;
  put("r_Foo", m.Foo);
  put("r_Fvv", m.Fvv);
  for (const char* c : {"oooo", "vvoo", "vovo", "vvvv"}) put((std::string("r_R") + c).c_str(), m.block(c));
  // One generous length for all six records: with two occupied and two virtual orbitals the
  // largest block has 2^4 = 16 elements, against 256 reserved.
  outputs({"Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, 16 * 16);
  // Both values of the driver's last argument are checked, each with densities from its own runs.
  for (int mm : {0, 1}) {
    auto energy = [&] {
      double e = 0.0;
      testing::internal::CaptureStdout();
      r_ECID("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
             "Pvvvv", &e, No, Nv, mm);
      testing::internal::GetCapturedStdout();
      return e;
    };
    // Here the order is oooo, vvoo, vovo, vvvv in all three four-index lists. It differs from
    // kClasses, which is harmless because only agreement between the lists matters.
    finite_differences(m, {{"r_Foo", "r_Fvv"}, {"Doo", "Dvv"}, {"oo", "vv"}, {"r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv"},
                           {"Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, {"oooo", "vvoo", "vovo", "vvvv"}},
                       energy, 2e-7);
  }
}

TEST_F(Drivers, CidEnergyOfTheSpinCases) {
  const MoModel m(2, 3, false, 13);
  const int No = m.No, Nv = m.Nv;
  put("r_Foo", m.Foo);
  put("r_Fvv", m.Fvv);
  for (const char* c : {"oooo", "vvoo", "vovo", "vvvv"}) put((std::string("r_R") + c).c_str(), m.block(c));
  // The restricted and spin-orbital drivers write to the same output names, so the length follows
  // the larger case: 2 * 3 = 6 virtual spin orbitals give 6^4 = 1296 elements for vvvv. The second
  // run overwrites the first, and only the energies are compared.
  const int64_t big = 6 * 6 * 6 * 6;
  outputs({"Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, big);
  double er = 0.0, es = 0.0, eu = 0.0;
  testing::internal::CaptureStdout();
  r_ECID("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
         "Pvvvv", &er, No, Nv, 0);
  put("s_Foo", MoModel::spin_fock(m.Foo, No));
  put("s_Fvv", MoModel::spin_fock(m.Fvv, Nv));
  for (const char* c : {"oooo", "vvoo", "vovo", "vvvv"}) put((std::string("s_R") + c).c_str(), m.spin_block(c));
  s_ECID("s_Foo", "s_Fvv", "s_Roooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
         "Pvvvv", &es, 2 * No, 2 * Nv);
  put_unrestricted(m);
  u_ECID(uci_in(), uci_out(No, Nv), &eu, No, No, Nv, Nv);
  testing::internal::GetCapturedStdout();
  // Keeps the two equalities below from passing on three energies that are all zero.
  EXPECT_LT(er, -1e-3);
  EXPECT_NEAR(es, er, 1e-10);
  EXPECT_NEAR(eu, er, 1e-9);
}

// Two electrons: no same-spin pairs, so the alpha-beta CID is all of CID.
TEST_F(Drivers, AlphaBetaCidIsCidForTwoElectrons) {
  const MoModel m(1, 4, false, 17);
  put_unrestricted(m);
  double e = 0.0, eab = 0.0;
  testing::internal::CaptureStdout();
  // Both drivers write to the same records, and uci_out declares them again for the second call.
  // Only the energies outlive the pair of calls.
  u_ECID(uci_in(), uci_out(1, 4), &e, 1, 1, 4, 4);
  u_ECIDab(uci_in(), uci_out(1, 4), &eab, 1, 1, 4, 4);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(e, -1e-4);
  EXPECT_NEAR(eab, e, 1e-10);
}

// Declares the amplitude record Tvvoo as well as the densities, so ccd() can run only after this.
// The later calls in a test reuse the records and overwrite the results.
void put_restricted(const MoModel& m) {
  put("r_Foo", m.Foo);
  put("r_Fvv", m.Fvv);
  for (const char* c : {"oooo", "vvoo", "vovo", "vvvv"}) put((std::string("r_R") + c).c_str(), m.block(c));
  const int64_t big = int64_t{m.M} * m.M * m.M * m.M;
  outputs({"Tvvoo", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, big);
}

// One entry point for three variants: 0 and 1 are passed on as the last argument of r_ECCD, and 2
// selects r_ESCCD. The energy is returned, while amplitudes and densities stay in the store for
// the caller to inspect.
double ccd(int No, int Nv, int which) {
  double e = 0.0;
  testing::internal::CaptureStdout();
  if (which == 2)
    r_ESCCD("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Tvvoo", "Doo", "Dvv", "Poooo", "Pvvoo",
            "Pvovo", "Pvvvv", &e, No, Nv);
  else
    r_ECCD("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Tvvoo", "Doo", "Dvv", "Poooo", "Pvvoo",
           "Pvovo", "Pvvvv", &e, No, Nv, which);
  testing::internal::GetCapturedStdout();
  return e;
}

// The densities of the CCD functional (left-hand amplitudes) and of the
// symmetric functional are the derivatives of their stationary values.
TEST_F(Drivers, RestrictedCcdDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 19);
  put_restricted(m);
  // All three variants run on the same integrals. Each evaluation solves again from the stored
  // records, so the densities left by one variant do not enter the energy of the next.
  for (int which : {0, 1, 2})
    finite_differences(m, {{"r_Foo", "r_Fvv"}, {"Doo", "Dvv"}, {"oo", "vv"}, {"r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv"},
                           {"Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, {"oooo", "vvoo", "vovo", "vvvv"}},
                       [&] { return ccd(m.No, m.Nv, which); }, 2e-7);
}

// One occupied orbital: T2^2 has no doubles part, so CCD is CID.
TEST_F(Drivers, CcdIsCidForTwoElectrons) {
  const MoModel m(1, 4, false, 23);
  put_restricted(m);
  double cid = 0.0;
  testing::internal::CaptureStdout();
  r_ECID("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
         "Pvvvv", &cid, 1, 4, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(cid, -1e-4);
  // Reuses the integrals stored for the CID run. Both r_ECCD variants have to reproduce the CID
  // value, since the term that separates them is absent here.
  EXPECT_NEAR(ccd(1, 4, 0), cid, 1e-10);
  EXPECT_NEAR(ccd(1, 4, 1), cid, 1e-10);
}

// This order is a contract: SpinBlocks::R is indexed by it, and the CCSD density lists follow it.
// Index 2 is vvoo and index 3 is vovo.
constexpr const char* kClasses[6] = {"oooo", "vooo", "vvoo", "vovo", "vvvo", "vvvv"};

void put_ccsd(const MoModel& m) {
  put("r_Foo", m.Foo);
  put("r_Fvo", m.Fvo);
  put("r_Fvv", m.Fvv);
  for (const char* c : kClasses) put((std::string("r_R") + c).c_str(), m.block(c));
  const int64_t big = int64_t{m.M} * m.M * m.M * m.M;
  outputs({"Tvo", "Tvvoo", "Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"}, big);
}

// The names have to be those declared by put_ccsd, in the order oo, vo, vv and then kClasses. The
// drivers receive them by position, and CcsdParametrisationsAgree walks the same list to read the
// results back.
const RciDensities kDensities{{"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"}};

// CCSD with its left-hand equations and densities; form 1 the cluster-amplitude parametrisation.
double ccsd(int No, int Nv, int form) {
  double e = 0.0;
  testing::internal::CaptureStdout();
  if (form == 0) {
    r_ECCSD("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv", "Tvo",
            "Tvvoo", &e, No, Nv);
    r_E1CCSD("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv",
             kDensities, "Tvo", "Tvvoo", "r_Fvo", "r_Rvvoo", &e, No, Nv, 0);
  } else {
    r_ECCSD_1("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv",
              "Tvo", "Tvvoo", &e, No, Nv);
    // In this form the second driver is given no energy pointer, so the value returned is the one
    // from r_ECCSD_1.
    r_E1CCSD_1("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv",
               kDensities, "Tvo", "Tvvoo", "r_Fvo", "r_Rvvoo", No, Nv, 0);
  }
  testing::internal::GetCapturedStdout();
  return e;
}

TEST_F(Drivers, RestrictedCcsdDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 29);
  put_ccsd(m);
  // Unlike the CID and CCD tests, this one includes the blocks with an odd number of virtual
  // indices, vo, vooo and vvvo, through which the singles enter.
  finite_differences(m,
                     {{"r_Foo", "r_Fvo", "r_Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     [&] { return ccsd(m.No, m.Nv, 0); }, 2e-7);
}

// Same two steps as ccsd(): amplitudes first, then the densities made from them. The energy comes
// from the first call alone, and put_ccsd must already have declared the records.
double qcisd(int No, int Nv) {
  double e = 0.0;
  testing::internal::CaptureStdout();
  r_EQCISD("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv", "Tvo",
           "Tvvoo", &e, No, Nv);
  r_E1QCISD("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", 1e-11, "r_Rvovo", "r_Rvvvo", "r_Rvvvv",
            kDensities, "Tvo", "Tvvoo", "r_Fvo", "r_Rvvoo", No, Nv, 0);
  testing::internal::GetCapturedStdout();
  return e;
}

TEST_F(Drivers, RestrictedQcisdDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 71);
  put_ccsd(m);
  finite_differences(m,
                     {{"r_Foo", "r_Fvo", "r_Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     [&] { return qcisd(m.No, m.Nv); }, 2e-7);
}

// Two electrons: CCSD and QCISD are both the exact (CISD) energy.
TEST_F(Drivers, QcisdIsCcsdForTwoElectrons) {
  const MoModel m(1, 4, false, 73);
  put_ccsd(m);
  // The energy is kept in a variable because the QCISD run below overwrites the shared amplitude
  // and density records.
  const double e = ccsd(1, 4, 0);
  EXPECT_LT(e, -1e-4);
  EXPECT_NEAR(qcisd(1, 4), e, 1e-10);
}

// Both parametrisations: one energy, C = T2 + T1 T1, the same densities.
TEST_F(Drivers, CcsdParametrisationsAgree) {
  const MoModel m(2, 3, false, 31);
  const int No = m.No, Nv = m.Nv;
  const int64_t n1 = No * Nv, L = n1 * n1;
  put_ccsd(m);
  const double e0 = ccsd(No, Nv, 0);
  // Copied out before the second run, which stores its own amplitudes under the same names.
  // Reading them later would compare form 1 with itself.
  const std::vector<double> T1 = get("Tvo", n1), C = get("Tvvoo", L);
  std::vector<std::vector<double>> D0;
  // Each record is read at the full length declared by put_ccsd, not at the size of its block, so
  // one length serves all nine.
  for (const char* d : kDensities.name) D0.push_back(get(d, m.M * m.M * m.M * m.M));
  const double e1 = ccsd(No, Nv, 1);
  EXPECT_LT(e0, -1e-3);
  EXPECT_NEAR(e1, e0, 1e-11);
  const std::vector<double> t1 = get("Tvo", n1), T2 = get("Tvvoo", L);
  for (int64_t k = 0; k < n1; ++k) EXPECT_NEAR(t1[k], T1[k], 1e-10);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) {
          // The first index runs fastest: a, b, i, j. With No = 2 and Nv = 3, the element a = 1, b
          // = 2, i = 0, j = 1 lies at 1 + 3 * (2 + 3 * (0 + 2 * 1)) = 25 of 36.
          const int64_t p = a + Nv * (b + Nv * (i + int64_t{No} * j));
          // For spatial orbitals the singles enter as a plain product. The spin-orbital tests need
          // the antisymmetrised form P instead.
          EXPECT_NEAR(C[p], T2[p] + T1[a + Nv * i] * T1[b + Nv * j], 1e-10);
        }
  for (size_t d = 0; d < D0.size(); ++d) {
    const std::vector<double> D1 = get(kDensities.name[d], D0[d].size());
    for (size_t k = 0; k < D1.size(); ++k) EXPECT_NEAR(D1[k], D0[d][k], 1e-9) << kDensities.name[d] << " " << k;
  }
}

// The spin-orbital blocks of a model closed shell, as arrays.
struct SpinBlocks {
  int No, Nv;
  std::vector<double> Foo, Fvo, Fvv, R[6];  // oooo, vooo, vvoo, vovo, vvvo, vvvv
  explicit SpinBlocks(const MoModel& m) : No(2 * m.No), Nv(2 * m.Nv) {
    Foo = MoModel::spin_fock(m.Foo, m.No);
    Fvv = MoModel::spin_fock(m.Fvv, m.Nv);
    Fvo.assign(int64_t{Nv} * No, 0.0);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a)
        if (a / m.Nv == i / m.No) Fvo[a + Nv * i] = m.Fvo[a % m.Nv + m.Nv * (i % m.No)];
    for (int c = 0; c < 6; ++c) R[c] = m.spin_block(kClasses[c]);
  }
  void put_all() const {
    put("s_Foo", Foo);
    put("s_Fvo", Fvo);
    put("s_Fvv", Fvv);
    for (int c = 0; c < 6; ++c) put((std::string("s_R") + kClasses[c]).c_str(), R[c]);
  }
  // Evaluates the energy and both residuals at the given amplitudes without solving anything. The
  // caller provides No * Nv elements for G1 and T1 and the square of that for G2 and T2.
  void residual(bool factorised, double* E, double* G1, double* G2, const double* T1, const double* T2) const {
    auto f = factorised ? sci_G_CCSD_0 : sci_G_CCSD;
    // The kernels take vovo before vvoo, so R[3] precedes R[2]. Passing R in index order would
    // swap two blocks without a compile error, as all are plain pointers.
    f(E, G1, G2, T1, T2, Foo.data(), Fvo.data(), Fvv.data(), R[0].data(), R[1].data(), R[3].data(), R[2].data(),
      R[4].data(), R[5].data(), No, Nv);
  }
};

// An antisymmetric doubles array from a smooth generic function.
std::vector<double> antisymmetric(int No, int Nv, double scale) {
  std::vector<double> T(int64_t{No} * No * Nv * Nv);
  auto f = [](int a, int b, int i, int j) { return std::sin(0.7 * a + 1.3 * b + 2.1 * i + 0.4 * j + 0.3); };
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          T[a + Nv * (b + Nv * (i + int64_t{No} * j))] =
              scale * (f(a, b, i, j) - f(b, a, i, j) - f(a, b, j, i) + f(b, a, j, i));
  return T;
}

// The amplitudes are arbitrary and not a solution, so the residuals do not vanish. The two kernels
// therefore have to agree as functions of T, a stronger test than agreeing at convergence.
TEST_F(Drivers, SpinOrbitalCcsdResidualsAndJacobian) {
  const MoModel m(2, 2, false, 37);
  const SpinBlocks s(m);
  const int No = s.No, Nv = s.Nv;
  const int64_t n1 = No * Nv, L = n1 * n1;
  std::vector<double> T1(n1), U1(n1);
  for (int64_t k = 0; k < n1; ++k) {
    T1[k] = 0.05 * std::cos(1.0 + k);
    U1[k] = 0.1 * std::sin(2.0 + 3 * k);
  }
  const std::vector<double> T2 = antisymmetric(No, Nv, 0.02), U2 = antisymmetric(No, Nv, -0.03);
  std::vector<double> G1(n1), G2(L), H1(n1), H2(L);
  double e = 0.0, f = 0.0;
  s.residual(true, &e, G1.data(), G2.data(), T1.data(), T2.data());
  s.residual(false, &f, H1.data(), H2.data(), T1.data(), T2.data());
  EXPECT_NEAR(e, f, 1e-14);
  for (int64_t k = 0; k < n1; ++k) EXPECT_NEAR(G1[k], H1[k], 1e-13);
  for (int64_t k = 0; k < L; ++k) EXPECT_NEAR(G2[k], H2[k], 1e-13);
  // The Jacobian along U against central differences of the residual.
  std::vector<double> V1(n1), V2(L);
  // Differentiates at the point (T1, T2) along the direction (U1, U2), giving one matrix-vector
  // product and not the full matrix.
  sci_GX_CCSD_0(V1.data(), V2.data(), T1.data(), T2.data(), U1.data(), U2.data(), s.Foo.data(), s.Fvo.data(),
                s.Fvv.data(), s.R[0].data(), s.R[1].data(), s.R[3].data(), s.R[2].data(), s.R[4].data(),
                s.R[5].data(), No, Nv);
  // The central difference has an error of order h^2 = 1e-8, further reduced by the small
  // direction U, while rounding adds roughly 1e-16 / 1e-4 = 1e-12. A much smaller step would let
  // rounding take over.
  const double h = 1e-4;
  std::vector<double> Tp1 = T1, Tm1 = T1, Tp2 = T2, Tm2 = T2, P1(n1), P2(L), M1(n1), M2(L);
  for (int64_t k = 0; k < n1; ++k) Tp1[k] += h * U1[k], Tm1[k] -= h * U1[k];
  for (int64_t k = 0; k < L; ++k) Tp2[k] += h * U2[k], Tm2[k] -= h * U2[k];
  s.residual(true, &e, P1.data(), P2.data(), Tp1.data(), Tp2.data());
  s.residual(true, &e, M1.data(), M2.data(), Tm1.data(), Tm2.data());
  for (int64_t k = 0; k < n1; ++k) EXPECT_NEAR((P1[k] - M1[k]) / (2 * h), V1[k], 1e-8);
  for (int64_t k = 0; k < L; ++k) EXPECT_NEAR((P2[k] - M2[k]) / (2 * h), V2[k], 1e-8);
}

// A closed shell: the spin-orbital CCSD energy is the restricted one.
TEST_F(Drivers, SpinOrbitalCcsdIsRestrictedOnAClosedShell) {
  const MoModel m(2, 2, false, 41);
  put_ccsd(m);
  const double er = ccsd(m.No, m.Nv, 0);
  const SpinBlocks s(m);
  s.put_all();
  double es = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo", "Tvvoo",
          &es, s.No, s.Nv);
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  // put_ccsd declared the amplitudes and densities but not the Z records, which the density driver
  // needs in addition.
  outputs({"Zvo", "Zvvoo"}, int64_t{s.No} * s.No * s.Nv * s.Nv);
  // Has to follow s_ECCSD, whose converged Tvo and Tvvoo it takes as input. The capture stays open
  // across both calls, and the HD= value is then parsed from the joint text.
  s_E1CCSD("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo", "Tvvoo",
           "Zvo", "Zvvoo", D, s.No, s.Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(er, -1e-3);
  EXPECT_NEAR(es, er, 1e-10);
  // The trace of the blocks with the densities of the Lagrangian is its value, the energy.
  EXPECT_NEAR(std::stod(out.substr(out.find("HD=") + 3)), es, 1e-11);
}

// The coefficient form: the same energy, C = T2 + P, and HD = E.
TEST_F(Drivers, SpinOrbitalCcsdCoefficientForm) {
  const MoModel m(1, 2, false, 43);
  const SpinBlocks s(m);
  s.put_all();
  const int No = s.No, Nv = s.Nv;
  const int64_t n1 = No * Nv, L = n1 * n1;
  outputs({"Tvo", "Tvvoo", "Zvo", "Zvvoo"}, L);
  outputs({"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"}, L * L);
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  double e = 0.0, e2 = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo", "Tvvoo",
          &e, No, Nv);
  // Saved now because s_ECCSD_2 reuses both records and leaves C, not T2, in Tvvoo.
  const std::vector<double> T1 = get("Tvo", n1), T2 = get("Tvvoo", L);
  s_ECCSD_2("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo",
            "Tvvoo", &e2, No, Nv);
  testing::internal::GetCapturedStdout();
  // A fresh capture, so that the text searched for HD= holds the output of s_E1CCSD_2 alone.
  testing::internal::CaptureStdout();
  s_E1CCSD_2("s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv", "Tvo",
             "Tvvoo", "Zvo", "Zvvoo", D, No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(e, -1e-4);
  EXPECT_NEAR(e2, e, 1e-11);
  EXPECT_NEAR(std::stod(out.substr(out.find("HD=") + 3)), e, 1e-11);
  const std::vector<double> C = get("Tvvoo", L);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) {
          const int64_t p = a + Nv * (b + Nv * (i + int64_t{No} * j));
          // Antisymmetric under exchange of i with j or of a with b, as spin-orbital doubles must
          // be, and zero when either pair coincides.
          const double P = T1[a + Nv * i] * T1[b + Nv * j] - T1[a + Nv * j] * T1[b + Nv * i];
          EXPECT_NEAR(C[p], T2[p] + P, 1e-10);
        }
}

// The check driver with explicit triples and quadruples (four occupied and
// four virtual spin orbitals, so that both reach the doubles): its one pass
// from first order gives the Rayleigh quotient E + <G|T> / (1 + <T|T>) of the
// factorised residual G (sci_G_CCSD_0), and each probed product density
// equals the density kernels' block.
TEST_F(Drivers, SpinOrbitalCcsdExplicitProductsCheck) {
  const MoModel m(2, 2, false, 47);
  const SpinBlocks s(m);
  s.put_all();
  const int No = s.No, Nv = s.Nv;
  const int64_t n1 = No * Nv, L = n1 * n1;
  const char* in[9] = {"s_Foo", "s_Fvo", "s_Fvv", "s_Roooo", "s_Rvooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvo", "s_Rvvvv"};
  const char* D[9] = {"Doo", "Dvo", "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"};
  double e = 0.0;
  testing::internal::CaptureStdout();
  s_ECCSD_n8(in, D, &e, No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  // The reference: first-order T1 and C, T2 = C - P.
  std::vector<double> T1(n1, 0.0), C(L, 0.0), G1(n1), G2(L);
  sci_T1(T1.data(), s.Fvo.data(), s.Foo.data(), s.Fvv.data(), 0.0, No, Nv);
  sci_T2(C.data(), s.R[2].data(), s.Foo.data(), s.Fvv.data(), 0.0, No, Nv);
  // The residual kernel expects cluster amplitudes, but the quotient is formed with the
  // coefficients C, so both arrays are kept and the singles product is removed from this copy
  // only.
  std::vector<double> T2 = C;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a)
          T2[a + Nv * (b + Nv * (i + int64_t{No} * j))] -=
              T1[a + Nv * i] * T1[b + Nv * j] - T1[a + Nv * j] * T1[b + Nv * i];
  double e0 = 0.0;
  s.residual(true, &e0, G1.data(), G2.data(), T1.data(), T2.data());
  double gt = 0.0, n = 0.0;
  for (int64_t k = 0; k < n1; ++k) gt += G1[k] * T1[k], n += T1[k] * T1[k];
  // The loop runs over all a, b, i, j, which counts each distinct double excitation four times,
  // once per exchange of a with b and i with j. The factor 0.25 undoes this in both the overlap
  // and the norm; singles need no factor.
  for (int64_t k = 0; k < L; ++k) gt += 0.25 * G2[k] * C[k], n += 0.25 * C[k] * C[k];
  // Makes sure the correction is large enough to matter. With gt near zero the next check could
  // not tell the quotient from the bare energy e0.
  EXPECT_GT(std::fabs(gt), 1e-5);
  EXPECT_NEAR(e, e0 + gt / (1 + n), 1e-13);
  // The printed blocks, label by label.
  std::vector<std::pair<std::string, std::vector<double>>> blocks;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // A label is a line that ends in a colon and has no space, such as "Doo:". Everything before
    // the first label is skipped, and later lines add their leading numbers to the most recent
    // block.
    if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos) {
      blocks.push_back({line.substr(0, line.size() - 1), {}});
      continue;
    }
    if (blocks.empty()) continue;
    std::istringstream row(line);
    for (double x; row >> x;) blocks.back().second.push_back(x);
  }
  const char* labels[] = {"Doo", "Dvv", "Dvo", "Dvo", "Pvooo", "Pvooo", "Pvooo",
                          "Pvvvo", "Pvvvo", "Pvvvo", "Pvvoo", "Pvvoo", "Pvvoo"};
  ASSERT_EQ(blocks.size(), 13u);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(blocks[k].first, labels[k]);
  // Analytic against probed: Dvo once, the P blocks after antisymmetrisation.
  for (const auto& [analytic, probed] : {std::pair{2, 3}, {4, 6}, {7, 9}, {10, 12}}) {
    const std::vector<double>&x = blocks[analytic].second, &y = blocks[probed].second;
    ASSERT_EQ(x.size(), y.size()) << labels[analytic];
    double largest = 0.0;
    for (size_t k = 0; k < x.size(); ++k) {
      EXPECT_NEAR(x[k], y[k], 2e-8) << labels[analytic] << " " << k;
      largest = std::max(largest, std::fabs(x[k]));
    }
    // Without this, two blocks of zeros would count as agreement.
    EXPECT_GT(largest, 1e-6) << labels[analytic];  // printed to 1e-8
  }
}

// Linear CCD and CCD with its fourth-order singles: the densities are the
// derivatives of their energies.
TEST_F(Drivers, LinearCcdAndCcd4sDensitiesAreEnergyDerivatives) {
  const MoModel m(2, 2, false, 79);
  put_ccsd(m);
  // Uses only part of what put_ccsd stores: the Fvo, vooo and vvvo integrals and the amplitude
  // records play no role in this call.
  auto ccd1 = [&] {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_ECCD1("r_Foo", "r_Fvv", "r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
            "Pvvvv", &e, m.No, m.Nv, 1);
    testing::internal::GetCapturedStdout();
    return e;
  };
  finite_differences(m,
                     {{"r_Foo", "r_Fvv"},
                      {"Doo", "Dvv"},
                      {"oo", "vv"},
                      {"r_Roooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvv"},
                      {"Poooo", "Pvvoo", "Pvovo", "Pvvvv"},
                      {"oooo", "vvoo", "vovo", "vvvv"}},
                     ccd1, 2e-7);
  // The singles bring in Fvo, vooo and vvvo, so this check covers nine densities where the linear
  // one covers six.
  auto ccd4s = [&] {
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_ECCD4S("r_Foo", "r_Fvo", "r_Fvv", "r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv", "Doo", "Dvo",
             "Dvv", "Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv", &e, m.No, m.Nv);
    testing::internal::GetCapturedStdout();
    return e;
  };
  // The amplitude loops stop at a residual of 1e-7: the energy is stationary
  // only to that, hence the looser tolerance.
  finite_differences(m,
                     {{"r_Foo", "r_Fvo", "r_Fvv"},
                      {"Doo", "Dvo", "Dvv"},
                      {"oo", "vo", "vv"},
                      {"r_Roooo", "r_Rvooo", "r_Rvvoo", "r_Rvovo", "r_Rvvvo", "r_Rvvvv"},
                      {"Poooo", "Pvooo", "Pvvoo", "Pvovo", "Pvvvo", "Pvvvv"},
                      {kClasses[0], kClasses[1], kClasses[2], kClasses[3], kClasses[4], kClasses[5]}},
                     ccd4s, 2e-6);
}

// Two electrons (one spatial orbital, two spin orbitals): T2^2 vanishes, so
// CIDD in both forms is CID; with four electrons the two forms agree.
TEST_F(Drivers, CiddFormsAndTwoElectrons) {
  for (const int no : {1, 2}) {
    // Closes the store opened by SetUp, or by the previous pass, before opening another. The last
    // one opened is left for TearDown to close.
    disk_close();  // a store of this size's records
    char path[] = "";
    disk_open(path, -64);
    const MoModel m(no, 2, false, 83);
    const SpinBlocks s(m);
    s.put_all();
    const int No = s.No, Nv = s.Nv;
    const int64_t L = int64_t{No} * No * Nv * Nv;
    // L is the number of doubles, 2 * 2 * 4 * 4 = 64 for one spatial occupied orbital, and L * L =
    // 4096 amply covers the largest block, vvvv with 4^4 = 256 elements.
    outputs({"Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo", "Pvvvv"}, L * L);
    double cid = 0.0, cidd = 0.0, n10 = 0.0;
    testing::internal::CaptureStdout();
    s_ECID("s_Foo", "s_Fvv", "s_Roooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvv", "Doo", "Dvv", "Poooo", "Pvvoo", "Pvovo",
           "Pvvvv", &cid, No, Nv);
    s_ECIDD("s_Foo", "s_Fvv", "s_Roooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvv", &cidd, No, Nv);
    s_ECIDD_n10("s_Foo", "s_Fvv", "s_Roooo", "s_Rvvoo", "s_Rvovo", "s_Rvvvv", &n10, No, Nv);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(cid, -1e-4) << no;
    EXPECT_NEAR(n10, cidd, 1e-12) << no;
    if (no == 1) {
      EXPECT_NEAR(cidd, cid, 1e-9);
    } else {
      // With four electrons the extra term has to show: CIDD must lie below CID by more than 1e-6.
      // This rules out a driver that merely returns the CID energy, which the two-electron case
      // would accept.
      EXPECT_LT(cidd, cid - 1e-6);
    }
  }
}

}  // namespace

}  // namespace qv
