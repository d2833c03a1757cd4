// Four-component Kohn-Sham: the entry points of the folder.
#pragma once

#include "dft/ks4/scalar_four_build.hpp"  // HDFs4a: one-electron blocks and Kohn-Sham build of the scalar four-component SCF
#include "dft/ks4/scalar_four_gradient.hpp"  // GDF4a: the nuclear gradient of the scalar four-component Kohn-Sham energy
#include "dft/ks4/scalar_four_start.hpp"  // scf4_start: start orbitals of the scalar four-component SCF
#include "dft/ks4/scalar_four_scf.hpp"    // scf4diis, symorth: the scalar four-component Kohn-Sham SCF with DIIS
#include "dft/ks4/spin_orbit_iterations.hpp"  // DF4diag, diisF4nn: the spin-orbit Kohn-Sham iterations with DIIS
#include "dft/ks4/spin_orbit_step.hpp"  // VDF4so, diagF4nn, setF4so, occD4nn: the spin-orbit Kohn-Sham step
#include "dft/ks4/spinor_gradient.hpp"  // df4_grad: the nuclear gradient of the four-spinor Kohn-Sham energy
#include "dft/ks4/spinor_scf.hpp"  // df4_scf, df4_Fnn, df4_Dnn, df4_Wnn, df4_diag1, df4_gdiis, df4_fdiis: the four-spinor Kohn-Sham SCF
