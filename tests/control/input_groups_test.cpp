// The small groups of the theory input: the MCSCF active space, the CI
// settings, the ESP map and the initial-guess choices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control/drivers.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Calls the readers of single groups directly. Records that earlier readers would have left, such
// as the electron counts, are written by hand first, and each test then checks the records its
// reader adds.
class SmallGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
  void fresh() {
    TearDown();
    SetUp();
  }

  // ASSERT leaves only this helper on failure; the calling test goes on and fails in its own
  // checks.
  void use_deck(const std::string& text) { ASSERT_TRUE(deck_.use(text)); }
  // Writes both halves of a two-integer record in one piece; the active-space tests give the two
  // the same value.
  static void put_pair(const char* record, int32_t a, int32_t b) {
    const int32_t v[2] = {a, b};
    disk_write(record, 0, v, sizeof v);
  }
  static void put_int(const char* record, int32_t v) { disk_write(record, 0, &v, sizeof v); }
  template <class T>
  static std::vector<T> values(const char* record, int n) {
    std::vector<T> v(n);
    disk_read(record, 0, v.data(), n * static_cast<int64_t>(sizeof(T)));
    return v;
  }
  static int32_t value(const char* record) { return values<int32_t>(record, 1)[0]; }

  // The electron counts that the SCF group reader leaves, in 20 functions.
  void read_mcscf(const std::string& deck, int32_t na, int32_t nb, int32_t nc) {
    use_deck(deck);
    put_int("Nbasis", 20);
    put_pair("Na", na, na);
    put_pair("Nb", nb, nb);
    put_pair("Ncore", nc, nc);
    // Has to come last: the active space is worked out from the four records written above.
    inpmcscf();
  }
  // For decks that are accepted. Decks that must stop go through read_mcscf directly, so no
  // capture is left open.
  std::string mcscf(const std::string& deck, int32_t na, int32_t nb, int32_t nc) {
    testing::internal::CaptureStdout();
    read_mcscf(deck, na, nb, nc);
    return testing::internal::GetCapturedStdout();
  }

  test::DeckFile deck_{"qv_groups"};
};

// na, nb and nc are the electron and core counts before the group is read; the fields below them
// are the records expected afterwards.
struct ActiveCase {
  const char* group;
  int32_t na, nb, nc;
  // expected: Nc, Nd, active alpha, active beta, active orbitals, level, program
  int32_t enc, nd, a, b, no, level, program;
};

// Active alpha a = max(Na - Nb, occupied or Na - Nb + 1), No = a + v,
// b = Nb - (Na - a), Nd = Na - a - Nc, full level min(b, No - b) + min(v, a).
TEST_F(SmallGroups, McscfActiveSpaceArithmetic) {
  // First row: Na - Nb = 2, so a = 3, and with one virtual No = 4; b = 4 - (6 - 3) = 1, Nd = 6 - 3
  // - 1 = 2, and the level is min(1, 3) + min(1, 3) = 2. An excitation below the full level
  // selects program 1, as 2 out of 4 does, while asking for exactly the full level keeps program
  // 0. core=0 replaces the stored core of 3.
  const ActiveCase cases[] = {
      {"", 6, 4, 1, 1, 2, 3, 1, 4, 2, 0},                                  // triplet
      {"$mcscf occupied=2 virtual=2 $end", 5, 5, 1, 1, 2, 2, 2, 4, 4, 0},  // closed shell
      {"$mcscf occupied=2 virtual=2 excitation=2 $end", 5, 5, 1, 1, 2, 2, 2, 4, 2, 1},
      {"$mcscf occupied=2 virtual=2 excitation=4 $end", 5, 5, 1, 1, 2, 2, 2, 4, 4, 0},
      {"", 5, 5, 1, 1, 3, 1, 1, 2, 2, 0},                               // one pair, one virtual
      {"$mcscf occupied=1 core=0 $end", 6, 2, 3, 0, 2, 4, 0, 5, 1, 0},  // a = Na - Nb wins
      {"$mcscf virtual=3 program=1 $end", 4, 4, 0, 0, 3, 1, 1, 4, 2, 1},
  };
  for (const ActiveCase& c : cases) {
    fresh();
    mcscf(std::string(c.group) + "\n", c.na, c.nb, c.nc);
    EXPECT_EQ(value("MCSCF.Nc"), c.enc) << c.group;
    EXPECT_EQ(value("MCSCF.Nd"), c.nd) << c.group;
    EXPECT_EQ(value("MCSCF.Na"), c.a) << c.group;
    EXPECT_EQ(value("MCSCF.Nb"), c.b) << c.group;
    EXPECT_EQ(value("MCSCF.No"), c.no) << c.group;
    EXPECT_EQ(value("MCSCF.NCI"), c.level) << c.group;
    EXPECT_EQ(value("MCSCF.prog"), c.program) << c.group;
    // The record is set to 1 for open shells too, as in the triplet row.
    EXPECT_EQ(value("restrict"), 1) << c.group;
  }
}

// The report is compared in full, so widths and blanks count. The second deck gives two different
// thresholds to show that they land in separate entries.
TEST_F(SmallGroups, McscfSettingsAndReport) {
  const std::string out = mcscf("", 6, 4, 1);
  EXPECT_EQ(out, "\n MCSCF parameters:\n Nc =  1, Nd =   2, Na =  3, Nb =  1, No =  4\n excitation level =  2\n");
  EXPECT_EQ(values<double>("MCSCF.conv", 2), (std::vector<double>{1e-6, 1e-6}));
  EXPECT_EQ(value("MCSCF.Niter"), 32);
  EXPECT_EQ(value("MCSCF.diag"), 1);
  fresh();
  mcscf("$mcscf convergence=1e-8 1e-5 iterations=50 diagonalize=0 $end\n", 6, 4, 1);
  EXPECT_EQ(values<double>("MCSCF.conv", 2), (std::vector<double>{1e-8, 1e-5}));
  EXPECT_EQ(value("MCSCF.Niter"), 50);
  EXPECT_EQ(value("MCSCF.diag"), 0);
}

// The switches take 0 or 1 (their readers test non-zero), the thresholds
// lie above 0: each refusal names the key and its value.
TEST_F(SmallGroups, McscfRefusesValuesOutsideTheirRange) {
  const struct {
    const char* group;
    const char* line;
  } cases[] = {
      {"$mcscf diagonalize=3 $end", "'\\$mcscf' : diagonalize = 3; allowed 0 <= diagonalize <= 1\n"},
      {"$mcscf program=-1 $end", "'\\$mcscf' : program = -1; allowed 0 <= program <= 1\n"},
      {"$mcscf convergence=1e-8 -1 $end", "'\\$mcscf' : convergence\\(2\\) = -1; allowed convergence > 0\n"},
      {"$mcscf convergence=0 $end", "'\\$mcscf' : convergence\\(1\\) = 0; allowed convergence > 0\n"},
  };
  // Calls the reader without capturing output, since none of these decks lets it return.
  for (const auto& c : cases) QV_EXPECT_STOP(read_mcscf(std::string(c.group) + "\n", 5, 5, 1), c.line);
}

TEST_F(SmallGroups, McscfRefusesAnActiveSpaceThatDoesNotFit) {
  // Seven active alpha orbitals out of five alpha electrons, one in the core.
  QV_EXPECT_STOP(read_mcscf("$mcscf occupied=7 $end\n", 5, 5, 1),
                 " \\$mcscf occupied=7: the active occupied orbitals number 0 to 4 \\(-1: the default\\)");
  // One active occupied orbital is the default for equal alpha and beta counts, which leaves 5 - 1
  // = 4 for the core.
  QV_EXPECT_STOP(read_mcscf("$mcscf core=5 $end\n", 5, 5, 1),
                 " \\$mcscf core=5: with 1 active occupied orbitals the core takes 0 to 4");
  // A negative core gets a message of its own, whose upper limit is all 5 occupied orbitals and
  // not what the active ones leave over.
  QV_EXPECT_STOP(read_mcscf("$mcscf core=-1 $end\n", 5, 5, 1), " \\$mcscf core=-1: the core takes 0 to 5 orbitals");
  // The room for virtual orbitals is the basis size less the occupied ones, 20 - 5 = 15, so 15 is
  // the last value accepted and 16 the first refused.
  QV_EXPECT_STOP(read_mcscf("$mcscf virtual=-2 $end\n", 5, 5, 1),
                 " \\$mcscf virtual=-2: 5 occupied orbitals leave 0 to 15 virtual ones in 20 functions");
  QV_EXPECT_STOP(read_mcscf("$mcscf virtual=16 $end\n", 5, 5, 1),
                 " \\$mcscf virtual=16: 5 occupied orbitals leave 0 to 15 virtual ones in 20 functions");
  // Two active pairs and two virtuals have the full level 4. Only -1 stands for the default, so
  // other negative values are refused.
  QV_EXPECT_STOP(read_mcscf("$mcscf occupied=2 virtual=2 excitation=-3 $end\n", 5, 5, 1),
                 " \\$mcscf excitation=-3: the level lies in 0 to 4 \\(-1: the full level\\)");
  QV_EXPECT_STOP(read_mcscf("$mcscf occupied=2 virtual=2 excitation=5 $end\n", 5, 5, 1),
                 " \\$mcscf excitation=5: the level lies in 0 to 4");
  // The short form of the key is recognised; the stop comes from its value, which is not a number.
  QV_EXPECT_STOP(read_mcscf("$mcscf excit=x $end\n", 5, 5, 1), "reading variable");
}

TEST_F(SmallGroups, CiDefaultsFollowTheScf) {
  rec::ScfSettings scf{};
  // A number unlike the usual defaults shows that the CI iteration limit is copied from the SCF
  // settings when the deck gives none. The settings must therefore be stored before inpci runs.
  scf.iterations[0] = 48;
  rec::write_scf_settings(scf);
  use_deck("no ci group\n");
  inpci();
  EXPECT_EQ(values<int32_t>("ci_ndiis", 2), (std::vector<int32_t>{5, 8}));
  EXPECT_EQ(value("ci_Niter"), 48);
  EXPECT_EQ(value("ci_v4"), 0);
  EXPECT_EQ(values<double>("ci_ecut", 1)[0], 1e-8);
  // A limit given is read on the stored path (the in-memory one refuses it).
  char theory[rec::kWordBytes] = "CCSD";
  // The whole zero-padded word is written, not just its four letters, so the record has its full
  // width.
  disk_write(rec::kTheory, 0, theory, sizeof theory);
  put_int(rec::kDirect, 0);
  put_int(rec::kFour, 0);
  use_deck("$ci ndiis=3 iterations=20 v4=1 ecut=1e-6 $end\n");
  inpci();
  // ndiis=3 replaces only the first entry; the second keeps its default 8.
  EXPECT_EQ(values<int32_t>("ci_ndiis", 2), (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(value("ci_Niter"), 20);
  EXPECT_EQ(value("ci_v4"), 1);
  EXPECT_EQ(values<double>("ci_ecut", 1)[0], 1e-6);
}

TEST_F(SmallGroups, EspMapRecords) {
  use_deck("no map\n");
  inpesp();
  EXPECT_EQ(values<double>("esp_d", 2), (std::vector<double>{1e-4, 0.0}));
  EXPECT_EQ(value("esp_n"), 0);
  // The point records exist even without a map, so later code can look them up without first
  // checking the count.
  for (const char* r : {"esp_rwg", "esp_v", "esp_q"}) EXPECT_EQ(disk_inquire(r), 1) << r;
  fresh();
  use_deck("$espmap n=6 d=0.5 0.25 $end\n");
  inpesp();
  // The count is stored with its sign turned: n=6 becomes -6.
  EXPECT_EQ(value("esp_n"), -6);
  EXPECT_EQ(values<double>("esp_d", 2), (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(values<double>("esp_q", 6), (std::vector<double>(6, 0.0)));
  // Per point there are 7 doubles in esp_rwg and 4 in esp_v, so the last valid indices for 6
  // points are 41 and 23.
  double last = 0.0;
  disk_read("esp_rwg", 8 * (7 * 6 - 1), &last, 8);
  disk_read("esp_v", 8 * (4 * 6 - 1), &last, 8);
  // Index 24 is one past the end and must stop, which fixes the length of the record at exactly 4
  // * 6 doubles.
  QV_EXPECT_STOP(disk_read("esp_v", 8 * 4 * 6, &last, 8), "esp_v");
  // One point per direction of a Lebedev sphere: other counts are refused.
  for (const auto& [deck, line] :
       {std::pair{"$espmap n=3 $end\n", "n = 3 is not a Lebedev sphere size; the smallest is 6"},
        {"$espmap n=100 $end\n", "n = 100 is not a Lebedev sphere size; the nearest are 86 and 110"},
        {"$espmap n=5811 $end\n", "n = 5811 is not a Lebedev sphere size; the largest is 5810"}}) {
    fresh();
    use_deck(deck);
    QV_EXPECT_STOP(inpesp(), line);
  }
  fresh();
  // A negative count is refused with a message of its own, without a search for the nearest sphere
  // sizes.
  use_deck("$espmap n=-2 $end\n");
  QV_EXPECT_STOP(inpesp(), "espmap: n = -2 points");
}

// Adds the records the guess reader depends on: the basis size, the restricted switch and the name
// of the orbital file.
class GuessGroup : public SmallGroups {
 protected:
  // save: the orbital file "$control save" names ("" none).
  void guess(const std::string& deck, int32_t nbasis, int32_t restricted, const char* save = "orbitals.dat") {
    use_deck(deck);
    put_int("Nbasis", nbasis);
    put_int("restrict", restricted);
    // The buffer is zeroed and strncpy may fill all but its last byte, so the stored name is
    // terminated even if it is cut.
    char path[rec::kNameBytes] = {};
    std::strncpy(path, save, sizeof path - 1);
    disk_write(rec::kScfSave, 0, path, sizeof path);
    inpguess();
  }
};

// Without a group the kind is 2, the same as type=new.
TEST_F(GuessGroup, DefaultsAreTheScreenedNucleiGuess) {
  guess("", 3, 1);
  EXPECT_EQ(value("guess.type"), 2);
  EXPECT_EQ(value("guess.mix"), 0);
  EXPECT_EQ(value("guess.loc"), 0);
  EXPECT_EQ(value("guess.g"), -1);
  // The order lists are zero-based and have 2 * Nbasis entries, here 6, each in natural order.
  EXPECT_EQ(values<int32_t>("guess_na", 6), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(values<int32_t>("guess_nb", 6), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  const auto a = values<double>("guess_a", 102);
  // Entry Z - 1 for atomic number Z.
  const struct {
    int z;
    double a;
  } exponents[] = {{1, 1.0 / 3},   {2, 1.0 / 3},   {3, 1.0 / 16},  {4, 1.0 / 16},  {5, 1.0 / 3},   {10, 1.0 / 3},
                   {11, 1.0 / 32}, {12, 1.0 / 32}, {13, 1.0 / 8},  {18, 1.0 / 8},  {19, 1.0 / 32}, {21, 1.0 / 6},
                   {30, 1.0 / 6},  {31, 1.0 / 12}, {36, 1.0 / 12}, {37, 1.0 / 32}, {39, 1.0 / 8},  {48, 1.0 / 8},
                   {49, 1.0 / 12}, {54, 1.0 / 12}, {55, 1.0 / 32}, {70, 1.0 / 32}, {71, 1.0 / 12}, {86, 1.0 / 12},
                   {87, 1.0 / 32}, {102, 1.0 / 32}};
  // The samples sit at the edges of runs that share an exponent, such as 13 and 18 with 1/8, so a
  // run that starts or ends one element off is caught. Exact comparison holds for quotients formed
  // by the same division.
  for (const auto& e : exponents) EXPECT_EQ(a[e.z - 1], e.a) << e.z;
}

struct KindCase {
  const char* group;
  int32_t kind;
};

TEST_F(GuessGroup, KindWords) {
  // A nonzero read wins over type: read=1 gives -1 even next to type=old, and read=-1 gives -2.
  // With read=0 the type word decides, in upper or lower case.
  const KindCase cases[] = {{"$guess type=new $end", 2},         {"$guess type=old $end", 1},
                            {"$guess type=skip $end", 0},        {"$guess type=f $end", -3},
                            {"$guess read=1 type=old $end", -1}, {"$guess read=-1 $end", -2},
                            {"$guess type=Old read=0 $end", 1}};
  for (const KindCase& c : cases) {
    fresh();
    guess(std::string(c.group) + "\n", 2, 1);
    EXPECT_EQ(value("guess.type"), c.kind) << c.group;
  }
}

// read takes -1, 0 or 1, and 1 a file to read; mix and localize are
// switches. Each refusal names the group, the key and the value.
TEST_F(GuessGroup, ValuesOutsideTheirRangeAreRefused) {
  const struct {
    const char* group;
    // Only the read=1 row leaves the name blank; the other rows name a file, so their stop can
    // come only from the value under test.
    const char* save;
    const char* line;
  } cases[] = {
      {"$guess read=2 $end", "orbitals.dat", "\\$guess' : read = 2; allowed -1 <= read <= 1\n"},
      {"$guess read=-2 $end", "orbitals.dat", "\\$guess' : read = -2; allowed -1 <= read <= 1\n"},
      {"$guess read=1 $end", "", "\\$guess' : read = 1: no file is named to read the orbitals from"},
      {"$guess mix=2 $end", "orbitals.dat", "\\$guess' : mix = 2; allowed 0 <= mix <= 1\n"},
      {"$guess localize=-1 $end", "orbitals.dat", "\\$guess' : localize = -1; allowed 0 <= localize <= 1\n"},
  };
  for (const auto& c : cases) {
    fresh();
    QV_EXPECT_STOP(guess(std::string(c.group) + "\n", 2, 1, c.save), c.line);
  }
}

// Orbital numbers count from 1 in the deck and from 0 in the record. Numbers not listed follow in
// ascending order: nb=3 1 2 becomes 2, 0, 1 and then 3. The exponent a(8) lands in entry 7. With
// restrict at 0, the beta list and mix are kept as given.
TEST_F(GuessGroup, OrderListsExponentsAndOptions) {
  guess("$guess na=2 1 nb=3 1 2 mix=1 localize=1 gradient=0 a(8)=0.5 $end\n", 2, 0);
  EXPECT_EQ(values<int32_t>("guess_na", 4), (std::vector<int32_t>{1, 0, 2, 3}));
  EXPECT_EQ(values<int32_t>("guess_nb", 4), (std::vector<int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(value("guess.mix"), 1);
  EXPECT_EQ(value("guess.loc"), 1);
  EXPECT_EQ(value("guess.g"), 0);
  EXPECT_EQ(values<double>("guess_a", 8)[7], 0.5);
  // Restricted: the beta list is the alpha list and mix is off.
  fresh();
  // The key n sets the alpha order, and the restricted case copies it over the beta list in the
  // same deck.
  guess("$guess n=2 1 nb=3 1 2 mix=1 $end\n", 2, 1);
  EXPECT_EQ(values<int32_t>("guess_nb", 4), (std::vector<int32_t>{1, 0, 2, 3}));
  EXPECT_EQ(value("guess.mix"), 0);
}

// With read=-1 the orbitals come from the $ce group: n functions need n * n coefficients and n
// energies. The keys c and e fill alpha and beta alike, while ca, cb, ea and eb set them apart in
// the unrestricted case.
TEST_F(GuessGroup, GivenValenceOrbitals) {
  guess("$guess read=-1 $end\n$ce n=2 c=1 2 3 4 e=-1 -2 $end\n", 3, 1);
  EXPECT_EQ(values<double>("guess_Ca", 4), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(values<double>("guess_Cb", 4), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(values<double>("guess_ea", 2), (std::vector<double>{-1, -2}));
  EXPECT_EQ(values<double>("guess_eb", 2), (std::vector<double>{-1, -2}));
  fresh();
  guess("$guess read=-1 $end\n$ce n=1 ca=5 ea=-3 cb=6 eb=-4 $end\n", 1, 0);
  EXPECT_EQ(values<double>("guess_Ca", 1)[0], 5.0);
  EXPECT_EQ(values<double>("guess_Cb", 1)[0], 6.0);
  EXPECT_EQ(values<double>("guess_eb", 1)[0], -4.0);
  // Without "n" the order is L = 2 Nbasis.
  fresh();
  // Here L = 2 and the coefficients number 2 * 2 = 4, all zero because the deck has no $ce group.
  guess("$guess read=-1 $end\n", 1, 1);
  EXPECT_EQ(values<double>("guess_Ca", 4), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(GuessGroup, FatalInputStops) {
  QV_EXPECT_STOP(guess("$guess type=xyz $end\n", 2, 1), "typ=XYZ\n");
  QV_EXPECT_STOP(guess("$guess type=skipper $end\n", 2, 1), "typ=SKIPPER\n");
  // The exponents of exp(-a r^2): zero or negative gives no function at all.
  for (const char* a : {"a(8) = -2", "a(1) = 0", "a(102) = -1e-300"})
    QV_EXPECT_STOP(guess(std::string("$guess ") + a + " $end\n", 2, 1),
                   "\\*\\*\\* error in '\\$guess' : a\\([0-9]+\\) = [-.e0-9]+ must be a positive exponent\n")
        << a;
  // With 2 basis functions the order list holds 4 entries, so index 5 does not belong to the key,
  // and the stop reports a missing end of the group instead of a bad index.
  QV_EXPECT_STOP(guess("$guess na(5)=1 $end\n", 2, 1), "no '\\$end' found");
  // The limit is the same 2 * Nbasis = 4, this time reported with the number given.
  QV_EXPECT_STOP(guess("$guess read=-1 $end\n$ce n=5 $end\n", 2, 1), "ce: n = 5, at most 4");
}

}  // namespace
}  // namespace qv
