// The coefficient groups of the atomic function sets ("at_c", "at_d"): their
// print and their reader, and the completion of blocks whose first
// functions were read. Master only.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// The body of a coefficient group: per row with functions to write the line
// "%3d %d" (row, highest l with c + o + v > 0, 0 with the fixed function
// alone), per l "  %2d %2d" (n, columns: c + o + v, plus 1 at l = 0 when
// qo[row] > 0) and n lines of " %17.14lf" coefficients, the fixed function
// C0 (n x n per row, column 0) first. Absent arrays count 0.
void mbf_print_ca(double* const* C0, double** const* C, const int32_t* const* n, const int32_t* const* c,
                  const int32_t* const* o, const int32_t* const* v, const int32_t* qo, const int32_t* L, int rows);
// Reads the group from the stream (rewound) in the layout of mbf_print_ca,
// checking l, n and the columns against the arrays; with Z (atomic numbers
// of the rows' atoms) a block is stored for every row of that atomic
// number, else into row Z. 0 on success; -1 after one line naming the
// group ("%s: q, l ?", "%s: n, m ?", a missing group or "$end").
int mbf_read_ca(FILE* stream, const char* group, double* const* C0, double** const* C, const int32_t* const* n,
                const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* qo,
                const int32_t* L, const int32_t* Z, int rows);
// Per atom and l: the first c + o rows of C (read functions) checked for
// S-orthonormality ("k=%d l=%d so=%5.0e!" above 2^-40, counted),
// orthonormalised symmetrically and completed by the eigenfunctions of H in
// their S-orthogonal complement (ascending); eps the energies. Prints
// "e(%d):" and "C(%d):" per l; returns the number of failed checks.
int mbf_cdiag2(double** const* C, double** const* eps, double** const* H, double** const* S, const int32_t* const* n,
               const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms);

// Per row with L >= 0 and l: the square block replaced by a basis
// orthonormal in the metric S_{row,l} / W[row] (packed; W absent: 1) whose
// first j functions span the input's first j, for every j up to c + o (+ v
// when given); the rest completes it from the input's other functions.
void mbf_corth(double** const* C, double** const* S, const int32_t* const* n, const int32_t* const* c,
               const int32_t* const* o, const int32_t* const* v, const int32_t* L, const double* W, int rows);
// Prints per row with L >= 0 "\n atom %3d:\n" (row + base), the C0 block
// when qo[row] > 0, then per l " L=%d\n", the vector block (when given) as
// a row and the square block (full n x n, or its packed triangle), six
// decimals.
void mbf_prm(double** const* C, double** const* vectors, double* const* C0, const int32_t* const* n, const int32_t* qo,
             const int32_t* L, int rows, int full, int base);
// Per row one square block of n[row][0]^2 doubles for the fixed functions,
// in one arena block (table, when given, receives each row's start);
// returns the doubles.
int64_t mbf_c0mem(double** table, const int32_t* const* n, const int32_t* L, int rows);

}  // namespace qv
