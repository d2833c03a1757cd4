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

// The names usd_Rnnnn writes, in its order of steps: the Fock blocks and
// orbital energies; the first- and second-quarter slices; the third-quarter
// blocks; the final blocks. The level-4 names (Rnnnv*, Rnvnv*, Rnvvv*, Rvvvv*)
// may be null below level 4.
struct UsdTransformRecords {
  const char *Fnoa, *Fnob, *Fnva, *Fnvb;
  const char *Fooa, *Foob, *Fvoa, *Fvob, *Fvva, *Fvvb;
  const char *eoa, *eob, *eva, *evb;
  const char *Rnnnoa, *Rnnnob, *Rnnnva, *Rnnnvb, *Rnonoa, *Rnonob, *Rnvnoa, *Rnvnob, *Rnvnva, *Rnvnvb;
  const char *Rnoooaa, *Rnooobb, *Rnoooab, *Rnoooba, *Rnvooaa, *Rnvoobb, *Rnvooab, *Rnovoaa, *Rnovobb;
  const char *Rnovoab, *Rnovoba, *Rnvvoaa, *Rnvvobb, *Rnvvoab, *Rnvvoba, *Rnvvvaa, *Rnvvvbb, *Rnvvvab;
  const char *Rooooaa, *Roooobb, *Rooooab, *Rvoooaa, *Rvooobb, *Rvoooab, *Rvoooba, *Rvvooaa, *Rvvoobb, *Rvvooab;
  const char *Rvovoaa, *Rvovobb, *Rvovoab, *Rvovoba, *Rvvvoaa, *Rvvvobb, *Rvvvoab, *Rvvvoba, *Rvvvvaa, *Rvvvvbb,
      *Rvvvvab;
};

// Collective. Names: AO integrals, Fa, Fb, Ca, Cb, and the names r (the level-4
// ones may be null below level 4); the first Nc orbitals of both spins are
// frozen.
void usd_Rnnnn(const char* integrals, const char* Fa, const char* Fb, const char* Ca, const char* Cb,
               const UsdTransformRecords& r, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob, unsigned Nva,
               unsigned Nvb, int level);

}  // namespace qv
