// Numerical library: the entry points of the area.
#pragma once

#include "numlib/cubic.hpp"    // rcubic, r0cubic: real roots of cubics
#include "numlib/strings.hpp"  // ucase, lcase, nstrcmp
#include "numlib/vector.hpp"   // clear, copy, add, scale, dot and kin

namespace qv {

void test_multiply();  // task MULTIPLY: the matrix-multiply benchmark

}  // namespace qv
