// One-electron integrals: the entry points of the folder.
//
// The folder holds overlap, kinetic, moment and London matrices, nuclear repulsion and attraction, point charges,
// their derivatives (the overlap with a second basis: `SabxDNN`), effective core potentials and the kinetic
// correction, potentials of densities and function products, the scalar four-component metric, kinetic, dipole and
// attraction matrices and their nuclear derivatives (`S4bbNN`, `S4abNN`, `T4bbNN`, `S4bbrNN`, `V4bbqNN`, the spinor
// `S44bbNN`, `T44bbNN`, `S44ooNN`, `V44bbqNN`, `S44bbxDNN`, `T44bbxDNN`, `V44bbqxDNN`; `S4bbxNN`, `T4bbxNN`,
// `V4bbqxNN`, `S4bbxDNN`, `T4bbxDNN`, `V4bbqxDNN`, `S4bbxyDNN`, `T4bbxyDNN`, `V4bbqxyDNN`, `S4bbxrDNN`), the
// four-component density potentials at points and nuclei (`V4bbqlDNN`, `VrbbNN` and `VbbrNN` with four).
#pragma once

#include "integrals/one_electron/attraction_derivatives.hpp"  // VbbqxDNN, VbbqxyDNN, VbbqxNN: nuclear-attraction derivatives
#include "integrals/one_electron/basis_vectors.hpp"            // SobN, SobxN, SobxyN, S0bN, SbrN: basis-function integral vectors
#include "integrals/one_electron/density_potentials.hpp"       // VrbbNN, VrbbNN_1p, VbbqlDNN, V4bbqlDNN, VbbrNN: potential of a density at points, point-charge matrices
#include "integrals/one_electron/ecp_local.hpp"                // f1ecp, f2ecp, vlecp: local core-potential terms on primitive pairs
#include "integrals/one_electron/ecp_matrices.hpp"             // ECPNN .. ECPxyDNN, ECLNN .. ECLxyDNN, TubbNN .. TubbxyDNN: core-potential and kinetic-correction matrices, nuclear derivatives (hartree)
#include "integrals/one_electron/ecp_projection.hpp"           // ecprw, ecp_grid, ecpvr, fecp, ecp_vra .. ecp_vpb, ecpskip: radial rules and projections
#include "integrals/one_electron/four_component_derivatives.hpp"  // S4bbxNN .. V4bbqxNN, S44bbxDNN, T44bbxDNN, V44bbqxDNN: nuclear derivatives of the four-component matrices
#include "integrals/one_electron/four_component_matrices.hpp"  // S4bbNN, S4abNN, T4bbNN, S4bbrNN, V4bbqNN, S44bbNN, T44bbNN, V44bbqNN: four-component metric, kinetic, dipole and attraction matrices
#include "integrals/one_electron/nuclear_attraction.hpp"      // VbbqNN, VbbqNNM, VbbqhNN, Vbbqm*: potential matrices (hartree)
#include "integrals/one_electron/nuclear_repulsion.hpp"       // Enn, ptquad: nuclear repulsion (hartree) and point-charge moments
#include "integrals/one_electron/overlap_derivatives.hpp"     // SbbxNN .. SbbxrDNN3: overlap, kinetic and dipole derivatives
#include "integrals/one_electron/overlap_matrices.hpp"        // SbbNN, TbbNN, SabNN, SooNN, SbbrNN, SoorNN, SbbrrNN, SbbhNN, TbbhNN
#include "integrals/one_electron/pseudo_spectral.hpp"         // V0bbDNN, V0bbDij, V0bbD0N, V0LLij, V0bbij, Vbb0NNM, mulVkij*: product potentials at grid points
