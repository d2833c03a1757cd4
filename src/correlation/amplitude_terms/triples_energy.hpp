// Triples part of the fourth-order energy from singles and doubles, without
// storing triples: e = 1/36 sum W^2 / D over every triple (hartree).
#pragma once

namespace qv {

void sci_E3(const double* T1, const double* T2, const double* Fvo, const double* Foo, const double* Fvv,
            const double* Rvvoo, const double* Rvooo, const double* Rvvvo, double* e, int No, int Nv);
void uci_E3(const double* T1a, const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab,
            const double* Fvoa, const double* Fvob, const double* Fooa, const double* Foob, const double* Fvva,
            const double* Fvvb, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab,
            const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab, const double* Rvoooba,
            const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab, const double* Rvvvoba, double* e,
            int Noa, int Nob, int Nva, int Nvb);  // prints Eaaa, Ebbb, Eaab, Eabb
void rci_E3(const double* T1, const double* T2, const double* Fvo, const double* Foo, const double* Fvv,
            const double* Rvvoo, const double* Rvooo, const double* Rvvvo, double* e, int No,
            int Nv);  // prints Eaaa, Eaab

}  // namespace qv
