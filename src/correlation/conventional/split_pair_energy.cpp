// The closed-shell MP2 energy split by an inner set of the virtual orbitals
// (E2nnooc): over the (mu k|la i) slices of RnnooI, G_ab = (ak|bi), and
// e_ab = (2 G_ab - G_ba) G_ab / (e_k + e_i - e_a - e_b) goes to E_vv when
// both virtuals are among the first nv_opt, to E_vu when one is, to E_uu
// when neither is. The three parts sum to E2.
//
// Tests: tests/correlation/conventional/pair_energies_test.cpp (the parts
// against the energy of E2cNNNoI, and by a slow sum over the transformed
// integrals).
#include "correlation/conventional/split_pair_energy.hpp"

#include <cstdint>
#include <vector>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void E2nnooc(const char* slices, const char* coefficients, const char* energies, double* Evv, double* Evu,
             double* Euu, int N, int nc, int no, int nv, int nv_opt) {
  const int64_t n = N, nn = n * n, S = nn * no;
  std::vector<double> Cv(n * nv + 1), eo(no + 1), ev(nv + 1);
  if (master) {
    disk_read(coefficients, 8 * n * (nc + no), Cv.data(), 8 * n * nv);
    disk_read(energies, 8 * int64_t{nc}, eo.data(), 8 * int64_t{no});
    disk_read(energies, 8 * (int64_t{nc} + no), ev.data(), 8 * int64_t{nv});
  }
  mpi_message(Cv.data(), n * nv, kMsgDouble, 0, 'b');
  mpi_message(eo.data(), no, kMsgDouble, 0, 'b');
  mpi_message(ev.data(), nv, kMsgDouble, 0, 'b');
  double part[3] = {0.0, 0.0, 0.0};
  std::vector<double> Z(S + 1), KC(n * nv + 1), G(int64_t{nv} * nv + 1);
  const int64_t L = local_slices(no);
  for (int64_t t = 0; t < L; ++t) {
    const int i = static_cast<int>(Iproc + t * Nproc);
    disk_read(slices, 8 * t * S, Z.data(), 8 * S);
    for (int k = 0; k < no; ++k) {
      // G = Cv^T K Cv with K(mu, la) = (mu k|la i).
      mulmm(Z.data() + nn * k, Cv.data(), KC.data(), N, N, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(Cv.data(), KC.data(), G.data(), nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          const double g = G[a + int64_t{nv} * b], h = G[b + int64_t{nv} * a];
          const double e = (2.0 * g - h) * g / (eo[k] + eo[i] - ev[a] - ev[b]);
          part[(a >= nv_opt ? 1 : 0) + (b >= nv_opt ? 1 : 0)] += e;
        }
    }
  }
  mpi_message(part, 3, kMsgDouble, 0, '+');
  *Evv = part[0];
  *Evu = part[1];
  *Euu = part[2];
}

}  // namespace qv
