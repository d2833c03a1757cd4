// Records of the Kohn-Sham excitation energies (master; doubles; created and
// freed by ETDDFa in stack order). L is the length of an excitation vector:
// na nva (closed shell) or na nva + nb nvb (alpha block first), element
// (i, a) of a block at i nv + a; t = N(N+1)/2 a packed matrix over the basis.
#pragma once

namespace qv::td {

inline constexpr const char* kX = "td.X";    // F L: the current solution vectors
inline constexpr const char* kH = "td.H";    // Kmax(Kmax+1)/2: packed b_j . (Omega b_k)
inline constexpr const char* kE0 = "td.E0";  // L: orbital-energy differences e_a - e_i
inline constexpr const char* kXK = "td.XK";  // Kmax L: subspace vectors b_k
inline constexpr const char* kYK = "td.YK";  // Kmax L: products Omega b_k
// blk t each: transition densities of a batch of trial vectors and their
// response matrices, alpha and beta.
inline constexpr const char* kXa = "td.Xa";
inline constexpr const char* kXb = "td.Xb";
inline constexpr const char* kYa = "td.Ya";
inline constexpr const char* kYb = "td.Yb";

}  // namespace qv::td
