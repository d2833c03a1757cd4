// FREP: the pair-repulsion energy of the "frep" group; it prints no result block of its own.
#include "geometry/dynamics/model_rows.hpp"

#include "geometry/dynamics/dynamics.hpp"
#include "geometry/structures/pair_repulsion.hpp"
#include "geometry/structures/records.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

void energy(const ModelCall& c) {
  frep_en(rec::kEnergy, rec::kGradient, rec::kHessian, rec::kMolecule, structures_rec::kFrep, c.level);
}

void input(const ModelInput& in) { frep_inp(in.library, structures_rec::kFrepGroup, structures_rec::kFrep); }

constexpr ModelRow kRows[] = {
    {.word = "FREP", .energy = energy, .print = ModelPrint::kNever, .master_input = input, .field = false},
};

}  // namespace

void register_pair_repulsion_rows() { add_model_rows(kRows); }

}  // namespace qv
