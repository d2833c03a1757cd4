// Result block and given results: expected report text written out by hand,
// rotated values against hand-worked permutations and a slow full-matrix
// reference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace {

using Values = std::vector<double>;

constexpr double kTol = 1e-12;  // rotated values of order 1

Values values(const char* record, int64_t n) {
  Values v(static_cast<size_t>(n));
  qv::disk_read(record, 0, v.data(), n * 8);
  return v;
}

std::vector<int32_t> ints(const char* record, int n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  qv::disk_read(record, 0, v.data(), n * 4);
  return v;
}

void write(const char* record, const Values& v) {
  qv::disk_write(record, 0, v.data(), static_cast<int64_t>(v.size()) * 8);
}

Values iota(int64_t n, double first) {
  Values v(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) v[k] = first + static_cast<double>(k);
  return v;
}

std::string list(const Values& v) {
  std::string s;
  char b[40];
  for (double x : v) {
    std::snprintf(b, sizeof b, " %.17g", x);
    s += b;
  }
  return s;
}

// One "%15.8e" field, for expected lines.
std::string e15(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%15.8e", x);
  return b;
}

class ResultBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 64u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -32);
  }
  void TearDown() override { qv::disk_close(); }

  // The deck becomes standard input, as the program's input deck does.
  void deck(const std::string& text) { ASSERT_TRUE(deck_.use(text)); }

  // inpeng's printed text.
  static std::string given(qv::MoleculeBlock* m, int natom, int hessian, int npolariz) {
    testing::internal::CaptureStdout();
    qv::inpeng("energy", m, natom, hessian, npolariz);
    return testing::internal::GetCapturedStdout();
  }

  qv::test::DeckFile deck_{"qv_energy_deck"};
};

// A header-only block is all inpeng reads of the molecule.
struct Orient {
  qv::MoleculeBlock block{};
  explicit Orient(const double* r) { std::memcpy(block.orient, r, sizeof block.orient); }
};

// Rows: new x = old y, new y = -old x, new z = old z.
constexpr double kQuarterTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// A general rotation Rz(0.3) Ry(-0.7) Rx(1.1), row-major.
void general_rotation(double* r) {
  const double a = 0.3, b = -0.7, c = 1.1;
  const double rz[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
  const double ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
  const double rx[9] = {1, 0, 0, 0, std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c)};
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      t[3 * i + j] = 0;
      for (int k = 0; k < 3; ++k) t[3 * i + j] += ry[3 * i + k] * rx[3 * k + j];
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[3 * i + j] = 0;
      for (int k = 0; k < 3; ++k) r[3 * i + j] += rz[3 * i + k] * t[3 * k + j];
    }
}

int64_t tri(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// --- Given results ---

TEST_F(ResultBlock, EnergyAloneGivesZeroGradientAndHessian) {
  deck("$energy e=-76.5 $end\n");
  EXPECT_EQ(given(nullptr, 2, 1, 1), "\n\n (E=-7.650000000000000e+01)\n");
  EXPECT_EQ(ints("haveE", 3), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(values("Energy", 1)[0], -76.5);
  EXPECT_EQ(values("Gradient", 6), Values(6, 0.0));
  // 21 triangle values, then 9N + 6 cleared ones.
  EXPECT_EQ(values("Hessian", 21 + 18 + 6), Values(45, 0.0));
  EXPECT_EQ(values("Dipole", 9), Values(9, 0.0));
  EXPECT_EQ(values("Polariz", 33), Values(33, 0.0));
  EXPECT_EQ(values("DipoleX", 18), Values(18, 0.0));
  EXPECT_EQ(values("PolarizX", 198), Values(198, 0.0));
  EXPECT_EQ(values("E6", 2), Values(2, 0.0));
}

TEST_F(ResultBlock, NoGroupGivesZerosAndPrintsNothing) {
  deck("$control task=energy $end\n");
  EXPECT_EQ(given(nullptr, 1, 1, 1), "");
  EXPECT_EQ(ints("haveE", 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(values("Energy", 1)[0], 0.0);
  EXPECT_EQ(values("Gradient", 3), Values(3, 0.0));
  EXPECT_EQ(values("Hessian", 6 + 9 + 6), Values(21, 0.0));
}

TEST_F(ResultBlock, EnergyGradientAndHessianGiven) {
  deck("$energy e=-1.25 g=" + list(iota(6, 1)) + " h=" + list(iota(21, 0.5)) + " $end\n");
  EXPECT_EQ(given(nullptr, 2, 1, 1), "\n\n (E=-1.250000000000000e+00)\n (G)\n (H)\n");
  EXPECT_EQ(ints("haveE", 3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(values("Gradient", 6), iota(6, 1));
  Values h = iota(21, 0.5);
  h.resize(21 + 18 + 6, 0.0);
  EXPECT_EQ(values("Hessian", 45), h);
}

struct Incomplete {
  std::string group;
  std::vector<int32_t> have;
  const char* printed;
};

TEST_F(ResultBlock, IncompleteDataCountAsNotGiven) {
  const std::string h21 = " h=" + list(iota(21, 1));
  const Incomplete cases[] = {
      // One gradient component missing: the whole gradient and the Hessian go.
      {"$energy e=-1 g=1 2 3 4 5" + h21, {1, 0, 0}, "\n\n (E=-1.000000000000000e+00)\n"},
      // A Hessian without a gradient is discarded.
      {"$energy e=-1" + h21, {1, 0, 0}, "\n\n (E=-1.000000000000000e+00)\n"},
      // A gradient without an energy is discarded.
      {"$energy g=1 2 3 4 5 6" + h21, {0, 0, 0}, ""},
      // The last Hessian value missing.
      {"$energy e=-1 g=1 2 3 4 5 6 h=" + list(iota(20, 1)), {1, 1, 0}, "\n\n (E=-1.000000000000000e+00)\n (G)\n"},
  };
  for (const Incomplete& c : cases) {
    SCOPED_TRACE(c.group);
    deck(c.group + " $end\n");
    EXPECT_EQ(given(nullptr, 2, 1, 0), c.printed);
    EXPECT_EQ(ints("haveE", 3), c.have);
    EXPECT_EQ(values("Gradient", 6), c.have[1] ? iota(6, 1) : Values(6, 0.0));
    EXPECT_EQ(values("Hessian", 21), Values(21, 0.0));
  }
}

TEST_F(ResultBlock, WithoutHessianFlagNoHessianRecordAndNoPolarizWithoutCount) {
  deck("$energy e=-2 g=1 2 3 $end\n");
  EXPECT_EQ(given(nullptr, 1, 0, 0), "\n\n (E=-2.000000000000000e+00)\n (G)\n");
  EXPECT_EQ(ints("haveE", 3), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(qv::disk_inquire("Hessian"), 0);
  EXPECT_EQ(qv::disk_inquire("Polariz"), 0);
}

TEST_F(ResultBlock, PolarizIsReservedForEveryWavelength) {
  deck("$energy a=1 2 3 4 5 6 7 $end\n");
  given(nullptr, 1, 0, 3);
  Values a = values("Polariz", 99);  // 33 x 3 readable
  EXPECT_EQ(Values(a.begin(), a.begin() + 7), iota(7, 1));
}

TEST_F(ResultBlock, SecondNameOfDipoleDerivatives) {
  deck("$energy r=" + list(iota(9, 1)) + " $end\n");
  given(nullptr, 1, 0, 0);
  EXPECT_EQ(values("DipoleX", 9), iota(9, 1));
}

TEST_F(ResultBlock, QuarterTurnRotatesByHand) {
  Orient o(kQuarterTurn);
  deck("$energy e=-1 d=1 2 3 a=1 2 3 4 5 6 7 g=1 2 3 dx=1 2 3 4 5 6 7 8 9 $end\n");
  given(&o.block, 1, 0, 1);
  EXPECT_EQ(values("Dipole", 9), (Values{2, -1, 3, 0, 0, 0, 0, 0, 0}));
  Values a = values("Polariz", 33);
  EXPECT_EQ(Values(a.begin(), a.begin() + 7), (Values{3, -2, 1, 5, -4, 6, 7}));
  EXPECT_EQ(values("Gradient", 3), (Values{2, -1, 3}));
  EXPECT_EQ(values("DipoleX", 9), (Values{5, -4, 6, -2, 1, -3, 8, -7, 9}));
}

// Slow reference: full matrices over all 3N coordinates.
TEST_F(ResultBlock, GeneralRotationMatchesFullMatrixReference) {
  constexpr int n = 2;
  constexpr int m = 3 * n;
  double r[9];
  general_rotation(r);
  Orient o(r);
  const Values g = iota(m, -2.5);
  Values h(m * (m + 1) / 2);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) h[tri(i, j)] = std::sin(1.0 + i + 2.0 * j);
  Values dx(9 * n);
  for (int k = 0; k < 9 * n; ++k) dx[k] = std::cos(0.5 * k);
  Values ax(99 * n);
  for (int k = 0; k < 99 * n; ++k) ax[k] = 0.01 * k - 0.3;
  deck("$energy e=-3 g=" + list(g) + " h=" + list(h) + " dx=" + list(dx) + " ax=" + list(ax) + " $end\n");
  given(&o.block, n, 1, 0);

  // Big rotation: block-diagonal R over the atoms.
  std::vector<double> big(m * m, 0.0);
  for (int a = 0; a < n; ++a)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) big[(3 * a + i) * m + 3 * a + j] = r[3 * i + j];

  const Values g1 = values("Gradient", m);
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int k = 0; k < m; ++k) s += big[i * m + k] * g[k];
    EXPECT_NEAR(g1[i], s, kTol) << i;
  }

  const Values h1 = values("Hessian", m * (m + 1) / 2 + 9 * n + 6);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      for (int k = 0; k < m; ++k)
        for (int l = 0; l < m; ++l) s += big[i * m + k] * h[tri(k, l)] * big[j * m + l];
      EXPECT_NEAR(h1[tri(i, j)], s, kTol) << i << "," << j;
    }
  for (int k = m * (m + 1) / 2; k < static_cast<int>(h1.size()); ++k) EXPECT_EQ(h1[k], 0.0);

  // Dipole derivatives: coordinate index and dipole index both turn.
  const Values dx1 = values("DipoleX", 9 * n);
  for (int q = 0; q < m; ++q)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int q2 = 0; q2 < m; ++q2)
        for (int c2 = 0; c2 < 3; ++c2) s += big[q * m + q2] * r[3 * c + c2] * dx[3 * q2 + c2];
      EXPECT_NEAR(dx1[3 * q + c], s, kTol) << q << "," << c;
    }

  // Polarisability derivatives: coordinate and both tensor indices turn;
  // the last 81N values stay.
  const Values ax1 = values("PolarizX", 99 * n);
  for (int q = 0; q < m; ++q)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0;
        for (int q2 = 0; q2 < m; ++q2)
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) s += big[q * m + q2] * r[3 * i + k] * r[3 * j + l] * ax[6 * q2 + tri(k, l)];
        EXPECT_NEAR(ax1[6 * q + tri(i, j)], s, kTol) << q << "," << i << "," << j;
      }
  for (int k = 18 * n; k < 99 * n; ++k) EXPECT_EQ(ax1[k], ax[k]);
}

TEST_F(ResultBlock, WithoutBlockTheStoredMoleculeGivesTheOrientation) {
  const int64_t size = qv::mol_size(1, 1, qv::kMolMaxBond, qv::kMolLabelBytes);
  std::vector<double> buf(static_cast<size_t>((size + 7) / 8), 0.0);
  auto* m = reinterpret_cast<qv::MoleculeBlock*>(buf.data());
  std::memcpy(m->orient, kQuarterTurn, sizeof m->orient);
  m->natom = m->nbase = m->nfrag = m->ncell = 1;
  m->maxbond = qv::kMolMaxBond;
  m->labellen = qv::kMolLabelBytes;
  m->size = static_cast<int32_t>(size);
  qv::wrmol("Molecule", m);
  deck("$energy e=-1 g=1 2 3 $end\n");
  given(nullptr, 1, 0, 0);
  EXPECT_EQ(values("Gradient", 3), (Values{2, -1, 3}));
}

TEST_F(ResultBlock, ErrorInTheGroupStops) {
  deck("$energy e=-1 x=2 $end\n");
  QV_EXPECT_STOP(qv::inpeng("energy", nullptr, 1, 1, 1),
                 "\\*\\*\\* error in '\\$energy' : unknown name x; the keys of \\$energy are e, d, a, g, h, dx, ax, r\n");
}

// --- The result block ---

TEST_F(ResultBlock, FullBlockOfOneAtom) {
  write("E", {-1.5});
  write("D", {0.5, -0.25, 2, 99});
  Values a(33, 0.0);
  for (int k = 0; k < 6; ++k) a[k] = k + 1;
  a[32] = -1;
  write("A", a);
  write("G", {3, 4, 0});
  write("Dx", iota(9, 1));
  Values ax(99, 0.0);
  for (int k = 0; k < 18; ++k) ax[k] = k + 1;
  ax[98] = 2;
  write("Ax", ax);
  write("H", iota(6, 1));
  write("E6x", {0, -1e-3});

  testing::internal::CaptureStdout();
  qv::preng("E", "G", "H", "D", "A", "Dx", "Ax", "E6x", 1, "t>", -1);
  const std::string out = testing::internal::GetCapturedStdout();

  auto line3 = [](const char* head, double x, double y, double z) {
    return std::string("t> ") + head + e15(x) + " " + e15(y) + " " + e15(z) + "\n";
  };
  auto triangle = [](const char* head, double first) {
    return std::string("t> ") + head + e15(first) + "\nt>   " + e15(first + 1) + " " + e15(first + 2) + "\nt>   " +
           e15(first + 3) + " " + e15(first + 4) + " " + e15(first + 5) + "\n";
  };
  std::string want = "\n\nt>$Energy\nt> E=-1.5000000000000e+00\n";
  want += line3("D=", 0.5, -0.25, 2);
  want += triangle("A=", 1);
  for (int k = 0; k < 8; ++k) want += line3("  ", 0, 0, 0);
  want += line3("  ", 0, 0, -1);
  want += line3("G=", 3, 4, 0);
  want += line3("Dx=", 1, 2, 3) + line3("   ", 4, 5, 6) + line3("   ", 7, 8, 9);
  want += triangle("Ax=", 1) + triangle("   ", 7) + triangle("   ", 13);
  for (int k = 0; k < 26; ++k) want += line3("  ", 0, 0, 0);
  want += line3("  ", 0, 0, 2);
  // One atom: 6 values, two triples on one line.
  want += "t> H=" + e15(1) + " " + e15(2) + " " + e15(3) + " " + e15(4) + " " + e15(5) + " " + e15(6) + "\n";
  want += "t>$end\n\n";
  want += " G(max) = 5.00000000  |G| = 5.00000000\n\n";
  want += "\ne2r6>$E2r6 E=-1.00000000e-03 $end\n\n";
  EXPECT_EQ(out, want);
}

TEST_F(ResultBlock, NumberedBlockGradientNormsAndOddTripleCount) {
  write("E", {2});
  write("G", {3, 4, 0, 0, 0, 12});
  write("H", iota(21, 1));
  write("E6x", {5, 0});  // zero dispersion: no line
  testing::internal::CaptureStdout();
  qv::preng("E", "G", "H", nullptr, nullptr, nullptr, nullptr, "E6x", 2, "opt>", 7);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string want = "\n\nopt>$Energy007\nopt> E= 2.0000000000000e+00\n";
  want += "opt> G=" + e15(3) + " " + e15(4) + " " + e15(0) + "\n";
  want += "opt>   " + e15(0) + " " + e15(0) + " " + e15(12) + "\n";
  // 21 values, 7 triples: three full lines and one of a single triple.
  for (int l = 0; l < 3; ++l) {
    want += std::string("opt> ") + (l == 0 ? "H=" : "  ");
    for (int k = 0; k < 6; ++k) want += (k ? " " : "") + e15(6 * l + k + 1);
    want += "\n";
  }
  want += "opt>   " + e15(19) + " " + e15(20) + " " + e15(21) + "\n";
  want += "opt>$end\n\n";
  // G(max) = |(0,0,12)|, |G| = sqrt(9 + 16 + 144) = 13.
  want += " G(max) = 12.00000000  |G| = 13.00000000\n\n";
  EXPECT_EQ(out, want);
}

TEST_F(ResultBlock, ZeroPartsOfTensorsAreLeftOut) {
  Values a(33, 0.0);
  a[6] = 1;  // only the 27 further values
  write("A", a);
  Values ax(99, 0.0);
  ax[18] = 4;  // only the 81N further values
  write("Ax", ax);
  write("Z", Values(33, 0.0));
  testing::internal::CaptureStdout();
  qv::preng(nullptr, nullptr, nullptr, nullptr, "A", nullptr, "Ax", nullptr, 1, "", -1);
  qv::preng(nullptr, nullptr, nullptr, nullptr, "Z", nullptr, nullptr, nullptr, 1, "", -1);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string want = "\n\n$Energy\n   " + e15(1) + " " + e15(0) + " " + e15(0) + "\n";
  for (int k = 0; k < 8; ++k) want += "   " + e15(0) + " " + e15(0) + " " + e15(0) + "\n";
  want += "   " + e15(4) + " " + e15(0) + " " + e15(0) + "\n";
  for (int k = 0; k < 26; ++k) want += "   " + e15(0) + " " + e15(0) + " " + e15(0) + "\n";
  want += "$end\n\n";
  want += "\n\n$Energy\n$end\n\n";
  EXPECT_EQ(out, want);
}

TEST_F(ResultBlock, MissingRecordStops) {
  write("E", {1});
  QV_EXPECT_STOP(qv::preng("E", "Gradient", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, "eng>", -1),
                 "0: read 'Gradient'\n");
}

// inpeng then preng: the block finds every record the energy group made.
TEST_F(ResultBlock, GivenResultsPrintAsABlock) {
  deck("$energy e=-0.5 $end\n");
  given(nullptr, 1, 1, 1);
  testing::internal::CaptureStdout();
  qv::preng("Energy", "Gradient", "Hessian", "Dipole", "Polariz", "DipoleX", "PolarizX", "E6", 1, "eng>", -1);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string z3 = e15(0) + " " + e15(0) + " " + e15(0);
  std::string want = "\n\neng>$Energy\neng> E=-5.0000000000000e-01\neng> D=" + z3 + "\neng> G=" + z3 + "\n";
  want += "eng> Dx=" + z3 + "\neng>    " + z3 + "\neng>    " + z3 + "\n";
  want += "eng> H=" + z3 + " " + z3 + "\neng>$end\n\n G(max) = 0.00000000  |G| = 0.00000000\n\n";
  EXPECT_EQ(out, want);
}

}  // namespace
