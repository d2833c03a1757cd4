/*
 * Checks the readers of two groups of a text library, the kinetic corrections and the radial grid
 * sets, against small libraries written to scratch files. A shared fixture gives each test a fresh
 * arena and record store. Tests that go through the molecule record must write it before calling a
 * reader, while read_sets hands atom kinds straight to the grid parser. Results are checked in the
 * returned entries, in the stored records byte by byte and in the captured output. Refused input
 * is checked by the message with which the reader stops.
 */
#include "dft/grids/kinetic_grid_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::test::write_scratch;
using qv_test::kPi;

// A negative z is a ghost atom, which gets no nuclear charge. The label picks a set in the
// library, and an empty one stands for the default set.
struct Atom {
  int z;
  const char* label;
};

// Builds the entries in the arena, converts them with mol_conv and stores the block as the record
// "Molecule", which the readers look up by that name.
void write_molecule(const std::vector<Atom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  auto* e = qv::arena_alloc<qv::AtomEntry>(n);
  std::memset(e, 0, sizeof(qv::AtomEntry) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    e[i].z = atoms[i].z;
    e[i].xyz[0] = 2.0 * i;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", atoms[i].label);
    // The memset above leaves zeros, and zero is also the index of an atom, so the bond slots are
    // filled with -1.
    for (int k = 0; k < qv::kMolMaxBond; ++k) e[i].bonds[k] = -1;
  }
  qv::MoleculeBlock* m = qv::mol_conv(e, n, n);
  // The charges are set after the conversion: z = 8 gives 8.0, and z = -6 gives 0.0.
  for (int i = 0; i < n; ++i) m->charge[i] = atoms[i].z < 0 ? 0.0 : atoms[i].z;
  qv::wrmol("Molecule", m);
  qv::arena_free(m);
}


template <class T>
T at(const std::vector<char>& b, int64_t offset) {
  T v;
  // Copying the bytes works at any offset, also where a T would not be aligned. The caller must
  // keep offset plus the size of T within the buffer.
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// The suites below are aliases of this fixture, so they share its setup and teardown while their
// tests are listed under separate names.
class LibraryGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::test::process_scratch();  // here, not first in a death test's child
    qv::memm(nullptr, 16u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
  }
  void TearDown() override { qv::disk_close(); }
};

// ---- Kinetic corrections -------------------------------------------------

using KineticCorrections = LibraryGroups;

// An entry is Z, the number of terms N, then N pairs of coefficient and exponent, on one line or
// several. Hydrogen thus has the pairs (0.5, 1.0) and (0.25, 2.0). Oxygen appears twice to show
// which entry counts.
const char* const kKinetic =
    "$basis $end\n"
    "$kinetic\n"
    "1 2\n"
    "  0.5 1.0\n"
    "  0.25 2.0\n"
    "8 1 -1.0 3.0\n"
    "8 1 -2.0 4.0\n"
    "$end\n";

TEST_F(KineticCorrections, EntriesRecordAndNucleus) {
  // The atoms cover an element listed twice, one shared by two atoms, one without an entry
  // (helium) and a ghost.
  write_molecule({{8, ""}, {1, ""}, {1, ""}, {2, ""}, {-1, ""}});
  const std::string path = write_scratch("kinetic.txt", kKinetic);
  int nucleus = -1;
  testing::internal::CaptureStdout();
  qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nucleus, 2);
  std::vector<qv::EcpEntry> e(5);
  // The record holds 840 bytes per atom and is read straight into the vector, so EcpEntry must
  // have exactly this size.
  qv::disk_read("ECP", 0, e.data(), 5 * 840);
  for (const auto& x : e) {
    // These three fields are the same for all atoms, including those for which the library has no
    // terms.
    EXPECT_EQ(x.kind, -2);
    EXPECT_EQ(x.lmax, -1);
    EXPECT_EQ(x.ncore, 0);
  }
  // The later entry for oxygen wins.
  EXPECT_EQ(e[0].nlocal, 1);
  EXPECT_EQ(e[0].clocal[0], -2.0);
  EXPECT_EQ(e[0].alocal[0], 4.0);
  EXPECT_EQ(e[0].plocal[0], 2);
  EXPECT_EQ(e[1].nlocal, 2);
  EXPECT_EQ(e[1].clocal[1], 0.25);
  EXPECT_EQ(e[1].alocal[1], 2.0);
  EXPECT_EQ(e[1].plocal[1], 2);
  EXPECT_EQ(e[3].nlocal, 0);
  EXPECT_EQ(e[4].nlocal, 0);  // -1 is not Z = 1
  std::vector<int32_t> necp(2);
  qv::disk_read("Necp", 0, necp.data(), 8);
  EXPECT_EQ(necp[0], -1);
  // The report has one line per distinct atomic number in the order of first appearance, so five
  // atoms give four lines. Its N for oxygen is that of the entry in use.
  EXPECT_EQ(out,
            "\n Kinetic energy corrections:\n"
            " atomic number   8: N =  1\n"
            " atomic number   1: N =  2\n"
            " atomic number   2: N =  0\n"
            " atomic number  -1: N =  0\n");
  // A code of 2 stays.
  testing::internal::CaptureStdout();
  qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nucleus, 2);
}

TEST_F(KineticCorrections, AbsentGroupWritesNothing) {
  write_molecule({{1, ""}});
  const std::string path = write_scratch("kinetic.txt", "$basis 1 0 $end\n");
  int nucleus = 1;
  testing::internal::CaptureStdout();
  qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The code stays at 1, although the same value is refused when the group is present, as the
  // refusals below show.
  EXPECT_EQ(nucleus, 1);
  EXPECT_EQ(qv::disk_inquire("ECP"), 0);
  EXPECT_EQ(qv::disk_inquire("Necp"), 0);
}

TEST_F(KineticCorrections, NotReadWhenTheLibraryHasEcps) {
  // The theory input reads the kinetic group only when inpecp finds no "ecp".
  write_molecule({{1, ""}});
  testing::internal::CaptureStdout();
  // inpatm comes first because inpecp is given the name "Atoms" as well as the molecule.
  qv::inpatm("Atoms", "Molecule", "HF");
  const std::string path = write_scratch("kinetic.txt", std::string(kKinetic) + "$ecp set = * 1 0 0 0 $end\n");
  // A code of 0 would make inpkin stop, so the test also fails if the kinetic group is read after
  // all.
  int nucleus = 0;
  if (qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms") == 0) qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus);
  testing::internal::GetCapturedStdout();
  std::vector<int32_t> necp(2);
  qv::disk_read("Necp", 0, necp.data(), 8);
  EXPECT_EQ(necp, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(qv::disk_inquire("ECP"), 0);
  EXPECT_EQ(nucleus, 0);
}

using KineticCorrectionsDeath = KineticCorrections;

TEST_F(KineticCorrectionsDeath, Refusals) {
  write_molecule({{1, ""}});
  const struct {
    const char* library;
    const char* message;
  } cases[] = {
      {"$kinetic 1 x $end", "(^|\n) error\n"},
      {"$kinetic one 1 $end", "(^|\n) error\n"},
      {"$kinetic 1 1 0.5 $end", "(^|\n) error\n"},
      {"$kinetic\n1 9\n$end", "error: kinetic correction of Z = 1, line 2: N = 9 \\(0 to 8\\)"},
      {"$kinetic\n1 -1\n$end", "error: kinetic correction of Z = 1, line 2: N = -1"},
      {"$kinetic\n1 1\n0.5 0.0\n$end", "Z = 1, line 3: term 1: exponent not positive"},
      {"$kinetic 1 0\n", "error: no '\\$end' after '\\$kinetic'"},
  };
  for (const auto& c : cases) {
    const std::string path = write_scratch("kinetic.txt", c.library);
    // The start value -1 is one that inpkin accepts, so each stop comes from the text of the
    // library.
    int nucleus = -1;
    QV_EXPECT_STOP(qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus), c.message) << c.library;
  }
  const std::string path = write_scratch("kinetic.txt", kKinetic);
  int nucleus = 1;
  QV_EXPECT_STOP(qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus), "nuc != 2!");
  nucleus = 0;
  QV_EXPECT_STOP(qv::inpkin(path.c_str(), "ECP", "Molecule", &nucleus), "nuc != 2!");
  // The code is still 0 here, yet the message is about the file: the library is opened before the
  // code is checked.
  QV_EXPECT_STOP(qv::inpkin("/nonexistent/library", "ECP", "Molecule", &nucleus),
                 "\n error opening file '/nonexistent/library': No such file or directory\n");
}

// ---- Grid sets -----------------------------------------------------------

using GridSets = LibraryGroups;

// Radius and stored weight of point i of the m-point generated grid, from
// r(c) = -alpha ln(1 - c^3), c = (i + 1)/(m + 1): w = 4 pi r^2 dr/di.
void generated(double* r, double* w, int m, int i, double alpha) {
  // c stays strictly between 0 and 1, so the logarithm is finite at both ends. For m = 3 and i = 2
  // it is 0.75, and with alpha = 1 the radius is -ln(1 - 0.421875), about 0.548.
  const double c = (i + 1.0) / (m + 1.0);
  *r = -alpha * std::log(1.0 - c * c * c);
  // This is the derivative by c. One step in i moves c by 1 / (m + 1), which is why the weight is
  // divided by m + 1.
  const double drdc = alpha * 3.0 * c * c / (1.0 - c * c * c);
  *w = 4.0 * kPi * *r * *r * drdc / (m + 1.0);
}

// Reads a group for kinds given as (Z, label).
// out null: standard output is not captured (death tests).
std::vector<qv::GridSetEntry> read_sets(const std::vector<Atom>& kinds, const std::string& text, std::string* out) {
  const int n = static_cast<int>(kinds.size());
  std::vector<int32_t> z(kinds.size());
  // Each label has a slot of 32 bytes, kind k starting at byte 32 * k. The slot width is passed to
  // the parser, and snprintf keeps at most 31 characters and the closing zero.
  std::vector<char> labels(32 * kinds.size(), '\0');
  for (int k = 0; k < n; ++k) {
    z[k] = kinds[k].z;
    std::snprintf(labels.data() + 32 * k, 32, "%s", kinds[k].label);
  }
  std::vector<qv::GridSetEntry> e(kinds.size());
  const std::string path = write_scratch("gridsets.txt", text);
  if (out != nullptr) testing::internal::CaptureStdout();
  qv::inp1sgrid(e.data(), z.data(), labels.data(), path.c_str(), "sgrid", 32, n);
  if (out != nullptr) *out = testing::internal::GetCapturedStdout();
  return e;
}

TEST_F(GridSets, GeneratedPointsWithRepeatCounts) {
  // Blanks around the star and a line break before the orders must not matter: each form gives the
  // orders 5, 7, 7.
  const struct { const char* orders; } cases[] = {{"5 7*2"}, {"5 7 *2"}, {"5 7 * 2"}, {"5\n7*2"}};
  for (const auto& c : cases) {
    std::string out;
    const auto e = read_sets({{6, ""}}, std::string("$sgrid set = *\n6 3 a 1.0 ") + c.orders + "\n$end\n", &out);
    ASSERT_EQ(e[0].m, 3) << c.orders;
    EXPECT_EQ(e[0].order[0], 5);
    EXPECT_EQ(e[0].order[1], 7);
    EXPECT_EQ(e[0].order[2], 7);
  }
  std::string out;
  // Here one order with its repeat count covers all four points, and the scale 2.5 differs from 1
  // so that a lost factor would show.
  const auto e = read_sets({{6, ""}}, "$sgrid set = * 6 4 a 2.5 110*4 $end", &out);
  for (int i = 0; i < 4; ++i) {
    double r, w;
    generated(&r, &w, 4, i, 2.5);
    EXPECT_NEAR(e[0].r[i], r, 1e-14 * r) << i;
    EXPECT_NEAR(e[0].w[i], w, 1e-13 * w) << i;
  }
}

TEST_F(GridSets, ExplicitPointsAndScale) {
  // A header gives Z and the number of points, optionally "r" and a scale. Each following line
  // gives radius, weight and angular order.
  const char* lib =
      "$sgrid set = *\n"
      "1 2 r 2\n"
      "  0.5 0.25 110\n"
      "  1.5 0.75 302\n"
      "6 2\n"
      "  0.5 0.25 26\n"
      "  1.5 0.75 50\n"
      "8 1 r\n"
      "  0.5 0.25 14\n"
      "$end\n";
  std::string out;
  const auto e = read_sets({{1, ""}, {6, ""}, {8, ""}}, lib, &out);
  EXPECT_EQ(out, "");
  ASSERT_EQ(e[0].m, 2);
  // Scale 2: radii doubled, weights times 8.
  EXPECT_EQ(e[0].r[0], 1.0);
  EXPECT_EQ(e[0].r[1], 3.0);
  // The weight contains r^2 dr and so grows with the cube of the scale: 0.25 * 8 = 2 and 0.75 * 8
  // = 6.
  EXPECT_EQ(e[0].w[0], 2.0);
  EXPECT_EQ(e[0].w[1], 6.0);
  EXPECT_EQ(e[0].order[1], 302);
  // Without "r", and "r" without a scale: as written.
  EXPECT_EQ(e[1].r[1], 1.5);
  EXPECT_EQ(e[1].w[1], 0.75);
  EXPECT_EQ(e[1].order[0], 26);
  EXPECT_EQ(e[2].r[0], 0.5);
  EXPECT_EQ(e[2].w[0], 0.25);
}

TEST_F(GridSets, KindsByLabelAndUnmatchedEntries) {
  // Entries before the first "set" belong to the default pattern, and "A|B" lists alternatives. No
  // kind carries the label Q, so the last carbon entry is dropped.
  const char* lib =
      "$sgrid default = std\n"
      "6 1 r 1\n 1.0 1.0 6\n"  // pattern "std": the kind with the empty label
      "9 2 a 1.0 14 26\n"      // no fluorine: read and dropped
      "set = A|B\n"
      "6 1 r 1\n 2.0 1.0 14\n"
      "set = Q\n"
      "6 1 r 1\n 3.0 1.0 26\n"
      "$end\n";
  std::string out;
  const auto e = read_sets({{6, ""}, {6, "B"}, {8, "X"}, {6, "std"}}, lib, &out);
  EXPECT_EQ(e[0].r[0], 1.0);
  EXPECT_EQ(e[1].r[0], 2.0);
  EXPECT_EQ(e[2].m, 0);
  EXPECT_EQ(e[3].m, 0);  // the first matching kind takes the entry
  EXPECT_EQ(out, "no data for 8 'X'\nno data for 6 'std'\n");
}

TEST_F(GridSets, RecordOfTheMolecule) {
  write_molecule({{6, ""}, {1, ""}, {6, "A"}, {-6, ""}});
  // The default set serves the unlabelled carbon, the ghost and hydrogen, and set A the labelled
  // carbon, which gives the atoms 3, 2, 2 and 3 shells.
  const char* lib =
      "$sgrid\n"
      "default = std\n"
      "set = std\n"
      "6 3 a 1.0 5 7*2\n"
      "1 2 r 2.0\n"
      "0.5 0.25 110\n"
      "1.5 0.75 302\n"
      "set = A\n"
      "6 2\n"
      "0.1 0.2 26\n"
      "0.3 0.4 50\n"
      "$end\n";
  const std::string path = write_scratch("gridsets.txt", lib);
  testing::internal::CaptureStdout();
  qv::inpsgrid(path.c_str(), "sgrid", "sGrid", "Molecule", 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\n Grid input: '" + path + "'\n");

  // 4 atoms, 3 + 2 + 2 + 3 radial points: 56 + 104 * 4 + 20 * 10 bytes.
  std::vector<char> b(672);
  qv::disk_read("sGrid", 0, b.data(), 672);
  EXPECT_EQ(at<int32_t>(b, 0), 4);
  EXPECT_EQ(at<int32_t>(b, 4), 10);
  EXPECT_EQ(at<int32_t>(b, 8), 2 * (5 + 7 + 7) + 110 + 302 + 26 + 50);
  // The shells of atom a run from ishell[a] up to but not including ishell[a + 1]. The fifth value
  // closes the last atom and equals the shell count, 10.
  const int ishell[5] = {0, 3, 5, 7, 10};
  for (int a = 0; a < 5; ++a) EXPECT_EQ(at<int32_t>(b, 12 + 4 * a), ishell[a]);
  for (int a = 0; a < 4; ++a) EXPECT_EQ(at<int32_t>(b, 32 + 4 * a), 0);
  const int nang[10] = {5, 7, 7, 110, 302, 26, 50, 5, 7, 7};
  for (int s = 0; s < 10; ++s) EXPECT_EQ(at<int32_t>(b, 48 + 4 * s), nang[s]) << s;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(at<double>(b, 88 + 8 * k), 0.0);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(at<double>(b, 128 + 8 * k), 0.0);  // escale, alpha, rcut2
  // Each atom has nine doubles that form a 3 by 3 unit matrix: the elements 0, 4 and 8 are 1.
  for (int a = 0; a < 4; ++a)
    for (int k = 0; k < 9; ++k) EXPECT_EQ(at<double>(b, 224 + 72 * a + 8 * k), k % 4 == 0 ? 1.0 : 0.0);
  double r, w;
  generated(&r, &w, 3, 2, 1.0);
  EXPECT_NEAR(at<double>(b, 512 + 8 * 2), r, 1e-14 * r);
  EXPECT_NEAR(at<double>(b, 592 + 8 * 2), w, 1e-13 * w);
  EXPECT_NEAR(at<double>(b, 512 + 8 * 9), r, 1e-14 * r);  // the ghost carbon: the same kind
  // Radii start at byte 512 and weights at 592, ten doubles each. Shell 4 is hydrogen's second
  // point, with its scale of 2 applied: 1.5 * 2 = 3 and 0.75 * 8 = 6. Shell 6, from set A, is kept
  // as written.
  EXPECT_EQ(at<double>(b, 512 + 8 * 4), 3.0);
  EXPECT_EQ(at<double>(b, 592 + 8 * 4), 6.0);
  EXPECT_EQ(at<double>(b, 512 + 8 * 6), 0.3);
  EXPECT_EQ(at<double>(b, 592 + 8 * 6), 0.4);
}

using GridSetsDeath = GridSets;

TEST_F(GridSetsDeath, Refusals) {
  // Most of these messages name the atomic number and the pattern in force; an unreadable atomic
  // number is shown as 0. The first case repeats an element within a set, which stops here, while
  // in the kinetic group the later entry wins.
  const struct {
    const char* library;
    const char* message;
  } cases[] = {
      {"$sgrid set = * 6 1 r 1\n1 1 6\n6 1 r 1\n1 1 6\n$end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = * 6 x $end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = P x 3 $end", "\n 0 'P'\\?\n"},
      {"$sgrid set = *\n6 2\n0.1 0.2\n0.3 0.4 26\n$end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = *\n6 2\n0.1 0.2 26 3\n$end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = * 6 2 a 1.0 5 x $end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = * 6 2 a x 5 5 $end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = * 6 2 a 1.0 5*y $end", "\n 6 '\\*'\\?\n"},
      {"$sgrid set = *\n6 1\n0.1 0.2 5.5\n$end", "\n 6 '\\*'\\? line 3: angular order 5.5\n"},
      {"$sgrid set = *\n6 1\n-0.1 0.2 5\n$end", "\n 6 '\\*'\\? line 3: radius -0.1\n"},
      {"$sgrid set = *\n6 1025 $end", "\n 6 '\\*'\\? line 2: 1025 radial points \\(0 to 1024\\)\n"},
      {"$sgrid set = *\n6 -1 $end", "\n 6 '\\*'\\? line 2: -1 radial points"},
      {"$sgrid set = *\n6 3 a 1.0 5*4 $end", "\n 6 '\\*'\\? line 2: repeat count 4 with 3 of 3 points left\n"},
      {"$sgrid set = *\n6 3 a 1.0 5 5*0 $end", "\n 6 '\\*'\\? line 2: repeat count 0"},
      {"$sgrid set = *\n6 1 a 1.0 -5 $end", "\n 6 '\\*'\\? line 2: angular order -5"},
      {"$sgrid set = *\n6 1 a 0 5 $end", "\n 6 '\\*'\\? line 2: scale 0"},
      {"$sgrid set = *\n6 1 r -2\n1 1 5\n$end", "\n 6 '\\*'\\? line 2: scale -2"},
      {"$sgrid set = * 6 1 a 1.0 5\n", "\n'sgrid': no '\\$end'"},
      {"$sgrid default = abcdefghijabcdefghijabcdefghijab $end",
       "\n default = 'abcdefghijabcdefghijabcdefghijab'\\? line 1: a word of 1 to 31 characters\n"},
      {"$sgrid set = abcdefghijabcdefghijabcdefghijabcdefghij $end",
       "set = '.*'\\? line 1: a word of 1 to 39 characters"},
      {"$basis $end", "\n'sgrid'\\?\n"},
  };
  for (const auto& c : cases) QV_EXPECT_STOP(read_sets({{6, ""}}, c.library, nullptr), c.message) << c.library;
  // 31 and 39 characters are accepted.
  const auto e = read_sets({{6, "abcdefghijabcdefghijabcdefghija"}},
                           "$sgrid default = abcdefghijabcdefghijabcdefghija "
                           "set = abcdefghijabcdefghijabcdefghija|abcdefg\n6 1 r 1\n1 1 6\n$end",
                           nullptr);
  // The pattern has 31 + 1 + 7 = 39 characters, and its first alternative is the kind's whole
  // 31-character label. A match therefore shows that neither word was cut.
  EXPECT_EQ(e[0].m, 1);
  // The reader is called directly because read_sets would first write the library it names.
  std::vector<int32_t> z = {6};
  std::vector<char> labels(32, '\0');
  std::vector<qv::GridSetEntry> sets(1);
  QV_EXPECT_STOP(qv::inp1sgrid(sets.data(), z.data(), labels.data(), "/nonexistent/lib", "sgrid", 32, 1),
                 "\nfile '/nonexistent/lib'\\? No such file or directory\n");
}

TEST_F(GridSetsDeath, PointCountsBeyond32Bits) {
  // The total of the angular orders is a 32-bit field of the record.
  write_molecule({{6, ""}, {6, ""}});
  // Each order fits in 32 bits, but two points on two atoms add up to 4400000000. Summed in 32
  // bits this would wrap to 105032704, a believable count, so the total has to be formed in a
  // wider type before it is checked.
  const std::string path = write_scratch("gridsets.txt", "$sgrid set = * 6 2 a 1.0 1100000000*2 $end");
  QV_EXPECT_STOP(qv::inpsgrid(path.c_str(), "sgrid", "sGrid", "Molecule", 1),
                 "Grid input: more than 2\\^31 - 1 radial or angular points");
}

}  // namespace
