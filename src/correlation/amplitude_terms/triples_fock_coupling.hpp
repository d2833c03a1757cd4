// The Fock coupling of the factorised triples: G[F3 T3(X)] for a pair of
// vooo and vvvo arrays without a triples array (added), and its diagonal in
// the basis of unit pairs (set), the preconditioner of the MP4 triples driver.
#pragma once

namespace qv {

void sci_F33TA(double* Yvooo, double* Yvvvo, const double* Xvooo, const double* Xvvvo, const double* T2,
               const double* Foo, const double* Fvv, int No, int Nv);
void sci_F330(double* Dvooo, double* Dvvvo, const double* T2, const double* Foo, const double* Fvv, int No, int Nv);

}  // namespace qv
