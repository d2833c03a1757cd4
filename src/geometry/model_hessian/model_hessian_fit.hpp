// The H0-type model Hessian with parameters per atom type (the MM0 family's
// sub-model "h"): pair, bend, out-of-plane and torsion terms over every pair,
// triple and quadruple of atoms (no neighbour list), added to a packed
// Hessian (lower triangle by rows, 3N x 3N).
#pragma once
#include <cstdint>

namespace qv {

struct Mm0Data;

// Pairs (columns cq, a0, ra; offset r0 line 1), bends (h11, a1, ra; line 2),
// out-of-plane terms and torsions (h22 and h33, a2, ra; line 3; torsions cut
// at the columns r0). N < 2 adds nothing.
void mm_H0r2(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N);
void mm_H0r3(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N);
void mm_H0r4(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N);
// Print a kernel's Hessian times w ("x:", "H:") and its eigen-decomposition
// ("h:", "C:"): the bend (9 x 9), out-of-plane and torsion (12 x 12) kernels.
void mm_h0ijk_test(const double* x1, const double* x2, const double* x3, double alpha1, double alpha2, double rc1,
                   double rc2, double w);
void mm_h0ijkl_test(const double* x1, const double* x2, const double* x3, const double* x4, double alpha1,
                    double alpha2, double alpha3, double rc1, double rc2, double rc3, double w);
void mm_h0iklj_test(const double* x1, const double* x2, const double* x3, const double* x4, double alpha1,
                    double alpha2, double alpha3, double rc1, double rc2, double rc3, double w);

}  // namespace qv
