// Coulomb and exchange energies of the current orbitals with one electron
// on the points of the structured grid "sGrid" and the other analytic (the
// theory words beginning "PS_"). Nothing is iterated and no energy record is
// written; the master prints "EJ=" and one "EK=" line per spin.
#pragma once
#include <cstdint>

namespace qv {

// Collective: "scf_data", the overlap, this process's grid points, then the
// two energies of "Ca" (and "Cb") as ps_EHF prints them. Only the
// Hamiltonian code is used.
void Energy_ps(const char* theory, const char* print_keys, int hamiltonian, int level);
// Collective: whole radial shells of the sGrid record dealt to the
// processes (grid_np); every process writes its points (3 per point),
// weights and the owner table (int32 per shell) under the names given and
// returns its number of points. The master prints "n:" and every process's
// count.
int ps_grid(const char* points, const char* weights, const char* owners, const char* molecule, const char* sgrid);
// Master: owner[s] for the S shells of sizes[s] points, the largest first,
// each to the least-loaded of Np processes (the lowest number on a tie);
// load[p] the points of process p.
void grid_np(int32_t* owner, int32_t* load, const int32_t* sizes, int S, int Np);
// Collective: the densities of the orbitals (orthonormalised in S in their
// record first; closed shell, restricted open shell from Ca alone, or
// unrestricted), then ps_FJ and ps_FK; the four work records are freed.
void ps_EHF(const char* S, const char* points, const char* weights, double cut, const char* Ca, const char* Cb,
            const char* Da, const char* Db, const char* DJ, const char* FJ, const char* DK, const char* FK, int Na,
            int Nb, int restricted, int N, int n);
// Collective: J of the packed density D with the potential of D analytic at
// this process's n points and the products of functions on the grid;
// the master writes it and prints "EJ=" with tr(J D) / 2.
void ps_FJ(const char* J, const char* D, const char* points, const char* weights, double cut, int n);
// Collective: for each of the blocks packed densities D_s, K_s (symmetrised)
// from D_s applied to the functions at the points, contracted with the
// potentials of function products there and integrated on the grid; the
// master writes them and prints "EK=" with tr(K_s D_s) / 2 per block.
void ps_FK(const char* K, const char* D, const char* points, const char* weights, double cut, int n, int blocks);

}  // namespace qv
