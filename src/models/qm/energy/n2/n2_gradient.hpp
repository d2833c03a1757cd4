// The nuclear gradient of the converged QM_N2 energy.
#pragma once

#include <cstdint>

namespace qv {

struct QmN2Setup;
struct QmN2State;
struct QmN2Terms;
struct SparseBlockMatrix;

// g (3 n doubles, on the master; summed over processes) = dE/dx at the
// last evaluation of st, whose density D is stationary: the derivatives of
// every term at fixed D, the distance switch and truncation penalty
// included. Cs: the set-0 x set-2 coupling scaled by the set-2 values (h
// full). The stored two-electron blocks of t are overwritten by their
// density weights; st.G loses its truncation-penalty part. b: the
// truncation-penalty weight. Collective.
void qm_n2_gradient(double* g, const QmN2State& st, SparseBlockMatrix* D, SparseBlockMatrix* Cs, const QmN2Terms& t,
                    const QmN2Setup& s, const double* xyz, const int32_t* z, const char* qmdata, double b);

}  // namespace qv
