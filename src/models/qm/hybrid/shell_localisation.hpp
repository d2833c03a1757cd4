// The shell-population fourth-power measure of orbitals held over atoms:
// L = sum over orbitals, atoms and shells of p^2, p = sum of c^2 over the
// functions of the shell (shells of 1, 3, 5, ... functions per atom). The
// coefficients sit in a sparse layout: block row rho holds the orbitals
// orbitalOffsets[rho] .. orbitalOffsets[rho+1] - 1, entry e (cols[e] the
// atom, rows[rho] .. rows[rho+1] - 1) an r x n_D block row by row.
#pragma once

#include <cstdint>

namespace qv {

// One segment c of n values: *f += sum p^2; g = 4 p c per shell.
void qm_c4l(double* f, double* g, const double* c, int n);
// out = 4 p dc + 8 (c . dc) c per shell: the change of g along dc.
void qm_c4xl(double* out, const double* dc, const double* c, int n);
// *f = L over the stored blocks (summed over the processes and broadcast;
// collective); G = dL/dC block by block.
void qm_C4(double* f, double* const* G, const double* const* C, const int32_t* offsets, const int32_t* orbitalOffsets,
           const int32_t* cols, const int32_t* rows, int R);
// Out = the change of dL/dC along dC.
void qm_C4x(double* const* Out, const double* const* dC, const double* const* C, const int32_t* offsets,
            const int32_t* orbitalOffsets, const int32_t* cols, const int32_t* rows, int R);
// Jacobi localisation of the orbitals of every block row, in place (shells
// nonzero: groups by shell, else by atom).
void qm_C4j(double* const* C, const int32_t* offsets, const int32_t* orbitalOffsets, const int32_t* cols,
            const int32_t* rows, int R, double threshold, int shells, int sweeps);
// Every shell segment of v replaced by its mean.
void qm_al(double* v, int n);

}  // namespace qv
