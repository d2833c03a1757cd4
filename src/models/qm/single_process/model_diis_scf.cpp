// The model SCF with DIIS and smeared occupations. Convergence is confirmed
// one iteration after the Fock change first falls to the threshold: that
// evaluation, from the extrapolated Fock matrix, is printed with '*' and is
// what the caller receives; at the iteration limit F holds the last
// extrapolation.
//
// Tests: tests/models/qm/single_process/model_diis_scf_test.cpp (a converged
// SCF is stationary: the energies of its orbitals turned by small
// occupied-virtual rotations change to second order only; F commutes with
// the density; the single evaluation; the limit and the flag).
#include "models/qm/single_process/model_diis_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/fock/coulomb_1p.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/smeared_occupations.hpp"

namespace qv {

void qm_EaHF_1p(double* E, double* C, double* e, double* occ, double* W, double* F, double sigma, double q, double thr,
                const double* H, const double* jst, const double* r3st, const double* pop0, const int32_t* offsets,
                int* notconv, int nel, int n, int natm, int tflags, int mode, int ndiis, int maxit, int print) {
  const int64_t np = packed_size(n);
  const double E0 = *E;
  if (maxit < 0) {
    if (notconv) *notconv = 1;
    return;
  }
  std::vector<double> Fin(H, H + np), J3(np), dF(np), A(np);
  double g = 0.0;
  // One evaluation of (C, occ) with Fin the Fock matrix that produced C.
  auto evaluate = [&] {
    std::vector<double> P(np, 0.0);
    for (int p = 0; p < n; ++p) {
      const double w = 2.0 * occ[p];
      if (w == 0.0) continue;
      const double* c = C + int64_t{p} * n;
      for (int i = 0, k = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j, ++k) P[k] += w * c[i] * c[j];
    }
    const double E1 = trace_packed(H, P.data(), n);
    std::copy(P.begin(), P.end(), W);
    for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= pop0[i];
    std::fill_n(F, np, 0.0);
    qm_FJ_1p(F, W, jst, offsets, natm, tflags, 4);
    const double E2 = trace_packed(F, W, n);
    std::fill(J3.begin(), J3.end(), 0.0);
    qm_FJ3_1p(J3.data(), W, nullptr, r3st, offsets, natm);
    const double E3 = trace_packed(J3.data(), W, n);
    for (int64_t k = 0; k < np; ++k) F[k] += 0.5 * J3[k];
    *E = E0 + E1 + 0.5 * E2 + E3 / 6.0;
    for (int64_t k = 0; k < np; ++k) F[k] += H[k];
    g = 0.0;
    for (int64_t k = 0; k < np; ++k) dF[k] = Fin[k] - F[k], g = std::max(g, std::fabs(dF[k]));
  };
  const int slots = std::max(ndiis, 1);
  std::vector<double> Fs(slots * np), dFs(slots * np), B(packed_size(slots)), c(slots);
  int count = 0, slot = -1;
  auto diis = [&] {
    count = std::min(count + 1, slots);
    if (++slot >= count) slot = 0;
    std::copy_n(F, np, &Fs[slot * np]);
    std::copy_n(dF.data(), np, &dFs[slot * np]);
    for (int l = 0; l < count; ++l)
      for (int m = 0; m <= l; ++m) {
        double s = 0.0;
        for (int64_t k = 0; k < np; ++k) s += dFs[l * np + k] * dFs[m * np + k];
        B[packed_size(l) + m] = s;
      }
    diiseq(B.data(), c.data(), count);
    std::fill(Fin.begin(), Fin.end(), 0.0);
    for (int l = 0; l < count; ++l)
      for (int64_t k = 0; k < np; ++k) Fin[k] += c[l] * Fs[l * np + k];
  };
  if (maxit == 0) {
    evaluate();
    if (print) std::printf(" it=%2d%c E=%15.10lf g=%12.10lf\n", 0, ':', *E, g);
    if (notconv) *notconv = g <= thr ? 0 : 1;
    diis();
    std::copy(Fin.begin(), Fin.end(), F);
    return;
  }
  bool converged = false;
  for (int it = 0; it <= maxit; ++it) {
    std::copy(Fin.begin(), Fin.end(), A.begin());
    jacdiag(A.data(), C, e, n, 0);
    if (mode > 0) frocc(occ, e, n, mode, sigma, 0.5 * (nel - q));
    evaluate();
    if (converged) {
      if (print) std::printf(" it=%2d%c E=%15.10lf g=%12.10lf\n", it, '*', *E, g);
      break;
    }
    if (print) std::printf(" it=%2d%c E=%15.10lf g=%12.10lf\n", it, ':', *E, g);
    converged = g <= thr;
    diis();
    if (it == maxit) std::copy(Fin.begin(), Fin.end(), F);
  }
  if (notconv) *notconv = converged ? 0 : 1;
}

}  // namespace qv
