// Records of the AM model.
#pragma once

namespace qv::am_rec {

// The AM parameter record, amd::kBytes bytes (layout: models/am/integrals/
// am_data.hpp); written by am_input, read whole by the AM drivers.
constexpr char kAmData[] = "am_data";

}  // namespace qv::am_rec
