// Full configuration interaction of an active space: the engines CASSCF uses.
//
// The folder holds full CI of an active space: the complete and level-truncated determinant layouts (`FullDetSpace`,
// `level_to_full`), the complete layout's Hamiltonian product, explicit Hamiltonian, diagonal, densities and <S^2>
// (`ciHMMT`, `ciHMM`, `ciEMM`, `ciDMM`, `ciDMMT`, `ciLMMTT`), the level layout's explicit Hamiltonian and densities
// block pair by block pair (`cin_HNN`, `cin_DNN`) with its seven block kernels (`cin_H00nn`, `cin_H1ann`,
// `cin_H1bnn`, `cin_Ha0nn`, `cin_H2aann`, `cin_H2abnn`, `cin_H2bbnn`), the explicit-matrix CI and its first-order
// response (`EFCINN`, `E1FCINN`; above 1000 determinants the complete layout holds only its lowest roots and solves
// the response of the others), the iterative full CI (`EFCIN`); H c as products over string blocks. Its iterative CI
// uses the conventional subspace eigen steps.
#pragma once

#include "correlation/fci/determinant_layouts.hpp"  // FullDetSpace, full_det_space, level_to_full, level_flip: the two layouts
#include "correlation/fci/explicit_ci.hpp"          // EFCINN, E1FCINN: explicit-matrix CI and its response
#include "correlation/fci/full_space_ci.hpp"        // ciHMMT, ciHMM, ciEMM, ciDMM, ciDMMT, ciLMMTT: complete-layout engines
#include "correlation/fci/iterative_ci.hpp"         // EFCIN: iterative full CI
#include "correlation/fci/level_blocks.hpp"         // cin_H00nn, cin_H1ann, cin_H1bnn, cin_Ha0nn, cin_H2aann, cin_H2abnn, cin_H2bbnn
#include "correlation/fci/level_space.hpp"          // cin_HNN, cin_DNN: the level layout, explicit
#include "correlation/fci/records.hpp"              // "ci.X", "ci.Y", "ci.A", "ci.H" of EFCIN
