// One evaluation of the energy and its derivatives for whatever asks for it
// (the task, the geometry drivers): the entry points of the folder.
#pragma once
#include "geometry/energy/restraints.hpp"  // Econfine, Eanchor, inpcon: confinement and anchor restraints

namespace qv {

struct MoleculeBlock;

// Energy (level 0), gradient (1) or Hessian (2) of "Molecule" with the method
// of "theory"; negative levels are special modes passed on to the methods.
// The drivers here stand below the methods: the method dispatch above them
// is registered once at start-up, and Energy calls it.
int Energy(int level);
using EnergyMethod = int (*)(int level);
void set_energy_method(EnergyMethod method);
// Theory SCRIPT: the energy from an outside program.
void Script(int level);
// The result block: the energy group of the input into the records, and the
// records printed behind tag.
void inpeng(const char* group, MoleculeBlock* molecule, int natom, int hessian, int npolariz);
void preng(const char* energy, const char* gradient, const char* hessian, const char* dipole,
           const char* polariz, const char* dipolex, const char* polarizx, const char* e6, int natom,
           const char* tag, int number);

}  // namespace qv
