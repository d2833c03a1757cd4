// One-centre repulsion tensors of the QM model in the packed layouts of
// tensor_layouts.hpp: the parametrised tensor of one atom (iiii, iijj, ijjj,
// ijij by the flags), the correction of an atom's iiii tensor by a
// neighbour with its derivatives by x_i - x_j, and the six-index tensor.
// Parameter lists are read in the kernels' enumeration order.
#pragma once

namespace qv {

// Degrees of indices 1..4 and the pattern flags f1, f2, f3 (f3 0: iiii or
// ijij by f1; f3 1: iijj or ijjj by f1). Negative degree: returns -1,
// writes nothing; else the number of parameters read.
int qm_Riiii(double* T, const double* par, int L1, int L2, int L3, int L4, int f1, int f2, int f3);
// nder 0 value, 1 three first, 2 six second derivatives, -1 value and
// first, -2 value, first and second: consecutive iiii tensors over
// N = (L + 1)^2. vb: pair records, avb per-shell records of the atom (or
// null), bvb the neighbour's record, rc the cut-off.
void qm_Riiiij(double* T, const double* xi, const double* xj, const char* vb, const double* avb, const double* bvb,
               double rc, int L, int Kmax, int nder);
// The six-index tensor (layout iiiiii) of set 0 of highest degree L.
void qm_Riiiiii(double* T, const double* par, int L);

}  // namespace qv
