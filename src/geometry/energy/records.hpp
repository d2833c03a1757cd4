// Record names of the confinement and anchor restraints (restraints.cpp): their
// settings, written when the groups are read, and the values of the last pass.
// Each line: the name, who writes it and who reads it.
#pragma once

namespace qv::energy_rec {

inline constexpr const char* kAnchorH = "anchor.h";  // written in restraints.cpp; named in energy.cpp
inline constexpr const char* kAnchorK = "anchor.k";  // written in restraints.cpp; named in energy.cpp
inline constexpr const char* kAnchorN = "anchor.N";  // named in energy.cpp, restraints.cpp
inline constexpr const char* kAnchorO = "anchor.o";  // written in restraints.cpp; named in energy.cpp
inline constexpr const char* kConfineG = "confine.g";  // written in restraints.cpp
// written in restraints.cpp; read in scans.cpp; named in energy.cpp
inline constexpr const char* kConfineH = "confine.h";
// written in restraints.cpp; read in scans.cpp; named in energy.cpp
inline constexpr const char* kConfineK = "confine.k";
inline constexpr const char* kConfineL = "confine.L";  // read in scans.cpp; named in energy.cpp, restraints.cpp
// written in scans.cpp; read in scans.cpp; named in energy.cpp, restraints.cpp
inline constexpr const char* kConfineM = "confine.M";
// written in restraints.cpp, scans.cpp; read in scans.cpp; named in energy.cpp
inline constexpr const char* kConfineO = "confine.o";
// written in restraints.cpp, scans.cpp; read in scans.cpp; named in energy.cpp
inline constexpr const char* kConfineP = "confine.p";
// written in restraints.cpp; read in scans.cpp; named in energy.cpp
inline constexpr const char* kConfineR = "confine.r";

}  // namespace qv::energy_rec
