// Checks of the dispersion kernels over the fit basis (print keys
// "TEST_VA", "TEST_V6", "TEST_DF6"): analytic two-centre integrals against
// a double quadrature on the molecular grid, and the fitted point
// quantities of the local-response model 4 with the pair energy they give.
// They only print. Collective: every process calls with the same arguments.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

// Kernel of the squared distance s: mode 0 erf(sqrt(x) r)/r, else 1/(s + x)^3.
double v6_kernel(double s, int mode, double x);
// U (packed over the fit basis) = the analytic integrals of that kernel;
// V is a second packed matrix of scratch (mode 0). Complete on the master.
void v6_analytic(double* U, double* V, const BasisBlock* basis, int mode, double x);
// V(a, b) = sum over all ordered point pairs (i, j) of W_i W_j K(r_ij)
// phi_a(X_i) phi_b(X_j), packed, complete on the master; X (3 per point) and
// W of M points are read on the master only. The first point of each pair
// is dealt cyclically to the processes.
void test_sum_V6(double* V, const double* X, const double* W, BasisBlock* basis, int mode, int M, double x);
// V[ia(ia+1)/2 + ib] += vj(b) vi(a) e for every function a of the first
// point and every function b of the second with ib <= ia (both lists ascending).
void test_sum_V6ij(double* V, const double* vj, const double* vi, const int32_t* ij, const int32_t* ii, int nj, double e,
                   int ni);
// "V6(mode)": prints U, the quadrature V, their largest difference and the difference.
void test_V6(const char* molecule, const char* fitbasis, const char* grid, const char* weights, int mode, double x);
// Fits of the density and of the four model-4 quantities, their quality on
// the grid and the model's pair energy on the grid and from the fits.
void test_DF6(const char* molecule, const char* basis, const char* fitbasis, const char* density, const char* grid,
              const char* weights);
// The three keys in their order on the SCF's records.
void c6_kernel_tests(const char* print_keys);

}  // namespace qv
