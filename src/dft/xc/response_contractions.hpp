// The point evaluator's derivative blocks (layouts in point_evaluator.hpp)
// applied to changes of the point density: first-order energy change, the
// kernel applied to a change, the third derivatives applied to a change, and
// the closed-shell forms. A change is four doubles per spin (density and its
// three gradient components). flag 0: only the density entries take part,
// and only entry 0 of every output is written. Straight-line code from
// tools/gen (gen/response_contractions.cpp).
#pragma once

namespace qv {

// sum_i v1a[i] xa[i] + v1b[i] xb[i].
double gga_V1d1(const double* v1a, const double* v1b, const double* xa, const double* xb, int flag);
// ya, yb (4 each) = the second-derivative matrix applied to (xa, xb).
void gga_V2d1(double* ya, double* yb, const double* v2aa, const double* v2ab, const double* v2bb, const double* xa,
              const double* xb, int flag);
// The third derivatives applied to (xa, xb), as second-order blocks yaa (10),
// yab (16), ybb (10) in the layouts of v2aa, v2ab, v2bb.
void gga_V3d1(double* yaa, double* yab, double* ybb, const double* v3aaa, const double* v3aab, const double* v3abb,
              const double* v3bbb, const double* xa, const double* xb, int flag);
// Closed shell: y[i] = sum_jk (E(ai,aj,ak) + E(ai,aj;bk) + E(ai,ak;bj) +
// E(aj,ak;bi)) X[4j + k] with the 4 x 4 change matrix X (row by row).
void gga_V3d2o(double* y, const double* v3aaa, const double* v3aab, const double* X, int flag);
// Closed shell: y[4i + j] = E(ai,aj) + (E(ai;bj) + E(aj;bi)) / 2.
void gga_V2o(double* y, const double* v2aa, const double* v2ab, int flag);

}  // namespace qv
