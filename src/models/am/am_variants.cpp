// Selection of the AM1 variant from the header of "am_data". The table is
// read top to bottom: eq 0 picks a one-shot (or, for the fitted matrices, a
// fitted SCF), eq != 0 an SCF whose form vo fixes and whose two-electron
// tensor nr[0] and the overlap switch s choose. Refusals are made at input
// so that a header no variant can run never reaches an energy.
#include "models/am/am_variants.hpp"

#include <algorithm>

#include "control/runtime/process.hpp"
#include "models/am/integrals/am_data.hpp"

namespace qv {

AmHeader am_header(const unsigned char* amd) {
  const int64_t at = amd::kHeaderAt;
  return {amd::get_i(amd, at), amd::get_i(amd, at + 4),  amd::get_i(amd, at + 8), amd::get_i(amd, at + 12),
          amd::get_i(amd, at + 16), amd::get_i(amd, at + 20), amd::get_i(amd, at + 24)};
}

AmVariant am_variant(const AmHeader& h) {
  using V = AmVariant;
  const int nr = h.nr0;
  const bool two_or_three = nr == 2 || nr == 3;
  if (h.eq == 0) {
    if (h.bf != 0) return h.s == 0 ? V::kReferenceOneShot : V::kOrthogonalisedOneShot;
    if (h.s == 0) return V::kFittedOneShot;
    if (h.s == 1) return V::kFitComparison;
    if (nr == 2 && h.vo == 0) return V::kFittedOrthogonalisedScf;
    if (nr == 2 && h.vo == 1) return V::kFittedZerothOrderScf;
    if (nr == 2 && h.vo == 4) return V::kFittedSplitScf;
    return V::kOrthogonalisedOneShot;
  }
  if (h.vo < 0) return V::kStop;
  if (h.vo == 4) {
    if (h.s == 0) return nr >= 2 ? V::kReferenceSplitScf : V::kStop;
    if (nr == 4) return V::kFourIndexSplitScf;
    if ((h.bf != 0 && two_or_three) || (h.bf == 0 && nr == 3)) return V::kOrthogonalisedSplitScf;
    if (h.bf == 0 && nr == 2) return V::kFittedSplitScf;
    return V::kStop;
  }
  if (h.vo == 1) {
    if (h.s == 0) return V::kStop;
    if (nr == 4) return V::kFourIndexZerothOrderScf;
    if ((h.bf != 0 && two_or_three) || (h.bf == 0 && nr == 3)) return V::kOrthogonalisedZerothOrderScf;
    if (h.bf == 0 && nr == 2) return V::kFittedZerothOrderScf;
    return V::kStop;
  }
  if (h.vo == 0) {
    if (nr == -3) return V::kThreeIndexScf;
    if (h.s == 0) return nr >= 2 ? V::kReferenceScf : V::kStop;
    if (nr == 4) return V::kFourIndexScf;
    if ((h.bf != 0 && two_or_three) || (h.bf == 0 && nr == 3)) return V::kOrthogonalisedScf;
    if (h.bf == 0 && nr == 2) return V::kFittedOrthogonalisedScf;
    return V::kStop;
  }
  // vo 2, 3 or 5 and up
  return h.s != 0 && nr == 4 ? V::kFourIndexCorrectedScf : V::kStop;
}

const char* am_variant_name(AmVariant v) {
  switch (v) {
    case AmVariant::kStop: return "none";
    case AmVariant::kReferenceOneShot: return "reference one-shot";
    case AmVariant::kOrthogonalisedOneShot: return "orthogonalised one-shot";
    case AmVariant::kFittedOneShot: return "fitted one-shot";
    case AmVariant::kFitComparison: return "fit comparison";
    case AmVariant::kFittedOrthogonalisedScf: return "fitted orthogonalised SCF";
    case AmVariant::kFittedZerothOrderScf: return "fitted zeroth-order corrected SCF";
    case AmVariant::kFittedSplitScf: return "fitted split SCF";
    case AmVariant::kReferenceScf: return "reference SCF";
    case AmVariant::kReferenceSplitScf: return "reference split SCF";
    case AmVariant::kFourIndexScf: return "four-index SCF";
    case AmVariant::kFourIndexSplitScf: return "four-index split SCF";
    case AmVariant::kFourIndexCorrectedScf: return "four-index corrected SCF";
    case AmVariant::kFourIndexZerothOrderScf: return "four-index zeroth-order corrected SCF";
    case AmVariant::kOrthogonalisedScf: return "orthogonalised SCF";
    case AmVariant::kOrthogonalisedSplitScf: return "orthogonalised split SCF";
    case AmVariant::kOrthogonalisedZerothOrderScf: return "orthogonalised zeroth-order corrected SCF";
    case AmVariant::kThreeIndexScf: return "three-index SCF";
  }
  return "none";
}

int am_variant_split(AmVariant v) {
  switch (v) {
    case AmVariant::kOrthogonalisedOneShot:
    case AmVariant::kReferenceScf:
    case AmVariant::kFourIndexScf:
    case AmVariant::kOrthogonalisedScf:
    case AmVariant::kThreeIndexScf: return 0;
    default: return 1;
  }
}

AmVariant am_variant_check(const AmHeader& h, int Nv) {
  const AmVariant v = am_variant(h);
  if (v == AmVariant::kStop)
    stopf(" AM1: no model variant for the header eq=%d df=%d vo=%d bf=%d nr=%d,%d s=%d\n", h.eq, h.df, h.vo, h.bf,
          h.nr0, h.nr1, h.s);
  if (v == AmVariant::kThreeIndexScf) stopf(" AM1: three-index AM variant not available (nr=%d)\n", h.nr0);
  if ((v == AmVariant::kReferenceScf || v == AmVariant::kReferenceSplitScf) && h.nr0 > 4)
    stopf(" AM1: the many-atom expansion of order nr=%d is above 4\n", h.nr0);
  const bool takes_nr1 = v == AmVariant::kOrthogonalisedOneShot || v == AmVariant::kFourIndexScf ||
                         v == AmVariant::kOrthogonalisedScf || v == AmVariant::kOrthogonalisedSplitScf ||
                         v == AmVariant::kOrthogonalisedZerothOrderScf;
  if (h.df != 0 && takes_nr1 && h.nr1 > 4)
    stopf(" AM1: the many-atom exchange-correlation expansion of order nr=%d,%d is above 4\n", h.nr0, h.nr1);
  if (am_variant_split(v) == 0 && Nv > 0)
    stopf(" AM1: the %s variant builds over the o functions alone, but the data file gives %d v functions\n",
          am_variant_name(v), Nv);
  return v;
}

void am_fitted_check(AmVariant v, const unsigned char* const* atoms, int natom) {
  const bool fitted = v == AmVariant::kFittedOneShot || v == AmVariant::kFitComparison ||
                      v == AmVariant::kFittedOrthogonalisedScf || v == AmVariant::kFittedZerothOrderScf ||
                      v == AmVariant::kFittedSplitScf;
  if (!fitted) return;
  constexpr int kFittedMaxDegree = 2;
  for (int a = 0; a < natom; ++a) {
    const int L = std::max(amd::get_i(atoms[a], amd::kL), amd::get_i(atoms[a], amd::kLv));
    if (L > kFittedMaxDegree)
      stopf(" AM1: the %s variant's fits cover shells up to degree %d; element %d has a shell of degree %d\n",
            am_variant_name(v), kFittedMaxDegree, amd::get_i(atoms[a], amd::kZ), L);
  }
}

}  // namespace qv
