// Solid-harmonic evaluators: every S_lm of degree 0..L' at one point with
// derivatives up to order 0 (shval0), 1, 2 or 3 (shval3). Each degree is a
// generated straight-line block (gen/shval_blocks.hpp): the monomials of the
// degree, one product each from the previous degree, then every record
// component as literal constants times monomials of the lowered degree. The
// only branches are the degree exits. The value sums are the same text in all
// four, so they agree bit for bit. Tests: tests/integrals/harmonics/harmonic_values_test.cpp
// (polynomials of solid_cl, sum rules, Euler's relation, Laplacian, z axis,
// finite differences).
#include "integrals/harmonics/harmonic_values.hpp"

#include "integrals/harmonics/gen/shval_blocks.hpp"

namespace qv {

using namespace shval_gen;

void shval0(double* out, double* w, int L) {
  shval0_0(out);
  if (L <= 0) return;  // a negative L gets record 0 and nothing more
  shval0_1(out, w);
  if (L == 1) return;
  shval_monomials_2(w);
  shval0_2(out, w);
  if (L == 2) return;
  shval_monomials_3(w);
  shval0_3(out, w);
  if (L == 3) return;
  shval_monomials_4(w);
  shval0_4(out, w);
  if (L == 4) return;
  shval_monomials_5(w);
  shval0_5(out, w);
  if (L == 5) return;
  shval_monomials_6(w);
  shval0_6(out, w);
  if (L == 6) return;
  shval_monomials_7(w);
  shval0_7(out, w);
  if (L == 7) return;
  shval_monomials_8(w);
  shval0_8(out, w);
  if (L == 8) return;
  shval_monomials_9(w);
  shval0_9(out, w);
}

void shval1(double* out, double* w, int L) {
  shval1_0(out);
  if (L <= 0) return;  // a negative L gets record 0 and nothing more
  shval1_1(out, w);
  if (L == 1) return;
  shval_monomials_2(w);
  shval1_2(out, w);
  if (L == 2) return;
  shval_monomials_3(w);
  shval1_3(out, w);
  if (L == 3) return;
  shval_monomials_4(w);
  shval1_4(out, w);
  if (L == 4) return;
  shval_monomials_5(w);
  shval1_5(out, w);
  if (L == 5) return;
  shval_monomials_6(w);
  shval1_6(out, w);
  if (L == 6) return;
  shval_monomials_7(w);
  shval1_7(out, w);
  if (L == 7) return;
  shval_monomials_8(w);
  shval1_8(out, w);
  if (L == 8) return;
  shval_monomials_9(w);
  shval1_9(out, w);
}

void shval2(double* out, double* w, int L) {
  shval2_0(out);
  if (L <= 0) return;  // a negative L gets record 0 and nothing more
  shval2_1(out, w);
  if (L == 1) return;
  shval_monomials_2(w);
  shval2_2(out, w);
  if (L == 2) return;
  shval_monomials_3(w);
  shval2_3(out, w);
  if (L == 3) return;
  shval_monomials_4(w);
  shval2_4(out, w);
  if (L == 4) return;
  shval_monomials_5(w);
  shval2_5(out, w);
  if (L == 5) return;
  shval_monomials_6(w);
  shval2_6(out, w);
  if (L == 6) return;
  shval_monomials_7(w);
  shval2_7(out, w);
  if (L == 7) return;
  shval_monomials_8(w);
  shval2_8(out, w);
  if (L == 8) return;
  shval_monomials_9(w);
  shval2_9(out, w);
}

void shval3(double* out, double* w, int L) {
  shval3_0(out);
  if (L <= 0) return;  // a negative L gets record 0 and nothing more
  shval3_1(out, w);
  if (L == 1) return;
  shval_monomials_2(w);
  shval3_2(out, w);
  if (L == 2) return;
  shval_monomials_3(w);
  shval3_3(out, w);
  if (L == 3) return;
  shval_monomials_4(w);
  shval3_4(out, w);
  if (L == 4) return;
  shval_monomials_5(w);
  shval3_5(out, w);
  if (L == 5) return;
  shval_monomials_6(w);
  shval3_6(out, w);
  if (L == 6) return;
  shval_monomials_7(w);
  shval3_7(out, w);
  if (L == 7) return;
  shval_monomials_8(w);
  shval3_8(out, w);
  if (L == 8) return;
  shval_monomials_9(w);
  shval3_9(out, w);
}

}  // namespace qv
