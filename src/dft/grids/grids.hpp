// Integration grids and grid quadrature: the entry points of the folder.
//
// The folder holds quadrature rules, Grid and sGrid records, basis values and density kernels at points, Becke
// partitions, the grid walk, exchange-correlation integration and its derivatives, the kinetic-correction and
// grid-set library groups, the C6 terms of fitted densities.
#pragma once

#include "dft/grids/angular_level.hpp"      // grid_fl*, sgrid_l: angular level of a shell from the fitted formula
#include "dft/grids/basis_values.hpp"       // bfval0..3, bfrho0: basis functions and derivatives, fitted density
#include "dft/grids/block_values.hpp"       // value_block_take, block_rho: a block's values into its form, their rho
#include "dft/grids/c6_fitted.hpp"          // gridD6a, gridV6a, gridEx6a, gridDra: C6 dispersion on a fitted density
#include "dft/grids/c6_point_turns.hpp"     // gridC6turns, gridC6turnsF: the turn of the spheres, DFT_N4 C6 terms
#include "dft/grids/cell_functions.hpp"     // wpoly, wxpoly, wxypoly: Becke cell function of an atom pair
#include "dft/grids/cell_weights.hpp"       // wnpolyn, w1polyn, wx1polyn, wxy1polyn: Becke weights of a point
#include "dft/grids/cluster_grids.hpp"      // gridKa1, gridWa1, gridUa1, gridV2aijkl: small clusters on their own grids
#include "dft/grids/density_analysis.hpp"   // Grid1q, Plot, gr2_*: atomic partitions, density plot, cell index
#include "dft/grids/density_kernels.hpp"    // dens0bb..3bb, grid_D*bb*: density from a packed matrix at a point
#include "dft/grids/fitted_grid.hpp"        // gridKa, gridWa: construction and weights on a fitted density
#include "dft/grids/fitted_xc.hpp"          // gridVa, gridVD2a, gridV1a, gridU1a, gridV2a: XC on a fitted density
#include "dft/grids/fitted_xc_derivatives.hpp"  // gridEax, gridED2ax, gridVax, gridEaxy, gridE2ax: XC derivatives, fitted density
#include "dft/grids/fitted_kernels.hpp"     // grid_d0a, grid_v0a, Rho2a, ...: fitted density at a point
#include "dft/grids/gauss.hpp"              // gquad: Gauss-Legendre rules, orders 1..30
#include "dft/grids/grid_parameters.hpp"    // grid_cr, grid_pe, grid_re, grid_de: accuracy formulas
#include "dft/grids/grid_record.hpp"        // GridBlock, wrgrid, rdgrid: the record "Grid"
#include "dft/grids/gradient_transforms.hpp"  // gtr1, gtr1n, gtr2: own-atom entries by translational invariance
#include "dft/grids/grid_walk.hpp"          // grid_nadj, grid_nadj1, gridX: neighbour lists and point coordinates
#include "dft/grids/kinetic_grid_sets.hpp"  // inpkin, ukin_input, ukin_print, inpsgrid: kinetic-correction and grid-set library groups
#include "dft/grids/lane_math.hpp"          // lane_exp, lane_log: exponentials and logarithms eight at a time
#include "dft/grids/lebedev.hpp"            // sphere, Oh, nsphere, msphere, lsphere, octahedral_slots: Lebedev rules
#include "dft/grids/orbital_xc.hpp"         // gridFbb, gridF1bb: XC energy, Kohn-Sham matrices and response (orbital basis)
#include "dft/grids/orbital_xc_terms.hpp"   // gridU0bb, gridU1bb, gridU2bb, exT, gridV0bb, gridV0bb_g: expansion terms, model potential
#include "dft/grids/orbital_xc_derivatives.hpp"  // gridEbbx, gridFbbx, gridEbbxy: XC gradient, potential derivatives, Hessian
#include "dft/grids/orbital_grid.hpp"       // gridKbb, gridWbb: construction and weights on an orbital-basis density
#include "dft/grids/partition.hpp"          // apfe, apfa: analytic and fitted-atom partitions; apfe_lanes
#include "dft/grids/placement.hpp"          // angq, grid_axes: one shell in space, atom axes
#include "dft/grids/point_blocks.hpp"        // point_blocks, block_densities, block_form: compact blocks of points, their densities
#include "dft/grids/point_sets.hpp"          // gridDbb, gridVbb, gridDbbx, gridVDbbxy, gridSa, gridDa, ...: caller's point lists
#include "dft/grids/potential_kernels.hpp"  // grid_V*bb*: potentials into packed matrices at a point
#include "dft/grids/pseudo_spectral.hpp"    // grid_Fnn, grid_Drn, grid_Frn, gridfn: pseudo-spectral point matrices
#include "dft/grids/radial.hpp"             // radq, radquad, radinv: radial rules (bohr)
#include "dft/grids/sgrid.hpp"              // SGrid, sgrid_m/w/r/s/b/b0/a/pl: the pseudo-spectral grid
#include "dft/grids/sgrid_points.hpp"       // sgridW, sgrid_W, sgrid_KSbb: sGrid points, weights and level test
#include "dft/grids/weight_derivatives.hpp" // grid_wobbx/xy, gridWbbx, gridEWbbx, gridEWbbxy: grid-weight derivatives
#include "dft/grids/weight_kernels.hpp"     // grid_e1w, grid_we1, grid_we2, ...: product rule of w f into gradients, Hessians
#include "dft/grids/xc_kernels.hpp"         // vxc1, vxc2, vd2xc, v1d2xc, e2xc, e2xc1, exc1, exc2: XC derivatives on changes
#include "dft/grids/xc_walk.hpp"            // XcWalk, xc_level: scratch and checks of the XC drivers
