// Scalar four-component electron-repulsion blocks of one shell quartet: every
// function pair carries a large set (the product of the two functions) and a
// small set (the scalar product of their gradients), and the contracted
// integral is
//   (LL|LL) + 1/4 (SS|LL) + 1/4 (LL|SS) + 1/16 (SS|SS)
// with the first coefficient sets on L and the second (small-component,
// divided by c) on S. Operator 1/r, no attenuation.
//
// Lists: V4aiajakal and V4LLLL take two-set records (prod4LL, prod4bbLL;
// degree la + lb + 2, set 0 large, set 1 small, h3(L) each per function
// pair); the gradient forms fourteen-set records (prod4xLL, prod4bbxLL;
// degree la + lb + 3: large, small, six centre derivatives of the large,
// six of the small set).
//
// V4aiajakal: four blocks of nbra nket, element j + nbra k, (LL|LL),
// (SS|LL), (LL|SS), (SS|SS) (bra letter first); returns 1 when screened
// (nothing written). V4LLLL: the layout of VLLLL (quartet_blocks.hpp),
// cleared, then accumulated. V4xLLLLD: grad += derivatives of the sum of
// density x integral (density in V4LLLL's layout). Boys order: la + lb + lc
// + ld + 4 (values), + 5 (gradient), at most 40: l = 9 on all four centres
// would reach 41 in the gradient, which its drivers refuse at entry.
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

int V4aiajakal(double* LLLL, double* SSLL, double* LLSS, double* SSSS, const PrimitivePair* bra,
               const PrimitivePair* ket, Threshold threshold, int nbra, int nket);
void V4aiajakaxlD(QuartetGradient* grad, const double* DLL, const double* DSL, const double* DLS, const double* DSS,
                  const PrimitivePair* bra, Threshold threshold, const PrimitivePair* ket, int nbra, int nket);
void V4LLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
            const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld);
void V4xLLLLD(const double* density, QuartetGradient* grad, const PrimitivePair* bra, const PrimitivePair* ket,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
              const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
              int lc, int ld);
// A fourteen-set list (count records of npairs function pairs) regrouped as
// 2 npairs function pairs of seven sets (value, six derivatives), pair
// 2 j + c for set c of function pair j: the layout of the one-component
// first-derivative kernels. One arena block (records, then arrays); release
// it with arena_free; null for count 0.
PrimitivePair* regroup4x(const PrimitivePair* list, int count, int npairs);
// The same for comps values per function pair (the 35-set two-spinor lists:
// comps 5), sets comps + 6 c + d the derivatives of value c.
PrimitivePair* regroup_components(const PrimitivePair* list, int count, int npairs, int comps);
// The highest Boys order of the four-component gradient kernels.
constexpr int four_gradient_order(int la, int lb, int lc, int ld) { return la + lb + lc + ld + 5; }

}  // namespace qv
