// Views of the restricted CC02 densities (rci_D_CC02): its density blocks of
// the Coulomb-type integrals <pq|rs>, the doubles t, the multipliers z and its
// scratch W1-W3 (the one-particle parts). The loop nests over them are
// generated (gen/rci_densities_cc02.cpp), each under its equation; internal
// to the folder.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv::cc02 {

struct RciDensityViews {
  Out2 W1, W2, W3, dcc, doc, dvc, doo, dvo, dvv;
  Out4 pcccc, poccc, pvccc, pococ, poocc, pvcoc, pvocc, pvcvc, pvvcc, poooc, pvooc, povoc, poooo, pvooo, pvovo, pvvoo,
      pvvvo;
  In2 zoc, zvc, zvo;
  In4 t, z2;
};

// Generated, in the order rci_D_CC02 calls them.
void rci_D_reference(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_one_particle(const RciDensityViews& d, Index o, Index v);
void rci_D_couplings(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_amplitudes(const RciDensityViews& d, Index o, Index v);

}  // namespace qv::cc02
