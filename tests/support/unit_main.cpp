// The main of the unit-test programs: GoogleTest's, and the restriction of a
// joined program to the files of one of the programs it stands for.
#include <gtest/gtest.h>

#include "support/test_files.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qv_test::restrict_to_files()) return 2;
  return RUN_ALL_TESTS();
}
