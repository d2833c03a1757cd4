// The initial guess: the driver Guess, the screened-nuclei guess and its
// model densities.
#pragma once
#include <cstdint>

namespace qv {

struct EcpEntry;
struct MoleculeBlock;

// Model densities of the screened-nuclei guess, one s function per atom:
// terms first[A] .. first[A + 1] - 1 of atom A, each a normalised Gaussian
// (a/pi)^(3/2) exp(-a r^2) carrying `electrons`, ascending by exponent.
struct GuessBasis {
  int32_t natom;
  int32_t nterms;
  int32_t* first;     // natom + 1
  double* exponent;   // bohr^-2
  double* electrons;  // per term
};

// Collective. Reads the guess records and dispatches on the guess kind
// ("guess.type"): 2 screened nuclei, 0 nothing, -1 saved orbitals; writes
// "C_core", sizes and fills "Ca", "Cb", "ea", "eb", and seeds "scf_Gmax".
void Guess();
// The model densities (a new arena block): the element's screening terms
// (|Z| clamped to 1 .. 102) less the ECP core electrons when ecp is given,
// plus one electron of exponent a[Z - 1].
GuessBasis* b2guess(const MoleculeBlock* molecule, const EcpEntry* ecp, const double* a);
// Collective: orbitals of the one-electron Hamiltonian in which every
// nucleus is screened by its atom's model density, canonically
// orthonormalised, written in the order of the order lists ("Ca", "ea" by
// na_order; "Cb", "eb" by nb_order). H: Hamiltonian code; print: the master
// prints the orbitals.
void guessVnn(const char* Ca, const char* Cb, const char* ea, const char* eb, const char* na_order,
              const char* nb_order, const char* molecule, const char* basis, const char* ecp, const double* a, int H,
              int print, double cut);

}  // namespace qv
