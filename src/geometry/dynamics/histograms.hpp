// Histograms of the sampling runs: atom distances from a fixed point, and
// chosen bond lengths, bond angles and torsions. Counters are 32-bit, owned
// by the caller, zero at the start; counted once per point on the master and
// printed at the end.
#pragma once
#include <cstdint>

namespace qv {

// Bin layout of the coordinates of a coordinate list (5 int32 per entry:
// kind 1 bond, 2 angle, 3 and above torsion-like, then four 0-based atoms).
// df: steps for bond, angle, torsion; vmax: largest bond length of interest
// (bohr). offs (ncoord + 1) and width (ncoord) are set; returns offs[ncoord].
int rabhist0(int32_t* offs, double* width, const int32_t* list, const double* vmax, const double* df, int ncoord);
// Counts the current coordinate values (bohr, radians); a negative torsion
// counts at a + 2 pi; values outside the bins count in the nearest end bin.
void rabhist1(int32_t* counts, const int32_t* offs, const int32_t* list, const double* values, const double* width,
              int ncoord);
// The bond, angle and torsion tables, each bin's count per point.
void rabhistp(const int32_t* counts, const int32_t* offs, const int32_t* list, const double* width, int ncoord,
              int npoints);
// Counts every atom's distance from centre in bins of dr; beyond the last bin
// into the last.
void rohist(int32_t* counts, const double* x, const double* centre, int nbins, int natoms, double dr);
// The radial table: per shell its middle radius, count, density per point
// and cumulative density per point.
void rohist_print(const int32_t* counts, int nbins, int npoints, double dr);

}  // namespace qv
