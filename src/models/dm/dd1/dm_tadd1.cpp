// The dd1 map and its first-order compositions: chains of the stages, no
// arithmetic of their own. The solve inside the map runs to 2^-32 in at
// most 16 iterations; the derivative forms take P and ang of a solve at the
// same d. Tested by tests/models/dm/pair_update_test.cpp (differences of the
// re-solved map, the transpose identity).
#include "models/dm/dd1/dm_tadd1.hpp"

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_tdd1.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kSolveTol = 0x1p-32;
constexpr int kSolveIterations = 16;

// Several buffers collect terms from more than one stage and so must start at zero, such as YS,
// which takes the output of dm_ddcy1 and then of dm_aydd1.
void clear(double* v, int64_t n) {
  for (int64_t k = 0; k < n; ++k) v[k] = 0;
}

// H (packed N x N) += s (X^T Y) for N vectors of len each: row r, column c
// of the product is X_r . Y_c; only the stored triangle (r >= c).
void add_products(double* H, const double* X, const double* Y, int64_t N, int64_t len, double s) {
  for (int64_t r = 0; r < N; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double v = 0;
      for (int64_t e = 0; e < len; ++e) v += X[r * len + e] * Y[c * len + e];
      // Packed lower triangle: row 2, column 1 lands in element 2 * 3 / 2 + 1 = 4. A product that
      // is not symmetric by itself needs a second call with X and Y swapped, because the upper
      // half is dropped here.
      H[r * (r + 1) / 2 + c] += s * v;
    }
}

}  // namespace

// Runs d -> S (pair sums) -> solve for ang and P -> F (derived blocks of S, then the part from P)
// -> T. The solve needs finished sums, and F needs the solved angles and P, so the stages cannot
// be reordered. The other functions differentiate this chain or enter it at a later stage.
void dm_tadd1(double* T, double* P, double* ang, const double* d, const double* target, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* S = arena_alloc<double>(3 * h);
  double* F = S + 2 * h;
  clear(S, 2 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_add1(ang, P, S, target, atomw, codes, kSolveTol, n, kSolveIterations);
  dm_ddc1(F, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1(T, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  arena_free(S);
}

// The first half of dm_tadd1 alone: it stops after the solve, so neither F nor the bond values
// enter. It yields the ang and P that the derivative functions below expect as inputs.
void dm_atdd1(double* ang, double* P, const double* d, const double* target, const double* axes, const double* xyz,
              const double* atomw, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* S = arena_alloc<double>(2 * h);
  clear(S, 2 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_add1(ang, P, S, target, atomw, codes, kSolveTol, n, kSolveIterations);
  arena_free(S);
}

// Forward derivative of dm_tadd1 along m directions v, each of length L, with the solve replaced
// by its linear response. A negative m counts as 0. A null dP puts both dP and dphi in scratch
// memory and ignores the dphi passed in, so a caller who wants either must supply both.
void dm_taxdd1(double* Jv, double* dP, double* dphi, const double* v, const double* d, const double* P,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n, int m) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, n1 = z.n1, k = m < 0 ? 0 : m;
  const bool own = dP == nullptr;
  // Offsets for k = 2: Sv starts at 2h, F at 6h, dF at 7h, and the fixed part ends at 9h = 3h + 3
  // * 2h. The private dP and dphi follow it.
  double* S = arena_alloc<double>(3 * h + 3 * k * h + (own ? k * h + k * n1 : 0));
  double* Sv = S + 2 * h;
  double* F = Sv + 2 * k * h;
  double* dF = F + h;
  if (own) {
    dP = dF + k * h;
    dphi = dP + k * h;
  }
  clear(S, 2 * h + 2 * k * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  // The pair sums are linear in d, so the routine that forms S from d forms the change of S from
  // v.
  for (int64_t c = 0; c < k; ++c) dm_cadd1(Sv + 2 * c * h, v + c * L, axes, xyz, codes, n);
  // One call answers all k directions; dphi and dP have to be known before dF can be built from
  // them.
  dm_axdd1(dphi, dP, Sv, ang, P, S, atomw, codes, n, static_cast<int>(k));
  dm_ddc1(F, S, ang, codes, n);
  for (int64_t c = 0; c < k; ++c) dm_ddcx1(dF + c * h, Sv + 2 * c * h, dphi + c * n1, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  for (int64_t c = 0; c < k; ++c) dm_f0dx1(dF + c * h, dP + c * h, P, codes, n, 1);
  for (int64_t c = 0; c < k; ++c)
    dm_txdd1(Jv + c * L, v + c * L, dF + c * h, dphi + c * n1, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes,
             n);
  arena_free(S);
}

// Transpose of dm_taxdd1: w satisfies w . v = y . Jv for any direction v. The forward stages are
// rebuilt at the point first, then the adjoints run through them in reverse. One pass gives the
// whole of w, whatever its length.
void dm_taydd1(double* w, const double* y, const double* d, const double* P, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* S = arena_alloc<double>(7 * h + z.n1);
  double* YS = S + 2 * h;
  double* F = YS + 2 * h;
  double* G = F + h;
  double* YP = G + h;
  double* Yt = YP + h;
  clear(S, 2 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_ddc1(F, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  // w is an overwritten result here, yet it gathers two terms: the direct dependence of the last
  // stage on d, and later the dependence through the pair sums.
  clear(w, z.L);
  clear(G, h);
  clear(Yt, z.n1);
  dm_tydd1(w, G, Yt, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  clear(YP, h);
  // The routine that carries dP to dF in the forward direction also carries G back to YP, so its
  // linear map at P is used as its own adjoint.
  dm_f0dx1(YP, G, P, codes, n, 1);
  clear(YS, 2 * h);
  // F depends on the sums and on the angles, so G feeds both YS and Yt. This must precede
  // dm_aydd1, which needs the complete angle adjoint.
  dm_ddcy1(YS, Yt, G, S, ang, codes, n);
  // Adjoint of the solve: the weights on the angles and on P become further weights on the sums,
  // added to those already in YS.
  dm_aydd1(YS, Yt, YP, ang, P, S, atomw, codes, n, 1);
  dm_caydd1(w, YS, axes, xyz, codes, n);
  arena_free(S);
}

// Change of the dm_taydd1 result along each of m directions v at fixed y, that is, second
// derivatives of y . T applied to v. It runs the forward response, then the adjoint chain together
// with its differentiated form. The unnamed argument is ignored, and w is not cleared here, unlike
// in dm_taydd1.
void dm_tayxdd1(double* w, const double* y, const double* v, const double* d, const double* P, const double* ang,
                const double*, const double* bond, const double* axes, const double* xyz, const double* atomw,
                const double* pairw, const double* consts, const int32_t* codes, int n, int m) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, n1 = z.n1, k = m < 0 ? 0 : m;
  // With no directions w stays untouched and no scratch memory is taken.
  if (k == 0) return;
  // Base: S, F, G (adjoint of F), YP, YS, Yt; per direction Sv, dP, dphi,
  // dF, dG, dYP, dYS, dYt.
  double* S = arena_alloc<double>(7 * h + n1 + k * (8 * h + 2 * n1));
  double* F = S + 2 * h;
  double* G = F + h;
  double* YP = G + h;
  double* YS = YP + h;
  double* Yt = YS + 2 * h;
  double* Sv = Yt + n1;
  double* dP = Sv + 2 * k * h;
  double* dphi = dP + k * h;
  double* dF = dphi + k * n1;
  double* dG = dF + k * h;
  double* dYP = dG + k * h;
  double* dYS = dYP + k * h;
  double* dYt = dYS + 2 * k * h;
  // One call clears the whole block; its length must match the allocation above and the offsets
  // between them, so a new buffer means changing all three.
  clear(S, 7 * h + n1 + k * (8 * h + 2 * n1));
  dm_cadd1(S, d, axes, xyz, codes, n);
  for (int64_t c = 0; c < k; ++c) dm_cadd1(Sv + 2 * c * h, v + c * L, axes, xyz, codes, n);
  dm_axdd1(dphi, dP, Sv, ang, P, S, atomw, codes, n, static_cast<int>(k));
  dm_ddc1(F, S, ang, codes, n);
  for (int64_t c = 0; c < k; ++c) dm_ddcx1(dF + c * h, Sv + 2 * c * h, dphi + c * n1, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  for (int64_t c = 0; c < k; ++c) dm_f0dx1(dF + c * h, dP + c * h, P, codes, n, 1);
  // The adjoint chain at the point and its changes along each direction.
  dm_tydd1(nullptr, G, Yt, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  // The last stage's adjoint depends on d, F and the angles, so all three changes (v, dF, dphi) go
  // in. Out come the direct part of w and the changes dG and dYt.
  for (int64_t c = 0; c < k; ++c)
    dm_tyxdd1(w + c * L, dG + c * h, dYt + c * n1, v + c * L, dF + c * h, dphi + c * n1, y, d, F, ang, bond, axes, xyz,
              atomw, pairw, consts, codes, n);
  dm_f0dx1(YP, G, P, codes, n, 1);
  for (int64_t c = 0; c < k; ++c) {
    // Product rule for YP, which depends on G and on P: first dG at fixed P, then G against dP.
    // The second call passes 0 as its last argument where the first passes 1.
    dm_f0dx1(dYP + c * h, dG + c * h, P, codes, n, 1);
    dm_f0dx1(dYP + c * h, G, dP + c * h, codes, n, 0);
  }
  // Completes Yt, which dm_ayxdd1 reads below; the G part of the angle adjoint would otherwise be
  // lost from the second-order term.
  dm_ddcy1(YS, Yt, G, S, ang, codes, n);
  for (int64_t c = 0; c < k; ++c) {
    // Again two terms: the changed adjoint dG at the fixed state, then the fixed G while the sums
    // and angles move along Sv and dphi.
    dm_ddcy1(dYS + 2 * c * h, dYt + c * n1, dG + c * h, S, ang, codes, n);
    dm_ddcyx1(dYS + 2 * c * h, dYt + c * n1, Sv + 2 * c * h, dphi + c * n1, G, S, ang, codes, n);
  }
  // The solve's adjoint changes because its own linearisation moves with the sums (fixed Yt and
  // YP), and because its inputs change (dYt and dYP, next call). That next call needs both terms
  // of dYt in place.
  dm_ayxdd1(dYS, Sv, Yt, YP, ang, P, S, atomw, codes, n, static_cast<int>(k));
  dm_aydd1(dYS, dYt, dYP, ang, P, S, atomw, codes, n, static_cast<int>(k));
  // The pair sums are linear in d and the geometry is fixed, so this last stage has no
  // second-order term of its own; passing dYS back is enough.
  for (int64_t c = 0; c < k; ++c) dm_caydd1(w + c * L, dYS + 2 * c * h, axes, xyz, codes, n);
  arena_free(S);
}

// Derivatives of the dm_taydd1 result over the 3n coordinates at fixed y and d, one row of length
// L per coordinate in W. The scheme is that of dm_tayxdd1 with the coordinates as directions, plus
// the explicit geometry dependence of the first and last stages. A null dbond holds the bond
// values fixed.
void dm_taydd1x(double* W, const double* y, const double* d, const double* P, const double* ang, const double*,
                const double* bond, const double* dbond, const double* axes, const double* xyz, const double* atomw,
                const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, Lb = z.Lb, n1 = z.n1, N = 3 * int64_t{n};
  // Base: S, F, G, YP, YS, Yt; per coordinate Sx, dP, dphi, dF, Gx, YPx,
  // YSx, Ytx.
  const int64_t size = 7 * h + n1 + N * (8 * h + 2 * n1);
  double* S = arena_alloc<double>(size);
  double* F = S + 2 * h;
  double* G = F + h;
  double* YP = G + h;
  double* YS = YP + h;
  double* Yt = YS + 2 * h;
  double* Sx = Yt + n1;
  double* dP = Sx + 2 * N * h;
  double* dphi = dP + N * h;
  double* dF = dphi + N * n1;
  double* Gx = dF + N * h;
  double* YPx = Gx + N * h;
  double* YSx = YPx + N * h;
  double* Ytx = YSx + 2 * N * h;
  clear(S, size);
  const int m = static_cast<int>(N);
  dm_cadd1(S, d, axes, xyz, codes, n);
  // Sx takes the place that Sv has in dm_tayxdd1: here the sums change because the atoms move, not
  // because d does.
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_axdd1(dphi, dP, Sx, ang, P, S, atomw, codes, n, m);
  dm_ddc1(F, S, ang, codes, n);
  for (int64_t c = 0; c < N; ++c) dm_ddcx1(dF + c * h, Sx + 2 * c * h, dphi + c * n1, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  for (int64_t c = 0; c < N; ++c) dm_f0dx1(dF + c * h, dP + c * h, P, codes, n, 1);
  // The pair update's adjoint at the point, its explicit coordinate
  // derivatives and its changes through the bond values and the state.
  dm_tydd1(nullptr, G, Yt, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_tydd1x(W, Gx, Ytx, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    if (dbond)
      dm_tydd1b(W + c * L, Gx + c * h, Ytx + c * n1, dbond + c * Lb, y, d, F, ang, bond, axes, xyz, atomw, pairw,
                consts, codes, n);
    // The direction in d is null because d is held fixed; only the state response dF and dphi
    // enters.
    dm_tyxdd1(W + c * L, Gx + c * h, Ytx + c * n1, nullptr, dF + c * h, dphi + c * n1, y, d, F, ang, bond, axes, xyz,
              atomw, pairw, consts, codes, n);
  }
  dm_f0dx1(YP, G, P, codes, n, 1);
  for (int64_t c = 0; c < N; ++c) {
    dm_f0dx1(YPx + c * h, Gx + c * h, P, codes, n, 1);
    dm_f0dx1(YPx + c * h, G, dP + c * h, codes, n, 0);
  }
  // Back through the derived blocks, the solve and the pair sums.
  dm_ddcy1(YS, Yt, G, S, ang, codes, n);
  // Unlike in dm_tayxdd1, the full YS is needed at the base point, because the step from YS back
  // to W depends on the coordinates itself.
  dm_aydd1(YS, Yt, YP, ang, P, S, atomw, codes, n, 1);
  // Explicit geometry term of the final back step at fixed YS. The last loop adds the other half,
  // the same step at fixed geometry with the changed YSx.
  dm_caydd1x(W, YS, axes, xyz, codes, n);
  dm_ayxdd1(YSx, Sx, Yt, YP, ang, P, S, atomw, codes, n, m);
  for (int64_t c = 0; c < N; ++c) {
    dm_ddcy1(YSx + 2 * c * h, Ytx + c * n1, Gx + c * h, S, ang, codes, n);
    dm_ddcyx1(YSx + 2 * c * h, Ytx + c * n1, Sx + 2 * c * h, dphi + c * n1, G, S, ang, codes, n);
  }
  dm_aydd1(YSx, Ytx, YPx, ang, P, S, atomw, codes, n, m);
  for (int64_t c = 0; c < N; ++c) dm_caydd1(W + c * L, YSx + 2 * c * h, axes, xyz, codes, n);
  arena_free(S);
}

// Adds to H the packed 3n x 3n Hessian of y . T at fixed d and fixed bond values. The terms are
// the last stage's own curvature, the cross and state-state products of the responses dF and dphi,
// and the curvature of the state itself weighted by the adjoints.
void dm_tadd1h(double* H, const double* y, const double* d, const double* ang, const double* P, const double*,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, n1 = z.n1, N = 3 * int64_t{n};
  const int m = static_cast<int>(N);
  // Base: S, F, G, YP, YS, Yt; per coordinate Sx, dP, dphi, dF, Gx, Ytx,
  // dYP, YSx, dYt.
  const int64_t size = 7 * h + n1 + N * (9 * h + 3 * n1);
  double* S = arena_alloc<double>(size);
  double* F = S + 2 * h;
  double* G = F + h;
  double* YP = G + h;
  double* YS = YP + h;
  double* Yt = YS + 2 * h;
  double* Sx = Yt + n1;
  double* dP = Sx + 2 * N * h;
  double* dphi = dP + N * h;
  double* dF = dphi + N * n1;
  double* Gx = dF + N * h;
  double* Ytx = Gx + N * h;
  double* dYP = Ytx + N * n1;
  double* YSx = dYP + N * h;
  double* dYt = YSx + 2 * N * h;
  clear(S, size);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_axdd1(dphi, dP, Sx, ang, P, S, atomw, codes, n, m);
  dm_ddc1(F, S, ang, codes, n);
  for (int64_t c = 0; c < N; ++c) dm_ddcx1(dF + c * h, Sx + 2 * c * h, dphi + c * n1, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  for (int64_t c = 0; c < N; ++c) dm_f0dx1(dF + c * h, dP + c * h, P, codes, n, 1);
  // The pair update at fixed state.
  dm_tdd1h(H, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  // Its state adjoints (G of F, Yt of the angles) differentiated over the
  // coordinates, the explicit part doubled so that the symmetrised products
  // with the state responses give the cross terms once and the state-state
  // term once.
  dm_tydd1(nullptr, G, Yt, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_tydd1x(nullptr, Gx, Ytx, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  // Scalar example: explicit derivative 3, response 2, state curvature 5. Gx becomes 2 * 3 + 5 * 2
  // = 16, and the two half products give 0.5 * (2 * 16 + 16 * 2) = 32, which equals the cross
  // terms 2 * 3 * 2 = 12 plus the state term 2 * 5 * 2 = 20.
  for (int64_t e = 0; e < N * h; ++e) Gx[e] *= 2;
  for (int64_t e = 0; e < N * n1; ++e) Ytx[e] *= 2;
  for (int64_t c = 0; c < N; ++c) {
    // Adds the state's share after the doubling; run before it, the state-state term would count
    // twice.
    dm_tyxdd1(nullptr, Gx + c * h, Ytx + c * n1, nullptr, dF + c * h, dphi + c * n1, y, d, F, ang, bond, axes, xyz,
              atomw, pairw, consts, codes, n);
    // add_products takes plain dot products over packed blocks, where an off-diagonal element
    // stands once, while a trace product counts it twice. So one factor, and only one, passes
    // through dm_2dd1; the angle vectors need no such step.
    dm_2dd1(Gx + c * h, codes, n, 1);
  }
  // Each product comes with its mirror image, since neither is symmetric alone and only the lower
  // triangle is stored.
  add_products(H, dF, Gx, N, h, 0.5);
  add_products(H, Gx, dF, N, h, 0.5);
  add_products(H, dphi, Ytx, N, n1, 0.5);
  add_products(H, Ytx, dphi, N, n1, 0.5);
  // The second derivatives of the state itself under the fixed adjoints:
  // the pair sums' own curvature, then the second-order adjoint sums.
  dm_f0dx1(YP, G, P, codes, n, 1);
  dm_ddcy1(YS, Yt, G, S, ang, codes, n);
  dm_aydd1(YS, Yt, YP, ang, P, S, atomw, codes, n, 1);
  // Needs the complete adjoint YS, from the derived blocks and from the solve, before it weights
  // the second derivatives of the pair sums.
  dm_cadd1h(H, YS, d, axes, xyz, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    // Only the changes at fixed G are taken here and in the next call. The terms with a changed G,
    // present in dm_tayxdd1, are already in H through the products of dF and Gx.
    dm_f0dx1(dYP + c * h, G, dP + c * h, codes, n, 0);
    dm_ddcyx1(YSx + 2 * c * h, dYt + c * n1, Sx + 2 * c * h, dphi + c * n1, G, S, ang, codes, n);
  }
  dm_ayxdd1(YSx, Sx, Yt, YP, ang, P, S, atomw, codes, n, m);
  dm_aydd1(YSx, dYt, dYP, ang, P, S, atomw, codes, n, m);
  for (int64_t c = 0; c < N; ++c) dm_2dd1(YSx + 2 * c * h, codes, n, 2);
  // YSx is the state's curvature applied to Sx, so this product is symmetric already and one call
  // with factor 1 suffices.
  add_products(H, Sx, YSx, N, 2 * h, 1);
  arena_free(S);
}

// Response of the solve alone along a single direction v. dC, if not null, receives the change of
// the derived blocks without the part that dm_taxdd1 adds from dP.
void dm_atxdd1(double* dphi, double* dP, double* dC, const double* v, const double* ang, const double* P,
               const double* d, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* S = arena_alloc<double>(4 * h);
  double* Sv = S + 2 * h;
  clear(S, 4 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1(Sv, v, axes, xyz, codes, n);
  dm_axdd1(dphi, dP, Sv, ang, P, S, atomw, codes, n, 1);
  if (dC) dm_ddcx1(dC, Sv, dphi, S, ang, codes, n);
  arena_free(S);
}

// Transpose of the solve's response: weights yphi on the angles and yP on P are carried back to a
// vector over d. There is no F stage, so the weights enter dm_aydd1 directly. w is not cleared
// here.
void dm_atydd1(double* w, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* S = arena_alloc<double>(4 * h);
  double* YS = S + 2 * h;
  clear(S, 4 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_aydd1(YS, yphi, yP, ang, P, S, atomw, codes, n, 1);
  dm_caydd1(w, YS, axes, xyz, codes, n);
  arena_free(S);
}

// Coordinate form of dm_atxdd1: 3n responses at fixed d from one dm_axdd1 call. A null dP again
// moves both dP and dphi to scratch memory, but dC is required. As there, dC leaves out the part
// from dP.
void dm_atdd1x(double* dphi, double* dP, double* dC, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, N = 3 * int64_t{n}, n1 = z.n1;
  const bool own = dP == nullptr;
  double* S = arena_alloc<double>(2 * h + 2 * N * h + (own ? N * h + N * n1 : 0));
  double* Sx = S + 2 * h;
  if (own) {
    dP = Sx + 2 * N * h;
    dphi = dP + N * h;
  }
  clear(S, 2 * h + 2 * N * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_axdd1(dphi, dP, Sx, ang, P, S, atomw, codes, n, static_cast<int>(N));
  for (int64_t c = 0; c < N; ++c) dm_ddcx1(dC + c * h, Sx + 2 * c * h, dphi + c * n1, S, ang, codes, n);
  arena_free(S);
}

// Gradient of yphi . ang + yP . P over the coordinates. A single adjoint solve gives the weights
// YS on the sums, so the 3n responses of dm_atdd1x are not needed.
void dm_atdd1g(double* g, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* S = arena_alloc<double>(4 * h);
  double* YS = S + 2 * h;
  clear(S, 4 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_aydd1(YS, yphi, yP, ang, P, S, atomw, codes, n, 1);
  dm_cadd1g(g, YS, d, axes, xyz, codes, n);
  arena_free(S);
}

// Gradient of y . T at fixed d and bond values: the explicit geometry part of the last stage, then
// the part through F, the angles and P by the adjoint chain of dm_taydd1. That chain ends in a
// coordinate gradient instead of a vector over d.
void dm_tadd1g(double* g, const double* y, const double* d, const double* ang, const double* P, const double*,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* S = arena_alloc<double>(7 * h + z.n1);
  double* YS = S + 2 * h;
  double* F = YS + 2 * h;
  double* G = F + h;
  double* YP = G + h;
  double* Yt = YP + h;
  clear(S, 2 * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_ddc1(F, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1g(g, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  clear(G, h);
  clear(Yt, z.n1);
  // The null first argument drops the derivative over d, which is held fixed; only the state
  // adjoints G and Yt are wanted.
  dm_tydd1(nullptr, G, Yt, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  clear(YP, h);
  dm_f0dx1(YP, G, P, codes, n, 1);
  clear(YS, 2 * h);
  dm_ddcy1(YS, Yt, G, S, ang, codes, n);
  dm_aydd1(YS, Yt, YP, ang, P, S, atomw, codes, n, 1);
  dm_cadd1g(g, YS, d, axes, xyz, codes, n);
  arena_free(S);
}

// Derivative of y . T over the bond values. These enter the last stage only, not the sums or the
// solve, so no response or adjoint of the solve is needed.
void dm_tadd1p(double* q, const double* y, const double* d, const double* P, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* F = arena_alloc<double>(h);
  // Builds F straight from d in one call; the sums S are not kept, as no later step here reads
  // them.
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1p(q, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  arena_free(F);
}

// The last part of dm_tadd1 with P and ang taken as given: no solve runs, so they may be treated
// as variables independent of d.
void dm_tbdd1(double* T, const double* d, const double* P, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* F = arena_alloc<double>(h);
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1(T, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  arena_free(F);
}

// Derivative of dm_tbdd1 along independent changes v, dP and dphi. The solve does not respond
// here, so a change of P or of the angles that follows from v must be supplied by the caller. A
// null dP or dphi means that variable stays fixed.
void dm_txbdd1(double* Jv, const double* v, const double* dP, const double* dphi, const double* d, const double* P,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* F = arena_alloc<double>(2 * h);
  double* dF = F + h;
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  // The derived blocks are linear in d, so at fixed angles their change is
  // the blocks of the direction itself.
  if (dphi)
    dm_fdx1(dF, v, dphi, d, ang, axes, xyz, codes, n);
  else if (v)
    dm_fdd1(dF, v, ang, axes, xyz, codes, n);
  else
    clear(dF, h);
  dm_f0dd1(F, P, codes, n, 1);
  if (dP) dm_f0dx1(dF, dP, P, codes, n, 1);
  dm_txdd1(Jv, v, dF, dphi, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  arena_free(F);
}

// Coordinate derivatives of dm_tbdd1 at fixed d, P, angles and bond values: the explicit part of
// the last stage, then the part through the derived blocks F.
void dm_tbdd1x(double* dT, const double* d, const double* P, const double* ang, const double* bond, const double* axes,
               const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
               int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, N = 3 * int64_t{n};
  double* F = arena_alloc<double>(h + N * h + L);
  double* Fx = F + h;
  double* V = Fx + N * h;
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  dm_fdd1x(Fx, d, ang, axes, xyz, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1x(dT, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    // V is reused for every coordinate without clearing, so this relies on dm_txdd1 overwriting
    // its output. The separate buffer keeps the explicit part already in dT.
    dm_txdd1(V, nullptr, Fx + c * h, nullptr, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    for (int64_t k = 0; k < L; ++k) dT[c * L + k] += V[k];
  }
  arena_free(F);
}

// Total coordinate derivatives of T at fixed d, with the solve following the atoms, where
// dm_tbdd1x freezes it. The bond values move only if dbond is given, one row of length Lb per
// coordinate. A null dP keeps dP and dphi private.
void dm_tadd1x(double* dT, double* dphi, double* dP, const double* d, const double* ang, const double* P, const double*,
               const double* bond, const double* dbond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, Lb = z.Lb, n1 = z.n1, N = 3 * int64_t{n};
  const bool own = dP == nullptr;
  double* S = arena_alloc<double>(2 * h + 2 * N * h + 2 * h + L + (own ? N * h + N * n1 : 0));
  double* Sx = S + 2 * h;
  double* F = Sx + 2 * N * h;
  double* dF = F + h;
  double* V = dF + h;
  if (own) {
    dP = V + L;
    dphi = dP + N * h;
  }
  clear(S, 2 * h + 2 * N * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_ddc1(F, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  dm_tdd1x(dT, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  if (dbond)
    for (int64_t c = 0; c < N; ++c)
      dm_tdd1b(dT + c * L, dbond + c * Lb, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_axdd1(dphi, dP, Sx, ang, P, S, atomw, codes, n, static_cast<int>(N));
  for (int64_t c = 0; c < N; ++c) {
    // One dF serves all coordinates in turn, so dm_ddcx1 has to start it afresh before the P part
    // is added; dm_taydd1x keeps every dF because its adjoint steps read them again.
    dm_ddcx1(dF, Sx + 2 * c * h, dphi + c * n1, S, ang, codes, n);
    dm_f0dx1(dF, dP + c * h, P, codes, n, 1);
    dm_txdd1(V, nullptr, dF, dphi + c * n1, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    for (int64_t k = 0; k < L; ++k) dT[c * L + k] += V[k];
  }
  arena_free(S);
}

// Coordinate derivatives of the dm_tadd1p result, rows of length Lb in Q. Three parts add up: the
// explicit geometry, the bond values' own change if dbond is given, and the response of F and the
// angles.
void dm_tadd1px(double* Q, const double* y, const double* d, const double* P, const double* ang, const double* bond,
                const double* dbond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, Lb = z.Lb, n1 = z.n1, N = 3 * int64_t{n};
  double* S = arena_alloc<double>(2 * h + 2 * N * h + 2 * h + N * h + N * n1);
  double* Sx = S + 2 * h;
  double* F = Sx + 2 * N * h;
  double* dF = F + h;
  double* dP = dF + h;
  double* dphi = dP + N * h;
  clear(S, 2 * h + 2 * N * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_ddc1(F, S, ang, codes, n);
  dm_f0dd1(F, P, codes, n, 1);
  clear(Q, N * Lb);
  dm_tdd1px(Q, y, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  if (dbond)
    for (int64_t c = 0; c < N; ++c)
      dm_tdd1pb(Q + c * Lb, y, dbond + c * Lb, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_axdd1(dphi, dP, Sx, ang, P, S, atomw, codes, n, static_cast<int>(N));
  for (int64_t c = 0; c < N; ++c) {
    dm_ddcx1(dF, Sx + 2 * c * h, dphi + c * n1, S, ang, codes, n);
    dm_f0dx1(dF, dP + c * h, P, codes, n, 1);
    dm_txdd1p(Q + c * Lb, y, dF, dphi + c * n1, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  }
  arena_free(S);
}

// Hessian of yphi . ang + yP . P over the coordinates at fixed d, added to H. It is the
// state-curvature part of dm_tadd1h with the weights given directly: the second derivatives of the
// sums under YS, then the solve's curvature between the first derivatives Sx.
void dm_atdd1h(double* H, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double*, const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, N = 3 * int64_t{n};
  double* S = arena_alloc<double>(4 * h + 4 * N * h);
  double* YS = S + 2 * h;
  double* Sx = YS + 2 * h;
  double* YSx = Sx + 2 * N * h;
  clear(S, 4 * h + 4 * N * h);
  dm_cadd1(S, d, axes, xyz, codes, n);
  dm_cadd1x(Sx, d, axes, xyz, codes, n);
  dm_aydd1(YS, yphi, yP, ang, P, S, atomw, codes, n, 1);
  dm_cadd1h(H, YS, d, axes, xyz, codes, n);
  dm_ayxdd1(YSx, Sx, yphi, yP, ang, P, S, atomw, codes, n, static_cast<int>(N));
  // The count 2 covers both h-long halves of a sum vector, in line with the length 2h of the
  // product below.
  for (int64_t c = 0; c < N; ++c) dm_2dd1(YSx + 2 * c * h, codes, n, 2);
  add_products(H, Sx, YSx, N, 2 * h, 1);
  arena_free(S);
}

}  // namespace qv
