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

// The Jacobian product (rci_GX_CC02, J x) and its transpose (rci_YX_CC02,
// J^T z): the h and <pq|rs> blocks, the doubles, the vector acted on (x or z),
// the Fock blocks, the changes of J x or the adjoints of J^T z (scratch) and
// the outputs; each kernel leaves the other's scratch empty.
struct RciProductViews {
  In2 hcc, hoc, hvc, hoo, hvo, hvv;
  In4 Vcccc, Voccc, Vvccc, Vococ, Voocc, Vvcoc, Vvocc, Vvcvc, Vvvcc, Voooc, Vvooc, Vovoc, Vvovc, Vvvoc, Vvvvc, Voooo,
      Vvooo, Vvovo, Vvvoo, Vvvvo, Vvvvv, t, x2;
  In2 xoc, xvc, xvo;
  Out2 fcc, foo, fvv, foc, fvc, fvo, dfoo, dfvv, dfvo;
  Out4 dVvooo, dVvvvo;
  Out2 bfoo, bfvv, bfvo;
  Out4 bVvooo, bVvvvo, bx2, mz;
  Out2 soc, svc, svo;
  Out4 s2;
};

// The blocks, the vector X acted on, the Fock blocks p[0..5] and the outputs S
// of rci_GX_CC02 and rci_YX_CC02 (defined with rci_GX_CC02).
RciProductViews rci_product_views(const Cc02Vector<double>& S, std::span<const double> T,
                                  const Cc02Vector<const double>& X, const Cc02MoBlocks<const double>& mo,
                                  const Cc02Counts& count, double* const* p);

// Generated: the residuals, the products in the order rci_GX_CC02 and rci_YX_CC02 call their parts,
// then the densities in the order rci_D_CC02 calls them.
void rci_G_terms(const RciResidualViews& r, Index c, Index o, Index v);
void rci_Y_terms(const RciDerivativeViews& w, Index c, Index o, Index v);
void rci_products_fock(const RciProductViews& J, Index c, Index o, Index v);
void rci_GX_changes(const RciProductViews& J, Index c, Index o, Index v);
void rci_GX_rotations(const RciProductViews& J, Index c, Index o, Index v);
void rci_GX_doubles(const RciProductViews& J, Index c, Index o, Index v);
void rci_YX_doubles(const RciProductViews& J, Index c, Index o, Index v);
void rci_YX_rotations(const RciProductViews& J, Index c, Index o, Index v);
void rci_YX_changes(const RciProductViews& J, Index c, Index o, Index v);
void rci_D_reference(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_one_particle(const RciDensityViews& d, Index o, Index v);
void rci_D_couplings(const RciDensityViews& d, Index c, Index o, Index v);
void rci_D_amplitudes(const RciDensityViews& d, Index o, Index v);

}  // namespace qv::cc02
