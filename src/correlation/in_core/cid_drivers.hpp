// CID drivers over the bench's MO records: the doubles of Phi0 + T2 in
// intermediate normalisation iterated to the CI eigenvalue, the correlation
// energy (hartree) through E and the density blocks of the normalised wave
// function written to the D and P records.
#pragma once

namespace qv {

void s_ECID(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);
// mm != 0: the doubles product by matrix multiplications.
void r_ECID(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv, int mm);

// The unrestricted records, in the drivers' order: Fooa, Foob, Fvva, Fvvb,
// Rooooaa, Roooobb, Rooooab, Rvvooaa, Rvvoobb, Rvvooab, Rvovoaa, Rvovobb,
// Rvovoab, Rvovoba, Rvvvvaa, Rvvvvbb, Rvvvvab; the densities the same with D
// for F and P for R.
struct UciBlocks {
  const char* name[17];
};
// All three doubles blocks.
void u_ECID(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb);
// The alpha-beta doubles alone, the same-spin pairs kept at second order;
// the densities are written as zeros.
void u_ECIDab(const UciBlocks& in, const UciBlocks& out, double* E, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
