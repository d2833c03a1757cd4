// A small "$bmdata" group for the tests: test values, not physical. H takes
// one bond component, C and O three; every section is present.
#pragma once
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"

namespace qv::test {

inline constexpr const char* kBmSmall = R"($bmdata
# test values, not physical
m 7 3
n 1 0 1 1
n 6 1 4 4
n 8 1 2 2
oa 1 0.9 0.1 1.2 1.5 0.8 0.2 0.5 1.4
oa 6 3.6 0.2 1.1 1.4 0.9 0.3 0.6 2.9 2.5 2.3
oa 8 1.9 0.15 1.3 1.6 0.7 0.25 0.55 2.6 2.3 2.1
ob 1 1 0 0 1.1 1.9
ob 6 1 0 2.1 1.2 1.8
ob 6 6 1 2.8 1.3 1.7 2.6 0.9 2.1 2.5 0.8 2.4
ob 8 6 1 0 1.25 1.75 0 0.85 2.2 0 0.75 2.3
ob 8 8 0 2.6 1.2 1.6 2.4 0.8 2.0 2.3 0.7 2.2
ea 1 -0.5 0.02 0.9 0.1 0.03 0.01 0.004 0.2 0.1 0.05 0.02
ea 6 -37.8 0.05 1.1 0.12 0.04 0.02 0.006 0.3 0.15 0.07 0.03
ea 8 -75.0 0.06 1.3 0.14 0.05 0.03 0.007 0.25 0.12 0.06 0.025
eb 1 1 -0.17 0.3 0.8 1.0
eb 6 1 -0.16 0.25 0.7 0.9
eb 6 6 -0.13 0.2 0.6 0.8 0.3 0.2 0.02 0.5 2.0 0.5 0.05 0.4
eb 8 6 -0.14 0.22 0.65 0.85 0.32 0.22 0
eb 8 8 -0.09 0.18 0.5 0.7 0.25 0.15 0.4 0.1 0.2 0.3 0.05 0.06
ua 1 0.25 1.25 0.6 0.012345678912 1.6 3.0 0.3 1.2 9.0
ua 6 0.19 1.05 0.5 0.008 1.4 2.8 0.25 1.1 9.5
ua 8 0.3 1.35 0.55 0.01 1.5 3.1 0.28 1.15 10.0
ub 6 1 0.009 0 3.2
c0 0.0625
ac 1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0 1.1 1.2 1.3 1.4
ac 6 2.0 0.3 0.33 0.5 1.5 0.8 0.4 0.3 0.6 1.2 0.45 0.9 0.7 0.6
ac 8 1.8 0.35 0.25 0.45 1.6 0.7 0.42 0.32 0.55 1.1 0.4 0.8 0.65 0.55
ec 1 6 1 0.5 0.02 -0.5 0.3 1.5 0.1 1.5
ec 1 6 8 0.6 0.025 -0.4 0.35 1.2 0.12 1.4
ec 6 6 6 0.4 0.03 -0.3 0.4 1.4 0.15 1.3
ey 1 6 8 0.004 2.5 0.8 1.2
ey 8 6 1 0.005 2.6 0.7 1.1
ey 6 6 6 0.003 2.9 0.6 1.0
az 1 0.01 0.02 0.03 0.04 0.05
az 6 0.011 0.021 0.031 0.041 0.051
az 8 0.012 0.022 0.032 0.042 0.052
ez 1 6 6 1 0.01 0.02 0.03 0.04 0.05
ez 1 6 8 6 0.011 0.021 0.031 0.041 0.051
ez 6 6 6 1 0.012 0.022 0.032 0.042 0.052
$end
)";

// A read-only stream over a text (fmemopen keeps rewind working).
inline FILE* bm_stream(const char* text) { return fmemopen(const_cast<char*>(text), std::strlen(text), "r"); }

// Arena of the test process, made once.
inline void bm_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 26, 0);
  made = true;
}

}  // namespace qv::test
