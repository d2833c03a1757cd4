// Name patterns: integer conversions filled in turn, everything else refused.
// References: the names written out by hand.
#include "geometry/dynamics/name_patterns.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NamePatterns, IntegerConversionsAndRefusals) {
  const int v[3] = {7, -3, 12};
  struct Case {
    const char* pattern;
    int count;
    bool ok;
    const char* name;
  } cases[] = {
      {"h2_%02d.xyz", 1, true, "h2_07.xyz"},
      {"t%d_%d_%d", 3, true, "t7_-3_12"},
      {"t%d_%d", 3, true, "t7_-3"},           // fewer conversions than values
      {"fixed.xyz", 1, true, "fixed.xyz"},
      {"100%%_%x", 3, true, "100%_7"},
      {"%+5.3i|%-4u|", 2, true, " +007|4294967293|"},
      {"%d_%d", 1, false, ""},                // more conversions than values
      {"%s", 1, false, ""},                   // not an integer
      {"%n", 1, false, ""},
      {"%ld", 1, false, ""},                  // no length modifiers
      {"%1000d", 1, false, ""},               // widths of at most three digits
      {"name%", 1, false, ""},
  };
  for (const Case& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(qv::format_name(out, sizeof out, c.pattern, v, c.count), c.ok) << c.pattern;
    EXPECT_EQ(std::string(out), c.name) << c.pattern;
  }
  // Too long for the buffer: refused, not cut.
  char small[8];
  EXPECT_FALSE(qv::format_name(small, sizeof small, "abcdefg%d", v, 1));
  EXPECT_EQ(std::string(small), "");
  EXPECT_TRUE(qv::format_name(small, sizeof small, "abcdef%d", v, 1));
  EXPECT_EQ(std::string(small), "abcdef7");
}

}  // namespace
