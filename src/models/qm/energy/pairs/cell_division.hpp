// Division of the atoms into m compact cells by annealing m cell centres:
// the objective is the sum over atoms of the squared distance (bohr^2) to
// the nearest centre, each atom in the cell of its nearest centre (the
// higher centre on a tie). No balance between cells; a cell may be empty.
#pragma once

#include <cstdint>

namespace qv {

// One process's search over iterations evaluations (at least 1), random
// moves of up to step bohr per centre inside the atoms' enclosing sphere,
// from the centres given (given != 0) or from random ones; centres and cell
// receive the best found; returns its objective.
double qm_mcell(int32_t* cell, double* centres, const double* xyz, int n, int m, int iterations, double step,
                int given);
// The same on every process from its own random sequence; every process
// receives the best result of all. Collective.
void qm_mcell_n(int32_t* cell, double* centres, const double* xyz, int n, int m, int iterations, double step,
                int given);

}  // namespace qv
