// Molecule paths from directory texts and patterns, and the raa plot's
// order, blocks and cut-off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "param/molecule_paths.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::paths_test {
namespace {

// Returns the result of dfnmol as a string, so cases can be compared by value.
std::string path(const char* dir, const char* name) {
  char out[kPathBytes];
  dfnmol(out, dir, name);
  return out;
}

TEST(Paths, DirectoriesAndPatterns) {
  // Must precede the cases, because a leading ~ is expanded from the environment at the time of
  // the call.
  setenv("HOME", "chem-home", 1);
  struct Case {
    // A star is replaced by the name and the text after it is kept, so ~/a*b with x ends in axb.
    // Without a star, a slash and the name are appended.
    const char *dir, *name, *want;
  } cases[] = {{"mol", "h2o", "mol/h2o"},         {"~/mol", "h2o", "chem-home/mol/h2o"},
               {"out/*.zmat", "h2o", "out/h2o.zmat"}, {"", "h2o", "/h2o"},
               {"~/a*b", "x", "chem-home/ax" "b"},   {"*", "x", "x"}};
  for (const Case& c : cases) EXPECT_EQ(path(c.dir, c.name), c.want) << c.dir;
}

TEST(Paths, RefusesWhatCannotBeBuilt) {
  const std::string longname(130, 'a');
  QV_EXPECT_STOP(path("mol", longname.c_str()), "longer than 127");
  // HOME is unset inside the block under test, so the expansion of ~ is sure to find it missing.
  QV_EXPECT_STOP(
      {
        unsetenv("HOME");
        path("~/mol", "h2o");
      },
      "HOME is not set for the path '~/mol'");
}

// The block points into this object's own vectors. A copy would still point at the source, so the
// tests build molecules in place and hand out pointers.
struct Mol {
  std::vector<int32_t> z;
  std::vector<double> xyz;
  MoleculeBlock block{};
  Mol(std::vector<int32_t> Z, std::vector<double> R) : z(std::move(Z)), xyz(std::move(R)) {
    block.natom = static_cast<int32_t>(z.size());
    block.z = z.data();
    block.xyz = xyz.data();
  }
};

std::string plot(const std::vector<const Mol*>& ms, const std::vector<const char*>& names, double raa) {
  // The static initialiser sets up the arena once, at the first call, however many plots follow;
  // the comma expression merely gives the variable a value.
  static const bool arena = (memm(nullptr, uint64_t{1} << 22, 0), true);
  (void)arena;
  std::vector<const MoleculeBlock*> blocks;
  for (const Mol* m : ms) blocks.push_back(&m->block);
  testing::internal::CaptureStdout();
  plot_raa(blocks.data(), names.data(), static_cast<int>(ms.size()), raa);
  return testing::internal::GetCapturedStdout();
}

// Builds one expected row, with the lower atomic number first.
std::string line(int a, int b, double r, const char* name) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " %3d %3d %9.6lf %-24s\n", a, b, r, name);
  return buf;
}

TEST(RaaPlot, BlocksByElementPairThenDistance) {
  // Water: O-H 1.8 and 2.0, H-H sqrt(1.8^2 + 2^2).
  const Mol water({8, 1, 1}, {0, 0, 0, 1.8, 0, 0, 0, 2.0, 0});
  // C-H 2.0, C-C 2.5 (the cut-off itself), H-C 3.2, N-H 2.0, the rest far.
  const Mol mix({6, 1, 6, 7, 1}, {0, 0, 0, 2.0, 0, 0, 0, 2.5, 0, 20, 0, 0, 22, 0, 0});
  // Pairs are ordered by the heavier element and then the lighter, which puts 6 6 before 1 7. A
  // blank line opens each block, and both molecules feed the same blocks. The cut-off is
  // inclusive, so C-C at 2.5 stays, while water's H-H at about 2.69 drops out.
  EXPECT_EQ(plot({&water, &mix}, {"h2o", "mix"}, 2.5),
            "\n" + line(1, 6, 2.0, "mix") + "\n" + line(6, 6, 2.5, "mix") + "\n" + line(1, 7, 2.0, "mix") + "\n" +
                line(1, 8, 1.8, "h2o") + line(1, 8, 2.0, "h2o"));
  // The wider cut-off now admits the H-H pair, whose block comes first.
  EXPECT_EQ(plot({&water}, {"h2o"}, 3.0),
            "\n" + line(1, 1, std::hypot(1.8, 2.0), "h2o") + "\n" + line(1, 8, 1.8, "h2o") + line(1, 8, 2.0, "h2o"));
  const Mol atom({1}, {0, 0, 0});
  // Without a pair nothing is printed, not even the blank line.
  EXPECT_EQ(plot({&atom}, {"h"}, 10), "");
  EXPECT_EQ(plot({}, {}, 10), "");
}

}  // namespace
}  // namespace qv::paths_test
