// Starting point of the fit-function optimisation.
//
// The fitted density of molecule i in its full primitive basis is
// c_i = A_i^-1 v_i; its component-averaged element blocks, summed with the
// molecule weights, form P (the polarisation fits count with w1/3 each), the
// metric blocks S. The leading eigenvectors of (S P S) c = mu S c span the
// directions that carry most of the fitted densities, measured in the
// metric, and so start the contracted functions.
//
// Tests: tests/molbf/fit_functions_test.cpp (the generalised eigenproblem
// rebuilt from mdf_DJm's blocks; errors against mdf_DJm).
#include "molbf/fit_functions.hpp"

#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/coefficient_groups.hpp"
#include "molbf/fit_orientation.hpp"
#include "molbf/fit_reference.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/molecule_list.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Reference errors of the owned molecules, with the weighted blocks when P
// and S are given; errors summed onto the master.
void owned_errors(double* errors, double** const* P, double** const* S, const double* const* C0,
                  const double* const* a, const double* const* v, const double* weights, double w1,
                  const int32_t* const* elements, const int32_t* Nq, const int32_t* owners, const int32_t* const* n,
                  const int32_t* L, int K) {
  for (int i = 0; i < 2 * K; ++i) errors[i] = 0.0;
  for (int i = 0; i < K; ++i) {
    if (owners[i] != Iproc) continue;
    const double w = weights != nullptr ? weights[i] : 1.0;
    mdf_DJm(errors + 2 * i, P, S, C0, a[i], v[i], w, w1, elements[i], L, n, Nq[i]);
  }
  mpi_message(errors, 2 * int64_t{K}, kMsgDouble, 0, '+');
}

void broadcast_blocks(double** const* C, double* const* C0, const int32_t* const* n, const int32_t* L, int rows) {
  for (int z = 0; z < rows; ++z) {
    for (int l = 0; l <= L[z]; ++l) mpi_message(C[z][l], int64_t{n[z][l]} * n[z][l], kMsgDouble, 0, 'b');
    if (C0 != nullptr && L[z] >= 0) mpi_message(C0[z], int64_t{n[z][0]} * n[z][0], kMsgDouble, 0, 'b');
  }
}

}  // namespace

void mdf_E0(double* errors, const double* const* a, const double* const* v, const int32_t* const* elements,
            const int32_t* Nq, const char* const* names, double w1, const int32_t* owners, const int32_t* const* n,
            const int32_t* L, int K, int /*rows*/) {
  owned_errors(errors, nullptr, nullptr, nullptr, a, v, nullptr, w1, elements, Nq, owners, n, L, K);
  if (master == 0) return;
  for (int i = 0; i < K; ++i) std::printf(" %-32s E=%12.8lf,%12.8lf\n", names[i], errors[2 * i], errors[2 * i + 1]);
  std::fflush(stdout);
}

void mdf_C0(double* errors, double** const* C, double** const* eps, double* const* C0, double** const* sdf,
            const double* const* a, const double* const* v, double w1, const double* weights,
            const int32_t* const* elements, const int32_t* Nq, const char* const* names, const int32_t* owners,
            const int32_t* qo, const int32_t* const* n, const int32_t* L, int K, int rows, int keep_c0) {
  std::vector<double**> P(static_cast<size_t>(rows)), S(static_cast<size_t>(rows));
  double **Pp = nullptr, **Sp = nullptr;
  const int64_t np = mbf_clmem(P.data(), &Pp, n, L, rows, kMbfPacked);
  mbf_clmem(S.data(), &Sp, n, L, rows, kMbfPacked);
  owned_errors(errors, P.data(), S.data(), keep_c0 != 0 ? C0 : nullptr, a, v, weights, w1, elements, Nq, owners, n,
               L, K);
  mpi_message(S[0][0], np, kMsgDouble, 0, '+');
  mpi_message(P[0][0], np, kMsgDouble, 0, '+');
  if (master != 0) {
    for (int i = 0; i < K; ++i)
      std::printf(" %-32s E=%12.8lf,%12.8lf w=%8.5lf\n", names[i], errors[2 * i], errors[2 * i + 1],
                  weights != nullptr ? weights[i] : 1.0);
    std::fflush(stdout);
    std::vector<double> W(static_cast<size_t>(rows));
    mbf_watm(W.data(), weights, elements, Nq, rows, K);
    mbf_cdiag(C, eps, P.data(), S.data(), n, nullptr, nullptr, nullptr, L, W.data(), rows, 0, 1);
    if (keep_c0 == 0) mdf_c0orth(C0, C, S.data(), sdf, qo, n, L, W.data(), rows, 0);
    mbf_prm(C, eps, keep_c0 == 0 ? C0 : nullptr, n, keep_c0 == 0 ? qo : nullptr, L, rows, 1, 0);
  }
  arena_free(S[0][0]);
  arena_free(Sp);
  arena_free(P[0][0]);
  arena_free(Pp);
  broadcast_blocks(C, keep_c0 == 0 ? C0 : nullptr, n, L, rows);
}

void mdf_C1(double** const* C, double* const* C0, double** const* sdf, const double* const* a, const double* weights,
            const int32_t* const* elements, const int32_t* Nq, const int32_t* owners, const int32_t* qo,
            const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int K,
            int rows) {
  std::vector<double**> S(static_cast<size_t>(rows));
  double** Sp = nullptr;
  const int64_t np = mbf_clmem(S.data(), &Sp, n, L, rows, kMbfPacked);
  std::vector<const int32_t*> na;
  std::vector<int32_t> La;
  for (int i = 0; i < K; ++i) {
    if (owners[i] != Iproc) continue;
    na.assign(static_cast<size_t>(Nq[i] > 0 ? Nq[i] : 1), nullptr);
    La.assign(na.size(), -1);
    for (int at = 0; at < Nq[i]; ++at) {
      na[static_cast<size_t>(at)] = n[elements[i][at]];
      La[static_cast<size_t>(at)] = L[elements[i][at]];
    }
    mbf_addln(S.data(), a[i], na.data(), La.data(), elements[i], Nq[i], weights != nullptr ? weights[i] : 1.0);
  }
  mpi_message(S[0][0], np, kMsgDouble, 0, '+');
  if (master != 0) {
    std::vector<double> W(static_cast<size_t>(rows));
    mbf_watm(W.data(), weights, elements, Nq, rows, K);
    mbf_corth(C, S.data(), n, c, o, nullptr, L, W.data(), rows);
    mdf_c0orth(C0, C, S.data(), sdf, qo, n, L, W.data(), rows, 1);
  }
  arena_free(S[0][0]);
  arena_free(Sp);
  broadcast_blocks(C, C0, n, L, rows);
}

}  // namespace qv
