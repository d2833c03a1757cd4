// The unrestricted AO-to-MO transformation: spin blocks of the "ci." records
// (suffix a / b for one-index spins; two letters for the (13) and (24)
// distributions of a four-index block). Same-spin final blocks hold
// antisymmetrised integrals: Rooooaa [i, j, k, l] (ik|jl) - (jk|il),
// Rvoooaa [a, i, j, k] (aj|ik) - (ij|ak), Rvvooaa [a, b, i, j] (ai|bj) -
// (bi|aj), Rvovoaa [a, b, i, j] (ab|ij) - (bi|aj), Rvvvoaa [a, b, c, i] (ac|bi)
// - (bc|ai), Rvvvvaa (ac|bd) - (bc|ad); mixed-spin blocks and intermediates
// are plain, with the layouts of restricted_transform.hpp.
#pragma once

namespace qv {

// Collective. Names: AO integrals, Fa, Fb, Ca, Cb; Fnoa, Fnob, Fnva, Fnvb,
// Fooa, Foob, Fvoa, Fvob, Fvva, Fvvb, eoa, eob, eva, evb; Rnnnoa, Rnnnob,
// Rnnnva, Rnnnvb, Rnonoa, Rnonob, Rnvnoa, Rnvnob, Rnvnva, Rnvnvb, Rnoooaa,
// Rnooobb, Rnoooab, Rnoooba, Rnvooaa, Rnvoobb, Rnvooab, Rnovoaa, Rnovobb,
// Rnovoab, Rnovoba, Rnvvoaa, Rnvvobb, Rnvvoab, Rnvvoba, Rnvvvaa, Rnvvvbb,
// Rnvvvab, Rooooaa, Roooobb, Rooooab, Rvoooaa, Rvooobb, Rvoooab, Rvoooba,
// Rvvooaa, Rvvoobb, Rvvooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba, Rvvvoaa,
// Rvvvobb, Rvvvoab, Rvvvoba, Rvvvvaa, Rvvvvbb, Rvvvvab (the level-4 names may
// be null below level 4); the first Nc orbitals of both spins are frozen.
void usd_Rnnnn(const char* integrals, const char* Fa, const char* Fb, const char* Ca, const char* Cb,
               const char* Fnoa, const char* Fnob, const char* Fnva, const char* Fnvb, const char* Fooa,
               const char* Foob, const char* Fvoa, const char* Fvob, const char* Fvva, const char* Fvvb,
               const char* eoa, const char* eob, const char* eva, const char* evb, const char* Rnnnoa,
               const char* Rnnnob, const char* Rnnnva, const char* Rnnnvb, const char* Rnonoa, const char* Rnonob,
               const char* Rnvnoa, const char* Rnvnob, const char* Rnvnva, const char* Rnvnvb, const char* Rnoooaa,
               const char* Rnooobb, const char* Rnoooab, const char* Rnoooba, const char* Rnvooaa,
               const char* Rnvoobb, const char* Rnvooab, const char* Rnovoaa, const char* Rnovobb,
               const char* Rnovoab, const char* Rnovoba, const char* Rnvvoaa, const char* Rnvvobb,
               const char* Rnvvoab, const char* Rnvvoba, const char* Rnvvvaa, const char* Rnvvvbb,
               const char* Rnvvvab, const char* Rooooaa, const char* Roooobb, const char* Rooooab,
               const char* Rvoooaa, const char* Rvooobb, const char* Rvoooab, const char* Rvoooba,
               const char* Rvvooaa, const char* Rvvoobb, const char* Rvvooab, const char* Rvovoaa,
               const char* Rvovobb, const char* Rvovoab, const char* Rvovoba, const char* Rvvvoaa,
               const char* Rvvvobb, const char* Rvvvoab, const char* Rvvvoba, const char* Rvvvvaa,
               const char* Rvvvvbb, const char* Rvvvvab, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob,
               unsigned Nva, unsigned Nvb, int level);

}  // namespace qv
