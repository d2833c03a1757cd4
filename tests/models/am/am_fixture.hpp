// Shared pieces of the AM data-file tests: an arena and an in-memory store
// large enough for the parameter record, data files in a scratch directory,
// the reader's run with its captured output and the record read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "models/am/am.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"

namespace qv::test {

class AmData : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{320} << 20, 0);  // the record, its scratch and a copy
    made = true;
    char store[] = "";
    disk_open(store, -160);
  }
  void TearDown() override { disk_close(); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }
  // Reads path for the elements listed, returns the reader's output.
  std::string read(const std::string& path, std::initializer_list<int> elements) {
    int wanted[128] = {};
    for (int z : elements) wanted[z] = 1;
    testing::internal::CaptureStdout();
    am_input(path.c_str(), am_rec::kAmData, wanted);
    return testing::internal::GetCapturedStdout();
  }
  std::vector<unsigned char> record() {
    std::vector<unsigned char> b(amd::kBytes);
    disk_read(am_rec::kAmData, 0, b.data(), amd::kBytes);
    return b;
  }

  ScratchDir dir_{"qv_am"};
};

inline int i32(const std::vector<unsigned char>& b, int64_t at) { return amd::get_i(b.data(), at); }
inline double f64(const std::vector<unsigned char>& b, int64_t at) { return amd::get_d(b.data(), at); }

// Two elements (H, Li) with every group the printers write: the one-centre,
// two-centre (eij, s, f, g with m and q) and three-centre forms.
inline const char* kAmSmall = R"(test data, not physical
$AM
eq=0 df=1 vo=1 bf=0 nr=2,0 s=1 ecp=-1
atom=1 L=0,1 ne=1 E0=-0.5
atom=3 L=0,1 ne=1 nc=1 E0=-7.25 r0=1.5
$end
$basis
1 1
 2 2 -0.5 0.25
   1.5 0.6 0.0
   0.2 0.0 1.0
 1 1 0.75
   0.8 1.0
3 1
 3 3 -2.5 -0.2 0.1
   20.0 0.9 -0.1 0.0
    1.0 0.1  0.8 0.0
    0.1 0.0  0.0 1.0
 1 1 0.3
    0.5 1.0
$end
$am1
atom=1
foo=-0.25 fvo=0.5,0.125
atom=3
foo=-0.5 fvo=0.1 fvv=0.2 goooo=0.61,0.62,0.63
$end
$am2
atom=3,1
eij: n=2 a=0.75 c=1.5,-2.5e-1
sooij: n=1 a=0.5 c=0.25
sooij: n=0 a=0.4
fooij: n=3 a=1.25 c=1,2,3
gooooiijj: n=2 a=0.3 m=2 q=0.125 c=4,5
gooooijij: n=1 a=0.2 c=-6
atom=1,1
sooij: n=1 a=0.9 c=0.5
$end
$am3
atom=1,3,3
fooij: n=1,2,1 a=0.5,0.25 c=1,2
fooijk: n=1,1,1 a=0.1,0.2 c=3
$end
)";

}  // namespace qv::test
