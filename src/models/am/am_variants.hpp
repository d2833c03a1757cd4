// The variants of theory AM1 as the seven header values of "am_data" select
// them (eq, df, vo, bf, nr[0], nr[1], s at byte 400 of the record), and the
// refusals of a header that no variant of this build can run.
#pragma once
#include <cstdint>
#include <span>

namespace qv {

enum class AmVariant {
  kStop,  // no variant: the header combination is refused
  kReferenceOneShot,
  kOrthogonalisedOneShot,
  kFittedOneShot,
  kFitComparison,
  kFittedOrthogonalisedScf,
  kFittedZerothOrderScf,
  kFittedSplitScf,
  kReferenceScf,
  kReferenceSplitScf,
  kFourIndexScf,
  kFourIndexSplitScf,
  kFourIndexCorrectedScf,
  kFourIndexZerothOrderScf,
  kOrthogonalisedScf,
  kOrthogonalisedSplitScf,
  kOrthogonalisedZerothOrderScf,
  kThreeIndexScf,
};

// The header as the hub reads it.
struct AmHeader {
  int32_t eq, df, vo, bf, nr0, nr1, s;
};
AmHeader am_header(const unsigned char* amd);

AmVariant am_variant(const AmHeader& h);

// A variant's row: its name and what it refuses before any work; its run is
// the hub's (am_energy_hub.cpp), keyed by the variant.
struct AmVariantRow {
  AmVariant variant;
  const char* name;
  int split;               // 0 over the o functions alone, 1 o then v functions
  bool nr1 = false;        // takes the exchange-correlation expansion nr[1] (up to 4)
  bool fitted = false;     // over the fitted matrices (shells up to degree 2)
  bool expansion = false;  // the many-atom expansion nr[0] (up to 4)
  const char* unbuilt = nullptr;  // refused: "<unbuilt> AM variant not available"
};
std::span<const AmVariantRow> am_variant_rows();
const AmVariantRow& am_variant_row(AmVariant v);
const char* am_variant_name(AmVariant v);
// Split flag of the variant's builders: 0 over the o functions alone, 1 o
// then v functions.
int am_variant_split(AmVariant v);

// Stops with one line when the header selects no variant, the three-index
// form, a many-atom expansion above order 4, or an o-only variant over a
// data file with v functions (Nv > 0); returns the variant otherwise.
AmVariant am_variant_check(const AmHeader& h, int Nv);
// Stops with one line when v is a variant over the fitted matrices and an
// element of the atoms (their element blocks) has a shell of degree above
// 2, which the pair and triple fits do not cover.
void am_fitted_check(AmVariant v, const unsigned char* const* atoms, int natom);

}  // namespace qv
