// Spin-orbital Fock blocks of the CC02 product kernels (internal to the folder).
#pragma once

#include <cstddef>
#include <cstdint>

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// f_cc, f_oo, f_vv, f_oc, f_vc, f_vo (all written) with
// f_pq = h_pq + sum_m <pm||qm> + sum_k <pk||qk>.
void sci_fock_CC02(const Cc02Fock<double>& F, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

// The six blocks of w (sizes in size), in the order of Cc02Fock.
inline Cc02Fock<double> cc02_fock_blocks(double* const* w, const int64_t* size) {
  auto b = [&](int k) { return std::span<double>{w[k], static_cast<std::size_t>(size[k])}; };
  return {b(0), b(1), b(2), b(3), b(4), b(5)};
}

}  // namespace qv
