// Four-component Kohn-Sham: the entry points of the folder.
//
// The folder holds four-component Kohn-Sham: the spin-orbit step over large and small components (`VDF4so`:
// one-electron records and the five potential blocks; `diagF4nn`: the spin-free problem, then the spin-orbit problem
// in its orbitals; `setF4so`; `occD4nn`: the five density blocks), the scalar four-component SCF with DIIS
// (`scf4diis`, `symorth`) with its one-electron set-up and Kohn-Sham build (`HDFs4a`) the spin-orbit iterations with
// DIIS on the potential blocks (`DF4diag`, `diisF4nn`), the four-spinor SCF of "four"=3 over complex two-spinor
// functions with DIIS on the commutator in the start spinors (`df4_scf`, `df4_Fnn`, `df4_Dnn`, `df4_Wnn`,
// `df4_diag1`, `df4_gdiis`, `df4_fdiis`; the converged spinors go to the "$control save=" file, which "$guess
// read=1" reads back) and its nuclear gradient (`df4_grad`), the bare-nucleus start of the scalar SCF (`scf4_start`,
// which refuses a save: the orbital files have no form for its separate large and small blocks); the DFT driver runs
// "four"=2 (scalar), 3 (four-spinor, with gradient) and 4 (scalar, then the spin-orbit iterations); the nuclear
// gradient of the scalar SCF (`GDF4a`, "four"=2).
#pragma once

#include "dft/ks4/scalar_four_build.hpp"  // HDFs4a: one-electron blocks and Kohn-Sham build of the scalar four-component SCF
#include "dft/ks4/scalar_four_gradient.hpp"  // GDF4a: the nuclear gradient of the scalar four-component Kohn-Sham energy
#include "dft/ks4/scalar_four_start.hpp"  // scf4_start: start orbitals of the scalar four-component SCF
#include "dft/ks4/scalar_four_scf.hpp"    // scf4diis, symorth: the scalar four-component Kohn-Sham SCF with DIIS
#include "dft/ks4/spin_orbit_iterations.hpp"  // DF4diag, diisF4nn: the spin-orbit Kohn-Sham iterations with DIIS
#include "dft/ks4/spin_orbit_step.hpp"  // VDF4so, diagF4nn, setF4so, occD4nn: the spin-orbit Kohn-Sham step
#include "dft/ks4/spinor_gradient.hpp"  // df4_grad: the nuclear gradient of the four-spinor Kohn-Sham energy
#include "dft/ks4/spinor_scf.hpp"  // df4_scf, df4_Fnn, df4_Dnn, df4_Wnn, df4_diag1, df4_gdiis, df4_fdiis: the four-spinor Kohn-Sham SCF
