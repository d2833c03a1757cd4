// Selection of the AM1 variant from the header of "am_data". The table is
// read top to bottom: eq 0 picks a one-shot (or, for the fitted matrices, a
// fitted SCF), eq != 0 an SCF whose form vo fixes and whose two-electron
// tensor nr[0] and the overlap switch s choose. Refusals are made at input
// so that a header no variant can run never reaches an energy.
#include "models/am/am_variants.hpp"

#include <algorithm>

#include "models/am/integrals/am_data.hpp"
#include "runtime/process.hpp"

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

namespace {

using V = AmVariant;
// split: 0 over the o functions alone, 1 o then v; nr1: takes the
// exchange-correlation expansion nr[1]; fitted: over the fitted matrices;
// expansion: the many-atom expansion nr[0]; unbuilt: the word of the
// refusal where the variant is not available.
constexpr AmVariantRow kRows[] = {
    {V::kStop, "none", 1},
    {V::kReferenceOneShot, "reference one-shot", 1},
    {V::kOrthogonalisedOneShot, "orthogonalised one-shot", 0, true},
    {V::kFittedOneShot, "fitted one-shot", 1, false, true},
    {V::kFitComparison, "fit comparison", 1, false, true},
    {V::kFittedOrthogonalisedScf, "fitted orthogonalised SCF", 1, false, true},
    {V::kFittedZerothOrderScf, "fitted zeroth-order corrected SCF", 1, false, true},
    {V::kFittedSplitScf, "fitted split SCF", 1, false, true},
    {V::kReferenceScf, "reference SCF", 0, false, false, true},
    {V::kReferenceSplitScf, "reference split SCF", 1, false, false, true},
    {V::kFourIndexScf, "four-index SCF", 0, true},
    {V::kFourIndexSplitScf, "four-index split SCF", 1},
    {V::kFourIndexCorrectedScf, "four-index corrected SCF", 1},
    {V::kFourIndexZerothOrderScf, "four-index zeroth-order corrected SCF", 1},
    {V::kOrthogonalisedScf, "orthogonalised SCF", 0, true},
    {V::kOrthogonalisedSplitScf, "orthogonalised split SCF", 1, true},
    {V::kOrthogonalisedZerothOrderScf, "orthogonalised zeroth-order corrected SCF", 1, true},
    {V::kThreeIndexScf, "three-index SCF", 0, false, false, false, "three-index"},
};

}  // namespace

std::span<const AmVariantRow> am_variant_rows() { return kRows; }

const AmVariantRow& am_variant_row(AmVariant v) {
  for (const AmVariantRow& r : kRows)
    if (r.variant == v) return r;
  return kRows[0];
}

const char* am_variant_name(AmVariant v) { return am_variant_row(v).name; }

int am_variant_split(AmVariant v) { return am_variant_row(v).split; }

AmVariant am_variant_check(const AmHeader& h, int Nv) {
  const AmVariant v = am_variant(h);
  const AmVariantRow& r = am_variant_row(v);
  if (v == AmVariant::kStop)
    stopf(" AM1: no model variant for the header eq=%d df=%d vo=%d bf=%d nr=%d,%d s=%d\n", h.eq, h.df, h.vo, h.bf,
          h.nr0, h.nr1, h.s);
  if (r.unbuilt != nullptr) stopf(" AM1: %s AM variant not available (nr=%d)\n", r.unbuilt, h.nr0);
  if (r.expansion && h.nr0 > 4) stopf(" AM1: the many-atom expansion of order nr=%d is above 4\n", h.nr0);
  if (h.df != 0 && r.nr1 && h.nr1 > 4)
    stopf(" AM1: the many-atom exchange-correlation expansion of order nr=%d,%d is above 4\n", h.nr0, h.nr1);
  if (r.split == 0 && Nv > 0)
    stopf(" AM1: the %s variant builds over the o functions alone, but the data file gives %d v functions\n", r.name,
          Nv);
  return v;
}

void am_fitted_check(AmVariant v, const unsigned char* const* atoms, int natom) {
  if (!am_variant_row(v).fitted) return;
  constexpr int kFittedMaxDegree = 2;
  for (int a = 0; a < natom; ++a) {
    const int L = std::max(amd::get_i(atoms[a], amd::kL), amd::get_i(atoms[a], amd::kLv));
    if (L > kFittedMaxDegree)
      stopf(" AM1: the %s variant's fits cover shells up to degree %d; element %d has a shell of degree %d\n",
            am_variant_name(v), kFittedMaxDegree, amd::get_i(atoms[a], amd::kZ), L);
  }
}

}  // namespace qv
