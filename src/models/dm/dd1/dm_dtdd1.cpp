// One-centre density blocks of the solved dd1 state and their derivatives:
// chains of the derived blocks, the block function and the atomic stage.
// Tested by tests/models/dm/density_blocks_test.cpp.
#include "models/dm/dd1/dm_dtdd1.hpp"

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "runtime/arena.hpp"

namespace qv {

void dm_dtdd1(double* Q, const double* d, const double* ang, const double* tau, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* C = arena_alloc<double>(h);
  // Two stages: derived blocks C from d and the angles, then density blocks from C and tau. The
  // derivative functions below rebuild C the same way as their base point.
  dm_fdd1(C, d, ang, axes, xyz, codes, n);
  dm_ddd1(Q, C, tau, codes, n);
  arena_free(C);
}

void dm_dtxdd1(double* dQ, const double* dd, const double* dtau, const double* d, const double* Q, const double* P,
               const double* ang, const double* axes, const double* xyz, const double* W, const int32_t* codes, int n,
               int k) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, n1 = z.n1;
  // One allocation holds C (h), dC (k h) and dphi (k n1), so freeing C releases all three. Two
  // four-orbital atoms with k = 3 have h = 20 and n1 = 2, which makes 20 + 60 + 6 = 86 doubles.
  double* C = arena_alloc<double>(h + k * h + k * n1);
  double* dC = C + h;
  double* dphi = dC + k * h;
  dm_fdd1(C, d, ang, axes, xyz, codes, n);
  for (int64_t v = 0; v < k; ++v)
    dm_atxdd1(dphi + v * n1, nullptr, dC + v * h, dd + v * L, ang, P, d, axes, xyz, W, codes, n);
  // Cleared so that earlier contents of dQ cannot enter the result.
  for (int64_t e = 0; e < k * h; ++e) dQ[e] = 0;
  dm_dxdd1(dQ, dC, dtau, Q, C, codes, n, k);
  arena_free(C);
}

void dm_dtydd1(double* gd, double* gtau, const double* gQ, const double* d, const double* Q, const double* P,
               const double* ang, const double* axes, const double* xyz, const double* W, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* C = arena_alloc<double>(3 * h + z.n1);
  double* G = C + h;
  double* Z = G + h;
  double* a = Z + h;
  // Starts at G and runs over G, Z and a, which lie next to each other; the count must follow any
  // change of this layout.
  for (int64_t e = 0; e < 2 * h + z.n1; ++e) G[e] = 0;
  dm_fdd1(C, d, ang, axes, xyz, codes, n);
  dm_dydd1(G, gtau, gQ, Q, C, codes, n);
  // The stages run in reverse: G, the gradient over C, goes to d and to the angle gradient a, and
  // a then passes through the per-atom solve into gd.
  dm_fdy1(gd, a, G, d, ang, axes, xyz, codes, n);
  dm_atydd1(gd, a, Z, ang, P, d, axes, xyz, W, codes, n);
  arena_free(C);
}

void dm_dtdd1x(double* Qx, const double* d, const double* Q, const double* P, const double* ang, const double* axes,
               const double* xyz, const double* W, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h, N = 3 * int64_t{n};
  double* C = arena_alloc<double>(h + N * h);
  double* Cx = C + h;
  dm_fdd1(C, d, ang, axes, xyz, codes, n);
  dm_atdd1x(nullptr, nullptr, Cx, ang, P, d, axes, xyz, W, codes, n);
  for (int64_t e = 0; e < N * h; ++e) Qx[e] = 0;
  // The 3n coordinates are handled as directions, with tau held fixed, hence the null.
  dm_dxdd1(Qx, Cx, nullptr, Q, C, codes, n, static_cast<int>(N));
  arena_free(C);
}

void dm_dtdd1g(double* g, const double* gQ, const double* d, const double* Q, const double* P, const double* ang,
               const double* axes, const double* xyz, const double* W, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* C = arena_alloc<double>(2 * h + z.n1);
  double* G = C + h;
  double* a = G + h;
  for (int64_t e = 0; e < h + z.n1; ++e) G[e] = 0;
  dm_fdd1(C, d, ang, axes, xyz, codes, n);
  dm_dydd1(G, nullptr, gQ, Q, C, codes, n);
  // d is fixed, so only the angle gradient a is wanted.
  dm_fdy1(nullptr, a, G, d, ang, axes, xyz, codes, n);
  dm_fdd1g(g, G, d, ang, axes, xyz, codes, n);
  // dm_fdd1g is the last reader of the gradient in G. Cleared after it, G serves as the zero
  // blocks that dm_dtydd1 keeps in Z, so 2h + n1 doubles are enough.
  for (int64_t e = 0; e < h; ++e) G[e] = 0;
  dm_atdd1g(g, a, G, ang, P, d, axes, xyz, W, codes, n);
  arena_free(C);
}

}  // namespace qv
