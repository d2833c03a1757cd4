// Post-SCF operations on orbital records: natural orbitals, overlap square
// roots, traces of a density with operator matrices, and the core orbitals
// put first.
#pragma once

namespace qv {

// Collective: natural orbitals (N x N) and occupations (descending) of the
// packed density Da (+ Db when named) in the basis of the orbitals X
// (orthonormal in the packed overlap S); each orbital's largest-magnitude
// coefficient over X is positive.
void diagDnn(const char* Da, const char* Db, const char* S, const char* X, const char* orbitals,
             const char* occupations, int n);
// Collective: S^(1/2) then S^(-1/2) (packed) into the output record; the
// master prints the smallest overlap eigenvalue as " s=%7.1e".
void diagSnn(const char* S, const char* out, int n);
// Master: values[i] = tr(D_d M_i) (full traces of packed matrices) for the
// packed matrix d of record D and the first count matrices of record M.
void tracDnn(const char* D, const char* M, double* values, int d, int count, int n);
// Collective: orders the first g orbitals (and energies) so that the first
// nfrozen are the ones to freeze. The K orbitals (K the columns of the core
// record, "C_core_K", else nfrozen) with the largest weight on all K core
// functions are the core; with nfrozen >= K they come first, each group
// keeping its order (so the further frozen orbitals are the lowest of the
// rest); with nfrozen < K only the nfrozen lowest of them by energy come
// first. nfrozen = 0 changes nothing.
void sortCnc(const char* S, const char* core, const char* orbitals, const char* energies, int n, int nfrozen, int g);

// Collective: valence orbitals over the Mv orthonormalised valence functions
// (functions Mc .. Mc + Mv - 1 of the Cnf record, after its Mc core-and-inner
// ones): the Mc occupied orbitals most like those functions are set aside,
// the k others (k = No - Mc) orthonormalised in the valence functions; the
// virtual orbital energies, projected on the valence functions outside them,
// plus the occupied ones on them, are diagonalised; the master writes the
// Mv x Mv vectors (the k most occupied first) and Mv energies.
void projCnf(const char* Cout, const char* eout, const char* C, const char* e, const char* Cnf, const char* S, int n,
             int Mc, int Mv, int k);

}  // namespace qv
