// Views of the restricted CC02 residuals and densities (rci_G_CC02,
// rci_D_CC02): the blocks of h and of the Coulomb-type integrals <pq|rs> with
// the Fock blocks and residuals, the density blocks, the doubles t, the
// multipliers z and the scratch W1-W3 (the one-particle parts). The loop nests over them are
// generated (gen/rci_kernels_cc02.cpp), each under its equation; internal
// to the folder.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv::cc02 {

// The residuals (rci_G_CC02): the h and <pq|rs> blocks, the doubles, the Fock
// blocks with fvo (scratch), the core conditions and the residuals.
struct RciResidualViews {
  In2 hcc, hoc, hvc, hoo, hvo, hvv;
  In4 Vcccc, Voccc, Vvccc, Vococ, Voocc, Vvcoc, Vvocc, Vvcvc, Vvvcc, Voooc, Vvooc, Vovoc, Voooo, Vvooo, Vvovo, Vvvoo,
      Vvvvo, t;
  Out2 fcc, foo, fvv, fvo, goc, gvc, gvo;
  Out4 g2;
};

// The energy derivatives (rci_Y_CC02).
struct RciDerivativeViews {
  In2 hvc, hvo;
  In4 Vvccc, Vvcoc, Vvocc, Vvooc, Vovoc, Vvvoc, Vvooo, Vvvvo, t;
  Out2 yoc, yvc, yvo;
};

struct RciDensityViews {
  Out2 W1, W2, W3, dcc, doc, dvc, doo, dvo, dvv;
  Out4 pcccc, poccc, pvccc, pococ, poocc, pvcoc, pvocc, pvcvc, pvvcc, poooc, pvooc, povoc, poooo, pvooo, pvovo, pvvoo,
      pvvvo;
  In2 zoc, zvc, zvo;
  In4 t, z2;
};

// Generated: the residuals, then the densities in the order rci_D_CC02 calls them.
void rci_G_terms(const RciResidualViews& r, Index c, Index o, Index v);
void rci_Y_terms(const RciDerivativeViews& w, Index c, Index o, Index v);
void rci_D_reference(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_one_particle(const RciDensityViews& d, Index o, Index v);
void rci_D_couplings(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_amplitudes(const RciDensityViews& d, Index o, Index v);

}  // namespace qv::cc02
