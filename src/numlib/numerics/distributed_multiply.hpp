// Collective matrix product C := alpha op(A) op(B) + beta C with the operand
// storage codes of mulmm, the inner dimension split over the processes, and
// the benchmark of the task MULTIPLY.
#pragma once

namespace qv {

// op(A) n x k, op(B) k x m, C n x m (packed codes: m x m). Every process calls
// it with the same scalars; A, B and C are used on the master only.
void multiply(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta,
              int codeA, int codeB, int codeC);
// Task MULTIPLY: group "multiply" (nabc, nnn, parallel); run by every process.
void test_multiply();

}  // namespace qv
