// Atom blocks to and from domain blocks: the atom block (i, j) sits inside
// domain block (domain[i], domain[j]) at the rows of atom i and the columns
// of atom j within their domains. Storage word: bit 0 general (every
// stored block as it is); 0 symmetric and 2 antisymmetric by half (the
// mirror of a stored (r, i) goes, transposed, into the lower domain block,
// so diagonal domain blocks become full); 8 pair form (the second block of
// an entry is the mirror, untransposed).
#pragma once

#include <cstdint>

namespace qv {

// dir <= 0: domain blocks zeroed, then the atom blocks put in; dir > 0: the
// atom blocks taken out. A pair outside the local domain pattern stops with
// "ir,jr=.. ic,jc=..".
void mi_movmmc(double** dtable, double** atable, const int32_t* aco, const int32_t* aro, const int32_t* acoff,
               const int32_t* aroff, const int32_t* dco, const int32_t* dro, const int32_t* domain,
               const int32_t* acols, const int32_t* ars, const int32_t* dcols, const int32_t* drs, int na, int nd,
               int word, int dir);

}  // namespace qv
