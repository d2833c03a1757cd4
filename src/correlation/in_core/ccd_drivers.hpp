// Restricted closed-shell CCD over the bench's MO records: the amplitudes
// with DIIS, the left-hand amplitudes of the CCD energy functional and its
// density blocks; the symmetric-functional twin. Energies in hartree.
#pragma once

namespace qv {

// mm != 0: the linear and quadratic doubles terms by matrix products.
void r_ECCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
            const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm);
// One set of amplitudes iterated on the symmetric CCD functional (Z = T).
void r_ESCCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
             const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);

}  // namespace qv
