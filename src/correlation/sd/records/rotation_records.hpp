// Names of the rotated-orbital doubles method's (CC0D) "cc." records and
// its two-electron Fock part. Naming: records.hpp.
#pragma once

namespace qv::sd_rec {

// The rotated-orbital doubles method (CC0D): the starting orbitals, the
// occupied-core and virtual-core rotations with their gradients (master),
// the block rotations of the semicanonical orbitals, the DIIS rings of the
// rotations and the doubles, and the two-electron Fock part (packed AO).
inline constexpr const char* kCcBno = "cc.Bno";
inline constexpr const char* kCcToc = "cc.Toc";
inline constexpr const char* kCcTvc = "cc.Tvc";
inline constexpr const char* kCcGoc = "cc.Goc";
inline constexpr const char* kCcGvc = "cc.Gvc";
inline constexpr const char* kCcCcc = "cc.Ccc";
inline constexpr const char* kCcCoo = "cc.Coo";
inline constexpr const char* kCcCvv = "cc.Cvv";
inline constexpr const char* kCcXoc = "cc.Xoc";
inline constexpr const char* kCcYoc = "cc.Yoc";
inline constexpr const char* kCcXvc = "cc.Xvc";
inline constexpr const char* kCcYvc = "cc.Yvc";
inline constexpr const char* kCcXvo = "cc.Xvo";
inline constexpr const char* kCcYvo = "cc.Yvo";
inline constexpr const char* kCcXvvoo = "cc.Xvvoo";
inline constexpr const char* kCcYvvoo = "cc.Yvvoo";
inline constexpr const char* kJnn = "ci.Jnn";

}  // namespace qv::sd_rec
