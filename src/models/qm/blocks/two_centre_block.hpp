// The two-centre block of a one-electron operator of the QM model and its
// first or second derivatives by the row atom's position (bohr): between
// the functions of atoms i (rows) and j (columns) (mode > 0), or between
// two shell sets of atom i in the field of j (mode 0 symmetric, mode < 0
// general). Built in the pair frame (third axis from j to i) from one
// radial value per symmetry component (two-centre) or coupling rank
// (one-centre), rotated degree by degree. store 1: element (p, q) at
// p + (LA + 1)^2 q; -1 the transpose. order 0 one matrix, 1 three (x, y,
// z), 2 six (xx, xy, yy, xz, yz, zz).
#pragma once

namespace qv {

void qm_Hij(double* out, const double* ri, const double* rj, const char* pairs, const double* shells_i,
            const double* shells_j, double cutoff, const double* extra, int LA, int LB, int mode, int store,
            int order);
// Central differences (step 1e-4) of the block and its first derivatives
// against the analytic derivatives, printed (no per-shell factors).
void qm_Hij_test(const double* ri, const double* rj, const char* pairs, int LA, int LB, int mode, double cutoff);

}  // namespace qv
