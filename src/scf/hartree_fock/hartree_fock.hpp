// Hartree-Fock SCF: energy drivers, initial guess and density helpers.
#pragma once
#include <cstdint>

#include "scf/hartree_fock/centroid_localisation.hpp"  // local3oo: centroid localisation of a set of vectors

namespace qv {

// result[roff..] = alpha a[aoff..] + beta b[boff..] over count doubles (records; master only).
void add_Xn(const char* result, const char* a, const char* b, int64_t result_offset, int64_t a_offset,
            int64_t b_offset, double alpha, double beta, int64_t count);
// HF-family energy (integrals, SCF, correlated method of the theory word) for the level asked.
void Energy_HF2(const char* theory, int level);
// Method slot that computes and writes nothing.
void Energy_HF2_M(const char* molecule, const char* basis, const char* orbitals, const char* result,
                  const char* theory, int level);
// Energy_HF2 with density fitting over "Basis2".
void Energy_HF2RI(const char* theory, int level);
// Driver of the theory words beginning "PS_".
void Energy_ps(const char* theory, const char* print_keys, int hamiltonian, int level);
// Initial orbitals from fragment calculations (task FRAGMENT_GUESS).
void frag_guess();
// Initial orbitals "Ca", "ea" (and "Cb", "eb") of "Molecule" in "Basis".
void Guess();
// Reads a packed alpha/beta density pair from an input group (master only); 0 or negative.
int inp_Dnn(const char* alpha_record, const char* beta_record, const char* group, const char* alpha_key,
            const char* beta_key, const char* count_key);
// The "guess" and "ce" groups (master only).
void inpguess();
// Packed density C C^T over the first nocc of n-row orbitals; collective, master writes.
void scfDnn(const char* density, const char* difference, const char* orbitals, int n, int nocc);

}  // namespace qv
