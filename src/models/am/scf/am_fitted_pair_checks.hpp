// The fitted two-electron elements of an atom pair beside the reference
// integrals they stand for: each prints the reference array, "max=" with the
// largest |fitted - reference|, the difference array, and returns that
// largest difference. a, b: element blocks of "am_data" (a the leading
// atom), one_a, one_b their AmOneCentre blocks, pair the AmPair block; the
// grid terms of functional xc enter when a's df flag is set and xc is not
// null. In the pair checks a stands at (0, 0, r), b at the origin.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "models/am/integrals/am_reference.hpp"

namespace qv {

// One atom at the origin: am_Vnnnn_1p against am_pVi.
double am_pVi_test(AmEl e, const unsigned char* one, const FunctionalDescriptor* xc);
// am_Snn_1p against am_pSijr; am_Vnnnn_1p against am_pVijr plus both am_pVi.
double am_pVijr_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                     const unsigned char* pair, double r, const FunctionalDescriptor* xc);
// The orthogonalised pair less each orthogonalised atom (am_VSijkl) against
// am_pVSijr; am_pVSiijj_test the same at Ra, Rb against am_pVSiijj.
double am_pVSijr_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                      const unsigned char* pair, double r, const FunctionalDescriptor* xc);
double am_pVSiijj_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                       const unsigned char* pair, const double* Ra, const double* Rb, const FunctionalDescriptor* xc);

}  // namespace qv
