// Angular transforms, integral auxiliaries and the integrals.
#pragma once

#include "integrals/angular_index.hpp"         // ncart, cartoff, cartlist, cartpos, harmpos, solid_cl, solid_dl: angular order
#include "integrals/attenuated.hpp"            // F2int, F6sum1, F6int: sequences of erf(w r)/r and damped inverse powers
#include "integrals/boys.hpp"                  // Fint, Fsum, Ftab: Boys function and the scaled 1/r sequence
#include "integrals/cartesian_assembly.hpp"    // Cxyz, Cxyzr, Cxyzrr, Cxyzh, Cxyzm, Cxyzmh: 3-D Hermite coefficient sets
#include "integrals/cartesian_rotation.hpp"    // xyzrot, xyzrotl: rotation matrices of Cartesian monomials, degrees 0-6
#include "integrals/coupling.hpp"              // C0LLL, R0MLL: coupling constants of solid harmonics
#include "integrals/derivative_tables.hpp"     // CxxI .. CxxIJJJ: Hermite tables differentiated by the centres
#include "integrals/four_component.hpp"        // C4xyz, C4xyzr, C4xyzrr: kinetically balanced coefficient sets
#include "integrals/harmonic_rotation.hpp"     // rotCll: harmonic rotation matrices, degrees 0-3, with derivatives
#include "integrals/harmonic_values.hpp"       // shval0 .. shval3: solid harmonics at a point with derivatives up to 3
#include "integrals/hermite_coefficients.hpp"  // xxcoef: 1-D Hermite expansion of a Gaussian pair
#include "integrals/hermite_coulomb.hpp"       // Wint, Wint9: Hermite Coulomb values R_tuv in the HermiteCube
#include "integrals/hermite_packed.hpp"        // Wmul, wneg, wdot, cube_offsets: contractions of packed Hermite arrays
#include "integrals/overlap_tables.hpp"        // sxint, txint, s0xint: 1-D overlap, kinetic and moment tables
#include "integrals/pair_frame.hpp"            // Axyz2c, test_Axyz2c: frame along a vector with derivatives
#include "integrals/shell_rotation.hpp"        // CLLrot: harmonic shell rotation matrices, degrees 0-6
#include "integrals/solid_harmonics.hpp"       // spharm, spharm2: Cartesian <-> real solid harmonic transforms
#include "integrals/spherical_harmonics.hpp"   // sharm: spherical harmonics of a direction, any degree, with derivatives
#include "integrals/spinor_transforms.hpp"     // Snn/Vnn/Vij/Dij, Vnij, Vkl/Dkl, Vnnnn/Dnnnn_spinor: real blocks <-> two-spinors
#include "integrals/two_spinor.hpp"            // C_spinor, mulmm_*: two-spinor coefficients, complex products

namespace qv {

void test_V44bba();  // check of the four-component integrals (task TEST_V44BBA)

struct AtomicBasisBlock;
// Fit coefficients of the products of an atom's basis functions over its own
// fit functions: result (fit x basis x basis doubles); values below threshold neglected.
void Cabbii(const double* xyz, const AtomicBasisBlock* basis, const AtomicBasisBlock* fit, double* result,
            double threshold);
// The same for products of a function of atom i and one of j over the fit
// functions of both: result ((fit i + fit j) x basis i x basis j doubles).
void Cabbij(const double* xyz_i, const double* xyz_j, const AtomicBasisBlock* basis_i,
            const AtomicBasisBlock* basis_j, const AtomicBasisBlock* fit_i, const AtomicBasisBlock* fit_j,
            double* result, double threshold);

}  // namespace qv
