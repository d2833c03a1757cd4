// The DDb1 update maps: new angles (from a fixed start, or warm-started
// with the one-centre blocks), new pair values from the blocks of the
// current variables (one simultaneous sweep of the pair transforms), the
// sign and orientation fix of the pair values and the refinement of start
// values. The pair section holds per pair j < i in row order one amplitude,
// or (h, w) for two four-orbital atoms; the angles n1 values; blocks a
// DmBlockVector. wa: one value per atom, then one per four-orbital atom; bd,
// wb the bond values and weights of dm_fbb1.hpp; par the pair-update
// parameters (p0, p1, p2). A rotation solve that does not converge stops the
// run with "a(k) = angle".
#pragma once
#include <cstdint>

namespace qv {

// h = the angles from the pair sums of `pairs`, each solved from 2 angle
// (flags != 0: the sums gain (I - B)^2 of the blocks B).
void dm_taDDb1(double* h, const double* B, const double* pairs, const double* R, const double* wa, const int32_t* o,
               double angle, int n, int flags);
// h and B jointly from the stored angles (charges q, block weight u).
void dm_tdDDb1(double* h, double* B, const double* pairs, const double* q, const double* R, const double* wa,
               double angle, double u, const int32_t* o, int n);
// The per-atom loops over the pair sums S (dm_caDDb1 layout).
void dm_acDDb1(double* h, const double* B, const double* S, const double* wa, const int32_t* o, int n, double angle);
void dm_adDDb1(double* h, double* B, const double* S, const double* q, const double* wa, const int32_t* o,
               double angle, double u, double tol, int n, int maxit);
// The pair section of x (angles, pairs, block part) rewritten from the
// corrected blocks of x.
void dm_tbDDb1(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
               const double* par, const int32_t* o, int n, int flags);
// The pair section rewritten from the fixed blocks D (angles th).
void dm_tDDb1(const double* D, double* pairs, const double* th, const double* bd, const double* R, const double* wa,
              const double* wb, const double* par, const int32_t* o, int n);
// Amplitudes made non-negative; with a reference pair section, each 11
// pair's pi vector put on the side of the reference's (dm_zdb11).
void dm_sDDb1(double* pairs, const double* ref, const double* R, const int32_t* o, int n);
// The pair section of x refined once from its blocks (dm_t1DDb1; variant !=
// 0: the per-pair-angle layout, dm_t1DDba1).
void dm_t0DDb1(double* x, const double* bd, const double* R, const int32_t* o, int n, int variant);

}  // namespace qv
