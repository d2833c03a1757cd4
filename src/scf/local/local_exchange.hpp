// Exchange quantities of the sparse local methods from the per-orbital
// blocks (sparse_records.hpp): the fitted exchange energy over local
// orbitals and its robust form, the exchange matrix from the AO blocks,
// the occupied-virtual exchange-type integrals, the gradient densities of
// the fitted exchange, and a shell-by-orbital screening estimate. All
// collective; results on the master (hartree for energies). The four that
// time themselves return the timer's reading.
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

// The last dense block made from a packed metric: kept while the next
// orbital lists the same fit blocks (with nothing cut every orbital lists
// them all).
struct MetricBlock {
  std::vector<int32_t> list;
  std::vector<double> S;
  bool made = false;
};

// The inverse metric (packed M x M, slot 0 of the metric record) on every
// process with its last dense block, held by the SCF over its iterations:
// the metric does not change within an SCF, and sending it to every process
// in each iteration cost as much as the exchange products.
struct HeldMetric {
  int M = 0;
  std::vector<double> V;
  MetricBlock block;
};
HeldMetric hold_inverse_metric(const char* metric, int M);

// Koo(o, v) = -sum (m|v o) V^-1 (m'|v o) over the listed pairs of the
// orbital-listed record (the orbital set the block orbitals, n = no), the
// blocks -V^-1 (m|v o) written to out (index of the input); EK = sum Koo
// (master), Koo (n x n, o n + v) to its record when named.
double ri_EKoo(const char* values, const char* out, const char* index, const char* metric, const char* Koo,
               double* EK);
double ri_EKoo(const char* values, const char* out, const char* index, HeldMetric& metric, const char* Koo,
               double* EK);
// Robust form over the exact (m|v o) R and the pair-fit C(m; v o) Q of the
// same blocks: Koo = 2 (R|Q) - (Q|V|Q), V the plain metric (slot 2); the
// factors P = -Q on R's pattern and W = V Q - R on Q's; EK = -sum Koo,
// printed with Koo.
void le_EKoo(const char* R, const char* P, const char* R_index, const char* Q, const char* W, const char* Q_index,
             const char* metric, double* EK);
// -K(nu, nu') = -sum_o (m|nu o) V^-1 (m'|nu' o) from the AO blocks, packed
// N x N, written by the master.
double ri_EKvo(const char* values, const char* index, const char* metric, const char* out);
double ri_FKnn(const char* values, const char* index, const char* metric, const char* out);
double ri_FKnn(const char* values, const char* index, HeldMetric& metric, const char* out);
// The gradient densities of the fitted exchange (a the Coulomb factor, b
// the exchange one) over the blocks X = -V^-1 R of ri_EKoo, rewritten in
// place to b (X + delta_vo d); PMM = -(a/2) d d^T + (b/2) sum X X^T (added
// to the old PMM when a = 0).
double ri_PJKmoo(const char* values, const char* index, const char* PMM, const char* d, double a, double b);
// Qno = Qnn Cno, Cno(s, o) = sum over shell s of |C(nu, o)|, from the shell
// estimates and n orbitals of the coefficient record; Ns x n (o Ns + s)
// written by the master, printed as star maps.
void le_Qno(const char* out, const char* estimates, const char* coefficients, const char* index, int n);

}  // namespace qv
