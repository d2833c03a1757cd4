// Exchange kernels that pair two different half-transformed quantities:
// the first-order exchange of a magnetic perturbation (three components)
// and the exchange term of the MP2 gradient Lagrangian in the "no" form.
// Records: per-process half-transformed records (half_transformed.hpp) of
// no orbitals; the master's inverse metric (packed M x M) or its factor
// (metric_factor.hpp), coefficients (orbital-major) and outputs.
#pragma once

namespace qv {

// D packed N x N matrices, component j at j N (N + 1) / 2: with K_j(nu, mu) =
// sum_o sum_mm' (m|mu o) V^-1_mm' (m'|h_j nu o), the lower triangle of
// -(K_j + K_j^T) (s >= 0) or K_j - K_j^T (s < 0); each printed after "FK:".
void riF1Knn_mon(const char* out, const char* plain, const char* components, const char* metric, int no, int D,
                 int s);
// F(i, nu) = -sum_o sum_mm' [(m|nu o) V^-1_mm' P(m'|i o) + P(m|nu o) V^-1_mm'
// (m'|i o)], i < no, written orbital-major (N per orbital) on the master;
// (m'|i o) = sum_nu C(nu, i) (m'|nu o).
void riF1Kno_mon(const char* out, const char* C, const char* integrals, const char* density, const char* metric,
                 int no);

// riF1Kno_mon split for a run of calls with the same integrals, orbitals and
// metric (the response equations change only the density): riF1Kno_fix
// writes the per-process record `fixed` with the fitted integrals V^-1 (m|nu
// o) of the own functions (M x L per orbital) and then the fitted (m|i o) of
// every orbital (M x no each, the same on every process); riF1Kno_fixed
// gives riF1Kno_mon's result from it and the density record alone.
void riF1Kno_fix(const char* fixed, const char* C, const char* integrals, const char* metric, int no);
void riF1Kno_fixed(const char* out, const char* C, const char* fixed, const char* density, int no);

}  // namespace qv
