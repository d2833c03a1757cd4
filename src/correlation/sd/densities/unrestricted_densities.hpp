// Densities of the unrestricted singles-doubles methods over the spin
// blocks: one-particle correlation blocks (no reference occupation) and the
// two-particle blocks that pair with the integral records of the same shape.
#pragma once

#include "correlation/sd/residuals/unrestricted_residuals.hpp"

namespace qv {

// The record names of one unrestricted density: Doo, Dvv (a, b; whole, on
// the master), the oooo blocks W (aa, bb, ab), the vvoo blocks P (aa, bb,
// ab), the vovo blocks J (aa, bb, ba, ab; shapes of "ci.Rvovo") and the
// vvvv blocks V (aa, bb, ab).
struct UsdDensity {
  const char *Dooa, *Doob, *Dvva, *Dvvb;
  const char *Waa, *Wbb, *Wab;
  const char *Paa, *Pbb, *Pab;
  const char *Jaa, *Jbb, *Jba, *Jab;
  const char *Vaa, *Vbb, *Vab;
  // CISD only: Dvo (a, b; whole), the vooo blocks X and vvvo blocks Y (aa,
  // bb, ab, ba; shapes of "ci.Rvooo", "ci.Rvvvo").
  const char *Dvoa, *Dvob;
  const char *Xaa, *Xbb, *Xab, *Xba;
  const char *Yaa, *Ybb, *Yab, *Yba;
};

// The CID density of the normalised 1 + T at the amplitudes of r (Tba
// rewritten): every block named in d overwritten, the vvvv blocks only when
// skip is zero. Collective; the records exist. The CID energy's derivative
// in a one-electron or integral block X is w <D|X> over the block's
// elements, w = 4 for the mixed oooo, vvoo and vvvv blocks (each stands for
// four spin-orbital blocks), 1 for the others.
void u_D_cid(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int skip);
// The CISD density of the normalised 1 + T1 + T2 likewise, with Dvo and the
// vooo and vvvo blocks; the vvvv blocks always.
void u_D_cisd(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
