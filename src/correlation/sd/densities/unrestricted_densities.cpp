// The unrestricted CID and CISD densities. With N = 1 + <T|T> (same-spin
// doubles weighted 1/4) and f = 1/N the CI energy is the sum over the
// blocks of the densities times their integrals: the reference cross term f/2 T
// pairs with the vvoo integrals, the T T products with the oooo, vovo and
// vvvv ones, and the one-particle blocks with the orbital energies. CISD
// adds 2 f t1 (and the t2 t1 products) in Dvo against the vo Fock block and
// the t2 t1 products against the vooo and vvvo integrals.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against
// differences of the CI energies in the orbital energies and integrals).
#include "correlation/sd/densities/unrestricted_densities.hpp"

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

namespace {

// The doubles-doubles terms of the CI densities with factor f; the
// one-particle and same-spin vovo blocks keep e times their old contents.
void ci_doubles(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, double f, double e,
                bool vvvv) {
  usd_XabikYabjk(r.Taa, r.Taa, d.Dooa, Noa, Noa, Nva, -0.5 * f, e, Nva);
  usd_XabikYabjk(r.Tab, r.Tab, d.Dooa, Noa, Nob, Nva, -f, 1.0, Nvb);
  usd_XabikYabjk(r.Tbb, r.Tbb, d.Doob, Nob, Nob, Nvb, -0.5 * f, e, Nvb);
  usd_XabkiYabkj(r.Tab, r.Tab, d.Doob, Noa, Nob, Nva, -f, 1.0, Nvb);
  usd_XacijYbcij(r.Taa, r.Taa, d.Dvva, Noa, Noa, Nva, 0.5 * f, e, Nva, 1);
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvva, Noa, Nob, Nva, f, 1.0, Nvb, 1);
  usd_XacijYbcij(r.Tbb, r.Tbb, d.Dvvb, Nob, Nob, Nvb, 0.5 * f, e, Nvb, 1);
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvvb, Noa, Nob, Nvb, f, 1.0, Nva, -1);
  usd_XabklYabij(d.Waa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabklYabij(d.Wbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabklYabij(d.Wab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
  usd_XacikYcbkj(d.Jaa, r.Taa, r.Taa, Noa, Noa, Noa, -f, e, Nva, Nva, Nva, 1, 1, -1);
  usd_XacikYcbkj(d.Jaa, r.Tab, r.Tba, Noa, Noa, Nob, -f, 1.0, Nva, Nva, Nvb, 1, 1, -1);
  usd_XacikYcbkj(d.Jbb, r.Tbb, r.Tbb, Nob, Nob, Nob, -f, e, Nvb, Nvb, Nvb, 1, 1, -1);
  usd_XcakiYcbkj(d.Jbb, r.Tab, r.Tab, Nob, Nob, Noa, -f, 1.0, Nvb, Nvb, Nva, 1, 1, -1);
  usd_XcakiYcbkj(d.Jab, r.Tab, r.Tab, Nob, Nob, Noa, -f, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(d.Jba, r.Tab, r.Tba, Noa, Noa, Nob, -f, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
  usd_XacikYcbkj(d.Pab, r.Tab, r.Tbb, Noa, Nob, Nob, 0.5 * f, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(d.Pab, r.Taa, r.Tab, Noa, Nob, Noa, 0.5 * f, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  if (!vvvv) return;
  usd_XabijYcdij(d.Vaa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabijYcdij(d.Vbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabijYcdij(d.Vab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
}

}  // namespace

void u_D_cid(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int skip) {
  double n[3] = {0.0, 0.0, 0.0};
  usd_dot_vvoo(r.Taa, r.Taa, n, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Tbb, r.Tbb, n + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Tab, r.Tab, n + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  double w[1] = {0.0}, f = 0.0;
  if (master) {
    w[0] = 0.5 / (1.0 + 0.25 * n[0] + 0.25 * n[1] + n[2]);
    f = 2.0 * w[0];
  }
  usd_add_vvoo(d.Paa, r.Taa, w, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(d.Pbb, r.Tbb, w, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(d.Pab, r.Tab, w, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  ci_doubles(d, r, Noa, Nob, Nva, Nvb, f, 0.0, skip == 0);
}

void u_D_cisd(const UsdDensity& d, const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb) {
  double s1[2] = {0.0, 0.0}, n[3] = {0.0, 0.0, 0.0};
  rsd_dot_vo(r.T1a, r.T1a, s1, 0, 0, 1, Noa, Nva);
  rsd_dot_vo(r.T1b, r.T1b, s1 + 1, 0, 0, 1, Nob, Nvb);
  usd_dot_vvoo(r.Taa, r.Taa, n, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Tbb, r.Tbb, n + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Tab, r.Tab, n + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  double f = 0.0;
  if (master) f = 1.0 / (1.0 + 0.5 * s1[0] + 0.5 * s1[1] + 0.25 * n[0] + 0.25 * n[1] + n[2]);
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  const double w2[1] = {2.0 * f}, wh[1] = {0.5 * f};
  rsd_add_vo(d.Dvoa, r.T1a, w2, 0, 0, 1, 0.0, Noa, Nva);
  rsd_add_vo(d.Dvob, r.T1b, w2, 0, 0, 1, 0.0, Nob, Nvb);
  usd_add_vvoo(d.Paa, r.Taa, wh, 0, 0, 1, 0.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(d.Pbb, r.Tbb, wh, 0, 0, 1, 0.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(d.Pab, r.Tab, wh, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  rsd_XaiYaj(d.Dooa, r.T1a, r.T1a, Noa, Nva, -f, 0.0);
  rsd_XaiYaj(d.Doob, r.T1b, r.T1b, Nob, Nvb, -f, 0.0);
  rsd_XaiYbi(d.Dvva, r.T1a, r.T1a, Noa, Nva, f, 0.0);
  rsd_XaiYbi(d.Dvvb, r.T1b, r.T1b, Nob, Nvb, f, 0.0);
  // -f t_bi t_aj as f (t_ai t_bj - t_bi t_aj) - f t_ai t_bj.
  usd_XaiYbj(d.Jaa, r.T1a, r.T1a, Noa, Noa, Nva, f, 0.0, Nva, 0);
  usd_XaiYbj(d.Jaa, r.T1a, r.T1a, Noa, Noa, Nva, -f, 1.0, Nva, 1);
  usd_XaiYbj(d.Jbb, r.T1b, r.T1b, Nob, Nob, Nvb, f, 0.0, Nvb, 0);
  usd_XaiYbj(d.Jbb, r.T1b, r.T1b, Nob, Nob, Nvb, -f, 1.0, Nvb, 1);
  usd_XaiYbj(d.Pab, r.T1a, r.T1b, Noa, Nob, Nva, 0.5 * f, 1.0, Nvb, 1);
  usd_XabijYbj(r.Taa, r.T1a, d.Dvoa, Noa, Noa, Nva, 2.0 * f, 1.0, Nva, 1);
  usd_XabijYbj(r.Tbb, r.T1b, d.Dvob, Nob, Nob, Nvb, 2.0 * f, 1.0, Nvb, 1);
  usd_XabijYbj(r.Tab, r.T1b, d.Dvoa, Noa, Nob, Nva, 2.0 * f, 1.0, Nvb, 1);
  usd_XabijYai(r.Tab, r.T1a, d.Dvob, Noa, Nob, Nva, 2.0 * f, 1.0, Nvb, 1);
  usd_XabijYbk(d.Xaa, r.Taa, r.T1a, Noa, Noa, Nva, -f, 0.0, Nva);
  usd_XabijYbk(d.Xbb, r.Tbb, r.T1b, Nob, Nob, Nvb, -f, 0.0, Nvb);
  usd_XabijYbk(d.Xab, r.Tab, r.T1b, Noa, Nob, Nva, -2.0 * f, 0.0, Nvb);
  usd_XabijYbk(d.Xba, r.Tba, r.T1a, Nob, Noa, Nvb, -2.0 * f, 0.0, Nva);
  usd_XabijYci(d.Yaa, r.Taa, r.T1a, Noa, Noa, Nva, f, 0.0, Nva);
  usd_XabijYci(d.Ybb, r.Tbb, r.T1b, Nob, Nob, Nvb, f, 0.0, Nvb);
  usd_XabijYci(d.Yab, r.Tab, r.T1a, Noa, Nob, Nva, 2.0 * f, 0.0, Nvb);
  usd_XabijYci(d.Yba, r.Tba, r.T1b, Nob, Noa, Nvb, 2.0 * f, 0.0, Nva);
  ci_doubles(d, r, Noa, Nob, Nva, Nvb, f, 1.0, true);
}

}  // namespace qv
