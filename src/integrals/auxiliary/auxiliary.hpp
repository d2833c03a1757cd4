// Angular-momentum transforms and integral auxiliaries: the entry points of the folder.
#pragma once

#include "integrals/auxiliary/angular_index.hpp"         // ncart, cartoff, cartlist, cartpos, harmpos, solid_cl, solid_dl: angular order
#include "integrals/auxiliary/attenuated.hpp"            // F2int, F6sum1, F6int: sequences of erf(w r)/r and damped inverse powers
#include "integrals/auxiliary/bond_frame.hpp"            // dmt_dijz: two-centre harmonic blocks turned into the bond frame
#include "integrals/auxiliary/boys.hpp"                  // Fint, Fint_lanes, Fsum, Ftab: Boys function and the scaled 1/r sequence
#include "integrals/auxiliary/cartesian_assembly.hpp"    // Cxyz, Cxyzr, Cxyzrr, Cxyzh, Cxyzm, Cxyzmh: 3-D Hermite coefficient sets
#include "integrals/auxiliary/cartesian_rotation.hpp"    // xyzrot, xyzrotl: rotation matrices of Cartesian monomials, degrees 0-6
#include "integrals/auxiliary/coupling.hpp"              // C0LLL, R0MLL: coupling constants of solid harmonics
#include "integrals/auxiliary/derivative_tables.hpp"     // CxxI .. CxxIJJJ: Hermite tables differentiated by the centres
#include "integrals/auxiliary/four_component.hpp"        // C4xyz, C4xyzr, C4xyzrr: kinetically balanced coefficient sets
#include "integrals/auxiliary/harmonic_rotation.hpp"     // rotCll: harmonic rotation matrices, degrees 0-3, with derivatives
#include "integrals/auxiliary/hermite_coefficients.hpp"  // xxcoef: 1-D Hermite expansion of a Gaussian pair
#include "integrals/auxiliary/hermite_coulomb.hpp"       // Wint, Wint9: Hermite Coulomb values R_tuv in the HermiteCube
#include "integrals/auxiliary/hermite_packed.hpp"        // Wmul, wneg, wdot, cube_offsets: contractions of packed Hermite arrays
#include "integrals/auxiliary/overlap_tables.hpp"        // sxint, txint, s0xint: 1-D overlap, kinetic and moment tables
#include "integrals/auxiliary/pair_frame.hpp"            // Axyz2c, test_Axyz2c: frame along a vector with derivatives
#include "integrals/auxiliary/shell_rotation.hpp"        // CLLrot: harmonic shell rotation matrices, degrees 0-6
#include "integrals/auxiliary/solid_harmonics.hpp"       // spharm, spharm2: Cartesian <-> real solid harmonic transforms
#include "integrals/auxiliary/spherical_harmonics.hpp"   // sharm: spherical harmonics of a direction, any degree, with derivatives
#include "integrals/auxiliary/spinor_transforms.hpp"     // Snn/Vnn/Vij/Dij, Vnij, Vkl/Dkl, Vnnnn/Dnnnn_spinor: real blocks <-> two-spinors
#include "integrals/auxiliary/two_spinor.hpp"            // C_spinor, mulmm_*: two-spinor coefficients, complex products
