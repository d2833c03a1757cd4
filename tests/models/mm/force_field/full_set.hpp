// A test-only parameter set with every term of the serial energy (test
// values, not physical): charges with pair, triple, multipole and
// charge-dependent transfers, permanent multipoles, induced dipoles,
// dispersion, overlap, coordination, many-body and angle terms. The
// exponents keep a rc clear of the Tang-Toennies orders used.
#pragma once

namespace qv::test {

// Supplies one complete parameter text, read as data between $mmdata and $end, so the '#' line
// inside the literal belongs to the text. Each group names its columns in braces and its rows list
// the values in that order: in "ea", e is -0.5 for C and -0.2 for H, and a new column needs a
// number in every row of its group. Pair rows are directional where both orders appear: "ub" gives
// c = 0.05 for C 1 H but -0.04 for H 1 C. The orders in "pa" set the multipole storage, L(L + 2)
// slots per atom: L = 2 gives C 8, L = 1 gives H 3.
inline constexpr const char* kMmFull = R"($mmdata
# test values, not physical
ta 6 @C = C 1 @H = H
ea { e } C -0.5 H -0.2
fa { s ap op ae ce r0 } C 4.0 1.1 0.3 0.9 1.2 5.0 H 1.0 1.3 0.2 1.1 0.8 4.0
qa { cq q uq vq a b c6 u1 u2 u3 us us2 uss m6 }
 C 0.6 -0.1 0.3 1.0 2.5 0.3 1.3 0.2 0.5 0.1 0.05 -0.02 0.01 1
 H 0.3 0.05 0.1 0.8 2.3 0.2 0.7 -0.1 0.4 0 -0.03 0.01 0.02 1
pa { a1 a2 a3 a10 a1l v1 v2 v3 h b u1 u2 u3 u1s u2s u3s L L1 Lt nh }
 C 2.4 2.6 2.8 2.5 2.6 0.7 0.9 1.1 3.0 2.5 0.02 -0.01 0.005 0.03 0.01 -0.02 2 1 2 2
 H 2.2 2.4 2.6 2.3 2.4 0.5 0.6 0.7 1.5 0 0.04 0 0 -0.03 0 0 1 1 1 1
eb { b0 b1 b2 ci cj w a o ce ae mv m }
 C 1 H -0.3 0.2 0 0.05 0.08 0.6 1.5 0.1 0 0 1 3
 C 1 C -0.2 0.4 0 0.03 0.03 0 1.2 2.8 0 0 1 -1
 C 0 H 0.1 -0.2 0.05 0.02 0.01 0 1.1 3.0 0.3 0.8 1 4
fb { c1 c2 c3 c1i c2i c3i c1j c2j c3j a o k }
 C 1 H 0.02 -0.01 0.005 0.003 0.002 -0.001 0.004 0.001 0.002 1.2 2.1 0
 H 1 C 0.03 0 0 0.005 0 0 -0.002 0 0 0 0 1
 C 1 C 0.01 0.005 -0.002 0.002 0.001 0.001 0.002 0.001 0.001 1.1 2.9 0
yb { u v a o k } C 1 H 0.05 0.1 1.3 2.0 1 H 1 C -0.02 0.05 0 0 0
qb { qb q qi qj qii qjj qij q1i q2i q3i q1j q2j q3j w a o hi hj g k }
 C 1 H 0.01 0.12 0.03 -0.02 0.01 0.02 -0.015 0.004 -0.003 0 0.002 0 0 0.6 1.5 2.0 0.05 0.07 0.02 1
 C 1 C 0 0.05 0.02 0.02 0 0 0.01 0.003 0.002 0 0.003 0.002 0 1.0 1.2 2.8 0.04 0.04 0.01 2
 C 0 H 0 0.03 -0.01 0.02 0.005 0 0 0 0 0 0.001 0 0 0.5 1.1 3.0 0.02 0.03 0 3
ql { q1 q2 q3 w a o k }
 C 1 H 0.05 -0.03 0 1.0 1.3 2.0 0
 H 1 C 0.04 0 0 0.5 0 0 1
 C 1 C 0.02 0.01 0 0.0 1.1 2.9 0
sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1 C 1 C 0.9 0.9 1.2 2.8 0 C 0 H 0.3 0.5 1.1 3.0 1
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
ub { c c2 a o } C 1 H 0.05 0.1 1.3 2.0 H 1 C -0.04 -0.05 1.1 2.1 C 0 H 0.02 0.02 1.0 3.0
pb { c1 c2 c3 c1i c2i c3i c1j c2j c3j w a o k }
 C 1 H 0.2 -0.1 0.05 0.03 0.02 -0.01 0.04 0.01 0.02 0.7 1.2 2.1 0
 H 1 C 0.3 0 0 0.05 0 0 -0.02 0 0 0 0 0 1
 C 1 C 0.1 0.05 -0.02 0.02 0.01 0.01 0.02 0.01 0.01 1.0 1.1 2.9 0
vb { c1 c2 c3 a o k } C 1 H 0.03 -0.02 0.01 1.2 2.0 0 H 1 C 0.04 0 0 0 0 1
qcb { a o } C 1 H 1.2 2.0 C 1 C 1.1 2.9 C 0 H 1.0 3.9
cb { a o m } C 1 H 1.3 2.0 2 C 1 C 1.1 2.9 0 C 0 H 1.0 3.9 2
ec { c0 c1 c2 c3 m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0
 H 1 C 1 C 0.04 -0.02 0.01 0.02 -1
 H 0 C 1 H 0.01 0.02 0.03 -0.01 0
qc { c0 c1 c2 c3 db c0r c1r c2r c3r ar m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0 0.7 0.1 -0.2 0.3 0.9 1
 H 1 C 1 C 0.01 -0.02 0.01 0.02 0.4 0.2 0.1 -0.2 0.3 0.9 2
uc { c0 c1 c2 c3 da db m } H 1 C 1 C 0.03 0.01 0.02 -0.01 0.7 0.4 0 H 0 C 1 H 0.01 0.01 0 0 1 1 0
usc { c0 c1 c2 c3 da db m } H 1 C 1 H 0.02 -0.01 0.01 0.01 0.5 0 0
$end
)";

}  // namespace qv::test
