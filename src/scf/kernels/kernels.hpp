// SCF kernels below the solvers: the entry points of the folder.
#pragma once
#include "scf/kernels/block_index.hpp"      // nnind, nnmat, nnmax: shell-block order of matrices
#include "scf/kernels/block_kernels.hpp"    // mFJKr .. mDKu: Coulomb, exchange and pair-density quartet kernels
#include "scf/kernels/direct_exchange.hpp"  // FKff_L1, ExKff_L1, FxKff_L1, ExyKff_L1: direct exchange by shell-group quartets and its derivatives
#include "scf/kernels/direct_gradient.hpp"  // EJKbbx, mDJK11r, mDJK11u: the direct two-electron gradient
