// The local MP2 driver ri_ELMP2r (local_mp2.hpp).
//
// The iteration minimises the Hylleraas functional 2 <T|K> + <T|A T> over
// the pair blocks, <A|B> = sum A (2B - B^T): from T = 0, G = K, each step
// takes the preconditioned residual X as direction with the exact line
// step alpha = -<X|G> / <X|A X>; E = <T|K> + <T|G> equals the functional,
// and the energy at convergence. Records are freed newest first.
// Tests: tests/decks/scf/rilmp2_*.in (ecut 0: every virtual in every domain,
// the canonical RI-MP2 energy; the default ecut within its scale).
#include "scf/local/local_mp2.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/local/local_domains.hpp"
#include "scf/local/local_exchange.hpp"
#include "scf/local/local_pair_integrals.hpp"
#include "scf/local/local_pair_kernels.hpp"
#include "scf/local/records.hpp"
#include "scf/local/sparse_orbital_transforms.hpp"
#include "scf/local/sparse_sorts.hpp"
#include "scf/local/sparse_transforms.hpp"

namespace qv {

namespace {

using namespace local_rec;

// The Hessian times X into Y: coupling, Fock action, symmetrisation.
void hessian(const LocalMp2& m) {
  local_TvvooFoo(kPairY, kPairX, kPairIndex, kLocFoo, m.thr);
  local_FvvTvvoo(kPairY, kPairX, kPairIndex, kLocFvv);
  local_sym_vvoo(kPairY, kPairIndex);
}

}  // namespace

int local_amplitudes(const std::function<void()>& precondition, const std::function<void()>& hessian_product,
                    double conv, int iterations, double* ec) {
  local_add_vvoo(kPairT, kPairT, kPairIndex, 0.0, 0.0);
  local_add_vvoo(kPairG, kPairK, kPairIndex, 1.0, 0.0);
  int32_t converged = 0;
  for (int32_t it = 0; it < iterations;) {
    precondition();
    hessian_product();
    double d1 = 0.0, d2 = 0.0, e2 = 0.0, gg = 0.0;
    local_dot_vvoo(kPairX, kPairY, kPairIndex, &d1);
    local_dot_vvoo(kPairX, kPairG, kPairIndex, &d2);
    const double alpha = master && d1 != 0.0 ? -d2 / d1 : 0.0;
    local_add_vvoo(kPairT, kPairX, kPairIndex, alpha, 1.0);
    local_add_vvoo(kPairG, kPairY, kPairIndex, alpha, 1.0);
    local_dot_vvoo(kPairT, kPairK, kPairIndex, ec);
    local_dot_vvoo(kPairT, kPairG, kPairIndex, &e2);
    local_dot_vvoo(kPairG, kPairG, kPairIndex, &gg);
    if (master) {
      *ec += e2;
      std::printf(" it=%2d: E =%22.15e, xg=%11.4e, gg=%11.4e\n", it, *ec, d2, gg);
      if (conv * conv > std::fabs(d2)) {
        it = iterations;
        converged = 1;
        std::printf(" conv.!\n");
      }
      std::fflush(stdout);
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
  }
  mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  if (master && converged == 0 && iterations > 0)
    stop_at_limit("local MP2", iterations, "iterations", "iterations", "ci");
  return converged;
}


int ri_ELMP2r(const LocalMp2& m) {
  const int N = m.n, nv = N - m.nc - m.no, no = m.no;
  if (master) {
    std::printf("\n AAAAAAAAAAAAAAA\n");
    std::fflush(stdout);
    disk_alloc(kLocCna, 8 * int64_t{N} * N);
    disk_alloc(kLocFvv, 8 * (packed_size(nv) + 1));
    disk_alloc(kLocFoo, 8 * (packed_size(no) + 1));
    disk_alloc(kLocRvo, 8 * (int64_t{no} * nv + 1));
    disk_alloc(kLocKvo, 4 * (int64_t{no} * nv + no + 1));
  }
  if (no > 0) localCno(kLocCna, nullptr, m.Ca, m.Sxyz, m.nc, no, N);
  if (nv > 0) localCno(kLocCna, nullptr, m.Ca, m.Sxyz, m.nc + no, nv, N);
  localFoo(kLocFoo, m.Fa, kLocCna, N, m.nc, no);
  localFoo(kLocFvv, m.Fa, kLocCna, N, m.nc + no, nv);
  const Chain& c = kMp2Chain;
  le_RmnnCno(c.half, c.half_index, m.values, m.index, kLocCna, m.nc, m.thr, no);
  le_Rmon_sort(c.local, c.local_index, c.half, c.half_index);
  le_Rmno_sort(c.owned, c.owned_index, c.local, c.local_index);
  le_RmnoCnv(c.pair, c.pair_index, c.owned, c.owned_index, kLocCna, m.nc + no, m.thr, nv);
  ri_EKvo(c.pair, c.pair_index, m.metric, kLocRvo);
  localKvo(kLocRvo, kLocFoo, kLocFvv, kLocKvo, no, nv, m.ecut);
  ri_Rvvoo(kPairK, kPairIndex, c.pair, c.pair_index, m.metric, kLocKvo);
  const int converged = local_amplitudes(
      [] { local_evvoo(kPairX, kPairG, kPairIndex, kLocFoo, kLocFvv, 1.0, 0.0); }, [&] { hessian(m); }, m.conv,
      m.iterations, m.ec);
  for (const char* r : {kPairY, kPairX, kPairG, kPairT, kPairK, kPairIndex, c.pair, c.pair_index, c.owned,
                        c.owned_index, c.local, c.local_index, c.half, c.half_index})
    if (disk_inquire(r) != 0) disk_free(r);
  if (master)
    for (const char* r : {kLocKvo, kLocRvo, kLocFoo, kLocFvv, kLocCna}) disk_free(r);
  return converged;
}

}  // namespace qv
