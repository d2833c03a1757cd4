// Eha and Eda of the solved dd1 state: the forward chain pair sums ->
// derived blocks -> density blocks -> W, then the adjoint chain back through
// the block function, the derived blocks and the per-atom solve to the pair
// sums. Tested by tests/models/dm/density_blocks_test.cpp against
// differences of the re-solved state.
#include "models/dm/dd1/dm_efdd1.hpp"

#include "control/runtime/arena.hpp"
#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/electronic/dm_b1.hpp"

namespace qv {

namespace {

// The gradient over the pair sums GA (2h) of Eha + Eda, and the energies
// when E is given.
void adjoint_sums(double* E, double* GA, double* dEdF, double* scratch, const double* d, const double* ang,
                  const double* P, const double* F, const double* axes, const double* xyz, const double* atomw,
                  const double* wh, const double* wd, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* A = scratch;
  double* C = A + 2 * h;
  double* D = C + h;
  double* W = D + h;
  double* GD = W + h;
  double* GW = GD + h;
  double* Gphi = GW + h;
  double* Z = Gphi + z.n1;
  for (int64_t k = 0; k < 2 * h; ++k) A[k] = GA[k] = 0;
  dm_cadd1(A, d, axes, xyz, codes, n);
  dm_ddc1(C, A, ang, codes, n);
  dm_ddd1(D, C, F, codes, n);
  for (int64_t k = 0; k < h; ++k) {
    W[k] = C[k];
    GD[k] = GW[k] = Z[k] = 0;
  }
  for (int k = 0; k < z.n1; ++k) Gphi[k] = 0;
  dm_f0dd1(W, D, codes, n, 0);
  if (E) E[0] = E[1] = 0;
  dm_eha(E, GD, D, wh, codes, n);
  dm_eda(E ? E + 1 : nullptr, GW, W, wd, codes, n);
  dm_f0dx1(GD, GW, D, codes, n, 1);
  dm_dydd1(GW, dEdF, GD, D, C, codes, n);
  dm_ddcy1(GA, Gphi, GW, A, ang, codes, n);
  dm_aydd1(GA, Gphi, Z, ang, P, A, atomw, codes, n, 1);
}

int64_t scratch_size(const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  return 8 * int64_t{z.h} + z.n1;
}

}  // namespace

void dm_efdd1(double* E, double* dEdd, double* dEdF, const double* d, const double* ang, const double* P,
              const double* F, const double* axes, const double* xyz, const double* atomw, const double* wh,
              const double* wd, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* GA = arena_alloc<double>(2 * h + scratch_size(codes, n));
  adjoint_sums(E, GA, dEdF, GA + 2 * h, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  dm_caydd1(dEdd, GA, axes, xyz, codes, n);
  arena_free(GA);
}

void dm_efdd1g(double* g, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* GA = arena_alloc<double>(2 * h + scratch_size(codes, n));
  adjoint_sums(nullptr, GA, nullptr, GA + 2 * h, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  dm_cadd1g(g, GA, d, axes, xyz, codes, n);
  arena_free(GA);
}

}  // namespace qv
