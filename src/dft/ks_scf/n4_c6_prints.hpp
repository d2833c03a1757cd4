// Molecular C6 dispersion coefficients of a converged density, printed after
// the SCF for the print keys "C6D" and "C6P". Collective: every process calls
// with the same arguments; only the master prints.
#pragma once

namespace qv {

// "C6D": the point count, the integrated electron count and, for the fixed
// functionals LPBEVV2A and LPBEVV2AC, the C6 coefficient (hartree bohr^6),
// D6 = sqrt(-C6) and, for the two-quantity models, the distribution of the
// point amplitudes. density: a packed total-density record; flag unused.
void dfn4_C6_print(const char* density, const char* molecule, const char* basis, const char* grid,
                   const char* weights, int flag);
// "C6P": group "c6p" (n sets, ranges p), one "c6>" line per parameter set.
void print_C6p(const char* densityA, const char* densityB, const char* molecule, const char* basis,
               const char* grid, const char* weights, int closed);
// values[k] = -(sum_p w_p q_k(p))^2 with q_k the model-1 quantity whose
// gradient coefficient is sets[step k]; values and sets on the master.
void dfn4_C6p(const char* densityA, const char* densityB, const char* molecule, const char* basis, const char* grid,
              const char* weights, double* values, const double* sets, int step, int n, int closed);
// The two keys in their order ("C6D", then "C6P") on the SCF's records,
// then the kernel checks that follow them ("TEST_VA", "TEST_V6",
// "TEST_DF6"); the post-SCF analysis calls it.
void dfn4_c6_prints(const char* print_keys, int closed);

}  // namespace qv
