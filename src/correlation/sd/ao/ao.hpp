// Atomic-orbital terms of the singles-and-doubles methods and their solvers.
#pragma once

// r_T2_it: first-order doubles with non-diagonal Fock blocks
#include "correlation/sd/ao/doubles_solver.hpp"
