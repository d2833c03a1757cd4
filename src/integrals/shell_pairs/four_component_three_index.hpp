// Scalar four-component three-index Coulomb integrals (k|ab) between the
// functions of one fit shell (a one-centre list, as three_index.hpp) and
// the function pairs of a shell pair whose distribution has two parts:
// part 1 the product of the two functions, part 2 the scalar product of
// their gradients. Contracted, part 1 takes the first coefficient sets of
// the pair's shells and part 2 one quarter of the product of the second
// (small-component, divided by c) sets; fit shells take their first set.
//
// Pair lists: two-set records (prod4LL; degree la + lb + 2, part 1 then
// part 2 per function pair) or fourteen-set records (prod4xLL; degree
// la + lb + 3: the two parts, then the six derivatives of part 1, x, y, z
// of the prim_a centre then of the prim_b centre, then those of part 2).
// Cores screen as Vakaiaj (result 1, nothing written).
//   V4akaiaj    out1, out2 [mab nk + mk]: part 1, part 2
//   V4akaiaxjD  grad[d] += sum dfit1 . (derivative d of part 1) + dfit2 .
//               (derivative d of part 2), d = 0 .. 5
//   V0k4aiaj    out1, out2 [mab]: the potential of a unit point charge
//               (positive), part 1 and part 2
// Blocks (zeroed, then summed; c_K, c_A, c_B the shells of lk, la, lb):
//   add_V4LLL   out[c_B][c_A][c_K][mab][mk]
//   add_V04LL   out[c_B][c_A][mab]
//   add_V4LLLxD grad[0..5] += the derivatives of sum dens x (k|ab), dens in
//               the add_V4LLL layout (added, not cleared)
// The two-spinor form (five-set records, prod44LL: part 1, then part 2's
// scalar piece and its z, x, y spin-dependent pieces, grad x grad):
//   V5akaiaj    out[c][mab nk + mk], c = 0 .. 4
//   V44akaiaj   out1, out2: the spinor blocks (Vnij_spinor order, mk
//               fastest, then the spinor of A, then of B) of part 1 and of
//               part 2 for one fit and one pair primitive; 1 when screened
//   add44kij    dst += src with spinor iA weighted ca1 (iA < 2la) or ca3,
//               iB by cb1 (iB < 2lb) or cb3
//   add_V44LLL  out[c_B][c_A][c_K][spinor B][spinor A][mk], complex: part 1
//               with sets 1, 3 and part 2 with 1/4 of the products of sets
//               2, 4 by the j of each spinor (zeroed, then summed)
// Hartree, bohr.
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

int V4akaiaj(double* out1, double* out2, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold);
int V4akaiaxjD(const double* dfit1, const double* dfit2, double* grad, const PrimitivePair* fit,
               const PrimitivePair* pair, int nk, int nab, Threshold threshold);
int V0k4aiaj(double* out1, double* out2, const double* point, const PrimitivePair* pair, int nab, Threshold threshold);

void add_V4LLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
               int lk, int la, int lb);
void add_V4LLLxD(const double* dens, double* grad, const PrimitivePair* fits, const PrimitivePair* pairs,
                 const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                 Threshold threshold, int nfits, int npairs, int lk, int la, int lb);
int V5akaiaj(double* const out[5], const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold);
int V44akaiaj(double* out1, double* out2, const PrimitivePair* fit, const PrimitivePair* pair, int lk, int la, int lb,
              Threshold threshold);
void add44kij(double* dst, const double* src, int lk, int la, int lb, double ca1, double ca3, double cb1, double cb3);
void add_V44LLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
                const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
                int lk, int la, int lb);
void add_V04LL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb);

}  // namespace qv
