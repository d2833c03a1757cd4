// The theory word H0: the explicit model Hessian as an energy.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_model_hessian_rows();

}  // namespace qv
