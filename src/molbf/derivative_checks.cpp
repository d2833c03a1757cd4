// Difference checks of the orbital-energy functionals.
//
// A symmetric matrix element X_pq (p != q) stands for both X_pq and X_qp:
// with dE = sum over all n^2 pairs Y_pq dX_pq its difference quotient is
// 2 Y_pq, hence the factor 0.25 / h for off-diagonal elements and 0.5 / h
// on the diagonal. The Hessian of the block functional holds, besides the
// second derivative, the commutator term of two successive turns (see
// polarised_blocks.cpp), so the symmetrised matrices are compared.
// Tested in tests/molbf/derivative_checks_test.cpp.
#include "molbf/derivative_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/coefficient_parameters.hpp"
#include "molbf/orbital_energy.hpp"
#include "molbf/projection_optimisation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

// A power of two, so dividing by it is exact. The literals below are tied to it: 65536 is 1/h and
// 32768 is 1/(2h), and a different step must change them too.
constexpr double kStep = 1.0 / 65536.0;  // 2^-16

// Square blocks owned here, in one area.
struct CheckBlocks {
  Block data;
  std::vector<double*> ptrs;
  std::vector<double**> rows;
  // Offsets are gathered first because the pointers can be set only once data and ptrs have their
  // final sizes. A row with L < 0 gets no block, and the extra element in each array keeps data()
  // usable when there are no blocks at all.
  CheckBlocks(const int32_t* const* n, const int32_t* L, int natoms) : rows(natoms + 1) {
    int64_t total = 0;
    std::vector<int64_t> off;
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= L[a]; ++l) off.push_back(total), total += int64_t{n[a][l]} * n[a][l];
    data.assign(total + 1, 0.0);
    ptrs.resize(off.size() + 1);
    size_t b = 0;
    for (int a = 0; a < natoms; ++a) {
      rows[a] = ptrs.data() + b;
      for (int l = 0; l <= L[a]; ++l, ++b) ptrs[b] = data.data() + off[b];
    }
  }
  // A copy's rows and ptrs would still point into the source's storage.
  CheckBlocks(const CheckBlocks&) = delete;
  CheckBlocks& operator=(const CheckBlocks&) = delete;
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double** const* table() { return rows.data(); }
};

// One call of the functional with count perturbations.
void functional(double* E, double* D, double* Wn, double* dD, double* dWn, const double* w, const double* F,
                const double* S, const double* dF, const double* dS, int nc, int no, int na, int nb, int count,
                int core) {
  // Only mbf_Eco is told the core and occupied counts separately; mbf_Eo receives their sum.
  if (core != 0)
    mbf_Eco(E, D, Wn, dD, dWn, w, F, S, dF, dS, nc, no, na, nb, count);
  else
    mbf_Eo(E, D, Wn, dD, dWn, w, F, S, dF, dS, nc + no, na, nb, count);
}

}  // namespace

// Moves each packed element of S, then of F, by +h and -h. The energy difference is compared with
// Wn or D, and the differences of D and Wn with the analytic responses dD and dWn. Returns the
// largest absolute deviation, which stays 0 off the master.
double mbf_Eo_test(const double* F, const double* S, int nc, int no, int na, int nb, int core) {
  const int n = nc + no;
  const int64_t np = packed_size(n);
  if (master) std::printf("kc=%d\n", core);
  Block w(n + 1, 0.0);
  for (int i = 0; i < n; ++i) w[i] = master ? frand48(0) : 0.0;
  // Fx and Sx are the copies that get displaced; F and S stay untouched as the reference point.
  Block D(np + 1), Wn(np + 1), dD(np + 1), dWn(np + 1), Dp(np + 1), Wp(np + 1), Dm(np + 1), Wm(np + 1),
      Fx(F, F + np), Sx(S, S + np), unit(np + 1), zero(np + 1, 0.0), numD(np + 1), numW(np + 1);
  double E = 0.0;
  functional(&E, D.data(), Wn.data(), nullptr, nullptr, w.data(), F, S, nullptr, nullptr, nc, no, na, nb, 0, core);
  double worst = 0.0;
  for (int which = 0; which < 2; ++which) {  // S, then F
    double* X = which == 0 ? Sx.data() : Fx.data();
    const double* analytic = which == 0 ? Wn.data() : D.data();
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) {
        const int64_t k = packed_index(p, q);
        const double keep = X[k];
        double Ep = 0.0, Em = 0.0;
        X[k] = keep + kStep;
        functional(&Ep, Dp.data(), Wp.data(), nullptr, nullptr, w.data(), Fx.data(), Sx.data(), nullptr, nullptr, nc,
                   no, na, nb, 0, core);
        X[k] = keep - kStep;
        functional(&Em, Dm.data(), Wm.data(), nullptr, nullptr, w.data(), Fx.data(), Sx.data(), nullptr, nullptr, nc,
                   no, na, nb, 0, core);
        // Put back from the saved value, not by adding the step, so no rounding builds up. It
        // precedes the master test so that every rank restores its copy.
        X[k] = keep;
        if (!master) continue;
        // For Y_pq = 3 off the diagonal, Ep - Em is 2h * 6 = 12h, and 0.25 / h turns that into 3.
        const double num = (Ep - Em) * (p == q ? 0.5 : 0.25) * 65536.0;
        std::printf("%c(%2d,%2d) = %12.8lf (%12.8lf)\n", which == 0 ? 'W' : 'D', q + 1, p + 1, analytic[k],
                    analytic[k] - num);
        worst = std::max(worst, std::fabs(analytic[k] - num));
        std::fill(unit.begin(), unit.end(), 0.0);
        // A single packed 1 is the same displacement as the one made in X[k], both mirror elements
        // together, so the differences of D and Wn below need no extra factor for p != q.
        unit[k] = 1.0;
        functional(&E, D.data(), Wn.data(), dD.data(), dWn.data(), w.data(), F, S, which == 1 ? unit.data() : zero.data(),
                   which == 0 ? unit.data() : zero.data(), nc, no, na, nb, 1, core);
        double diff = 0.0;
        for (int64_t i = 0; i < np; ++i) {
          numD[i] = (Dp[i] - Dm[i]) * 32768.0;
          numW[i] = (Wp[i] - Wm[i]) * 32768.0;
          diff = std::max({diff, std::fabs(numD[i] - dD[i]), std::fabs(numW[i] - dWn[i])});
        }
        std::printf("Dx\n");
        prmat(dD.data(), n, 0, 0);
        prmat(numD.data(), n, 0, 0);
        std::printf("Wx\n");
        prmat(dWn.data(), n, 0, 0);
        prmat(numW.data(), n, 0, 0);
        std::printf("max=%5.0e\n", diff);
        // numD is overwritten by its deviation only after diff has been taken from it.
        for (int64_t i = 0; i < np; ++i) numD[i] -= dD[i];
        prmat(numD.data(), n, 0, 0);
        worst = std::max(worst, diff);
      }
  }
  return worst;
}

// Checks the parameter gradient against energy differences, and the parameter Hessian, built
// column by column, against gradient differences. Returns the larger of the two worst deviations,
// 0 off the master.
double mbf_E_test(double** const* C, const double* F1, const double* F2, const double* S, const double* w1,
                  const double* w2, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
                  const int32_t* L, int natoms, int na, int nb, int two_fock, int core) {
  // Mode 1 adds the occupied-core turns. With n = 5, c = 1, o = 2 a block has 2 * 3 = 6 parameters
  // in mode 0 and 6 + 2 * 1 = 8 in mode 1.
  const int mode = core != 0 ? 1 : 0;
  const int nx = static_cast<int>(mbf_nx(nullptr, n, c, o, nullptr, L, natoms, mode));
  CheckBlocks G(n, L, natoms), Ct(n, L, natoms), dC(n, L, natoms), H(n, L, natoms);
  Block g(nx + 1), gp(nx + 1), gm(nx + 1), x(nx + 1), y(nx + 1), Hn(int64_t{nx} * nx + 1), Ha(Hn);
  auto gradient = [&](double** const* blocks, double* out, double* E) {
    G.clear();
    mbf_E(E, G.table(), nullptr, blocks, nullptr, F1, F2, S, w1, w2, nullptr, L, n, c, o, natoms, na, nb, 0, two_fock,
          core);
    // mbf_clg adds to its output, so it has to start from zero.
    std::fill(out, out + nx, 0.0);
    if (master) mbf_clg(out, G.table(), blocks, n, c, o, nullptr, L, natoms, mode);
  };
  double E = 0.0;
  gradient(C, g.data(), &E);
  double worst = 0.0;
  for (int i = 0; i < nx; ++i) {
    double Epm[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
      std::fill(x.begin(), x.end(), 0.0);
      x[i] = side == 0 ? kStep : -kStep;
      // Both sides start from C itself, so steps do not accumulate over i.
      if (master) mbf_clx(x.data(), Ct.table(), C, n, c, o, nullptr, L, natoms, mode, kMbfStep);
      gradient(Ct.table(), side == 0 ? gp.data() : gm.data(), &Epm[side]);
    }
    std::fill(x.begin(), x.end(), 0.0);
    x[i] = 1.0;
    // With this kind U is A alone, so dC = C A is the first-order change of the blocks for a unit
    // parameter.
    if (master) mbf_clx(x.data(), dC.table(), C, n, c, o, nullptr, L, natoms, mode, kMbfDirection);
    // G still holds the gradient at the blocks of the minus step; the curvature term below needs
    // it at C.
    G.clear();
    H.clear();
    double** const* Ht[1] = {H.table()};
    double** const* dCt[1] = {dC.table()};
    double unused = 0.0;
    mbf_E(&unused, G.table(), Ht, C, dCt, F1, F2, S, w1, w2, nullptr, L, n, c, o, natoms, na, nb, 1, two_fock, core);
    if (!master) continue;
    // No halving here as for matrix elements: one parameter already sets both A_pq and A_qp.
    const double dg = g[i] - (Epm[0] - Epm[1]) * 0.5 * 65536.0;
    std::printf(" g(%3d)=%12.8lf (%11.8lf)\n", i + 1, g[i], dg);
    worst = std::max(worst, std::fabs(dg));
    double* hn = Hn.data() + int64_t{nx} * i;
    for (int j = 0; j < nx; ++j) hn[j] = (gp[j] - gm[j]) * 32768.0;
    prmat(hn, 1, -nx, 0);
    double* ha = Ha.data() + int64_t{nx} * i;
    std::fill(ha, ha + nx, 0.0);
    // First part of the column: the response of the block gradient projected on the parameters,
    // with C held fixed.
    mbf_clg(ha, H.table(), C, n, c, o, nullptr, L, natoms, mode);
    // mbf_cly overwrites its direction argument, so it gets a copy; it then adds the curvature
    // part to the same column.
    std::copy(x.begin(), x.end(), y.begin());
    mbf_cly(ha, y.data(), G.table(), C, n, c, o, nullptr, L, natoms, mode);
  }
  if (!master) return 0.0;
  std::printf("Hn:\n");
  prmat(Hn.data(), nx, nx, 0);
  Block sym(packed_size(nx) + 1), an(packed_size(nx) + 1), dp(packed_size(nx) + 1);
  double d = 0.0;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t at = packed_index(i, j);
      // The gradients at the displaced blocks refer to turns of those blocks, so Hn need not be
      // symmetric. Entries 2.5 and 1.5 average to 2.0, and the antisymmetric 0.5 drops out.
      sym[at] = 0.5 * (Hn[i + int64_t{nx} * j] + Hn[j + int64_t{nx} * i]);
      an[at] = 0.5 * (Ha[i + int64_t{nx} * j] + Ha[j + int64_t{nx} * i]);
      dp[at] = an[at] - sym[at];
      d = std::max(d, std::fabs(dp[at]));
    }
  std::printf("sym:\n");
  prmat(sym.data(), nx, 0, 0);
  std::printf("H:\n");
  prmat(an.data(), nx, 0, 0);
  std::printf("max=%5.0e\n", d);
  prmat(dp.data(), nx, 0, 0);
  return std::max(worst, d);
}

}  // namespace qv
