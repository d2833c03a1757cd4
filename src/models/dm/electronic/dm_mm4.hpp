// Products of packed 4x4 one-centre blocks (layout of dm_m4444.hpp); a full
// 4x4 matrix is 16 doubles column by column, element (i, j) at 4 j + i.
#pragma once

namespace qv {

// y = S S (packed).
void dm_mm4ss0(double* y, const double* s);
// y = S T + T S (packed).
void dm_mm4sss(double* y, const double* s, const double* t);
// N = S T (full).
void dm_mm4nss(double* N, const double* s, const double* t);
// y = S N + N^T S (packed).
void dm_mm4ssn(double* y, const double* s, const double* N);
// y = N S + S N^T (packed).
void dm_mm4sst(double* y, const double* s, const double* N);

}  // namespace qv
