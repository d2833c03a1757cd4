// The unrestricted CID density. With N = 1 + <T|T> (same-spin blocks
// weighted 1/4) and f = 1/N the CID energy is the sum over the blocks of
// the densities times their integrals: the reference cross term f/2 T
// pairs with the vvoo integrals, the T T products with the oooo, vovo and
// vvvv ones, and the one-particle blocks with the orbital energies.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against
// differences of the CID energy in the orbital energies and integrals).
#include "correlation/sd/densities/unrestricted_densities.hpp"

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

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
  usd_XabikYabjk(r.Taa, r.Taa, d.Dooa, Noa, Noa, Nva, -0.5 * f, 0.0, Nva);
  usd_XabikYabjk(r.Tab, r.Tab, d.Dooa, Noa, Nob, Nva, -f, 1.0, Nvb);
  usd_XabikYabjk(r.Tbb, r.Tbb, d.Doob, Nob, Nob, Nvb, -0.5 * f, 0.0, Nvb);
  usd_XabkiYabkj(r.Tab, r.Tab, d.Doob, Noa, Nob, Nva, -f, 1.0, Nvb);
  usd_XacijYbcij(r.Taa, r.Taa, d.Dvva, Noa, Noa, Nva, 0.5 * f, 0.0, Nva, 1);
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvva, Noa, Nob, Nva, f, 1.0, Nvb, 1);
  usd_XacijYbcij(r.Tbb, r.Tbb, d.Dvvb, Nob, Nob, Nvb, 0.5 * f, 0.0, Nvb, 1);
  usd_XacijYbcij(r.Tab, r.Tab, d.Dvvb, Noa, Nob, Nvb, f, 1.0, Nva, -1);
  usd_XabklYabij(d.Waa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabklYabij(d.Wbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabklYabij(d.Wab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
  usd_XacikYcbkj(d.Jaa, r.Taa, r.Taa, Noa, Noa, Noa, -f, 0.0, Nva, Nva, Nva, 1, 1, -1);
  usd_XacikYcbkj(d.Jaa, r.Tab, r.Tba, Noa, Noa, Nob, -f, 1.0, Nva, Nva, Nvb, 1, 1, -1);
  usd_XacikYcbkj(d.Jbb, r.Tbb, r.Tbb, Nob, Nob, Nob, -f, 0.0, Nvb, Nvb, Nvb, 1, 1, -1);
  usd_XcakiYcbkj(d.Jbb, r.Tab, r.Tab, Nob, Nob, Noa, -f, 1.0, Nvb, Nvb, Nva, 1, 1, -1);
  usd_XcakiYcbkj(d.Jab, r.Tab, r.Tab, Nob, Nob, Noa, -f, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(d.Jba, r.Tab, r.Tba, Noa, Noa, Nob, -f, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
  usd_XacikYcbkj(d.Pab, r.Tab, r.Tbb, Noa, Nob, Nob, 0.5 * f, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(d.Pab, r.Taa, r.Tab, Noa, Nob, Noa, 0.5 * f, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  if (skip != 0) return;
  usd_XabijYcdij(d.Vaa, r.Taa, r.Taa, Noa, Noa, Nva, f / 8.0, 0.0, Nva);
  usd_XabijYcdij(d.Vbb, r.Tbb, r.Tbb, Nob, Nob, Nvb, f / 8.0, 0.0, Nvb);
  usd_XabijYcdij(d.Vab, r.Tab, r.Tab, Noa, Nob, Nva, f / 4.0, 0.0, Nvb);
}

}  // namespace qv
