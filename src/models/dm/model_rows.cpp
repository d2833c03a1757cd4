// DM_1 over the "dmdata" group.
#include "models/dm/model_rows.hpp"

#include "models/dm/dm.hpp"
#include "models/dm/records.hpp"
#include "runtime/model_rows.hpp"

namespace qv {

namespace {

void energy(const ModelCall& c) { dmEnergy(c.level, 0); }
// Every process reads the library file.
void input(const ModelInput& in) { inpdm(in.library, dm_rec::kDmData, 0); }

constexpr ModelRow kRows[] = {
    {.word = "DM_1", .energy = energy, .input = input, .analytic = true},
};

}  // namespace

void register_dm_rows() { add_model_rows(kRows); }

}  // namespace qv
