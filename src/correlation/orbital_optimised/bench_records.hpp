// Filling of the AO-basis bench records from the Hartree-Fock driver's
// compact records: packed triangles unpacked to full matrices, the
// per-process integral block record expanded to the full four-index array.
#pragma once

namespace qv {

// ci_Snn, ci_Hnn from the packed "S", "H"; ci_Vnnnn from the integral block
// record (all eight positions of each integral); with M > 0 ci_Snm as a
// copy of the mixed overlap (N M values) and ci_Smm unpacked from the packed
// second-basis overlap. One process; work from the arena.
void rnCIInt(const char* Snn, const char* Hnn, const char* Vnnnn, const char* Snm, const char* Smm, const char* S,
             const char* H, const char* integrals, const char* Sfp, const char* Spp, int N, int M);

// The spin-orbital bench's records (2N spin-orbital functions, alpha
// 0..N-1 then beta N..2N-1): ci_Snn, ci_Hnn block diagonal, ci_Vnnnn the
// spatial (pq|rs) in the four blocks (aa|aa), (bb|aa), (aa|bb), (bb|bb),
// with M > 0 ci_Snm (row r, column c at r + 2N c) and ci_Smm block diagonal,
// and ci_Cno the spin orbitals (sn_spin_orbitals). N, M undoubled.
void snCIInt(const char* Snn, const char* Hnn, const char* Vnnnn, const char* Snm, const char* Smm, const char* Cno,
             const char* S, const char* H, const char* integrals, const char* Sfp, const char* Spp, const char* Ca,
             const char* Cb, int N, int M, int Nc, int Noa, int Nob);

// In memory, the steps of snCIInt: a full n x m matrix (element (r, c) at
// r + n c) into both diagonal blocks of a zeroed 2n x 2m one (at r + 2n c);
// the full N^4 integrals into the zeroed (2N)^4 spin-orbital array; the
// orbital-major alpha and beta coefficients into (2N)^2 spin orbitals,
// columns 2Nc core (alpha, beta), Noa + Nob occupied (alpha, beta), then the
// alpha and the beta virtual orbitals.
void sn_spin_matrix(const double* A, double* A2, int n, int m);
void sn_spin_integrals(const double* V, double* V2, int N);
void sn_spin_orbitals(const double* Ca, const double* Cb, double* C2, int N, int Nc, int Noa, int Nob);

// The bench's densities back into the driver's records: the symmetric parts
// of ci_Wnn and ci_Dnn packed into W and D, and the two-particle density
// ci_Pnnnn written over the values of the integral block record (PnnnnI with
// the unique density, the sum of each integral's eight positions, dE/d(pq|rs)).
void rnCIDen(const char* Wnn, const char* Dnn, const char* Pnnnn, const char* W, const char* D, const char* integrals,
             int N);
// The values of this process's integral block record replaced by the packed
// unique density of the record density (doubly packed as the integrals),
// times the coincidence factor of each block's shells when scale is not 0.
// Collective: the master reads the density and broadcasts it.
void PnnnnI(const char* density, const char* integrals, int scale);

}  // namespace qv
