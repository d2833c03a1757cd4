// H0: the explicit model Hessian's energy, gradient and Hessian.
#include "geometry/model_hessian/model_rows.hpp"

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

void energy(const ModelCall&) { EnH0(rec::kEnergy, rec::kGradient, rec::kHessian, rec::kMolecule); }

constexpr ModelRow kRows[] = {
    {.word = "H0", .energy = energy, .analytic = true, .field = false},
};

}  // namespace

void register_model_hessian_rows() { add_model_rows(kRows); }

}  // namespace qv
