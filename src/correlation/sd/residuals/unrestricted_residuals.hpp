// Unrestricted doubles and singles-doubles residuals: the spin blocks aa,
// bb, ab of G = K + D T + the terms of H T linear (CID, CISD) and quadratic
// (CCD) in the amplitudes, with the singles blocks a, b for CISD; the
// same-spin blocks antisymmetrised once at the end; without the energy term
// -E T. Collective; the four-virtual ladder only when `ladder` is nonzero
// (else the caller adds it in the AO basis after the call).
#pragma once

namespace qv {

// The record names of one unrestricted doubles residual. Integrals: W
// "ci.Roooo", K "ci.Rvvoo", J "ci.Rvovo", V "ci.Rvvvv" (same-spin blocks
// antisymmetrised, unrestricted_transform.hpp); T amplitudes (Tba the
// exchanged copy of Tab, rewritten; Kba, Z and Zba only for the multiplier
// equations), G residual (overwritten); Q4 the oooo,
// Q2 the vovo (aaaa, bbbb, aabb, bbaa, abab, baba), Qo, Qv the oo and vv
// intermediates of CCD (overwritten; CID reads none of them).
struct UsdRecords {
  const char *eoa, *eob, *eva, *evb;
  const char *Waa, *Wbb, *Wab;
  const char *Kaa, *Kbb, *Kab, *Kba;
  const char *Jaa, *Jbb, *Jba, *Jab;
  const char *Vaa, *Vbb, *Vab;
  const char *Taa, *Tbb, *Tab, *Tba;
  const char *Zaa, *Zbb, *Zab, *Zba;
  const char *Gaa, *Gbb, *Gab;
  const char *Q4aa, *Q4bb, *Q4ab;
  const char *Q2aaaa, *Q2bbbb, *Q2aabb, *Q2bbaa, *Q2abab, *Q2baba;
  const char *Qoa, *Qob, *Qva, *Qvb;
  // Singles-doubles only: Fock blocks "ci.Fvo", integrals X "ci.Rvooo" and
  // Y "ci.Rvvvo" (aa, bb, ab, ba), singles T1 and their residual G1.
  const char *Fva, *Fvb;
  const char *Xaa, *Xbb, *Xab, *Xba;
  const char *Yaa, *Ybb, *Yab, *Yba;
  const char *T1a, *T1b, *G1a, *G1b;
  // CCSD only: A = T2 - (2/3) T1 T1 (aa, bb, ab, ba), the vooo intermediates
  // Q3 and the vo intermediates Q1 (overwritten).
  const char *Aaa, *Abb, *Aab, *Aba;
  const char *Q3aa, *Q3bb, *Q3ab, *Q3ba;
  const char *Q1a, *Q1b;
  // CCSD multiplier equations only: singles multipliers Z1 and the doubles
  // intermediate U (aa, bb, ab; overwritten).
  const char *Z1a, *Z1b;
  const char *Uaa, *Ubb, *Uab;
};

// One spin-blocked doubles operand: the same-spin blocks and the mixed one
// in both index orders.
struct UsdBlocks {
  const char *aa, *bb, *ab, *ba;
};

namespace sd {
// The six vovo ring intermediates Q2 = f sum_ck A_acik B_cbkj of the spin
// blocks (Q2aaaa, Q2bbbb, Q2aabb, Q2bbaa, Q2abab, Q2baba), overwritten.
void u_ring_intermediates(const UsdRecords& r, const UsdBlocks& A, const UsdBlocks& B, double f, int Noa, int Nob,
                          int Nva, int Nvb);
}  // namespace sd

void u_HT_cid(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder);
void u_HT_ccd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder);
// The CCD multiplier residual at T for multipliers Z: adds to G (which the
// caller sets to its source) -<Z|T> K + Z (A + Ec) of the transposed
// Jacobian A of the spin-orbital residual, same-spin blocks antisymmetrised;
// rewrites Kba and Zba as well as Tba.
void u_TH_ccd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder);

// The CISD residual: singles G1 = F + H T projected on the singles, doubles
// as u_HT_cid plus the singles terms; the ladder always formed here.
void u_HT_cisd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb);
// The CCSD residual: u_HT_cisd's terms (the ladder only when `ladder` is
// nonzero), those nonlinear in the singles and the CCD quadratic terms, plus
// the energy term Ec T of the doubles and singles.
void u_HT_ccsd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder);
// The CCSD multiplier residual at (T1, T2) for multipliers (Z1, Z2): adds
// to G1 and G (set by the caller to its sources) -<Z|T> (F, K) + Z (A + Ec)
// of the transposed CCSD Jacobian A, the same-spin doubles antisymmetrised;
// rewrites Tba, Zba and Kba; overwrites A, U and the Q records. The
// four-virtual ladder of Z2 only when `ladder` is nonzero.
void u_TH_ccsd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder);

}  // namespace qv
