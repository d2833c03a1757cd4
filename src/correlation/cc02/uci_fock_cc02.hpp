// Unrestricted Fock-like blocks of the CC02 kernels (internal to the folder).
#pragma once

#include <cstddef>
#include <cstdint>

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// The twelve blocks of F (all written): h plus the
// antisymmetrised integrals over the core and active occupied orbitals of the
// same spin plus the Coulomb integrals over those of the other spin.
void uci_fock_CC02(const UciFock<double>& F, const UciMoBlocks<const double>& mo, const UciCounts& count);

// A block of n elements at p.
inline std::span<double> uci_span(double* p, int64_t n) { return {p, static_cast<std::size_t>(n)}; }

// The twelve blocks of w (sizes in size), in the order of UciFock.
inline UciFock<double> uci_fock_blocks(double* const* w, const int64_t* size) {
  auto b = [&](int k) { return uci_span(w[k], size[k]); };
  return {b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11)};
}

}  // namespace qv
