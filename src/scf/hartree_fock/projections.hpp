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
// Collective: among the first g orbitals (and energies) the K with the
// largest weight on the first K core functions of the core record come
// first, each group keeping its order. K = 0 changes nothing.
void sortCnc(const char* S, const char* core, const char* orbitals, const char* energies, int n, int K, int g);

}  // namespace qv
