#include "runtime/print_keys.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* keys;
  const char* key;
  int expected;
};

TEST(PrintKeys, WholeWordsBetweenSeparators) {
  const Case cases[] = {
      {"ENERGY+MOLDEN", "ENERGY", 1},  {"ENERGY+MOLDEN", "MOLDEN", 1}, {"ENERGY+MOLDEN", "BONDS", 0},
      {"MOLDEN-ENERGY", "ENERGY", -1}, {"E2DIPOLE", "DIPOLE", 0},      {"E2DIPOLE", "E2DIPOLE", 1},
      {"MBF2", "MBF", 0},              {"MBF2", "MBF2", 1},            {"", "ENERGY", 0},
      {"-ENERGY", "ENERGY", -1},       {"+ENERGY", "ENERGY", 1},
      // The tail of a longer word is skipped and a later whole word decides.
      {"XENERGY+ENERGY", "ENERGY", 1}, {"XENERGY-ENERGY", "ENERGY", -1},
      // The first counting occurrence decides.
      {"ENERGY-ENERGY", "ENERGY", 1},  {"A-ENERGY+ENERGY", "ENERGY", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::strkey(c.keys, c.key), c.expected) << c.keys << " / " << c.key;
}

}  // namespace
