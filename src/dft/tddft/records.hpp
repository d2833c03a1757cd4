// Records of the Kohn-Sham excitation energies (master; doubles; created and
// freed by ETDDFa in stack order). L is the length of an excitation vector:
// na nva (closed shell) or na nva + nb nvb (alpha block first), element
// (i, a) of a block at i nv + a; t = N(N+1)/2 a packed matrix over the basis.
#pragma once

#include "correlation/conventional/records.hpp"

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

// The response stage of a gradient run (t each unless noted).
inline constexpr const char* kXI = "td.XI";    // L: the chosen vector / sqrt(w) (and / sqrt 2, closed shell)
inline constexpr const char* kWa = "td.Wa";    // energy-weighted density over the orbitals, per spin
inline constexpr const char* kWb = "td.Wb";
inline constexpr const char* kY = "td.Y";      // L: right-hand side of the response equations
inline constexpr const char* kXY = "td.XY";    // Kmax: subspace right-hand side of the linear solver
inline constexpr const char* kDax = "td.dax";  // Nfit each: fits of the first density of a response call
inline constexpr const char* kDbx = "td.dbx";
inline constexpr const char* kFax = "td.fax";
inline constexpr const char* kFbx = "td.fbx";
// What the excited-state gradient reads, left by ETDDFa and freed by
// ExTDDFa: per spin three packed matrices (relaxed excited-state density,
// ground-state density, transition density of X+Y), the total relaxed
// density, the energy-weighted density over the basis, three density fits
// (ground state, relaxed difference, transition) and four potential fits
// (the same three and the term second order in the transition density).
inline constexpr const char* kGDa = "td.gDa";
inline constexpr const char* kGDb = "td.gDb";
inline constexpr const char* kGD = "td.gD";
inline constexpr const char* kGW = "td.gW";
inline constexpr const char* kGda = "td.gda";
inline constexpr const char* kGdb = "td.gdb";
inline constexpr const char* kGfa = "td.gfa";
inline constexpr const char* kGfb = "td.gfb";

}  // namespace qv::td

// Records of the dynamic polarisabilities (master; doubles; created and freed
// by Polariz in stack order). nvo = no nv pairs of the closed shell, element
// (i, a) at i nv + a; a response vector is (X; Y), 2 nvo; p = N(N+1)/2.
namespace qv::pol {

inline constexpr const char* kYvo = "pol.Yvo";  // 6 nvo: dipole vo blocks x, y, z, each twice
inline constexpr const char* kXvo = "pol.Xvo";  // 6 nvo: the three solutions
inline constexpr const char* kHvo = "pol.Hvo";  // 6 nvo: magnetic right-hand sides, each twice
inline constexpr const char* kQvo = "pol.Qvo";  // 12 nvo: second moments xx, xy, yy, xz, yz, zz, each twice
inline constexpr const char* kAvo = "pol.Avo";  // 2 nvo: preconditioner for both halves
inline constexpr const char* kXK = "pol.XK";    // 120 (2 nvo): trial vectors
inline constexpr const char* kYK = "pol.YK";    // 120 (2 nvo): their products
inline constexpr const char* kH = "pol.H";      // 120 x 120: subspace matrix
inline constexpr const char* kXY = "pol.XY";    // 120 x 3: subspace right-hand sides
inline constexpr const char* kD1 = "pol.D1";    // 3 p: London overlap derivatives, then perturbed densities
inline constexpr const char* kF1 = "pol.F1";    // 3 p: London Kohn-Sham derivatives, then response matrices

}  // namespace qv::pol

// Records of CIS-DFT (master; doubles; created by EDFCIS in this order and
// freed in reverse). L = n v amplitudes of a state, element (i, a) at i v + a;
// c states; t = N(N+1)/2.
namespace qv::cis {

inline constexpr const char* kCa = "cis.Ca";  // N N: the orbitals, a linear molecule's pairs aligned (pair_momenta.hpp)
inline constexpr const char* kEa = "cis.ea";  // N: their energies, an aligned pair's two at their mean
inline constexpr const char* kA = "cis.A";    // L: orbital-energy differences
inline constexpr const char* kT = "cis.T";    // c L: amplitudes
inline constexpr const char* kG = "cis.G";    // c L: their gradients
inline constexpr const char* kD = "cis.D";    // (2c + 1) t: base densities
inline constexpr const char* kF = "cis.F";    // (2c + 1) t: derivatives of the state-energy sum
inline constexpr const char* kTK = conv_rec::kCisTrial;     // 5 c L: amplitude history
inline constexpr const char* kGK = conv_rec::kCisProducts;  // 5 c L: gradient history

}  // namespace qv::cis
