// The part-written file the signal handler removes: held, it goes; dropped
// (renamed into place or removed by its writer), it stays; a second hold
// replaces the first; a name too long for the slot is never held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/process.hpp"
#include "support/scratch_dir.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(PartialFile, HeldGoesDroppedStays) {
  test::ScratchDir dir("qv_partial");
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* what;
    bool drop;
    bool gone;
  };
  const Case cases[] = {{"held", false, true}, {"dropped", true, false}};
  for (const Case& c : cases) {
    const std::string name = dir.write(std::string("orbitals.") + c.what, "x");
    ASSERT_FALSE(name.empty());
    hold_partial_file(name.c_str());
    if (c.drop) drop_partial_file();
    remove_partial_file();
    EXPECT_EQ(!fs::exists(name), c.gone) << c.what;
    // Removed once: a second call touches nothing.
    const std::string again = dir.write(std::string("orbitals.") + c.what, "x");
    remove_partial_file();
    EXPECT_TRUE(fs::exists(again)) << c.what;
  }
}

TEST(PartialFile, LaterHoldReplacesAndLongNameIsNotHeld) {
  test::ScratchDir dir("qv_partial");
  ASSERT_FALSE(dir.path().empty());
  const std::string first = dir.write("first", "x");
  const std::string second = dir.write("second", "x");
  hold_partial_file(first.c_str());
  hold_partial_file(second.c_str());
  remove_partial_file();
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  // A name longer than the slot leaves nothing held, not a cut name.
  hold_partial_file(first.c_str());
  const std::string long_name = dir.path() + "/" + std::string(5000, 'a');
  hold_partial_file(long_name.c_str());
  remove_partial_file();
  EXPECT_TRUE(fs::exists(first));
}

}  // namespace
}  // namespace qv
