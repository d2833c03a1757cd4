// Views of the spin-orbital CC02 Fock blocks, residuals and densities
// (sci_fock_CC02, sci_G_CC02_c, sci_D_CC02_c): the h and <pq||rs> blocks with the Fock blocks they give, and
// the density blocks with the doubles t and multipliers z. The loop nests over
// them are generated (gen/sci_kernels_cc02.cpp), each under its equation;
// internal to the folder.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv::cc02 {

struct SciFockViews {
  In2 hcc, hoc, hvc, hoo, hvo, hvv;
  In4 Vcccc, Voccc, Vvccc, Vococ, Vvcoc, Vvcvc, Voooc, Vvooc, Voooo, Vvooo, Vvovo;
  Out2 fcc, foo, fvv, foc, fvc, fvo;
};

// The residuals: the blocks of SciFockViews with fvo (scratch) in place of
// foc, fvc, the core conditions goc, gvc, the doubles and the residuals.
struct SciResidualViews {
  In2 hcc, hoc, hvc, hoo, hvo, hvv;
  In4 Vcccc, Voccc, Vvccc, Vococ, Vvcoc, Vvcvc, Voooc, Vvooc, Voooo, Vvooo, Vvovo, Vvvoo, Vvvvo;
  In4 t;
  Out2 fcc, foo, fvv, fvo, goc, gvc, gvo;
  Out4 g2;
};

// The energy derivatives (sci_Y_CC02_c).
struct SciDerivativeViews {
  In2 hvc, hvo;
  In4 Vvccc, Vvcoc, Vvooc, Voovc, Vvvoc, Vvooo, Vvvvo, t;
  Out2 yoc, yvc, yvo;
};

struct SciDensityViews {
  Out2 dcc, doc, dvc, doo, dvo, dvv;
  Out4 pcccc, poccc, pvccc, pococ, pvcoc, pvcvc, poooc, pvooc, poooo, pvooo, pvovo, pvvvo;
  In2 zoc, zvc, zvo;
  In4 t, z2;
};

// Generated.
void sci_fock_terms(const SciFockViews& w, Index c, Index o, Index v);
void sci_G_terms(const SciResidualViews& r, Index c, Index o, Index v);
void sci_Y_terms(const SciDerivativeViews& y, Index c, Index o, Index v);
void sci_D_terms(const SciDensityViews& d, Index c, Index o, Index v);

}  // namespace qv::cc02
