// Plots of the QM model's pair functions for inspecting a fit: the "fb",
// "gb" and damped dispersion ("g6") functions of every element pair that
// occurs in a set of molecules, on a fixed grid of distances ("_n.dat") and
// at the distances of the set ("_m.dat"), as text files of the current
// directory.
#pragma once

#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Writes the plot files of block qd (pointers set) over the n molecules,
// with the line " Nrr=" and one " atoms" line per element pair present.
// Master only.
void qm_plot(const char* qd, MoleculeBlock* const* molecules, int n);

// One family's files of the element pair (za, zb) at the count distances
// r, in the order of order when not null, into files named by fmt with the
// pair and its labels ("fb_%02d%02d_%d%d%d_n.dat" and the like).
void qm_plot_fb(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count);
void qm_plot_gb(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count);
void qm_plot_g6(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count);

}  // namespace qv
