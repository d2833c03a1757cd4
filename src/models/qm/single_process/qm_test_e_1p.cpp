// The finite-difference check of the single-process QM energy: central
// differences (step 2^-14 bohr or au of field) of the energy and of its
// first derivatives (gradient and dipole) over the 3 natm coordinates and
// the three field components, against the analytic gradient, dipole,
// Hessian, dipole derivatives and polarisability. Every displaced SCF starts
// from the orbitals of the reference evaluation, at the tightest threshold.
// It prints every comparison and leaves no result; an SCF or response that
// stops at its limit ends the check with one line. Kinds 0 and -16 take no
// field (their field rows stay zero), kinds -1 and -16 have no second
// derivatives (only the gradient and the dipole are compared).
//
// Tests: tests/decks/model_energies/qm_fd_check (the largest deviations on
// water, closed and open shell, below 1e-5).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kStep = 0x1p-14;
constexpr double kHalfInverse = 8192.0;  // 1 / (2 h)

}  // namespace

void qm_test_E_1p(const int32_t* Z, const double* xyz, double* field, const char* qd, const qm_rec::QmControl& ctrl,
                  int natm, int charge, int mult, int restricted, int iterate) {
  qm_rec::QmControl tight = ctrl;
  tight.convergence[0] = 0x1p-40;
  const int n3 = 3 * natm, m = n3 + 3;
  const int nb = qm_num0(Z, qd, natm);
  // Model kinds 0 and -16 apply no field: their field rows stay zero, undisplaced.
  const int kind = qmp::geti(qd, qmp::kModelKind);
  const bool fieldless = kind == 0 || kind == -16;
  const int displaced = fieldless ? n3 : m;
  // Model kinds -1 and -16 have no second derivatives: only the gradient
  // and dipole are checked.
  const bool second = kind != -1 && kind != -16;
  std::vector<double> X(m, 0.0), g(m, 0.0), H(packed_size(m), 0.0), num(packed_size(m), 0.0), ng(m, 0.0);
  std::vector<double> gp(m), gm(m), orbitals(2 * int64_t{nb} * nb, 0.0);
  std::copy_n(xyz, n3, X.begin());
  if (field) std::copy_n(field, 3, X.begin() + n3);
  auto evaluate = [&](double* E, double* G, double* Hx, double* MX, double* A, bool reference, int print) {
    Qm1pCall c;
    c.Eout = E, c.Gout = G, c.Mout = G + n3, c.Hout = Hx, c.MXout = MX, c.Aout = A;
    c.Cstart = reference ? nullptr : orbitals.data(), c.Cout = reference ? orbitals.data() : nullptr;
    c.xyz = X.data(), c.field = fieldless ? nullptr : X.data() + n3, c.Zat = Z, c.qd = qd, c.ctrl = &tight;
    c.natm = natm, c.charge = charge, c.mult = mult, c.restricted = restricted, c.iterate = iterate;
    c.iprint = print, c.smear = 0.0, c.qshift = 0.0, c.wpen = 0.0;
    int notconv = 0;
    c.notconv = &notconv;
    qm_energy_1p(c);
    // Differences of unconverged energies compared with unconverged
    // derivatives say nothing about the derivatives.
    const char* where = reference ? "the reference" : "a displaced point";
    if (notconv == 2)
      stopf(
          " QM: finite-difference check (print 7 in $scf): the response at %s is not converged in %d products;"
          " no comparison is given\n",
          where, kQmResponseProducts);
    if (notconv != 0)
      stopf(
          " QM: finite-difference check (print 7 in $scf): the SCF at %s is not converged in %d iterations"
          " (threshold 2^-40); no comparison is given; raise \"iterations\" in $scf\n",
          where, qm_limits_1p(&tight).maxit);
  };
  // The reference: gradient, dipole and every second derivative.
  double E = 0.0, A[6] = {};
  std::vector<double> Hn(packed_size(n3)), MX(9 * int64_t{natm});
  if (second)
    evaluate(&E, g.data(), Hn.data(), MX.data(), A, true, 1);
  else
    evaluate(&E, g.data(), nullptr, nullptr, nullptr, true, 1);
  std::copy(Hn.begin(), Hn.end(), H.begin());
  for (int j = 0; j < n3; ++j)
    for (int f = 0; f < 3; ++f) H[packed_size(n3 + f) + j] = MX[3 * j + f];
  for (int f = 0; f < 3; ++f)
    for (int e = 0; e <= f; ++e) H[packed_size(n3 + f) + n3 + e] = A[packed_size(f) + e];
  for (int i = 0; i < displaced; ++i) {
    const double x0 = X[i];
    double Ep = 0.0, Em = 0.0;
    X[i] = x0 + kStep;
    evaluate(&Ep, gp.data(), nullptr, nullptr, nullptr, false, 0);
    X[i] = x0 - kStep;
    evaluate(&Em, gm.data(), nullptr, nullptr, nullptr, false, 0);
    X[i] = x0;
    ng[i] = (Ep - Em) * kHalfInverse;
    if (second)
      for (int j = 0; j <= i; ++j) num[packed_size(i) + j] = (gp[j] - gm[j]) * kHalfInverse;
    std::printf(" g%c=%13.10lf (%13.10lf)\n", "xyz"[i % 3], g[i], g[i] - ng[i]);
    std::fflush(stdout);
  }
  if (!second) {
    double gmax = 0.0;
    for (int i = 0; i < m; ++i) gmax = std::max(gmax, std::fabs(ng[i] - g[i]));
    std::printf("gmax=%14.12lf\n", gmax);
    return;
  }
  std::printf("H:\n");
  prmat(H.data(), m, 0, 0);
  for (int64_t k = 0; k < packed_size(m); ++k) num[k] -= H[k];
  std::printf("d:\n");
  prmat(num.data(), m, 0, 0);
  double gmax = 0.0, hmax = 0.0, qmax = 0.0, amax = 0.0;
  for (int i = 0; i < m; ++i) gmax = std::max(gmax, std::fabs(ng[i] - g[i]));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      const double d = std::fabs(num[packed_size(i) + j]);
      if (i < n3)
        hmax = std::max(hmax, d);
      else if (j < n3)
        qmax = std::max(qmax, d);
      else
        amax = std::max(amax, d);
    }
  std::printf("gmax=%14.12lf\n", gmax);
  std::printf("hmax=%14.12lf\nqmax=%14.12lf\namax=%14.12lf\n", hmax, qmax, amax);
}

}  // namespace qv
