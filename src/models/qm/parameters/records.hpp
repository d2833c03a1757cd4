// Records of the QM parameter set.
#pragma once

namespace qv::qm_rec {

// The parameter block: int32 n (the block's bytes), then the n bytes of the
// block (layout: parameter_block.hpp). Written by inpqm on the master, read
// by qm_pread on every process.
constexpr char kQmData[] = "qmdata";

// The "scf" group controls of the QM model, 184 bytes (layout:
// parameter_records.hpp). Written by inpqm, read by the QM energy drivers.
constexpr char kQmCtrl[] = "qmctrl";

}  // namespace qv::qm_rec
