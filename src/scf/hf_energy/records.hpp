// Record names of the Hartree-Fock energy driver: what it leaves for the
// analyses (ESP, localisation, projections, CIS densities) and the MCSCF
// verdict it reads.
// Each line: the name, who writes it and who reads it.
#pragma once

#include "correlation/conventional/records.hpp"
#include "scf/hartree_fock/records.hpp"

namespace qv::hf {

inline constexpr const char* kDaN = conv_rec::kDaN;  // written in hf_energy.cpp
inline constexpr const char* kDbN = conv_rec::kDbN;  // written in hf_energy.cpp
inline constexpr const char* kMcscfConv = "MCSCF.conv";  // written in input_groups.cpp; read in hf_energy.cpp

}  // namespace qv::hf
