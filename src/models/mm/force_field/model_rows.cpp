// The force-field words: MM and MM_1 over the "mmdata" parameters, the pair
// model MMA and the Lennard-Jones 6-12 pairs (MM0 and MM0_N2 are models/mm's).
#include "models/mm/force_field/model_rows.hpp"

#include <cstring>

#include "models/mm/force_field/atom_typing.hpp"
#include "models/mm/force_field/energy_driver.hpp"
#include "models/mm/force_field/lennard_jones.hpp"
#include "models/mm/force_field/pair_models.hpp"
#include "models/mm/force_field/parameter_text.hpp"
#include "models/mm/force_field/records.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

void lennard_jones(const ModelCall& c) { En612(rec::kEnergy, rec::kGradient, rec::kMolecule, c.level); }
void pairs(const ModelCall& c) { mma_energy(rec::kEnergy, rec::kGradient, rec::kMolecule, c.level); }
void pairs_input(const ModelInput& in) { inpmma(in.library, mm_rec::kMma); }

template <int mode>
void mm(const ModelCall& c) {
  MMEnergy(c.level, mode);
}

void mm_input(const ModelInput& in) {
  inpmm(in.library, mm_rec::kParameters, mm_rec::kFragments);
  MMType(rec::kMolecule, mm_rec::kFragments);
}

// The deck's field, and the tasks that differentiate by a field, are
// refused before the parameters are read.
void mm_distributed_input(const ModelInput&) {
  char task[rec::kWordBytes] = {};
  disk_read(rec::kTask, 0, task, sizeof task);
  task[sizeof task - 1] = '\0';
  if (std::strncmp(task, "DIPOLE", 6) == 0)
    stopf(" task %s: theory MM has no field terms to differentiate (theory MM_1 applies a field)\n", task);
  mm_refuse_field();
}

constexpr ModelRow kRows[] = {
    // Uncharged particles: a field has nothing to act on.
    {.word = "6-12", .energy = lennard_jones, .field = false},
    {.word = "MMA", .energy = pairs, .input = pairs_input, .field = false},
    {.word = "MM_1", .energy = mm<0>, .input = mm_input, .analytic = true},
    {.word = "MM", .energy = mm<1>, .master_input = mm_distributed_input, .input = mm_input},
};

}  // namespace

void register_force_field_rows() { add_model_rows(kRows); }

}  // namespace qv
