// The AM words read "am_data" for the elements present; AM1 also reads
// its own groups, AM_N1 gives no Hessian.
#include "models/am/model_rows.hpp"

#include "models/am/am.hpp"
#include "models/am/records.hpp"
#include "runtime/model_rows.hpp"

namespace qv {

namespace {

void am1(const ModelCall& c) { am_energy1(c.level); }
template <int variant>
void am(const ModelCall& c) {
  am_energy(variant, c.level);
}

void data(const ModelInput& in) { am_input(in.library, am_rec::kAmData, in.elements); }
void am1_input(const ModelInput&) { inp_am1(); }

constexpr ModelRow kRows[] = {
    {.word = "AM1",
     .energy = am1,
     .finish = ModelFinish::kBlock,
     .master_input = data,
     .input = am1_input,
     .elements = true},
    // The AM model matrices give energies only, without field terms.
    {.word = "AM",
     .energy = am<0>,
     .finish = ModelFinish::kBlock,
     .master_input = data,
     .elements = true,
     .gradient = false,
     .field = false},
    {.word = "AM_N1",
     .energy = am<1>,
     .print = ModelPrint::kNever,
     .master_input = data,
     .elements = true,
     .hessian = false,
     .gradient = false,
     .field = false},
};

}  // namespace

void register_am_rows() { add_model_rows(kRows); }

}  // namespace qv
