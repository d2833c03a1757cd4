// Record names of the input readers and the task driver: the records they write
// for the methods below. The path start records are the drivers' own names,
// the MCSCF group's are in correlation/casscf/records.hpp.
// Each line: the name, who writes it and who reads it.
#pragma once

#include "dft/ks/records.hpp"
#include "dft/ks_occupation/records.hpp"
#include "properties/analysis/records.hpp"
#include "scf/ri/records.hpp"
#include "runtime/records.hpp"

namespace qv::control_rec {

inline constexpr const char* kD6 = ks::kD6;             // written in input_scf.cpp
inline constexpr const char* kMolecule1 = "Molecule1";  // written and removed in task_uniq.cpp
inline constexpr const char* kNo = kso::kNo;            // written in input_scf.cpp
inline constexpr const char* kNsD = props::kNsD;        // named in input_scf.cpp
inline constexpr const char* kNsI = props::kNsI;        // written in input_scf.cpp
inline constexpr const char* kNsN = props::kNsN;        // written in input_scf.cpp
inline constexpr const char* kNsV = props::kNsV;        // written in input_scf.cpp
inline constexpr const char* kOa = kso::kOa;            // written in input_scf.cpp
inline constexpr const char* kOb = "ob";  // written in input_scf.cpp
inline constexpr const char* kP = "p";  // written in input_scf.cpp
inline constexpr const char* kS = fit::kMoments;     // written in input_scf.cpp
inline constexpr const char* kScfDiag = "scf_diag";  // named in input_scf.cpp
inline constexpr const char* kScfIter = rec::kScfIter;  // written in input_scf.cpp
// Set up (zeroed or sized) in input_scf.cpp for the SCF runs.
inline constexpr const char* kFitV = "v";            // 8 m nfit: fit vector work
inline constexpr const char* kUa = "ua";             // 8
inline constexpr const char* kUb = "ub";             // 8
inline constexpr const char* kEnn = rec::kEnn;           // 8: nuclear repulsion
inline constexpr const char* kID1 = "ID1";           // int32
inline constexpr const char* kND1 = "ND1";           // int32
inline constexpr const char* kUseD1 = "useD1";       // int32
inline constexpr const char* kGridNew = "grid_new";  // int32: the grid level of the next evaluation

}  // namespace qv::control_rec
