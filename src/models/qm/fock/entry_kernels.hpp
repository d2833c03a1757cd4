// The per-entry kernels shared by the stored-tensor, direct and sparse J
// and K routines of the distributed QM model: one entry (i, j) of a pair
// pattern at a time. Layouts, factors and modes are those of coulomb_n.hpp,
// exchange_n.hpp and tensor_stores_n.hpp; W is the caller's work array.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::qmk {

// J: F and D are diagonal-block tables by atom; T the entry's packed tensor.
void fj_entry(double* const* F, const double* const* D, double* T, const int32_t* off0, const int32_t* off1, int i,
              int j, int mode, std::vector<double>& W);
// Writes the J density product of the entry into P.
void dj_entry(const double* const* D, const double* const* second, double* P, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, std::vector<double>& W);
// K on the blocks of the entry: F(i, j) and D(i, j); Fji (mode > 0) the
// mixed block (j, i) of the result, Dji (mode < 0) that of the density.
void fk_entry(double* Ff, double* Fji, const double* Dd, const double* Dji, double* T, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, std::vector<double>& W);
// Adds x times the K density product of the entry to P: term 0 from D(i, j)
// and D2(i, j) (Se, or null); term 1 from D(i, j), M(i, j) (Sq) and the
// mixed block (j, i) (Sji).
void dk_entry(const double* De, const double* Se, const double* Sq, const double* Sji, double* P, const int32_t* off0,
              const int32_t* off1, int i, int j, int mode, double x, std::vector<double>& W);

// The packed tensor of entry (i, k) (term 0 or 1, range sign) into T.
void tensor_entry(double* T, const double* X, const int32_t* Z, const char* qmdata, const int32_t* near_cols,
                  const int32_t* near_rs, int i, int k, int term, int sign);
// Doubles of that packed tensor.
int64_t entry_doubles(const int32_t* Z, const char* qmdata, int i, int k, int term);
// Adds the gradient of the dot of the entry's tensor with the packed product.
void gradient_entry(double* G, const double* product, const double* X, const int32_t* Z, const char* qmdata,
                    const int32_t* near_cols, const int32_t* near_rs, int i, int k, int term, int sign);
// Set-0 and set-1 function offsets of the atoms (n + 1 each); an atom whose
// element has no type stops with one line naming the routine and the atom.
void function_offsets(int32_t* off0, int32_t* off1, const int32_t* Z, const char* qmdata, int n, const char* routine);

}  // namespace qv::qmk
