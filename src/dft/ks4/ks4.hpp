// Four-component Kohn-Sham: the entry points of the folder.
#pragma once

#include "dft/ks4/spin_orbit_step.hpp"  // VDF4so, diagF4nn, setF4so, occD4nn: the spin-orbit Kohn-Sham step
