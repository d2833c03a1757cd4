// Saved orbitals: the binary orbital file, or the text groups "ca" and "cb"
// (path "."), written after an SCF and read back by the guess.
//
// Orbital file (native byte order, no padding; N functions and orbitals):
// int32 N; alpha energies (N doubles); alpha coefficients (N N doubles,
// orbital after orbital); beta energies; beta coefficients: 4 + 16 N +
// 16 N^2 bytes. A closed-shell save writes the alpha set twice.
#pragma once
#include <cstdint>

namespace qv {

// Master: saves the orbitals under the path: nothing for an empty path;
// "." prints the groups "ca" (and "cb" when the beta name differs) behind
// "ce>"; any other path gets the file, written to a new file beside it and
// renamed over it only when complete, so that a failed save leaves the
// previous file as it was; a failure stops the run with the path and the
// system's reason (" orbitals not saved to ...").
void saveCnn(const char* path, const char* Ca, const char* Cb, const char* ea, const char* eb, int n);
// All processes: the end of an SCF on "Ca"/"Ea" ("Cb"/"Eb" unless
// restricted): nc core orbitals of the atoms first among the na (nb)
// occupied ones, then the master saves both sets under the "$scf save" path.
void save_scf_orbitals(int n, int nc, int na, int nb, int restricted);
// Whether the file of path could be saved as saveCnn saves it: a new file
// beside it is made and removed again. "" and "." always can; else false
// with the errno value in *error.
bool orbital_file_writable(const char* path, int* error);
// Room for the reason a read of saved orbitals gives.
constexpr int kVecWhyBytes = 4352;

// Master: reads saved orbitals into the records, reordered by the order
// lists (first n int32 entries, 0-based) when named; 0 on success, 1 when
// the path is empty, the file is missing, unreadable or no regular file,
// holds another N or has another length, a group is bad or empty, a value
// is not finite, or an order list is no permutation, with what is wrong in
// why (kVecWhyBytes) when given. Nothing is written unless everything was read.
int inpvec(const char* path, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* na_order,
           const char* nb_order, int n, char* why = nullptr);

// Master: saves n four-component spinors (record C: n x n complex numbers as
// (real, imaginary) doubles, spinor after spinor; energies e) as saveCnn
// does: the file int32 n, energies, coefficients (4 + 8 n + 16 n^2 bytes),
// or for "." the printed group "vector" behind "ce>" (not read back).
void saveC4nn(const char* path, const char* C, const char* e, int n);
// Master: reads that file (opened read-only) into the records, reordered by
// the order list (first n entries) when named; 0 on success, 1 when the path
// is empty or ".", the file is missing, of another length or n, holds a
// value that is not finite, or the list no permutation (what is wrong in why,
// as for inpvec). Nothing is written unless everything was read.
int inpvec4(const char* path, const char* C, const char* e, const char* order, int n, char* why = nullptr);
// Master: prints the n orbitals (n coefficients each) and energies of the
// records as the input group "ce" (every line behind the prefix; words e,
// c with the suffix, "a" or "b" for the spins); elsewhere nothing.
void savCnf(const char* C, const char* e, const char* prefix, const char* suffix, int n);

}  // namespace qv
