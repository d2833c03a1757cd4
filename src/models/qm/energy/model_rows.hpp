// The theory words of the QM model: QM and its variants.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_qm_rows();

}  // namespace qv
