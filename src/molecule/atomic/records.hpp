// Record names of the atomic guess: the free-atom densities it leaves for the
// report, and the switch of the fitted exchange-correlation guess.
// Each line: the name, who writes it and who reads it.
#pragma once

namespace qv::atomic_rec {

// written in atomic_guess.cpp; read in report_printers.cpp; named in scf_analysis.cpp
inline constexpr const char* kDa = "da";
// written in atomic_guess.cpp; read in report_printers.cpp; named in scf_analysis.cpp
inline constexpr const char* kDb = "db";
inline constexpr const char* kFitxc = "fitxc";  // written in input_scf.cpp; read in atomic_guess.cpp

}  // namespace qv::atomic_rec
