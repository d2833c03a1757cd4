// Coulomb integrals of one atom pair (j, i) for the local fit of the
// products of their orbital functions by the fit functions of both atoms.
// Matrices are full, column-major. Products q = b n_o(j) + a, a on atom j,
// b on atom i; fit rows those of j, then those of i (only j's when the two
// position arguments are the same pointer: the pair of an atom with
// itself). A potential is the positive integral of the distribution over
// 1/|r - R|. Bohr, hartree.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;

// out: (c + 1)(c + 2)(c + 3)/6 blocks of nf_A x nf_B (A's index fastest):
// (f on A | g on B), then for c >= 1 d/dA x, y, z, for c = 2 the second
// derivatives xx, xy, yy, xz, yz, zz. Unscreened; B without fit shells:
// zero. 0 <= c <= 2.
void Vfifj(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
           int c);
// W (r x u) = (f | ab); potentials (null, or u values at R_j, then u at R_i
// when j != i). Pair lists and shell triples screened at threshold (a
// triple is kept when its largest |value| exceeds it). four 1: the scalar
// four-component values and potentials (the product and 1/4 the product of
// the small-component gradients); other codes than 0, 1 refused.
void Vfififj(double* W, double* potentials, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
             const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, const double* Rj,
             const double* Ri, int four);
// values: W, then d/dR_j x, y, z (4 r u; R_i fixed, the fit functions of j
// moving with R_j); potentials (null or 8 u): V(R_j), V(R_i), dV(R_j)/dR_j
// (3 u), dV(R_i)/dR_j (3 u). The same atom twice: values and V only.
// four != 0 refused (the four-component derivatives are not built).
void Vfififxj(double* values, double* potentials, const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi,
              const AtomicBasisBlock* Fj, const AtomicBasisBlock* Fi, double threshold, const double* Rj,
              const double* Ri, int four);

// One add_VLLLx block (kernel pair list first i, second j: per shell triple
// value, d/dR_i, d/dR_j) into r x u matrices at fit rows k_offset.., j
// functions j_offset.., i functions i_offset..: the values, the d/dR_i set
// (three matrices, or null) and the d/dR_j set (or null). A triple moves
// when the largest |value| of its seven parts exceeds threshold.
void mov_VLLLx(double* values, double* first_set, double* second_set, const double* kernel, int r, int noj,
               double threshold, int noi, int k_offset, int j_offset, int i_offset, int nk, int nj, int ni, int sK,
               int sJ, int sI);

// Central differences (step 1e-4 bohr) against the derivatives, printed
// on the master; return the largest deviation (test_Vfififxj: of the
// integrals and of the potentials, the larger).
double test_Vfifj(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB);
double test_Vfififxj(const AtomicBasisBlock* Oj, const AtomicBasisBlock* Oi, const AtomicBasisBlock* Fj,
                     const AtomicBasisBlock* Fi, double threshold, const double* Rj, const double* Ri, int four);

}  // namespace qv
