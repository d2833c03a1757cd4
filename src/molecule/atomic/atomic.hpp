// Free atoms solved alone for the initial guess: the entry points of the folder.
#pragma once
#include "molecule/atomic/atomic_guess.hpp"         // atwfn, atwfn1, atomic_occupations: the atomic guess of the molecule
#include "molecule/atomic/atomic_orbitals.hpp"      // atdiag, atdens, atCnn, atCnl and four-component forms: start orbitals, fitted density, stored orbitals
#include "molecule/atomic/atomic_scf.hpp"           // atomic: Kohn-Sham SCF of one spherical atom on a radial grid
#include "molecule/atomic/atomic_two_electron.hpp"  // atVaa, atVbba, atVbbbb, atS44bb, atT44bb, atV44bb*: radial two-electron and four-component matrices
