// Restricted closed-shell CCD over the bench's MO records: the amplitudes
// with DIIS, the left-hand amplitudes of the CCD energy functional and its
// density blocks; the symmetric-functional twin. Energies in hartree.
#pragma once

#include "correlation/in_core/cid_drivers.hpp"

namespace qv {

// mm != 0: the linear and quadratic doubles terms by matrix products.
void r_ECCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
            const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm);
// One set of amplitudes iterated on the symmetric CCD functional (Z = T).
void r_ESCCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Tvvoo, const char* Doo, const char* Dvv, const char* Poooo,
             const char* Pvvoo, const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);

// Linear CCD (no quadratic term): the stationary functional <V|T> + <R|T>
// and the densities of its amplitudes. mm != 0: the linear term by matrix products.
void r_ECCD1(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm);
// CCD with the fourth-order energy of the singles its doubles induce, with
// the left-hand amplitudes of both and the nine density blocks.
void r_ECCD4S(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Doo,
              const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo, const char* Pvvoo,
              const char* Pvovo, const char* Pvvvo, const char* Pvvvv, double* E, int No, int Nv);

// Spin-orbital CCD with its left-hand amplitudes and the six density blocks.
void s_ECCD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);
// The same with the quadratic term through explicit quadruples T T / 2;
// prints Doo and Dvv, writes no record.
void s_ECCD_n8(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
               const char* Rvvvv, double* E, int No, int Nv);
// Unrestricted CCD (all blocks, with left-hand amplitudes and densities), of
// the alpha-beta pairs alone (same-spin pairs at second order) and of the
// same-spin pairs alone (alpha-beta at second order; both write zero densities).
void u_ECCD(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb);
void u_ECCDab(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb);
void u_ECCDaa(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
