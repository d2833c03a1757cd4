// Two-spinor four-component electron-repulsion blocks of one shell quartet.
// A shell of degree l carries 4l + 2 spinors (j = l - 1/2 first, 2l of
// them; l = 0 has only j = 1/2); each has a large component (coefficient
// sets 1 and 3 for j = l -+ 1/2) and a small one (sets 2 and 4, divided by
// c). Operator 1/r, no attenuation.
//
// Lists: five-set records (prod44LL; degree la + lb + 2: the product, grad
// . grad and the z, x, y of grad x grad per function pair) for the values,
// 35-set records (prod44xLL; degree la + lb + 3: the five, then set 5 + 6 c
// + d the centre derivative d (Ax .. Bz) of component c) for the gradients.
//
// Real table (V5): 25 blocks of nbra nket (element j + nbra k), block b + 5
// k between bra component b and ket component k. Spinor blocks (V44): with
// ns = 4l + 2 per centre and g = nsA nsB nsC nsD, 2g complex numbers: for
// each ket spinor pair kc + nsC kd a bra part of nsB rows of 2 nsA values
// (two per A spinor, the first 4la of a row for j = la - 1/2), the layout of
// Vnnnn_spinor. Four per quartet: (LL|LL), (SS|LL), (LL|SS), (SS|SS).
// V44LLLL: nA nB nC nD such blocks (element ((((d nC + c) nB + b) nA + a) 2g
// + x)), cleared then accumulated: (LL|LL) + 1/4 (SS|LL) + 1/4 (LL|SS) +
// 1/16 (SS|SS) with the j-dependent sets per spinor. V44xLLLLD: grad +=
// derivatives of the real dot product of a density of that layout with the
// V44LLLL block. Boys order: la + lb + lc + ld + 4 (values), + 5
// (gradients; four_gradient_order, which their drivers check).
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// out[b + 5 k]: the 25 real blocks; 1 when screened (nothing written).
int V5aiajakal(double* const out[25], const PrimitivePair* bra, const PrimitivePair* ket, int nbra, int nket,
               Threshold threshold);
// grad += sum over the 25 blocks of density x derivatives; 1 when screened.
int V5aiajakaxlD(QuartetGradient* grad, const double* const density[25], const PrimitivePair* bra,
                 const PrimitivePair* ket, int nbra, int nket, Threshold threshold);
// The four spinor blocks of one primitive quartet (Vnnnn_spinor of the real
// table); 1 when screened.
int V44aiajakal(double* LLLL, double* SSLL, double* LLSS, double* SSSS, const PrimitivePair* bra,
                const PrimitivePair* ket, Threshold threshold, int la, int lb, int lc, int ld);
// grad += derivatives of the real dot products of four spinor density
// blocks with the primitive's spinor blocks (Dnnnn_spinor, then V5aiajakaxlD).
void V44aiajakaxlD(QuartetGradient* grad, const double* DLL, const double* DSL, const double* DLS, const double* DSS,
                   const PrimitivePair* bra, Threshold threshold, const PrimitivePair* ket, int la, int lb, int lc,
                   int ld);
// target += source with the bra spinors weighted: A's entries by fA1 (the
// first 4la of a row, j = la - 1/2) or fA2, B's rows by fB1 (kb < 2lb) or fB2.
void add44ij(double* target, const double* source, int la, int lb, int lc, int ld, double fA1, double fA2, double fB1,
             double fB2);
// target += source with the ket spinors weighted: C by fC1 (kc < 2lc) or
// fC2, D by fD1 (kd < 2ld) or fD2.
void add44kl(double* target, const double* source, int la, int lb, int lc, int ld, double fC1, double fC2, double fD1,
             double fD2);
void V44LLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
             const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld);
void V44xLLLLD(const double* density, QuartetGradient* grad, const PrimitivePair* bra, const PrimitivePair* ket,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
               const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
               int lc, int ld);
// How V44LLLL and V44xLLLLD contract: chosen by class (the default), or
// forced for tests and benchmarks (per primitive quartet, or per j pattern
// of contracted quartets); values and gradients agree to rounding.
enum class V44Path { kByClass, kPrimitives, kPatterns };
void set_V44LLLL_path(V44Path path);
// Complex numbers of one spinor block of the quartet class: 2 nsA nsB nsC nsD.
constexpr int64_t spinor_quartet_size(int la, int lb, int lc, int ld) {
  return int64_t{2} * (4 * la + 2) * (4 * lb + 2) * (4 * lc + 2) * (4 * ld + 2);
}

}  // namespace qv
