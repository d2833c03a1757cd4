// The tasks of structures, fragments and dynamics: orientation, unique
// structures, the dimer, dynamics and sampling, and the energy of theory FREP.
// The entry points of the folder.
#pragma once

namespace qv {

void Orient();
void Uniq();
void Thermostat();
void Dynamic();
void Walk();
void DynamicN2();
void Dynamic1p();
void Dimer();
void mol_r_n();
// Theory FREP: "Energy", at level 1 "Gradient", at level 2 "Hessian" of the
// molecule record from the element table record (master only).
void frep_en(const char* energy, const char* gradient, const char* hessian, const char* molecule,
             const char* frep_table, int level);

}  // namespace qv
