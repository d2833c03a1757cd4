// What the distributed QM drivers need between the domain division and the
// first matrix build: atom radii, this process's share of the atom pairs
// (lower triangle, compressed rows), and the sizes and layout of the pair
// and one-centre tensor blocks of such lists. Offsets: n + 1 per atom
// (set A the first shell set, set B the second). Counting calls take a null
// output; the filling call, with the same inputs, writes it.
#pragma once

#include <cstdint>

namespace qv {

// R[i] = "r0" of atom i's element type; -1 as soon as a radius is below
// 0.5 bohr (later entries unwritten), else 0.
int qm_r0n(double* R, const int32_t* Z, const char* qmdata, int n);
// The one line a driver stops with for that radius.
[[noreturn]] void qm_r0n_stop(const char* word, const int32_t* Z, const char* qmdata, int n);
// Pairs (i, j), j <= i, of process p of m: near pairs (the near list) to the
// process near_proc names (none when it is null), the others by the owners
// of their atoms, the cross pairs of two owners alternating. Returns the
// count; rows written always, cols when given.
int qm_kvrrp(int32_t* cols, int32_t* rows, const int32_t* owner, const int32_t* near_cols, const int32_t* near_proc,
             const int32_t* near_rows, int n, int m, int p);
// Doubles of the pair blocks of a list (B null: set-A pair tensors; B given:
// the mixed ones); with P (slot 0 the storage start) every entry's start.
int qm_bnn(double** P, const int32_t* A, const int32_t* B, const int32_t* cols, const int32_t* rows, int n);
// The same for the one-centre blocks of the atoms this process owns.
int qm_b0nn(double** P, const int32_t* A, const int32_t* B, const int32_t* owner, int n);

}  // namespace qv
