// Core-potential matrices over the basis functions. The semi-local part
// (channels l < Lmax of each atom's ECP) by the 48-point radial quadrature
// and harmonic projections of ecp_projection.hpp, the radial points dealt
// round-robin over the processes; the local part in closed form on primitive pairs, atom rows as the nuclear
// attraction. Packed symmetric matrices, gradients 3 per atom, all added to
// on the master. Collective; ecp: one EcpEntry per atom (record "ECP"),
// identical everywhere; D (packed) needed on the master only. Each returns
// its timer reading. Bohr, hartree.
//   ECPNN    V += semi-local matrix (per_atom != 0: centre C into the
//            packed matrix V + C nbf(nbf+1)/2)
//   ECPxDNN  G += d/dR tr(D V_semi)
//   ECLNN    V += local matrix
//   ECLxDNN  G += d/dR tr(D V_loc)
// Limits (at most 8 terms per part, channels l <= 3, local powers 1 and 2,
// basis degree plus derivative order <= 9) are checked on entry.
#pragma once

namespace qv {

struct BasisBlock;
struct EcpEntry;

double ECPNN(double* V, const BasisBlock* basis, const EcpEntry* ecp, int per_atom);
double ECPxDNN(double* G, const double* D, const BasisBlock* basis, const EcpEntry* ecp);
double ECLNN(double* V, const BasisBlock* basis, const EcpEntry* ecp);
double ECLxDNN(double* G, const double* D, const BasisBlock* basis, const EcpEntry* ecp);

}  // namespace qv
