// Record names of the input readers and the task driver: the records they write
// for the methods below, and the fixed names of the path start records that
// the path drivers read (the MCSCF group's are in correlation/casscf/records.hpp).
// Each line: the name, who writes it and who reads it.
#pragma once

namespace qv::control_rec {

inline constexpr const char* kD6 = "d6";  // written in input_scf.cpp
inline constexpr const char* kNo = "No";  // written in input_scf.cpp
inline constexpr const char* kNsD = "ns_d";  // named in input_scf.cpp
inline constexpr const char* kNsI = "ns_i";  // written in input_scf.cpp
inline constexpr const char* kNsN = "ns_n";  // written in input_scf.cpp
inline constexpr const char* kNsV = "ns_v";  // written in input_scf.cpp
inline constexpr const char* kOa = "oa";  // written in input_scf.cpp
inline constexpr const char* kOb = "ob";  // written in input_scf.cpp
inline constexpr const char* kP = "p";  // written in input_scf.cpp
// written in input_path.cpp; read in chain_options.cpp, chain_springs.cpp, chain_steps.cpp and 3 more
inline constexpr const char* kPathN0 = "Path.N0";
// written in input_path.cpp; read in chain_springs.cpp, chain_steps.cpp, path_interpolation.cpp and 2 more
inline constexpr const char* kPathX0 = "Path.X0";
inline constexpr const char* kS = "s";  // written in input_scf.cpp
inline constexpr const char* kScfDiag = "scf_diag";  // named in input_scf.cpp
inline constexpr const char* kScfIter = "scf_iter";  // written in input_scf.cpp

}  // namespace qv::control_rec
