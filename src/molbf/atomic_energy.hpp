// The atomic-energy term of the MBF optimisations: a weighted sum of the
// atoms' model-Hamiltonian expectation values over their core and occupied
// functions (Eh), with its gradient and Hessian-times-direction terms over
// the coefficient blocks. Master only; Ea, G and H are accumulated.
#pragma once
#include <cstdint>

namespace qv {

// Ea += 2 weight sum_a sum_l (2l+1) sum_{j<m} c_j^T A_l c_j, m = first + second
// of (a, l); G (when given) += its gradient (rows j < m); H[k] (k < count,
// when given) += the change of G along dC[k]. C, G, H[k] and dC[k] are
// square-kind block tables, A packed blocks of mbf_h0.
void mbf_Ea(double* Ea, double** const* G, double** const* const* H, double** const* C, double** const* const* dC,
            double** const* A, double weight, const int32_t* const* n, const int32_t* const* first,
            const int32_t* const* second, const int32_t* L, int natoms, int count);
// One atom of mbf_Ea with the factor x = 2 weight: Ea += x (2l+1) c^T A c,
// gradients with 2 x (2l+1).
void mbf_Ea1(double* Ea, double* const* G, double* const* const* H, double* const* C, double* const* const* dC,
             double* const* A, double x, const int32_t* n, const int32_t* first, const int32_t* second, int L,
             int count);

}  // namespace qv
