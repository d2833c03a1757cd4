// The unrestricted density back-transformation, the reverse of usd_Rnnnn:
// each level's intermediates contracted with the densities of their shape
// into Wa, Wb (N x N on the master; the matrix of the spin of the orbital
// index being replaced), then that index replaced by basis functions over
// the intermediate's record. The same-spin oooo, vvoo, vvvo and vvvv density
// blocks are taken antisymmetric in their first two indices (doubled in
// place in place of the antisymmetrisation of the forward blocks), the
// mixed oooo, vvoo, vvvv blocks weighted 4; the exchange parts of the
// same-spin vooo and vovo blocks go through the exchange twins. W is doubled
// at the end: W = 2 dE/dC of E = sum of the weighted <P, block>.
#pragma once

namespace qv {

// Collective. R: the 28 intermediates in the order Rnnnoa, Rnnnob, Rnnnva,
// Rnnnvb, Rnonoa, Rnonob, Rnvnoa, Rnvnob, Rnvnva, Rnvnvb, Rnoooaa, Rnooobb,
// Rnoooab, Rnoooba, Rnvooaa, Rnvoobb, Rnvooab, Rnovoaa, Rnovobb, Rnovoab,
// Rnovoba, Rnvvoaa, Rnvvobb, Rnvvoab, Rnvvoba, Rnvvvaa, Rnvvvbb, Rnvvvab; G
// their targets, same order; P the 21 densities: oooo aa, bb, ab; vooo aa,
// bb, ab, ba; vvoo aa, bb, ab; vovo aa, bb, ab, ba; vvvo aa, bb, ab, ba;
// vvvv aa, bb, ab (rescaled in place). singles: the vooo and vvvo blocks.
void usd_Pnnno(const char* integrals, const char* Ca, const char* Cb, const char* Wa, const char* Wb,
               const char* const* R, const char* const* G, const char* const* P, unsigned N, unsigned Nc,
               unsigned Noa, unsigned Nob, unsigned Nva, unsigned Nvb, int singles, int level);

// Collective. The AO integral record becomes the AO two-particle density:
// the separable part (DJKuI of D0a, D0b, D1a, D1b), the occupied first
// quarters back-transformed, then with `pairs` the pair-matrix terms of
// (T, Z) aa, bb (weight 1/4) and ab, else the virtual first quarters.
void usd_Pnnnn(const char* integrals, const char* Ca, const char* Cb, const char* D0a, const char* D0b,
               const char* D1a, const char* D1b, const char* Rnnnoa, const char* Rnnnob, const char* Rnnnva,
               const char* Rnnnvb, const char* Taa, const char* Tbb, const char* Tab, const char* Zaa,
               const char* Zbb, const char* Zab, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob, unsigned Nva,
               unsigned Nvb, int pairs);

}  // namespace qv
