// The printers of the AM parameter record: the "$am1" text written out by
// hand from the format, the line forms of "$am2" and "$am3", and the round
// trip: the printed groups read back give the same record byte for byte
// (the small file's values are short decimals that the printed precision
// holds exactly, and the reader zero-fills the block).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/am/am_fixture.hpp"

namespace qv {
namespace {

using AmPrint = test::AmData;

std::string printed(void (*printer)(const unsigned char*), const std::vector<unsigned char>& b) {
  testing::internal::CaptureStdout();
  printer(b.data());
  return testing::internal::GetCapturedStdout();
}

TEST_F(AmPrint, OneCentreGroupAsWritten) {
  read(write("small.dat", test::kAmSmall), {1, 3});
  EXPECT_EQ(printed(am_print1, record()),
            "\n$am1\n"
            "\natom=1\nfoo=-0.25000000\nfvo= 0.50000000, 0.12500000\n"
            "\natom=3\nfoo=-0.50000000\nfvo= 0.10000000\nfvv= 0.20000000\n"
            "goooo= 0.61000000, 0.62000000, 0.63000000\n"
            "\n$end\n");
}

TEST_F(AmPrint, PairAndTripleLines) {
  read(write("small.dat", test::kAmSmall), {1, 3});
  const auto b = record();
  const std::string two = printed(am_print2, b);
  for (const char* line :
       {"\n$am2\n\natom=1,1\nsooij: n= 1 a=0.9000000000 c= 5.0000000000e-01\n\natom=1,3\n",
        "\neij: n= 2 a=0.7500000000 c= 1.5000000000e+00,-2.5000000000e-01\n", "\nsooij: n= 0 a=0.4000000000\n",
        "\ngooooiijj: n= 2 a=0.3000000000 m=2 q= 1.2500000000e-01 c= 4.0000000000e+00, 5.0000000000e+00\n",
        "\ngooooijij: n= 1 a=0.2000000000 c=-6.0000000000e+00\n\n$end\n"})
    EXPECT_NE(two.find(line), std::string::npos) << line << two;
  EXPECT_EQ(printed(am_print3, b),
            "\n$am3\n\natom=1,3,3\n"
            "fooij: n=1,2,1 a=0.5000000000,0.2500000000 c= 1.0000000000e+00, 2.0000000000e+00\n"
            "fooij: n=1,1,1 a=0.1000000000,0.2000000000 c= 3.0000000000e+00\n\n$end\n");
  testing::internal::CaptureStdout();
  am_print(b.data(), "$am");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "$am\neq=0 df=1 vo=1 bf=0 nr=2,0 s=1\necp=-1\n"
            "\natom=1\nL=0,1 ne=1\nE0=-0.50000000\n"
            "\natom=3\nL=0,1 ne=1\nnc=1\nE0=-7.25000000\nr0= 1.50000000\n\n$end\n");
}

TEST_F(AmPrint, WhatTheRulesSkipIsAbsent) {
  // H left with fvo values only (the reader cannot leave foo out before
  // fvo: a key's shared letters are consumed): no "$am1" entry. The (H, H) pair has an "eij" term
  // and no records: its atom and eij lines only. The (H, He) pair holds a
  // record of a key that does not make a pair printed.
  read(write("skip.dat",
             "$am eq=0 df=0 vo=0 bf=0 nr=0,0 s=0\n atom=1 L=0 ne=1 E0=0\n atom=2 L=0 ne=2 E0=0\n$end\n"
             "$basis\n 1 0 1 1 0 1.0 1.0\n 2 0 1 1 0 2.0 1.0\n$end\n"
             "$am1\n atom=1 foo=0.25 fvo=0.5\n$end\n"
             "$am2\n atom=1,1 eij: n=1 a=0.5 c=2\n atom=2,1 fooij: n=0 a=1\n$end\n"),
       {1, 2});
  auto b = record();
  amd::set_i(b.data(), 49984, 0);  // the foo count of slot 0
  EXPECT_EQ(printed(am_print1, b), "\n$am1\n\n$end\n");
  EXPECT_EQ(printed(am_print2, b), "\n$am2\n\natom=1,1\neij: n= 1 a=0.5000000000 c= 2.0000000000e+00\n\n$end\n");
}

TEST_F(AmPrint, PrintedGroupsReadBackToTheSameRecord) {
  read(write("small.dat", test::kAmSmall), {1, 3});
  const auto first = record();
  testing::internal::CaptureStdout();
  am_print(first.data(), "$am");
  am_print1(first.data());
  am_print2(first.data());
  am_print3(first.data());
  std::string text = testing::internal::GetCapturedStdout();
  const std::string small = test::kAmSmall;
  text += small.substr(small.find("$basis"), small.find("$am1") - small.find("$basis"));
  disk_free(am_rec::kAmData);
  read(write("again.dat", text), {1, 3});
  const auto second = record();
  int64_t differ = 0, at = -1;
  for (int64_t i = 0; i < amd::kBytes; ++i)
    if (first[i] != second[i]) {
      if (at < 0) at = i;
      ++differ;
    }
  EXPECT_EQ(differ, 0) << "first difference at byte " << at;
}

}  // namespace
}  // namespace qv
