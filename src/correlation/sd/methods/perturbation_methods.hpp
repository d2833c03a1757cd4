// Closed-shell perturbation series: MP3 over the first-order doubles.
// Energies in Eh; *E the total energy, master only.
#pragma once

namespace qv {

// MP3. W, K, J, V the oooo, vvoo, vovo, vvvv integrals (V null with
// direct != 0: the ladder through the AO basis with Tnn, Gnn, src, C). T the
// first-order and Z the second-order doubles (Z then Z + T / 2, or T itself
// with direct != 0); Doo, Dvv and the two-particle blocks Poooo, Pvvoo,
// Pvovo, Pvvvv (which may be the integral records, read before written).
void r_E_MP3(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V,
             const char* T, const char* Z, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvv, const char* Tnn, const char* Gnn, const char* src, const char* C,
             const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct);

}  // namespace qv
