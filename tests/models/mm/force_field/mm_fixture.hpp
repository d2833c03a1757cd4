// Small parameter texts for the force-field tests: test values, not physical.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/arena.hpp"

namespace qv::test {

// Types C (alias CA), H, O; pair, directional, angle and quadruple rows whose
// index slots are worked out by hand in parameter_text_test.cpp.
inline constexpr const char* kMmSmall = R"($mmdata
# test values, not physical
{ a mq } 0.5 1
ta
  6 C
  = CA
  1 H
  8 O
ea { e }
 C 1.5
 H -0.25
fa { r0 s }
 C 3.0 1.0
 H 2.0 0.5
 O 2.5 0.7
eb { b0 b1 mv }
 C 1 H 1.0 2.0 1
 C 0 H 0.5 0.0 0
 C 2 CA 3.0 1.0 1
 C 1 C 2.5 0.0 1
fb { c1 k }
 H 1 C 0.1 1
 C 1 H 0.2 0
ec { c0 m }
 H 1 C 1 H 0.3 1
 H 1 C 2 C 0.4 1
 H 0 C 1 H 0.5 0
ez { c0 }
 H 1 C 1 C 1 H 0.6
$end
)";

// A read-only stream over a text (fmemopen keeps rewind working).
inline FILE* text_stream(const char* text) {
  return fmemopen(const_cast<char*>(text), std::strlen(text), "r");
}

// Arena of the test process, made once.
inline void test_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 26, 0);
  made = true;
}

}  // namespace qv::test
