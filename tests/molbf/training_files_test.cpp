// Readers of the training files on small files written here: element counts
// indexed 10 Z + l, atom sets with their function counts worked by hand, the
// element structure check, the matrix groups with the column rearrangement,
// and the one-line refusals naming the file.
#include "molbf/training_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Fixture that writes small input files into a scratch directory and owns the memory behind the
// molecule lists handed to the readers.
class TrainingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // directory.
    ASSERT_FALSE(dir.path().empty());
  }
  void write(const std::string& name, const std::string& text) {
    // Mode "w" replaces an earlier file of the same name.
    FILE* f = std::fopen((dir.path() + "/" + name).c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // Input deck as an open stream. It is rewound because the write leaves the position at the end;
  // the caller closes it, which also removes the temporary file.
  static FILE* deck(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
  }
  // The list only borrows: its names point into the caller's strings, its tables into store and
  // directory. The strings must therefore outlive it, and another call of list_of invalidates the
  // list made before.
  MbfMoleculeList list_of(std::vector<std::string>& names) {
    MbfMoleculeList l;
    store.clear();
    for (auto& n : names) store.push_back(n.data());
    // Taken after the loop, since push_back may move the table.
    l.names = store.data();
    directory = dir.path();
    l.directory = directory.data();
    return l;
  }
  qv::test::ScratchDir dir{"qv_molbf"};
  std::vector<char*> store;
  std::string directory;
};

// O: s 3 radial functions (core, valence, virtual), p 2 (valence, virtual); H: s 2.
constexpr char kElements[] = "$atom nc(80)=1 no(80)=1 nv(80)=1 no(81)=1 nv(81)=1 no(10)=1 nv(10)=1 $end\n";

TEST_F(TrainingFiles, AtomSetsAndCounts) {
  // The n values run atom by atom with l + 1 numbers each: 3 2 for oxygen, then 2 and 2 for the
  // hydrogens. The s group has one number per radial function, 3 + 2 + 2 + 2 = 9.
  write("water", "$nbf q = 8 1 1 l = 1 0 0 n = 3 2 2 2 o = 5 5 $end\n$sdf s = 1 2 3 4 5 6 7 8 9 $end\n");
  // The same elements in the other order, to test that the sets go by element and not by position.
  // The third l, -1, adds no atom: Nq stays 2.
  write("oh", "$nbf q = 1 8 l = 0 1 -1 n = 2 3 2 o = 5 4 $end\n$sdf s = 10 11 12 13 14 15 16 $end\n");
  std::vector<std::string> names = {"water", "oh"};
  const MbfMoleculeList list = list_of(names);
  int32_t L[kMbfElements], qo[kMbfElements];
  int32_t *n[kMbfElements], *c[kMbfElements], *o[kMbfElements], *v[kMbfElements];
  MbfAtomSets sets;
  sets.L = L, sets.n = n, sets.c = c, sets.o = o, sets.v = v;
  // occ holds two counts per molecule, so occ[0] is the first of "water" and occ[3] the second of
  // "oh".
  int32_t Nq[2], Nf[2], Nc[2], No[2], Nv[2], occ[4];
  int32_t* elements[2];
  MbfMoleculeData data;
  data.Nq = Nq, data.Nf = Nf, data.Nc = Nc, data.No = No, data.Nv = Nv, data.occupied = occ, data.elements = elements;
  // One pointer per element and slot, at Z * kMbfSlots + l.
  double* values[kMbfElements * kMbfSlots];
  FILE* in = deck(kElements);
  testing::internal::CaptureStdout();
  mbf_inpatmol(values, sets, qo, data, list, in, "atom", "sdf", "nbf", 2);
  const std::string out = testing::internal::GetCapturedStdout();
  std::fclose(in);
  EXPECT_NE(out.find(" water                            Nq= 3 Nf=  13 Nc= 1 No=  6 Nv=  6"), std::string::npos) << out;
  // Water: O 3 + 3*2, H 2 each; Nc 1, No O (1 + 3) + 1 + 1, Nv O (1 + 3) + 1 + 1.
  const int32_t want[5][2] = {{3, 2}, {13, 11}, {1, 1}, {6, 5}, {6, 5}};
  // Same order as the rows of want. For "oh" the second column is Nf = 2 + 9 = 11, Nc = 1, No = 1
  // + (1 + 3) = 5 and Nv the same.
  const int32_t* got[5] = {Nq, Nf, Nc, No, Nv};
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(got[k][i], want[k][i]) << k << " " << i;
  EXPECT_EQ(occ[0], 5);
  EXPECT_EQ(occ[3], 4);
  EXPECT_EQ(L[8], 1);
  EXPECT_EQ(L[1], 0);
  // Elements that occur in no molecule keep L = -1, so L also tells which entries are in use.
  EXPECT_EQ(L[6], -1);
  EXPECT_EQ(L[0], -1);
  EXPECT_EQ(n[8][0], 3);
  EXPECT_EQ(n[8][1], 2);
  // Taken from nc(80) in the deck, 80 = 10 x 8 + 0; v[1][0] below comes from nv(10) in the same
  // way.
  EXPECT_EQ(c[8][0], 1);
  EXPECT_EQ(o[8][1], 1);
  EXPECT_EQ(v[1][0], 1);
  // Each molecule lists its elements in the order of its own file.
  EXPECT_EQ(elements[0][0], 8);
  EXPECT_EQ(elements[1][0], 1);
  EXPECT_EQ(elements[1][1], 8);
  // The last atom of an element in list order decides: O from "oh", H from "oh".
  EXPECT_EQ(values[8 * kMbfSlots + 0][0], 12.0);
  // The seven numbers of "oh" split as 10 11 for H s, 12 13 14 for O s and 15 16 for O p, so the
  // second p value is 16.
  EXPECT_EQ(values[8 * kMbfSlots + 1][1], 16.0);
  EXPECT_EQ(values[1 * kMbfSlots + 0][1], 11.0);
}

TEST_F(TrainingFiles, Refusals) {
  write("water", "$nbf q = 8 1 1 l = 1 0 0 n = 3 2 2 2 o = 5 5 $end\n");
  // Oxygen has 4 s functions here and 3 in "water", so this file is refused only when read
  // together with the other.
  write("odd", "$nbf q = 8 l = 1 n = 4 2 o = 4 4 $end\n");
  write("noocc", "$nbf q = 1 l = 0 n = 2 $end\n");
  write("overocc", "$nbf q = 1 l = 0 n = 2 o = 3 1 $end\n");
  int32_t L[kMbfElements];
  int32_t *n[kMbfElements], *c[kMbfElements], *o[kMbfElements], *v[kMbfElements];
  MbfAtomSets sets;
  sets.L = L, sets.n = n, sets.c = c, sets.o = o, sets.v = v;
  int32_t Nq[2], Nf[2], Nc[2], No[2], Nv[2], occ[4];
  int32_t* elements[2];
  MbfMoleculeData data;
  data.Nq = Nq, data.Nf = Nf, data.Nc = Nc, data.No = No, data.Nv = Nv, data.occupied = occ, data.elements = elements;
  // The messages are regular expressions, hence the escaped dollar signs, stars and brackets. The
  // name "absent" is never written, which gives the count of one unopened file.
  const struct {
    std::vector<std::string> names;
    const char* message;
  } cases[] = {{{"water", "odd"}, "odd: atom 1 \\(Z = 8\\) has other shells"},
               {{"water", "absent"}, "1 molecule files could not be opened"},
               {{"noocc"}, "noocc: \\$nbf gives no occupied counts"},
               {{"overocc"}, "\\*\\*\\* error in '\\$nbf' : o = 3 1: the molecule has 2 functions \\(.*overocc\\)"}};
  for (const auto& k : cases) {
    // A copy, because the list needs pointers to modifiable characters and the table of cases is
    // const.
    std::vector<std::string> names = k.names;
    const MbfMoleculeList list = list_of(names);
    FILE* in = deck(kElements);
    // No values are requested here, so the values table, qo and the key of the values group are
    // null.
    QV_EXPECT_STOP(mbf_inpatmol(nullptr, sets, nullptr, data, list, in, "atom", nullptr, "nbf",
                                static_cast<int>(names.size())),
                   k.message);
    std::fclose(in);
  }
  // The core, occupied and virtual functions of an element and l are no more
  // than its functions of that l (oxygen of "water": 3 of l = 0, 2 of l = 1,
  // none above), and none is negative.
  const char* const counts[][2] = {
      {"$atom no(81)=3 $end\n",
       "\\*\\*\\* error in '\\$atom' : nc, no, nv\\(81\\) = 0, 3, 0: element 8 has 2 functions of l = 1 \\(.*water\\)"},
      {"$atom nc(80)=1 no(80)=2 nv(80)=1 $end\n", "nc, no, nv\\(80\\) = 1, 2, 1: element 8 has 3 functions of l = 0"},
      {"$atom no(82)=1 $end\n", "nc, no, nv\\(82\\) = 0, 1, 0: element 8 has 0 functions of l = 2"},
      {"$atom nv(80)=-1 $end\n", "\\*\\*\\* error in '\\$atom' : nv\\(80\\) = -1; allowed nv >= 0"},
  };
  // In these decks 81 means oxygen with l = 1. The second one fails on the sum, 1 + 2 + 1 = 4
  // against 3 functions. The negative count needs a check of its own, since a sum of -1 would pass
  // the upper limit.
  for (const auto& k : counts) {
    std::vector<std::string> names = {"water"};
    const MbfMoleculeList list = list_of(names);
    FILE* in = deck(k[0]);
    QV_EXPECT_STOP(mbf_inpatmol(nullptr, sets, nullptr, data, list, in, "atom", nullptr, "nbf", 1), k[1]);
    std::fclose(in);
  }
}

TEST_F(TrainingFiles, MatrixGroups) {
  // The triangles f and s are packed: n = 2 takes 3 values, n = 1 takes one. A v block has n x m
  // values, 1 x 2 in "b", and "a" has none.
  write("a", "$fmatrix n = 2 f = 1 2 3 s = 4 5 6 $end\n");
  write("b", "$fmatrix n = 1 m = 2 f = 7 s = 8 v = 9 10 $end\n");
  write("c", "$fmatrix n = 3 f = 1 s = 1 $end\n");
  std::vector<std::string> names = {"a", "b"};
  const MbfMoleculeList list = list_of(names);
  const int32_t nf[2] = {2, 1};
  double *f[2], *s[2], *v[2];
  // Blocks, keys and modes are parallel tables closed by null, null and -1. Here mode 0 goes with
  // the packed triangles and mode 2 with the n x m block.
  double** const blocks[4] = {f, s, v, nullptr};
  const char* const keys[4] = {"f", "s", "v", nullptr};
  const int modes[4] = {0, 0, 2, -1};
  mbf_inpfmol(blocks, nf, list, "fmatrix", keys, modes, 2);
  EXPECT_EQ(f[0][2], 3.0);
  EXPECT_EQ(s[0][0], 4.0);
  EXPECT_EQ(f[1][0], 7.0);
  EXPECT_EQ(s[1][0], 8.0);
  EXPECT_EQ(v[1][0], 9.0);
  EXPECT_EQ(v[1][1], 10.0);
  // "a" has no v values, yet v[0] is set: it points just past the three values of s, so the blocks
  // of a molecule lie end to end.
  EXPECT_EQ(s[0] + 3, v[0]);
  // Two functions, m = 2: columns of values, not values per function.
  write("d", "$fmatrix n = 2 m = 2 f = 0 0 0 s = 0 0 0 v = 1 2 3 4 $end\n");
  std::vector<std::string> one = {"d"};
  const MbfMoleculeList dl = list_of(one);
  const int32_t n2[1] = {2};
  mbf_inpfmol(blocks, n2, dl, "fmatrix", keys, modes, 1);
  // The file runs over the m columns fastest, memory over the n functions. Function 0 of column 1,
  // the 2 in the file, therefore moves to index 1 x 2 + 0 = 2, and the 3 to index 1.
  EXPECT_EQ(v[0][0], 1.0);
  EXPECT_EQ(v[0][1], 3.0);
  EXPECT_EQ(v[0][2], 2.0);
  EXPECT_EQ(v[0][3], 4.0);
  std::vector<std::string> wrong = {"c"};
  const MbfMoleculeList wl = list_of(wrong);
  // The caller's count must equal the file's n; 2 against 3 stops the reader with both numbers.
  const int32_t n1[1] = {2};
  QV_EXPECT_STOP(mbf_inpfmol(blocks, n1, wl, "fmatrix", keys, modes, 1), "c : n = 3 != 2");
}

TEST(MoleculePath, DirectoryForms) {
  char path[64];
  mbf_path(path, 64, "train", "w.sf");
  EXPECT_STREQ(path, "train/w.sf");
  // A star in the directory is a pattern: the name replaces it and the rest of the pattern
  // follows, with no slash added.
  mbf_path(path, 64, "train/*.sf", "w");
  EXPECT_STREQ(path, "train/w.sf");
  mbf_path(path, 64, "", "w.sf");
  EXPECT_STREQ(path, "w.sf");
}

}  // namespace
}  // namespace qv
