// The projected source terms of the factorised triples: Gvooo, Gvvvo += G[W4]
// without a triples-sized array (sci_G32TA) or element by element (sci_G32TA_n7).
#pragma once

namespace qv {

void sci_G32TA(double* Gvooo, double* Gvvvo, const double* T2, const double* Rvooo, const double* Rvvvo, int No,
               int Nv);
void sci_G32TA_n7(double* Gvooo, double* Gvvvo, const double* T2, const double* Rvooo, const double* Rvvvo, int No,
                  int Nv);

}  // namespace qv
