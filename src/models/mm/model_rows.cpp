// MM0 and MM0_N2 over the "mm0data" parameters, typed by the force field's
// fragment matching.
#include "models/mm/model_rows.hpp"

#include "models/mm/force_field/atom_typing.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/mm/mm.hpp"
#include "models/mm/mm0/mm0_text.hpp"
#include "models/mm/mm0/records.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

template <int i>
void mm0(const ModelCall& c) {
  MM0Energy(c.level, mm0_variants()[i]);
}

void mm0_input(const ModelInput& in) {
  inpmm0(in.library, mm0_rec::kParameters, mm_rec::kFragments, 1);
  MMType(rec::kMolecule, mm_rec::kFragments);
}

// The words are the variant rows' own.
const ModelRow kRows[] = {
    {.word = mm0_variants()[0].word, .energy = mm0<0>, .input = mm0_input, .analytic = true},
    {.word = mm0_variants()[1].word, .energy = mm0<1>, .input = mm0_input, .hessian = false, .field = false},
};

}  // namespace

void register_mm_rows() { add_model_rows(kRows); }

}  // namespace qv
