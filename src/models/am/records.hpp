// Records of the AM model.
#pragma once
#include "scf/kernels/records.hpp"

namespace qv::am_rec {

// The AM parameter record, amd::kBytes bytes (layout: models/am/integrals/
// am_data.hpp); written by am_input, read whole by the AM drivers.
constexpr char kAmData[] = "am_data";

// The user's start orbitals of theory AM1, written by inp_am1 from the
// groups "order" and "ce", read by am_energy1 at every energy: the order
// list (16 int32 per atom, 0-based), the order nc of the guess matrix
// (int32), its nc x nc coefficients and nc orbital energies (doubles; the
// energies are not read).
inline constexpr const char* kGuessOrder = hf::kGuessNa;
constexpr char kGuessCount[] = "guess_nc";
inline constexpr const char* kGuessCoefficients = hf::kGuessCa;
inline constexpr const char* kGuessEnergies = hf::kGuessEa;

}  // namespace qv::am_rec
