// The contribution of a third atom to a one-electron block of the QM model
// from explicit three-centre records: pair mode (mode != 0) the block of
// atoms 1 (rows) and 2 (columns) caused by atom 3; centre mode (mode 0) the
// diagonal block of atom 3 (LA = LB) caused by atoms 1 and 2. Built in the
// frame of the pair 1-2 with atom 3 at its transverse position, rotated.
// order 0 one matrix; 1 six (x, y, z of atom 1, then atom 2); 2 twenty-one
// (atom 1 packed, 6 + 3 s + t coordinate s of atom 2 with t of atom 1,
// atom 2 packed). First index fastest, (LA + 1)^2 rows.
#pragma once

namespace qv {

void qm_Hijk(double* out, const double* r1, const double* r2, const double* r3, const char* records, int LA, int LB,
             int mode, int order);

}  // namespace qv
