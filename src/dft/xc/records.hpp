// Record names of the functional folder.
#pragma once

namespace qv {

// The functional descriptor (FunctionalDescriptor, functional_names.hpp), 480
// bytes; written by the input reader of the theory, read by the evaluators.
inline constexpr const char* kFunctionalRecord = "functional";

}  // namespace qv
