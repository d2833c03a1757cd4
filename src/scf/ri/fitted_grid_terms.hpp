// Exchange-correlation and C6 terms of densities fitted in the fit basis,
// on the molecular grid: the potential vectors v_f = dE_xc/dd_f and their
// first-order response, the C6 energy and potential with its two-index
// gradient densities, and the nuclear gradients. Collective (riDm_df6:
// master); the vectors (m values, offset 0) are read and the results
// written on the master. restricted != 0: d_a stands for both spins.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// va, vb = the potential vectors of da, db; ee: exchange, correlation and
// nonlocal energies (hartree). rebuild: a new adaptive grid on da, db and
// the reference (printed " grid:", written back); weights recomputed (and
// written) on rebuild or recompute, read otherwise. The _1 and _2 names
// expand the functional about half the reference in each spin.
void riVm_df(const char* molecule, const char* fit, const char* grid, const char* weights, const char* da,
             const char* db, const char* va, const char* vb, const char* reference,
             const FunctionalDescriptor& functional, double* ee, int restricted, int rebuild, int recompute);
// The k first-order potential vectors per spin of the first-order densities
// d1a, d1b (k vectors each); v1b written only when unrestricted.
void riVm1_df(const char* molecule, const char* fit, const char* grid, const char* weights, const char* v1a,
              const char* v1b, const char* da, const char* db, const char* d1a, const char* d1b,
              const FunctionalDescriptor& functional, int k, int restricted);
// result[0] = E6 of the total fitted density through the four local
// functions projected with S^-1 (slot 1 of the metric record) and the
// kernels A2, A3, A4 (slots 2 to 4 of the kernel record); result[1] =
// -0.375 s^2, s the sum of every fourth coefficient; the C6 potential added
// to va and vb; the coefficients c and u = S^-1 dE6/dc into d6 when named.
void riVm_df6(const char* molecule, const char* fit, const char* grid, const char* weights, const char* d6,
              const char* da, const char* db, const char* va, const char* vb, const char* metric, const char* kernel,
              const FunctionalDescriptor& functional, double* result, int restricted);
// Master: the two-index gradient densities of E6 from d6: slot 1 of first
// (the overlap-metric part), slots 2 to 4 of second (the kernel parts).
void riDm_df6(const char* first, const char* second, const char* d6, int m);
// gradient record += dE6/dR with the coefficients of d6, the turn of the
// spheres included unless the grid is kept (grid_turns).
void riEx_df6(const char* molecule, const char* fit, const char* grid, const char* gradient, const char* d6,
              const char* da, const char* db, const FunctionalDescriptor& functional, int restricted);
// gradient record += dE_xc/dR of the fitted densities (grid weights included).
void riEx_df(const char* molecule, const char* fit, const char* grid, const char* gradient, const char* da,
             const char* db, const char* reference, const FunctionalDescriptor& functional, int restricted);
// Prints "v(i) = analytic (analytic - central difference)" for every fit
// function of the C6 potential, step 2^-16, on scratch records (restricted:
// half the difference, which moves both spins).
void riVm_df6_test(const char* molecule, const char* fit, const char* grid, const char* weights, const char* density,
                   const char* metric, const char* kernel, const FunctionalDescriptor& functional, int m,
                   int restricted);

}  // namespace qv
