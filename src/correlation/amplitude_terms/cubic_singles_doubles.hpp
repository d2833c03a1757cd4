// The doubles term cubic in the singles: Y2 += x times a form with U1 once
// and T1 twice; for U1 = T1 and x = 1/6 the doubles projection of H T1^3 / 6.
#pragma once

namespace qv {

void sci_H2T111(double* Y2, const double* U1, const double* T1, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
