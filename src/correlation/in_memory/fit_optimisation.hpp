// Task RIOPT: the exponents and free contraction coefficients of the fit
// basis optimised so that the fitted self-repulsion of the orbital pairs
// comes closest to the exact one; and its two helpers.
#pragma once

namespace qv {

struct BasisBlock;

// The adjoint of RmvoM: out[IJ c + P] (the layout of the three-index list)
// = the packed matrix M_P = R Co^T + Co R^T, R = Cv d_P, with its diagonal
// halved, so that M_P . (P|ij) over the packed pairs = sum d_P(a,i) (P|ai).
// D in the layout of RmvoM's output.
void DmvoM(const double* D, double* out, const double* Co, const double* Cv, int n, int No, int Nv, int c);
// s times the sum of exp(-ln(a_k/a_j)^2) over the exponent pairs of every
// shell of the basis; its derivatives added to g (one slot per primitive,
// atom by atom).
double aarep(const BasisBlock* basis, double* g, double s);

}  // namespace qv
