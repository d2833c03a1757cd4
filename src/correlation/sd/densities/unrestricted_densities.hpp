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
// The CCD density of the Lagrangian at the amplitudes and multipliers of r
// (Tba, Zba rewritten), same weights as u_D_cid. full != 0: Dooa ... Dvvb
// are the whole blocks; full = 0: they name the diagonal vectors (Noa,
// Nob, Nva, Nvb doubles). accumulate != 0 adds to those one-particle
// records, every other block is rewritten. The vvvv blocks only when skip
// is zero. Work records: r's A (aa, bb, ab), Q4, Q2 and Qo, Qv, which must
// not exist at the call; created and freed here.
void u_D_CCD(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int skip,
             int accumulate);
// The density of the fourth-order singles E4 = <t1|G1> of u_E_4S at fixed
// doubles (Tba rewritten): the one-particle blocks (full != 0) or their
// diagonals (full = 0; Dooa ... Dvvb name the vectors) and the vooo and
// vvvo blocks X, Y of d; accumulate != 0 adds to every block written,
// else they are overwritten. Weights as u_D_cisd's.
// The CCSD density of the Lagrangian at the singles and doubles amplitudes
// and multipliers of r (Tba, Zba rewritten), same weights as u_D_cisd:
// full and accumulate as for u_D_CCD, except that Dvoa, Dvob and the mixed
// vovo blocks Jab, Jba are always rewritten; with accumulate the terms
// linear in the amplitudes alone are left out of Dvo and Pvvoo. The vvvv
// blocks only when d.Vaa is named. Work records: r's A (aa, bb, ab, ba),
// Q4 (with "ci.Qooooba"), Q3, Q2, Qo, Q1, Qv; created and freed here.
void u_D_CCSD(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int accumulate);
void u_D_4S(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int full, int accumulate);

}  // namespace qv
