// Fitted two-centre blocks of the AM model: a block between the shell sets
// 0..la and 0..lb of two atoms (or of one atom in a neighbour's field) from
// radial fits that hold it in the pair's local frame, rotated into the
// molecular frame; with its derivatives by the first position (hartree,
// bohr).
#pragma once

namespace qv {

// out: the (la+1)^2 x (lb+1)^2 block (deriv == 0) or its three derivatives
// by Ra_x, Ra_y, Ra_z one after the other (deriv != 0; by Rb they are the
// negatives). fits: AmPairFit records (144 bytes each), min(l_a, l_b) + 1 per
// shell pair, pairs with l_b outside and l_a inside (0..la for mode != 0,
// 0..l_b for mode 0). mode > 0: two atoms, one value per |m|; mode 0: one
// atom, a symmetric block (la = lb) in the field of the other, one value per
// coupled degree; mode < 0: the same for two different shell sets of one
// atom. lb < 0, or la < 0 with mode != 0, writes nothing. Degrees up to 3.
void am_pFij(double* out, const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode,
             int deriv);
// The (la+1)^2 x (lb+1)^2 one-centre block: values[l] on the diagonal of
// degree l <= min(la, lb), zero elsewhere.
void am_pFii(double* out, const double* values, int la, int lb);
// Prints, per component of Ra, the analytic derivative block and its
// central difference (step 1e-4).
void am_pFij_test(const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode);

// The three-centre term of the pair (a, b) from the third atom c: the
// (La+1)^2 x (Lb+1)^2 block (deriv == 0) or its six derivatives by Ra_x ..
// Ra_z, Rb_x .. Rb_z (deriv != 0; by Rc minus their sums). fits: AmTripleFit
// records (5872 bytes each), (la+1) + lb(2la+1) per degree pair, pairs with
// lb outside. La < 0 or Lb < 0 writes nothing. Degrees up to 2 (the tables).
void am_pFijk(double* out, const double* Ra, const double* Rb, const double* Rc, const unsigned char* fits, int La,
              int Lb, int deriv);
// Prints each of the six analytic derivative blocks beside its difference
// from a central difference (step 1e-4).
void am_pFijk_test1(const double* Ra, const double* Rb, const double* Rc, const unsigned char* fits, int La, int Lb);
// Prints the fitted blocks of the four set pairs of the triple block beside
// the reference blocks of the third atom, on the given positions and on the
// same triangle in its standard placement.
void am_pFijk_test(const double* Ra, const double* Rb, const double* Rc, const unsigned char* ea,
                   const unsigned char* eb, const unsigned char* ec, const unsigned char* triple);

}  // namespace qv
