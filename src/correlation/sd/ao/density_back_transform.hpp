// The restricted density back-transformation: the transformation of
// rsd_Rnnnn run in reverse over the MO two-particle density blocks (shapes
// of Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv), each level first contracted
// with the integral intermediate of its shape into the Lagrangian W [p, x]
// (N x N on the master, the frozen-core columns zero), then one orbital
// index replaced by basis functions over that intermediate's record. At the
// end Rnnno (and at level 4 Rnnnv) hold the density with three basis-function
// indices and W = dE/dC of E = sum of <P, block> and <D, Fock block>.
#pragma once

namespace qv {

// The intermediates of the back-transformation, one name per shape, as
// rsd_Rnnnn leaves them (the two-space form puts its outer first quarter
// RnnnO in the place of Rnnno); null where the level or the singles leave
// the shape out.
struct SdIntermediates {
  const char *Rnnno, *Rnnnv, *Rnnoo, *Rnono, *Rnvno, *Rnvnv, *Rnooo, *Rnvoo, *Rnovo, *Rnvvo, *Rnvvv;
};
// The MO two-particle density blocks, one name per final shape.
struct SdDensityBlocks {
  const char *Poooo, *Pvooo, *Pvvoo, *Pvovo, *Pvvvo, *Pvvvv;
};

// Collective. Names: AO integrals, orbitals, W; Fno, Fnv (null without the
// one-particle part); the intermediates R (read); the AO one-particle
// density (packed, written), Doo, Dvv (null: no one-particle part); the
// targets G of the back-transformed densities (the drivers pass the
// intermediates' names); the density blocks P. singles and level as for
// rsd_Rnnnn.
void rsd_Pnnno(const char* integrals, const char* orbitals, const char* W, const char* Fno, const char* Fnv,
               const SdIntermediates& R, const char* Dnn, const char* Doo, const char* Dvv, const SdIntermediates& G,
               const SdDensityBlocks& P, unsigned N, unsigned Nc, unsigned No, unsigned Nv, int singles, int level);

// The two-space form over the blocks of rsd2_Rnnnn: the outer first quarter
// RnnnO in place of Rnnno, the outer blocks RnnOO, RnVOO with the density
// PVVOO of RVVOO, the one-particle part over the outer ranges (DOO, DVV,
// FnO, FnV). Argument 2 is not used. Collective.
void rsd2_Pnnno(const char* integrals, const char* unused, const char* orbitals, const char* W, const char* FnO,
                const char* FnV, const SdIntermediates& R, const char* RnnOO, const char* RnVOO, const char* Dnn,
                const char* DOO, const char* DVV, const SdIntermediates& G, const char* GnnOO, const char* GnVOO,
                const char* PVVOO, const SdDensityBlocks& P, unsigned N, unsigned Nc, unsigned No, unsigned Nv,
                unsigned NO, unsigned NV, int singles, int level);

// Collective. The AO integral record becomes the four-index AO two-particle
// density (same blocks): the separable part of the packed AO densities D0,
// D1 (DJKrI), the last orbital index of Rnnno (and at level 4 Rnnnv) back-
// transformed onto it (PnnnoI), and with use1 / use2 the pair-matrix terms
// of (T1, Z1) / (T2, Z2) (DKnnooI, symmetric list, 2P - P^T).
void rsd_Pnnnn(const char* integrals, const char* orbitals, const char* D0, const char* D1, const char* Rnnno,
               const char* Rnnnv, const char* T1, const char* Z1, const char* T2, const char* Z2, unsigned N,
               unsigned Nc, unsigned No, unsigned Nv, int level, int use1, int use2);

}  // namespace qv
