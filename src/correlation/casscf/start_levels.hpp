// The start orbitals of CASSCF and MCSCF made definite within each degenerate level, and
// CASSCF's active space of whole levels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// Master only, no messages: within each run of orbitals of C (N x N, S-orthonormal columns,
// from offset c of the record) whose energies in e (from offset f) lie within 1e-6 Eh of their
// neighbour's, the orbitals become the eigenvectors of a fixed combination of the second-moment
// matrices "Sxyz" in that level, each neighbour pair then turned by a fixed angle, descending in
// a level below orbital frontier (the first empty one of the reference), else ascending, each
// with its first component of the largest size positive. The SCF leaves any rotation within a level, chosen by the rounding (and so by the
// process count), and an active space that cuts a level keeps a different member of it.
void definite_levels(const char* C, int64_t c, const char* e, int64_t f, int N, int frontier);

// The start spaces of whole levels of the orbitals with energies eps (master): where the
// active space [nc, nc + no) cuts a degenerate level (as definite_levels finds them) and the
// frontier (the first empty orbital of the reference) does not, the orders whose occupied and
// empty sides take whole levels outward from the frontier, a level wider than the places left
// staying outside; a side that cuts a level also with its last level replaced by one of the
// next two of its width. Each order lists the inactive orbitals, the active ones, the virtual
// ones. Empty when nothing is cut or whole levels cannot fill a side.
std::vector<std::vector<int>> start_spaces(const std::vector<double>& eps, int nc, int no, int frontier);

// Collective: of the start spaces of whole levels of the orbitals C (N x N) with energies e,
// the one whose CI in these orbitals (ci_energy, collective, the energy on the master with C
// in that order) is lowest, the first on a tie; the orbitals and energies are put in its
// order, one line names it, and the result is true, with the CI of the space as given (cut)
// and of the one taken in *cut_ci and *chosen_ci (master). False, nothing moved, without a
// cut level. method names the run in the line.
bool choose_start_space(const char* C, const char* e, int N, int nc, int no, int frontier,
                        const std::function<double()>& ci_energy, double* cut_ci, double* chosen_ci,
                        const char* method = "CASSCF");

}  // namespace qv
