// The AM1 hub: the variant table row by row, the refusals of a header no
// variant can run, the core and energy-only modes against closed forms,
// and the gradient of every variant this build runs against central
// differences of its energy along one direction that moves every atom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "am_fixture.hpp"
#include "am_random_fits.hpp"
#include "models/am/am_hub.hpp"
#include "models/am/am_variants.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using V = AmVariant;

TEST(AmVariants, TheHeaderSelectsTheTablesVariant) {
  struct Row {
    AmHeader h;  // eq, df, vo, bf, nr0, nr1, s
    V v;
  };
  const Row rows[] = {
      {{0, 0, 0, 1, 4, 0, 0}, V::kReferenceOneShot},
      {{0, 0, 3, 1, 4, 0, 2}, V::kOrthogonalisedOneShot},
      {{0, 0, 0, 0, 2, 0, 0}, V::kFittedOneShot},
      {{0, 0, 4, 0, 2, 0, 1}, V::kFitComparison},
      {{0, 0, 0, 0, 2, 0, 2}, V::kFittedOrthogonalisedScf},
      {{0, 0, 1, 0, 2, 0, -1}, V::kFittedZerothOrderScf},
      {{0, 0, 4, 0, 2, 0, 3}, V::kFittedSplitScf},
      {{0, 0, 4, 0, 3, 0, 2}, V::kOrthogonalisedOneShot},
      {{0, 0, 2, 0, 2, 0, 2}, V::kOrthogonalisedOneShot},
      {{1, 0, 4, 0, 2, 0, 0}, V::kReferenceSplitScf},
      {{1, 0, 4, 1, 1, 0, 0}, V::kStop},
      {{1, 0, 4, 0, 4, 0, 1}, V::kFourIndexSplitScf},
      {{1, 0, 4, 1, 3, 0, 1}, V::kOrthogonalisedSplitScf},
      {{1, 0, 4, 0, 3, 0, 1}, V::kOrthogonalisedSplitScf},
      {{1, 0, 4, 0, 2, 0, 1}, V::kFittedSplitScf},
      {{1, 0, 4, 1, 5, 0, 1}, V::kStop},
      {{1, 0, 1, 1, 4, 0, 0}, V::kStop},
      {{1, 0, 1, 1, 4, 0, 1}, V::kFourIndexZerothOrderScf},
      {{1, 0, 1, 1, 2, 0, 1}, V::kOrthogonalisedZerothOrderScf},
      {{1, 0, 1, 0, 3, 0, 1}, V::kOrthogonalisedZerothOrderScf},
      {{1, 0, 1, 0, 2, 0, 1}, V::kFittedZerothOrderScf},
      {{1, 0, 1, 1, 1, 0, 1}, V::kStop},
      {{1, 0, 2, 1, 4, 0, 1}, V::kFourIndexCorrectedScf},
      {{1, 0, 7, 1, 4, 0, 1}, V::kFourIndexCorrectedScf},
      {{1, 0, 3, 1, 4, 0, 0}, V::kStop},
      {{1, 0, 5, 1, 2, 0, 1}, V::kStop},
      {{1, 0, 0, 1, -3, 0, 0}, V::kThreeIndexScf},
      {{1, 0, 0, 1, 2, 0, 0}, V::kReferenceScf},
      {{1, 0, 0, 1, 1, 0, 0}, V::kStop},
      {{1, 0, 0, 1, 4, 0, 1}, V::kFourIndexScf},
      {{1, 0, 0, 1, 2, 0, 1}, V::kOrthogonalisedScf},
      {{1, 0, 0, 0, 3, 0, 1}, V::kOrthogonalisedScf},
      {{1, 0, 0, 0, 2, 0, 1}, V::kFittedOrthogonalisedScf},
      {{1, 0, 0, 1, 5, 0, 1}, V::kStop},
      {{1, 0, -1, 1, 4, 0, 1}, V::kStop},
  };
  for (const Row& r : rows)
    EXPECT_EQ(am_variant(r.h), r.v) << r.h.eq << r.h.df << r.h.vo << r.h.bf << r.h.nr0 << r.h.nr1 << r.h.s;
}

TEST(AmVariants, EveryVariantHasOneRowWithItsOwnName) {
  // The enumerators run from kStop to kThreeIndexScf without gaps.
  const int count = static_cast<int>(AmVariant::kThreeIndexScf) + 1;
  ASSERT_EQ(static_cast<int>(am_variant_rows().size()), count);
  std::set<std::string> names;
  for (int k = 0; k < count; ++k) {
    const auto v = static_cast<AmVariant>(k);
    EXPECT_EQ(am_variant_row(v).variant, v) << k;
    EXPECT_TRUE(names.insert(am_variant_name(v)).second) << am_variant_name(v);
  }
}

TEST(AmVariants, HeadersNoVariantCanRunAreRefusedWithOneLine) {
  QV_EXPECT_STOP(am_variant_check({1, 0, 4, 1, 1, 0, 0}, 0),
                 "AM1: no model variant for the header eq=1 df=0 vo=4 bf=1 nr=1,0 s=0\n");
  QV_EXPECT_STOP(am_variant_check({1, 0, 0, 1, -3, 0, 1}, 0), "three-index AM variant not available");
  QV_EXPECT_STOP(am_variant_check({1, 0, 0, 1, 5, 0, 0}, 0), "expansion of order nr=5 is above 4");
  QV_EXPECT_STOP(am_variant_check({1, 1, 0, 1, 4, 6, 1}, 0), "order nr=4,6 is above 4");
  QV_EXPECT_STOP(am_variant_check({1, 0, 0, 1, 4, 0, 1}, 8), "four-index SCF variant builds over the o functions");
  EXPECT_EQ(am_variant_check({1, 0, 4, 1, 4, 6, 1}, 8), V::kFourIndexSplitScf);  // no use of nr[1]
  // The fitted variants' fits stop at degree 2: an element with f shells is refused.
  std::vector<unsigned char> d(amd::kElementBytes, 0), f(amd::kElementBytes, 0);
  amd::set_i(d.data(), amd::kZ, 6), amd::set_i(d.data(), amd::kL, 1), amd::set_i(d.data(), amd::kLv, 2);
  amd::set_i(f.data(), amd::kZ, 26), amd::set_i(f.data(), amd::kL, 2), amd::set_i(f.data(), amd::kLv, 3);
  const unsigned char* atoms[2] = {d.data(), f.data()};
  am_fitted_check(V::kFittedSplitScf, atoms, 1);
  am_fitted_check(V::kFourIndexSplitScf, atoms, 2);
  QV_EXPECT_STOP(am_fitted_check(V::kFittedSplitScf, atoms, 2),
                 "AM1: the fitted split SCF variant's fits cover shells up to degree 2; element 26 has a shell of "
                 "degree 3\n");
}

// Test data (not physical): hydrogen, helium and lithium with o sets of s
// and p shells, shell energies and element constants E0, no v sets.
const char* kOnlyO = R"(o sets only
$am
eq=@EQ df=0 vo=0 bf=1 nr=4,0 s=1
atom=1 L=0 ne=1 E0=-0.25
atom=2 L=1 ne=2,0 E0=-1.5
atom=3 L=1 ne=1,0 E0=-7.2
$end
$basis
1 0
 3 1 -0.5
   13.01 0.019685
   1.962 0.137977
   0.4446 0.478148
2 1
 2 1 -0.9
   3.0 0.4
   0.7 0.7
 1 1 0.2
   1.1 1.0
3 1
 3 1 -0.2
   1.5 0.2
   0.5 0.5
   0.1 0.5
 1 1 -0.1
   0.3 1.0
$end
)";

std::string read_file(const char* path) {
  std::string s;
  if (FILE* f = std::fopen(path, "r")) {
    char buf[4096];
    for (size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, k);
    std::fclose(f);
  }
  return s;
}

struct Atom {
  int z;
  double x, y, zc;
};

class AmHub : public test::AmData {
 protected:
  // Reads the data text for the elements of atoms and builds the molecule.
  void load(const std::string& text, const std::vector<Atom>& atoms, int charge = 0, int mult = 1) {
    drop();
    const std::string path = write("hub.dat", text);
    int wanted[128] = {};
    for (const Atom& a : atoms) wanted[a.z] = 1;
    testing::internal::CaptureStdout();
    am_input(path.c_str(), am_rec::kAmData, wanted);
    testing::internal::GetCapturedStdout();
    // Into the buffer of the last load: a fresh copy of the record costs
    // more than the model's energy.
    amd_.resize(amd::kBytes);
    disk_read(am_rec::kAmData, 0, amd_.data(), amd::kBytes);
    const int n = static_cast<int>(atoms.size());
    AtomEntry* e = arena_alloc<AtomEntry>(n);
    std::memset(e, 0, n * sizeof *e);
    for (int i = 0; i < n; ++i) {
      e[i].xyz[0] = atoms[i].x;
      e[i].xyz[1] = atoms[i].y;
      e[i].xyz[2] = atoms[i].zc;
      e[i].z = atoms[i].z;
      e[i].fragcharge = charge;
      e[i].fragmult = mult;
      for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    }
    mol_ = mol_conv(e, n, n);
    mol_->fragcharge[0] = charge;  // the molecule's totals
    mol_->fragmult[0] = mult;
    grad_.assign(3 * n, 0.0);
  }
  void drop() {
    if (mol_) arena_free(mol_);
    mol_ = nullptr;
  }
  void TearDown() override {
    drop();
    test::AmData::TearDown();
  }
  double energy(int mode, const double* field = nullptr, bool capture = true) {
    double E = 0.0, mom[9], zero[3] = {0, 0, 0};
    const int K = 16 * mol_->natom;
    std::vector<double> guess(K * K, 0.0);
    if (capture) testing::internal::CaptureStdout();
    am_energy_1p(mol_, amd_.data(), field ? field : zero, &E, grad_.data(), mom, nullptr, nullptr, nullptr,
                 guess.data(), nullptr, &nfail_, 256, mode, 1);
    if (capture) out_ = testing::internal::GetCapturedStdout();
    std::memcpy(moments_, mom, sizeof mom);
    return E;
  }
  // Deviation of the gradient along one direction that moves every
  // coordinate by 0.5 to 0.9 from the central difference of the energy along
  // it (step h; good to 2e-8 on these cases).
  double gradient_error(double h = 1e-4) {
    energy(2);
    const int n = 3 * mol_->natom;
    std::vector<double> d(n), x0(mol_->xyz, mol_->xyz + n);
    double slope = 0.0;
    for (int k = 0; k < n; ++k) {
      d[k] = (k % 2 ? -1.0 : 1.0) * (0.5 + 0.4 * std::fabs(std::sin(1.3 * k + 0.4)));
      slope += d[k] * grad_[k];
    }
    const std::vector<double> g = grad_;
    for (int k = 0; k < n; ++k) mol_->xyz[k] = x0[k] + h * d[k];
    const double ep = energy(1);
    for (int k = 0; k < n; ++k) mol_->xyz[k] = x0[k] - h * d[k];
    const double em = energy(1);
    for (int k = 0; k < n; ++k) mol_->xyz[k] = x0[k];
    grad_ = g;
    return std::fabs((ep - em) / (2 * h) - slope);
  }
  std::vector<unsigned char> amd_;
  MoleculeBlock* mol_ = nullptr;
  std::vector<double> grad_;
  double moments_[9];
  int nfail_ = -1;
  std::string out_;
};

std::string with_eq(int eq) {
  std::string s = kOnlyO;
  s.replace(s.find("@EQ"), 3, std::to_string(eq));
  return s;
}

// The text with its header line replaced.
std::string with_header(std::string text, const std::string& header) {
  const size_t at = text.find("eq=");
  text.replace(at, text.find('\n', at) - at, header);
  return text;
}

TEST_F(AmHub, GradientsEqualDifferencesOfTheEnergy) {
  struct Case {
    std::string text;
    std::vector<Atom> atoms;
    int charge, mult;
    const char* what;
  };
  std::string split = read_file(QV_EXAMPLES_DIR "/am.dat");
  auto vo = [&](int v) {
    std::string t = split;
    t.replace(t.find("vo=4"), 4, "vo=" + std::to_string(v));
    return t;
  };
  const std::vector<Atom> heh = {{2, 0.0, 0.1, -0.7}, {1, 0.2, 0.0, 0.8}};
  const std::vector<Atom> h3 = {{1, 0.0, 0.0, 0.0}, {1, 0.1, 0.0, 1.6}, {1, 1.5, 0.2, 0.7}};
  const Case cases[] = {
      {vo(2), heh, 0, 2, "corrected SCF, v functions, HeH"},
      {vo(3), heh, 0, 2, "corrected SCF, full form, HeH"},
      {vo(1), heh, 0, 2, "zeroth-order corrected SCF, HeH"},
      {vo(3), h3, 1, 1, "corrected SCF, full form, H3+"},
      {vo(2), h3, 1, 1, "corrected SCF, v functions, H3+"},
      {vo(1), h3, 1, 1, "zeroth-order corrected SCF, H3+"},
      {with_header(split, "eq=1 df=0 vo=4 bf=1 nr=2,0 s=0"), h3, 1, 1, "reference split SCF of order 2, H3+"},
      {with_header(with_eq(1), "eq=1 df=0 vo=0 bf=1 nr=2,0 s=0"), {{3, 0.0, 0.1, 0.0}, {1, 0.2, 0.0, 2.9}, {2, -0.3, 0.1, -2.7}},
       0, 2, "reference SCF of order 2, LiHHe"},
      {with_header(split, "eq=1 df=0 vo=4 bf=1 nr=2,0 s=1"), h3, 1, 1, "orthogonalised split SCF, H3+"},
      {with_header(split, "eq=1 df=0 vo=1 bf=1 nr=3,0 s=1"), heh, 0, 2, "orthogonalised zeroth-order SCF, HeH"},
      {with_header(with_eq(1), "eq=1 df=0 vo=0 bf=1 nr=2,0 s=1"), {{3, 0.0, 0.1, 0.0}, {1, 0.2, 0.0, 2.9}, {2, -0.3, 0.1, -2.7}},
       0, 2, "orthogonalised SCF, LiHHe"},
      {with_header(with_eq(0), "eq=0 df=0 vo=0 bf=1 nr=2,0 s=0"), {{3, 0.0, 0.1, 0.0}, {1, 0.2, 0.0, 2.9}, {1, -0.3, 0.1, -2.7}},
       0, 1, "reference one-shot, LiH2"},
      {split, {{2, 0.0, 0.0, -0.6}, {1, 0.3, -0.2, 0.9}}, 1, 1, "split SCF, HeH+"},
      {with_eq(1), {{2, 0.1, 0.0, -0.6}, {1, 0.0, 0.2, 1.1}}, 0, 2, "four-index SCF, open shell HeH"},
      {with_eq(0), {{3, 0.0, 0.1, 0.0}, {1, 0.2, 0.0, 2.9}, {1, -0.3, 0.1, -2.7}}, 0, 1,
       "orthogonalised one-shot, LiH2"},
  };
  for (const Case& c : cases) {
    load(c.text, c.atoms, c.charge, c.mult);
    EXPECT_LT(gradient_error(), 2e-7) << c.what;  // one component 5e-7 off fails
    EXPECT_EQ(nfail_, 0) << c.what;
    double s = 0.0;  // translations leave the energy unchanged
    for (int k = 0; k < 3 * mol_->natom; k += 3) s += grad_[k] + grad_[k + 1] + grad_[k + 2];
    EXPECT_NEAR(s, 0.0, 1e-9) << c.what;
  }
}

// Random fits of the fitted variants into the loaded record, for the elements
// in it: every pair and triple key with the records its shells need, the
// one-centre values with negative orbital energies on the occupied set.
void random_fits(std::vector<unsigned char>& amd, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int nel = amd::get_i(amd.data(), amd::kNel);
  std::vector<int> Z(nel), Lo(nel), Lv(nel);
  for (int s = 0; s < nel; ++s) {
    const unsigned char* e = amd.data() + amd::element(s);
    Z[s] = amd::get_i(e, amd::kZ), Lo[s] = amd::get_i(e, amd::kL), Lv[s] = amd::get_i(e, amd::kLv);
    std::vector<unsigned char> one = test::one_centre(Lo[s], Lv[s], g);
    const int counts[3] = {Lo[s] + 1, std::min(Lo[s], Lv[s]) + 1, Lv[s] + 1};
    const double shift[3] = {-0.6, 0.0, 0.4};
    for (int k = 0; k < 3; ++k) {
      amd::set_i(one.data(), amd::kOneCentreCounts + 4 * k, counts[k]);
      for (int l = 0; l < counts[k]; ++l)
        amd::set_d(one.data(), amd::kOneCentreKey[k].offset + 8 * l, shift[k] + 0.05 * u(g));
    }
    // Positive one-centre repulsion of the occupied s shell.
    amd::set_d(one.data(), amd::kOneCentreKey[3].offset, 0.7);
    std::copy(one.begin(), one.end(), amd.begin() + amd::one_centre(s));
  }
  for (int t = 0; t < nel; ++t)
    for (int s = 0; s <= t; ++s) {
      const int i = Z[s] <= Z[t] ? s : t, j = i == s ? t : s;
      const test::Degrees d{Lo[i], Lo[j], Lv[i], Lv[j]};
      const int p = amd::pair_index(s, t);
      std::vector<unsigned char> pair = test::pair_block(d, g);
      AmPairFit eij{};
      eij.n = 2;
      eij.a = 1.2;
      eij.q =
          amd::get_i(amd.data() + amd::element(s), amd::kNeTot) * amd::get_i(amd.data() + amd::element(t), amd::kNeTot);
      eij.c[0] = 0.3 * u(g);
      eij.c[1] = 0.1 * u(g);
      am_store_pair_fit(pair.data() + amd::kEij, eij);
      std::copy(pair.begin(), pair.end(), amd.begin() + amd::pair(p));
      for (int c = 0; c < nel; ++c) {
        const std::vector<unsigned char> triple = test::triple_block(d, g);
        std::copy(triple.begin(), triple.end(), amd.begin() + amd::triple(amd::triple_index(p, c, nel)));
      }
    }
}

TEST_F(AmHub, FittedVariantsGradientsEqualDifferencesOfTheEnergy) {
  const std::string split = read_file(QV_EXAMPLES_DIR "/am.dat");
  struct Case {
    const char* header;
    std::vector<Atom> atoms;
    int charge, mult;
    const char* what;
  };
  const std::vector<Atom> h2 = {{1, 0.0, 0.1, -0.7}, {1, 0.2, 0.0, 0.75}};
  const std::vector<Atom> heh = {{2, 0.0, 0.0, -0.6}, {1, 0.3, -0.2, 0.9}};
  const std::vector<Atom> h3 = {{1, 0.0, 0.0, 0.0}, {1, 0.1, 0.0, 1.6}, {1, 1.5, 0.2, 0.7}};
  const Case cases[] = {
      {"eq=1 df=0 vo=4 bf=0 nr=2,0 s=2", h2, 0, 1, "fitted split SCF, H2"},
      {"eq=1 df=0 vo=4 bf=0 nr=2,0 s=2", heh, 1, 1, "fitted split SCF, HeH+"},
      {"eq=1 df=0 vo=0 bf=0 nr=2,0 s=2", h3, 1, 1, "fitted orthogonalised SCF, H3+"},
      {"eq=1 df=0 vo=1 bf=0 nr=2,0 s=2", heh, 1, 1, "fitted zeroth-order corrected SCF, HeH+"},
      {"eq=0 df=0 vo=0 bf=0 nr=2,0 s=0", h3, 1, 1, "fitted one-shot, H3+"},
  };
  for (const Case& c : cases) {
    load(with_header(split, c.header), c.atoms, c.charge, c.mult);
    random_fits(amd_, 7);
    EXPECT_LT(gradient_error(), 1e-6) << c.what;
    EXPECT_EQ(nfail_, 0) << c.what;
    double s = 0.0;  // translations leave the energy unchanged
    for (int k = 0; k < 3 * mol_->natom; k += 3) s += grad_[k] + grad_[k + 1] + grad_[k + 2];
    EXPECT_NEAR(s, 0.0, 1e-9) << c.what;
  }
}

// Energy mode (mode 0) with fitted parameters: the fitted pair energy.
TEST_F(AmHub, FittedPairEnergyMode) {
  load(with_header(read_file(QV_EXAMPLES_DIR "/am.dat"), "eq=1 df=0 vo=4 bf=0 nr=2,0 s=2"),
       {{2, 0.0, 0.0, -0.6}, {1, 0.3, -0.2, 0.9}}, 1, 1);
  random_fits(amd_, 3);
  const double E = energy(0);
  const int h = amd::get_i(amd_.data(), amd::kSlot + 4), he = amd::get_i(amd_.data(), amd::kSlot + 8);
  const AmPairFit eij = am_pair_fit(amd_.data() + amd::pair(amd::pair_index(h, he)) + amd::kEij);
  const double r = std::sqrt(0.09 + 0.04 + 2.25);
  double e;
  am_ueij(&e, nullptr, eij, r);
  EXPECT_NEAR(E, e, 1e-14);  // E0 = 0 in this data
  // The fit comparison prints the fitted matrices beside the reference ones.
  load(with_header(read_file(QV_EXAMPLES_DIR "/am.dat"), "eq=0 df=0 vo=0 bf=0 nr=2,0 s=1"),
       {{2, 0.0, 0.0, -0.6}, {1, 0.3, -0.2, 0.9}}, 1, 1);
  random_fits(amd_, 3);
  energy(1);
  for (const char* key : {"S:\n", "H:\n", "max="}) EXPECT_NE(out_.find(key), std::string::npos) << key;
}

TEST_F(AmHub, TheTopOrderExpansionsAreTheFourIndexSplitScf) {
  const std::string split = read_file(QV_EXAMPLES_DIR "/am.dat");
  const std::vector<Atom> h3 = {{1, 0.0, 0.0, 0.0}, {1, 0.1, 0.0, 1.6}, {1, 1.5, 0.2, 0.7}};
  const std::vector<Atom> heh = {{2, 0.0, 0.0, 0.0}, {1, 0.3, 0.0, 1.4}};
  struct Case {
    std::vector<Atom> atoms;
    int charge;
    const char* header;
  };
  // The reference and the orthogonalised split SCF (E0 = 0, no core: the
  // reference-density terms cancel) are Hartree-Fock like the four-index one.
  for (const Case& c : {Case{heh, 1, "eq=1 df=0 vo=4 bf=1 nr=2,0 s=0"}, Case{h3, 1, "eq=1 df=0 vo=4 bf=1 nr=3,0 s=0"},
                        Case{heh, 1, "eq=1 df=0 vo=4 bf=1 nr=2,0 s=1"}, Case{h3, 1, "eq=1 df=0 vo=4 bf=1 nr=3,0 s=1"}}) {
    load(split, c.atoms, c.charge, 1);
    const double E4 = energy(2);
    const std::vector<double> g4 = grad_;
    load(with_header(split, c.header), c.atoms, c.charge, 1);
    EXPECT_NEAR(energy(2), E4, 1e-9) << c.header;
    for (size_t k = 0; k < g4.size(); ++k) EXPECT_NEAR(grad_[k], g4[k], 1e-7) << c.header << " " << k;
  }
  // Order 2 over three atoms is a different model.
  load(split, h3, 1, 1);
  const double E4 = energy(1);
  load(with_header(split, "eq=1 df=0 vo=4 bf=1 nr=2,0 s=0"), h3, 1, 1);
  EXPECT_GT(std::fabs(energy(1) - E4), 1e-3);
}

// With df the model's exchange-correlation terms about the atoms'
// reference density: the gradients of the four-index SCF on the molecule's
// grid, of the four-index SCF with the fragment-expanded grid terms, of the
// orthogonalised split SCF (no reference-charge terms), of the
// orthogonalised SCF over pair fragments (no three-centre terms) and of the
// orthogonalised one-shot are differences of the energy along a diatomic's
// bond (a move that turns no grid axes, whose turning the gradient leaves
// out).
TEST_F(AmHub, GridVariantGradientsEqualDifferencesOfTheEnergy) {
  const std::string split = read_file(QV_EXAMPLES_DIR "/am.dat");
  struct Case {
    std::string text;
    std::vector<Atom> atoms;
    int charge, mult;
    const char* what;
  };
  const Case cases[] = {
      {with_header(split, "eq=1 df=1 vo=4 bf=1 nr=4,0 s=1"), {{2, 0.0, 0.0, -0.6}, {1, 0.0, 0.0, 0.9}}, 1, 1,
       "split SCF with the grid, HeH+"},
      {with_header(with_eq(1), "eq=1 df=1 vo=0 bf=1 nr=4,2 s=1"), {{2, 0.0, 0.0, -0.6}, {1, 0.0, 0.0, 1.1}}, 0, 2,
       "four-index SCF with fragment-expanded grid terms, open shell HeH"},
      {with_header(split, "eq=1 df=1 vo=4 bf=1 nr=2,0 s=1"), {{2, 0.0, 0.0, -0.6}, {1, 0.0, 0.0, 0.9}}, 1, 1,
       "orthogonalised split SCF with the grid, HeH+"},
      {with_header(with_eq(1), "eq=1 df=1 vo=0 bf=1 nr=2,2 s=1"), {{2, 0.0, 0.0, -0.6}, {1, 0.0, 0.0, 1.1}}, 0, 2,
       "orthogonalised SCF over pair fragments, open shell HeH"},
      {with_header(with_eq(0), "eq=0 df=1 vo=0 bf=1 nr=2,0 s=1"), {{3, 0.0, 0.0, -1.4}, {1, 0.0, 0.0, 1.6}}, 0, 1,
       "orthogonalised one-shot with the grid, LiH"},
  };
  for (const Case& c : cases) {
    load(c.text, c.atoms, c.charge, c.mult);
    energy(2);
    const std::vector<double> g = grad_;
    EXPECT_EQ(nfail_, 0) << c.what;
    const int k = 5;  // z of the second atom: along the bond
    EXPECT_GT(std::fabs(g[k]), 1e-3) << c.what;
    EXPECT_NEAR(g[2] + g[5], 0.0, 1e-9) << c.what;
#if defined(__SANITIZE_ADDRESS__)
    // The displaced energies repeat the gradient run's SCF (a fifth of this
    // test under the sanitizers); the Release build compares the gradient
    // with their difference.
    continue;
#endif
    const double h = 1e-4;
    const double x0 = mol_->xyz[k];
    mol_->xyz[k] = x0 + h;
    const double ep = energy(1);
    mol_->xyz[k] = x0 - h;
    const double em = energy(1);
    mol_->xyz[k] = x0;
    EXPECT_NEAR(g[k], (ep - em) / (2 * h), 1e-6) << c.what;
  }
}

TEST_F(AmHub, CoreModeIsTheConstantsAndThePairRepulsion) {
  load(with_eq(1), {{1, 0.0, 0.0, 0.0}, {3, 0.0, 0.0, 2.5}, {1, 0.0, 0.0, 5.5}}, 0, 2);
  // E0 once per atom, valence charges 1 (ne of lithium is 1 here).
  const double core = -0.25 - 7.2 - 0.25 + 1.0 / 2.5 + 1.0 / 3.0 + 1.0 / 5.5;
  EXPECT_NEAR(energy(0), core, 1e-13);
  EXPECT_NEAR(grad_[2], 1.0 / (2.5 * 2.5) + 1.0 / (5.5 * 5.5), 1e-13);  // d/dz of atom 1
  EXPECT_NEAR(moments_[2], 2.5 + 5.5, 1e-13);                            // nuclear dipole z
  EXPECT_EQ(out_.find(" it="), std::string::npos);
  // Energy mode: the SCF runs, the gradient is zero.
  const double E = energy(1);
  EXPECT_LT(E, core);
  for (double g : grad_) EXPECT_EQ(g, 0.0);
  EXPECT_NE(out_.find(" Natom=3\n Na=2 Nb=1 Nf=6+0 NH=21 NR=231\n"), std::string::npos) << out_;
}

TEST_F(AmHub, OneAtomGetsOnePassAndTheSplitSolverItsLimit) {
  load(with_eq(1), {{2, 0.0, 0.0, 0.0}});
  energy(1);
  EXPECT_NE(out_.find(" it=  0:"), std::string::npos) << out_;
  EXPECT_EQ(out_.find(" it=  1:"), std::string::npos) << out_;
  load(read_file(QV_EXAMPLES_DIR "/am.dat"), {{2, 0.0, 0.0, 0.0}});
  energy(1);
  EXPECT_NE(out_.find(" it=  2:"), std::string::npos) << out_;
}

}  // namespace
}  // namespace qv
