// SCRIPT takes its energy from an outside command; NONE computes nothing.
#include "geometry/energy/model_rows.hpp"

#include "geometry/energy/energy.hpp"
#include "runtime/model_rows.hpp"

namespace qv {

namespace {

void script(const ModelCall& c) { Script(c.level); }

constexpr ModelRow kRows[] = {
    // Neither passes a field on: the given values and the command's stay as they are.
    {.word = "NONE", .field = false},
    {.word = "SCRIPT", .energy = script, .finish = ModelFinish::kBlock, .analytic = true, .field = false},
};

}  // namespace

void register_energy_rows() { add_model_rows(kRows); }

}  // namespace qv
