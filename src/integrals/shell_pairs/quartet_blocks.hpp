// Contracted electron-repulsion blocks of one shell quartet: every contracted
// shell of angular momentum la on atom A, lb on B, lc on C and ld on D at
// once (general contraction: an atom's shells of one l share its
// primitives). The bra list is the class list (A, la) x (B, lb), each record's
// first primitive on A; the ket list (C, lc) x (D, ld). Coefficients are the
// first coefficient sets of the blocks; the threshold goes to the primitive
// kernels (coulomb_quartet.hpp).
//
// Output of VLLLL, VhLLLL, VxLLLL (cleared, then accumulated), q doubles per
// contracted quartet (a, b, c, d) at (((d nC + c) nB + b) nA + a) q, nA..nD
// the shell counts of the four l: VLLLL q = nbra nket, element j + nbra k
// with j = ia + (2la+1) ib and k = ic + (2lc+1) id; VhLLLL 6 and VxLLLL 12
// such blocks (the components of Vhaiajakal and Vaiajakaxl). The density of
// the D forms has the VLLLL layout; the accumulators are added to.
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

void VLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
           const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
           const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
           int lc, int ld);
// Lists with four sets per function pair (value, field derivatives).
void VhLLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
            const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld);
// Lists with seven sets per function pair.
void VxLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
            const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
            const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
            int lc, int ld);
// VxLLLL sums primitive records before its derivative dots while its
// accumulators stay within this many doubles (default 2^20; a negative
// value restores it), otherwise it contracts each primitive quartet: the
// same integrals either way. Test hook.
void set_summed_derivative_limit(int64_t doubles);
// grad += derivatives of sum density x (ab|cd) (seven-set lists).
void VxLLLLD(const double* density, QuartetGradient* grad, const CoulombAttenuation* att, const PrimitivePair* bra,
             const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
             const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec,
             int nketrec, int la, int lb, int lc, int ld);
// hess += second derivatives of the same sum (28-set lists).
void VxyLLLLD(const double* density, QuartetHessian* hess, const CoulombAttenuation* att,
              const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
              const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD,
              int nbrarec, int nketrec, int la, int lb, int lc, int ld);
// Schwarz estimates of the contracted shell pairs (A, la) x (B, lb):
// out[a + nA b] = sum over records of |cA cB| sqrt(max |(pair|pair)|),
// cleared first (one class list of count records).
void add_QLL(double* out, const PrimitivePair* list, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
             int count, int la, Threshold threshold, int lb);

}  // namespace qv
