// BM_1 over the "bmdata" group.
#include "models/bm/model_rows.hpp"

#include "models/bm/bm.hpp"
#include "models/bm/records.hpp"
#include "runtime/model_rows.hpp"

namespace qv {

namespace {

void energy(const ModelCall& c) { bmEnergy(c.level, 0); }
// Every process reads the library file.
void input(const ModelInput& in) { inpbm(in.library, bm_rec::kBmData, 0); }

constexpr ModelRow kRows[] = {
    {.word = "BM_1", .energy = energy, .input = input, .analytic = true},
};

}  // namespace

void register_bm_rows() { add_model_rows(kRows); }

}  // namespace qv
