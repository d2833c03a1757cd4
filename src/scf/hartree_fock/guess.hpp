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
// (|Z| clamped to 1 .. 102) plus one electron of exponent a[Z - 1], and
// when ecp is given minus the core electrons as one Gaussian: the charge and
// mean square radius of the model's innermost n_core electrons.
GuessBasis* b2guess(const MoleculeBlock* molecule, const EcpEntry* ecp, const double* a);
// The levels of the screened-nuclei model (guessVnn) over the basis: the
// orbitals C (n x n, columns) and energies e on the master (T: n x n
// scratch there; S: the packed overlap they are orthonormal in); with a field, turned[k] = 1 + the first level of the
// degenerate set that level k belongs to when the field turned that set,
// else 0. Every array lies in the arena from m on: arena_free(m) frees all.
struct ScreenedLevels {
  MoleculeBlock* m;
  int n;
  double* C;
  double* e;
  double* T;
  double* S;
  int32_t* turned;
};
// Collective: the model's levels (arguments as for guessVnn).
ScreenedLevels screened_levels(const char* molecule, const char* basis, const char* ecp, const double* a, int H,
                               double cut, const double* field);
// Collective: orbitals of the one-electron Hamiltonian in which every
// nucleus is screened by its atom's model density, canonically
// orthonormalised, written in the order of the order lists ("Ca", "ea" by
// na_order; "Cb", "eb" by nb_order). H: Hamiltonian code; print: the master
// prints the orbitals; field (au, or null): the external field, which turns
// the members of each degenerate set of levels (in a field, levels within
// 1e-2 |F| hartree count as one set) to follow the eigenvectors of
// the Hamiltonian with -F . r added and leaves the rest field-free.
void guessVnn(const char* Ca, const char* Cb, const char* ea, const char* eb, const char* na_order,
              const char* nb_order, const char* molecule, const char* basis, const char* ecp, const double* a, int H,
              int print, double cut, const double* field);

// Collective: in a field (record "field"), a start that the screened-nuclei
// guess of this evaluation did not make ("Ca", and "Cb" unless restricted;
// n functions, na and nb occupied, restricted as the SCF's) is turned as that guess is: where the field splits a
// degenerate set of the model's levels, the start's orbitals lying mostly
// in it (a level of the start) that its occupation cuts follow the set's
// field-turned members, in their order (a linear molecule's start turned
// whole about its axis). Without a field nothing runs. A start carried
// from an earlier evaluation (the last field's orbitals) is turned as any
// other (kCarriedTurned), left alone (kCarriedKept), or turned only where it
// is a linear molecule's whose cut level lies across the field, nearer the
// turn's other place than its own (kCarriedAcross): there it sits on the
// saddle of the hole's turn, which the SCF keeps (its gradient vanishes).
// After a turned field the next carried start is the last unturned one
// (the branch), so that a turn does not carry into fields along the axis.
// Returns (on every process) whether the start was turned; *unturned (on
// the master, or null) is the unturned start's energy in this field where
// a carried start was turned across, else HUGE_VAL.
constexpr int kCarriedKept = 0;
constexpr int kCarriedTurned = 1;
constexpr int kCarriedAcross = 2;
int field_turned_start(const char* Ca, const char* Cb, int n, int na, int nb, int restricted, int carried,
                       double* unturned);
// Collective (the master works): the carried start turned across gave an SCF
// state above the unturned start's energy: "Ca" (and "Cb") become the
// unturned start again, and the next field carries as after no turn.
void field_turn_taken_back(const char* Ca, const char* Cb, int n, int restricted);

struct BasisBlock;
// Master: the model Hamiltonian over the minimal sets (packed, M = nmin):
// H_kl = 2 e_k e_l S_kl / (e_k + e_l) between functions of one class (core,
// valence, ghost: Z < 0), else 0; e_j the atomic energy of function j of
// its atom plus j 1e-7 (ghosts |e| + 10). The last argument is not used.
void guess_Hoo(double* H, const double* S, const BasisBlock* basis, const int32_t* Z, int flag);
// The M minimal-set vectors V (M x M) expanded into M orbitals of C (N x M).
void guess_Cno(double* C, const double* V, const BasisBlock* basis);
// Collective: the atomic-orbital guess into "Ca", "Cb", "ea", "eb" (order
// lists, "guess.mix" applied); print: the master prints the vectors.
void guessCnn(int print);
// The four-component twins (complex, 2N spinors; "Ca" and "ea" only):
// the minimal-set model Hamiltonian over the 2 nmin spinor functions, packed
// Hermitian from the packed complex overlap; the expansion of 2 nmin vectors
// into 2N-row spinors; the guess itself (all processes).
void guess_H4oo(double* H, const double* S, const BasisBlock* basis, const int32_t* Z, int flag);
void guess_C4no(double* C, const double* V, const BasisBlock* basis);
void guessC4nn(int print);
// Collective: orbitals and energies of the matrices of group "fmatrix" (S
// written to the S record), ordered by the order-list records; N basis
// functions; stops with "N = %d != %d", "S = 0!", "F = 0!", "N,S,F?", "S?",
// "F?" on bad input.
void guess_F_inp(const char* Ca, const char* Cb, const char* ea, const char* eb, const char* S, const char* na_order,
                 const char* nb_order, int N, int print);
// Master: out = Cnf with its valence orbitals Mc .. Mc + Mv - 1 turned by
// the Mv x Mv guess matrix (orbital after orbital).
void guessCnf(const char* out, const char* Cnf, const char* guess, int N, int Mc, int Mv);
// Collective: the guess from the valence orbitals of group "ce" into "Ca"
// and "Cb"; stops when their order differs from the basis's valence count.
void guess_given_valence(int N);
// P[s natoms + A] = sum over atom A's functions off[A] .. off[A + 1] - 1 of
// X_s Y_s (count rows of n); nothing for natoms or count below 1.
void snnpop(double* P, const double* X, const double* Y, const int32_t* off, int n, int count, int natoms);

}  // namespace qv
