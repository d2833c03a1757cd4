// The tasks of structures, fragments and dynamics: orientation, unique
// structures, the dimer, dynamics and sampling. The entry points of the folder.
#pragma once
#include "geometry/dynamics/container_walls.hpp"  // fvol, fxvoln, fvoln, Evol, Epres, Evol1, Ebox, vbox: container and box walls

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

}  // namespace qv
