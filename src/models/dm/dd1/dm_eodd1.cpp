// Eoa of the dd1 state: dm_eoa on the squared pair blocks, then the adjoint
// chain back through the pair blocks (directly and through the angles of
// the per-atom solve) to the pair variables. Tested by
// tests/models/dm/eoa_dd1_test.cpp against differences of the re-solved
// state.
#include "models/dm/dd1/dm_eodd1.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_odd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Positions of the diagonal in the packed lower triangle, where row r, column c sits at r (r + 1)
// / 2 + c: row 3 starts at 6, so its diagonal is entry 9.
constexpr int eoa_kDiag[4] = {0, 2, 5, 9};

double eoa_trace(const double* S) { return S[0] + S[2] + S[5] + S[9]; }

// tr(S S) of a packed symmetric block.
double eoa_trace_square(const double* S) {
  // An off-diagonal entry is stored once but stands for two matrix elements, hence the weight 2:
  // with entry 0 equal to 2, entry 1 equal to 3 and the rest zero the result is 4 + 2 * 9 = 22.
  double s = 0;
  for (int r = 0, k = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c, ++k) s += (r == c ? 1 : 2) * S[k] * S[k];
  return s;
}

// One quadratic line: S = A A - B, E += a tr S + b/2 tr(S S), G(B) -= M,
// G(A) += A M + M A with M = b S + a I.
void eoa_square_term(double* E, double* GA, double* GB, const double* A, const double* B, double a, double b) {
  // From dE = tr(M dS) with dS = A dA + dA A - dB. The gradients are symmetric matrices in the
  // trace convention: an off-diagonal entry is stored with weight one, although moving that packed
  // entry moves two matrix elements.
  double S[10], t[10];
  dm_mm4ss0(S, A);
  for (int k = 0; k < 10; ++k) S[k] -= B[k];
  if (E != nullptr) *E += a * eoa_trace(S) + 0.5 * b * eoa_trace_square(S);
  // S turns into M in place from here on, so the energy has to be taken before this line.
  for (double& v : S) v *= b;
  for (int k : eoa_kDiag) S[k] += a;
  for (int k = 0; k < 10; ++k) GB[k] -= S[k];
  dm_mm4sss(t, A, S);
  for (int k = 0; k < 10; ++k) GA[k] += t[k];
}

}  // namespace

// Walks the atoms with two running offsets: o advances by six blocks (6 numbers for a one-orbital
// atom, 60 for a four-orbital one) and c by 2 or 8 coefficients. E and G are added to, so callers
// clear them first. O is read as it stands; the angles do not enter here.
void dm_eoa(double* E, double* G, const double* O, const double* coef, const int32_t* codes, int n) {
  int64_t o = 0, c = 0;
  for (int a = 0; a < n; ++a) {
    const double* w = coef + c;
    if (codes[a] == 0) {
      // Scalar form of the square term. With b0 = 3, b1 = 1 and w = (2, 0.5): s = 8, the energy
      // grows by 16 + 16 = 32, m = 6, and the gradient gets -6 for b1 and 2 * 6 * 3 = 36 for b0.
      const double b0 = O[o], b1 = O[o + 1], s = b0 * b0 - b1;
      if (E != nullptr) E[0] += w[0] * s + 0.5 * w[1] * s * s;
      const double m = w[1] * s + w[0];
      G[o + 1] -= m;
      G[o] += 2 * m * b0;
      o += 6;
      c += 2;
      continue;
    }
    const double *B0 = O + o, *B2 = O + o + 20;
    double *G0 = G + o, *G2 = G + o + 20;
    eoa_square_term(E, G0, G + o + 10, B0, O + o + 10, w[0], w[1]);
    // C = B2 B0 (full); M = c3 C + c2 I.
    double C[16], t[10];
    // C is a product of two symmetric blocks and in general not symmetric, so it takes 16 entries
    // with its diagonal at 0, 5, 10, 15.
    dm_mm4nss(C, B2, B0);
    if (E != nullptr) {
      double tr = 0, sq = 0;
      for (int k = 0; k < 4; ++k) tr += C[5 * k];
      for (double v : C) sq += v * v;
      E[1] += 2 * w[2] * tr + w[3] * sq;
    }
    // C is overwritten by M, which is why the trace and the square sum are read off above.
    for (double& v : C) v *= w[3];
    for (int k = 0; k < 4; ++k) C[5 * k] += w[2];
    // dE1 = 2 tr(M^T dC) with dC = dB2 B0 + B2 dB0. Symmetrised, this gives B0 M^T + M B0 for B2
    // and B2 M + M^T B2 for B0, so the two calls differ in whether M enters transposed.
    dm_mm4sst(t, B0, C);
    for (int k = 0; k < 10; ++k) G2[k] += t[k];
    dm_mm4ssn(t, B2, C);
    for (int k = 0; k < 10; ++k) G0[k] += t[k];
    // The null test has to come before the offset: E + 2 formed from a null E would no longer
    // compare equal to null inside eoa_square_term. B2 gets a second contribution here on top of
    // the one from the cross term.
    eoa_square_term(E != nullptr ? E + 2 : nullptr, G2, G + o + 30, B2, O + o + 30, w[4], w[5]);
    eoa_square_term(E != nullptr ? E + 3 : nullptr, G + o + 40, G + o + 50, O + o + 40, O + o + 50, w[6], w[7]);
    o += 60;
    c += 8;
  }
}

namespace {

// The angle gradient T of the energy (with O and G in scratch), and the
// energies when E is given; scratch: O (6h), G (6h), T (n1).
void eoa_angle_gradient(double* E, double* gd, double* scratch, const double* d, const double* ang, const double* axes,
                        const double* xyz, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h6 = 6 * int64_t{z.h};
  double *O = scratch, *G = O + h6, *T = G + h6;
  // Clears O, G and T in one sweep, as they lie back to back. dm_eoa adds into G, so stale arena
  // contents would end up in the gradient.
  for (int64_t k = 0; k < 2 * h6 + z.n1; ++k) scratch[k] = 0;
  dm_odd1(O, d, ang, axes, xyz, codes, n);
  // E is set rather than accumulated, unlike gd, which keeps what the caller had in it.
  if (E != nullptr) E[0] = E[1] = E[2] = E[3] = 0;
  dm_eoa(E, G, O, coef, codes, n);
  // Adjoint of the step from (d, angles) to O: the direct part goes to gd, which dm_eodd1g passes
  // as null, and the part through the angles to T.
  dm_ody1(gd, T, G, d, ang, axes, xyz, codes, n);
}

}  // namespace

// Forward order is d to pair blocks C, C to angles, angles and d to O, O to energy; the gradient
// runs this backwards. ang and P must already be the solution for this d and geometry, since
// nothing is solved here.
void dm_eodd1(double* E, double* gd, const double* d, const double* ang, const double* P, const double* axes,
              const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  // O and G take 6h each, T takes n1, C and Y 2h each and Z h, together 17h + n1; the extra
  // element keeps the request above zero when there are no blocks.
  double* O = arena_alloc<double>(17 * h + z.n1 + 1);
  double *G = O + 6 * h, *T = G + 6 * h, *C = T + z.n1, *Y = C + 2 * h, *Z = Y + 2 * h;
  eoa_angle_gradient(E, gd, O, d, ang, axes, xyz, coef, codes, n);
  // C, Y and Z are contiguous, so 5h covers them; the helper above cleared just the part before C.
  // Z stays zero because the energy has no direct dependence on P.
  for (int64_t k = 0; k < 5 * h; ++k) C[k] = 0;
  dm_cadd1(C, d, axes, xyz, codes, n);
  // Carries the angle gradient T back through the per-atom solve to a gradient Y over the pair
  // blocks, which the next call takes on to the pair variables.
  dm_aydd1(Y, T, Z, ang, P, C, atomw, codes, n, 1);
  dm_caydd1(gd, Y, axes, xyz, codes, n);
  arena_free(O);
}

// Same chain as dm_eodd1 with the last steps replaced: the coordinates enter through O at fixed
// angles (dm_odd1g) and through the pair blocks that drive the angles (dm_cadd1g). The two
// contributions add up in g.
void dm_eodd1g(double* g, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* O = arena_alloc<double>(17 * h + z.n1 + 1);
  double *G = O + 6 * h, *T = G + 6 * h, *C = T + z.n1, *Y = C + 2 * h, *Z = Y + 2 * h;
  eoa_angle_gradient(nullptr, nullptr, O, d, ang, axes, xyz, coef, codes, n);
  dm_odd1g(g, G, d, ang, axes, xyz, codes, n);
  for (int64_t k = 0; k < 5 * h; ++k) C[k] = 0;
  dm_cadd1(C, d, axes, xyz, codes, n);
  dm_aydd1(Y, T, Z, ang, P, C, atomw, codes, n, 1);
  dm_cadd1g(g, Y, d, axes, xyz, codes, n);
  arena_free(O);
}

namespace {

// The change of one quadratic line of dm_eoa along (dA, dB).
void eoa_square_change(double* dGA, double* dGB, const double* A, const double* B, const double* dA, const double* dB,
                       double a, double b) {
  // Product rule on the gradient lines of eoa_square_term: G(B) = -M changes by -dM, and G(A) = A
  // M + M A by dA M + M dA + A dM + dM A.
  double S[10], dS[10], t[10];
  dm_mm4ss0(S, A);
  for (int k = 0; k < 10; ++k) S[k] -= B[k];
  for (double& v : S) v *= b;
  for (int k : eoa_kDiag) S[k] += a;  // M
  dm_mm4sss(dS, A, dA);
  for (int k = 0; k < 10; ++k) dS[k] = b * (dS[k] - dB[k]);  // dM
  for (int k = 0; k < 10; ++k) dGB[k] -= dS[k];
  dm_mm4sss(t, dA, S);
  for (int k = 0; k < 10; ++k) dGA[k] += t[k];
  dm_mm4sss(t, A, dS);
  for (int k = 0; k < 10; ++k) dGA[k] += t[k];
}

void eoa_clear(double* v, int64_t n) {
  for (int64_t k = 0; k < n; ++k) v[k] = 0;
}

}  // namespace

// Linear in dO, so one routine serves pair-variable directions and coordinate columns alike. It
// walks the atoms with the same offsets as dm_eoa, and a change to either layout or formula there
// has to be mirrored here.
void dm_eoaxx(double* dG, const double* dO, const double* O, const double* coef, const int32_t* codes, int n) {
  int64_t o = 0, c = 0;
  for (int a = 0; a < n; ++a) {
    const double* w = coef + c;
    if (codes[a] == 0) {
      const double b0 = O[o], b1 = O[o + 1], db0 = dO[o], db1 = dO[o + 1];
      // Continuing the numbers b0 = 3, b1 = 1, w = (2, 0.5) with db0 = 1, db1 = 0: ds = 6, dm = 3,
      // so the b1 gradient changes by -3 and the b0 gradient by 2 * (3 * 3 + 6 * 1) = 30.
      const double s = b0 * b0 - b1, m = w[1] * s + w[0], ds = 2 * b0 * db0 - db1, dm = w[1] * ds;
      dG[o + 1] -= dm;
      dG[o] += 2 * (dm * b0 + m * db0);
      o += 6;
      c += 2;
      continue;
    }
    const double *B0 = O + o, *B2 = O + o + 20, *dB0 = dO + o, *dB2 = dO + o + 20;
    eoa_square_change(dG + o, dG + o + 10, B0, O + o + 10, dB0, dO + o + 10, w[0], w[1]);
    double M[16], dM[16], N[16], t[10];
    dm_mm4nss(M, B2, B0);
    for (double& v : M) v *= w[3];
    for (int k = 0; k < 4; ++k) M[5 * k] += w[2];
    dm_mm4nss(dM, dB2, B0);
    dm_mm4nss(N, B2, dB0);
    for (int k = 0; k < 16; ++k) dM[k] = w[3] * (dM[k] + N[k]);
    dm_mm4sst(t, B0, dM);
    for (int k = 0; k < 10; ++k) dG[o + 20 + k] += t[k];
    dm_mm4sst(t, dB0, M);
    for (int k = 0; k < 10; ++k) dG[o + 20 + k] += t[k];
    dm_mm4ssn(t, B2, dM);
    for (int k = 0; k < 10; ++k) dG[o + k] += t[k];
    dm_mm4ssn(t, dB2, M);
    for (int k = 0; k < 10; ++k) dG[o + k] += t[k];
    eoa_square_change(dG + o + 20, dG + o + 30, B2, O + o + 30, dB2, dO + o + 30, w[4], w[5]);
    eoa_square_change(dG + o + 40, dG + o + 50, O + o + 40, O + o + 50, dO + o + 40, dO + o + 50, w[6], w[7]);
    o += 60;
    c += 8;
  }
}

// Tangent of the dm_eodd1 gradient: the directions are pushed forward to dC, dangles, dO and dG,
// then each adjoint step is differentiated. Every adjoint step gives one term with its input
// varied and one with the map itself varied.
void dm_eoxdd1(double* Z, const double* D, const double* d, const double* ang, const double* P, const double* axes,
               const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n, int k) {
  if (k < 1) return;
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  // h6 and the other sizes are 64-bit, so products such as m * h6 are formed in 64 bits.
  const int64_t h = z.h, h6 = 6 * h, n1 = z.n1, L = z.L, m = k;
  // C, O, G, T, a zero block gradient; per direction CD, thD, OD, GD, TD, YD.
  const int64_t size = 2 * h + 2 * h6 + n1 + h + m * (2 * h + n1 + 2 * h6 + n1 + 2 * h) + 1;
  double* C = arena_alloc<double>(size);
  eoa_clear(C, size);
  double *O = C + 2 * h, *G = O + h6, *T = G + h6, *Zb = T + n1, *CD = Zb + h, *thD = CD + 2 * m * h,
         *OD = thD + m * n1, *GD = OD + m * h6, *TD = GD + m * h6, *YD = TD + m * n1;
  dm_cadd1(C, d, axes, xyz, codes, n);
  // The block map is applied to the direction itself, which works because the pair blocks are
  // linear in d.
  for (int64_t j = 0; j < m; ++j) dm_cadd1(CD + 2 * j * h, D + j * L, axes, xyz, codes, n);
  dm_axdd1(thD, nullptr, CD, ang, P, C, atomw, codes, n, k);
  dm_odd1(O, d, ang, axes, xyz, codes, n);
  // OD holds the total change of O, the direct part along D plus the part through the angle change
  // thD, so thD has to be ready first.
  for (int64_t j = 0; j < m; ++j) dm_odx1(OD + j * h6, D + j * L, thD + j * n1, d, ang, axes, xyz, codes, n);
  dm_eoa(nullptr, G, O, coef, codes, n);
  for (int64_t j = 0; j < m; ++j) dm_eoaxx(GD + j * h6, OD + j * h6, O, coef, codes, n);
  // The undifferentiated angle gradient T is needed later, when the adjoint of the solve is varied
  // along CD. The direct part is not wanted, hence the null.
  dm_ody1(nullptr, T, G, d, ang, axes, xyz, codes, n);
  for (int64_t j = 0; j < m; ++j) {
    // First the adjoint at fixed geometry of the state on the varied GD, then the change of that
    // adjoint along D and thD on the fixed G. Both add into TD, which must be complete before it
    // goes back through the solve.
    dm_ody1(Z + j * L, TD + j * n1, GD + j * h6, d, ang, axes, xyz, codes, n);
    dm_odyx1(Z + j * L, TD + j * n1, G, D + j * L, thD + j * n1, d, ang, axes, xyz, codes, n);
  }
  // Zero block gradients: the energy does not involve P.
  double* Zk = arena_alloc<double>(m * h + 1);
  eoa_clear(Zk, m * h + 1);
  dm_aydd1(YD, TD, Zk, ang, P, C, atomw, codes, n, k);
  // Adds the change of the solve's adjoint along CD with T held; without it the result would lack
  // the curvature of the angles.
  dm_ayxdd1(YD, CD, T, Zb, ang, P, C, atomw, codes, n, k);
  arena_free(Zk);
  for (int64_t j = 0; j < m; ++j) dm_caydd1(Z + j * L, YD + 2 * j * h, axes, xyz, codes, n);
  arena_free(C);
}

namespace {

// The coordinate quantities shared by dm_eodd1x and dm_eodd1h: C, CX, thX,
// O, the total OX (angles following), G and GX.
struct eoa_Coords {
  // Pointers into one block owned by the caller. X marks a set of 3n columns, one per coordinate.
  // TX, Y, YX and Zb are merely placed by eoa_coords and stay zero for the callers to fill; Zb has
  // room for 3n zero block gradients.
  double *C, *CX, *thX, *O, *OX, *G, *GX, *T, *TX, *Y, *YX, *Zb;
};

// The block must have eoa_coords_size elements and be cleared beforehand, because several of these
// steps accumulate. Offsets here and the sum in eoa_coords_size have to change together.
eoa_Coords eoa_coords(double* block, const double* d, const double* ang, const double* P, const double* axes,
                      const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, h6 = 6 * h, n1 = z.n1, N = 3 * int64_t{n};
  eoa_Coords q;
  q.C = block;
  q.CX = q.C + 2 * h;
  q.thX = q.CX + 2 * N * h;
  q.O = q.thX + N * n1;
  q.OX = q.O + h6;
  q.G = q.OX + N * h6;
  q.GX = q.G + h6;
  q.T = q.GX + N * h6;
  q.TX = q.T + n1;
  q.Y = q.TX + N * n1;
  q.YX = q.Y + 2 * h;
  q.Zb = q.YX + 2 * N * h;
  dm_cadd1(q.C, d, axes, xyz, codes, n);
  dm_cadd1x(q.CX, d, axes, xyz, codes, n);
  dm_axdd1(q.thX, nullptr, q.CX, ang, P, q.C, atomw, codes, n, static_cast<int>(N));
  dm_odd1(q.O, d, ang, axes, xyz, codes, n);
  dm_odd1x(q.OX, d, ang, axes, xyz, codes, n);
  // dm_odd1x gave the change of O at fixed angles; this adds the part through thX, with null for
  // the unchanged d. It must precede dm_eoaxx, which needs the total change.
  for (int64_t c = 0; c < N; ++c) dm_odx1(q.OX + c * h6, nullptr, q.thX + c * n1, d, ang, axes, xyz, codes, n);
  dm_eoa(nullptr, q.G, q.O, coef, codes, n);
  for (int64_t c = 0; c < N; ++c) dm_eoaxx(q.GX + c * h6, q.OX + c * h6, q.O, coef, codes, n);
  dm_ody1(nullptr, q.T, q.G, d, ang, axes, xyz, codes, n);
  return q;
}

int64_t eoa_coords_size(const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, h6 = 6 * h, n1 = z.n1, N = 3 * int64_t{n};
  // C, CX, thX, O, OX, G, GX, T, TX, Y, YX, Zb (and N zero block gradients).
  return 2 * h + 2 * N * h + N * n1 + h6 + N * h6 + h6 + N * h6 + n1 + N * n1 + 2 * h + 2 * N * h + N * h + 1;
}

}  // namespace

void dm_eodd1x(double* X, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h6 = 6 * int64_t{z.h}, n1 = z.n1, L = z.L, N = 3 * int64_t{n};
  const int64_t size = eoa_coords_size(codes, n);
  double* block = arena_alloc<double>(size);
  eoa_clear(block, size);
  const eoa_Coords q = eoa_coords(block, d, ang, P, axes, xyz, atomw, coef, codes, n);
  // The d-gradient is differentiated term by term: here the explicit coordinate dependence of the
  // O adjoint, then in the loop its dependence through the angles and the change of G.
  dm_ody1x(X, q.TX, q.G, d, ang, axes, xyz, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    dm_odyx1(X + c * L, q.TX + c * n1, q.G, nullptr, q.thX + c * n1, d, ang, axes, xyz, codes, n);
    dm_ody1(X + c * L, q.TX + c * n1, q.GX + c * h6, d, ang, axes, xyz, codes, n);
  }
  const int m = static_cast<int>(N);
  // Y is the block gradient of the undisplaced state, needed for the explicit coordinate
  // dependence of the block adjoint; YX holds its coordinate derivatives, built from the finished
  // TX.
  dm_aydd1(q.Y, q.T, q.Zb, ang, P, q.C, atomw, codes, n, 1);
  dm_aydd1(q.YX, q.TX, q.Zb, ang, P, q.C, atomw, codes, n, m);
  dm_ayxdd1(q.YX, q.CX, q.T, q.Zb, ang, P, q.C, atomw, codes, n, m);
  dm_caydd1x(X, q.Y, axes, xyz, codes, n);
  for (int64_t c = 0; c < N; ++c) dm_caydd1(X + c * L, q.YX + 2 * c * z.h, axes, xyz, codes, n);
  arena_free(block);
}

// Splits the Hessian into second derivatives of O against G, first derivatives OX against GX,
// mixed and second-order angle terms, and second derivatives of the pair blocks against Y. Row r,
// column c goes to r (r + 1) / 2 + c, so (4, 2) lands at 12.
void dm_eodd1h(double* H, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, h6 = 6 * h, n1 = z.n1, N = 3 * int64_t{n};
  const int64_t size = eoa_coords_size(codes, n);
  double* block = arena_alloc<double>(size);
  eoa_clear(block, size);
  const eoa_Coords q = eoa_coords(block, d, ang, P, axes, xyz, atomw, coef, codes, n);
  dm_odd1h(H, q.G, d, ang, axes, xyz, codes, n);
  // The plain dot product below runs over packed entries, so one factor needs its off-diagonals
  // doubled to give a trace. GX is altered in place and not used as a gradient afterwards.
  for (int64_t c = 0; c < N; ++c) dm_2dd1(q.GX + c * h6, codes, n, 6);
  for (int64_t r = 0; r < N; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double v = 0;
      for (int64_t e = 0; e < h6; ++e) v += q.OX[r * h6 + e] * q.GX[c * h6 + e];
      H[r * (r + 1) / 2 + c] += v;
    }
  dm_ody1x(nullptr, q.TX, q.G, d, ang, axes, xyz, codes, n);
  // The mixed coordinate-angle term occurs once for (r, c) and once for (c, r), while the final
  // sum is symmetrised with a factor 0.5. Doubling makes each count once. The angle-angle term
  // added next is symmetric already, so it must come after the doubling.
  for (int64_t e = 0; e < N * n1; ++e) q.TX[e] *= 2;
  // No dm_ody1 on GX here, unlike in dm_eodd1x: OX is the total change, so OX times GX has already
  // covered that part.
  for (int64_t c = 0; c < N; ++c)
    dm_odyx1(nullptr, q.TX + c * n1, q.G, nullptr, q.thX + c * n1, d, ang, axes, xyz, codes, n);
  const int m = static_cast<int>(N);
  dm_aydd1(q.Y, q.T, q.Zb, ang, P, q.C, atomw, codes, n, 1);
  dm_aydd1(q.YX, q.TX, q.Zb, ang, P, q.C, atomw, codes, n, m);
  dm_ayxdd1(q.YX, q.CX, q.T, q.Zb, ang, P, q.C, atomw, codes, n, m);
  dm_cadd1h(H, q.Y, d, axes, xyz, codes, n);
  // YX alone is weighted, since each product below pairs one column of CX with one of YX.
  for (int64_t c = 0; c < N; ++c) dm_2dd1(q.YX + 2 * c * h, codes, n, 2);
  for (int64_t r = 0; r < N; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double v = 0;
      for (int64_t e = 0; e < 2 * h; ++e)
        v += q.CX[r * 2 * h + e] * q.YX[c * 2 * h + e] + q.YX[r * 2 * h + e] * q.CX[c * 2 * h + e];
      H[r * (r + 1) / 2 + c] += 0.5 * v;
    }
  arena_free(block);
}

namespace {

// Eoa and its d-gradient at (dv, x, ax), the angles and blocks re-solved
// from copies of the given ones; scratch holds 2 n1 + h + L doubles.
double eoa_at(double* gd, double* scratch, const double* dv, const double* ang, const double* P, const double* target,
              const double* ax, const double* x, const double* atomw, const double* coef, const int32_t* codes, int n) {
  // Working on copies keeps the caller's angles and blocks as the common starting point of every
  // displaced solve. A null gd sends the gradient to the last L scratch elements; a given gd is
  // overwritten, not added to.
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  double* a = scratch;
  double* p = a + 2 * z.n1;
  for (int64_t e = 0; e < 2 * z.n1; ++e) a[e] = ang[e];
  for (int64_t e = 0; e < z.h; ++e) p[e] = P[e];
  dm_atdd1(a, p, dv, target, ax, x, atomw, codes, n);
  double E[4];
  double* g = gd != nullptr ? gd : p + z.h;
  for (int64_t e = 0; e < z.L; ++e) g[e] = 0;
  dm_eodd1(E, g, dv, a, p, ax, x, atomw, coef, codes, n);
  return E[0] + E[1] + E[2] + E[3];
}

// Prints three rows: analytic, numerical and their difference. diff is scratch and may be a buffer
// whose contents are already used up, as the callers do with gp and Op.
void eoa_rows(const double* an, const double* fd, double* diff, int64_t len) {
  for (int64_t e = 0; e < len; ++e) diff[e] = an[e] - fd[e];
  const int m = static_cast<int>(len);
  prmat(an, 1, m, 0);
  prmat(fd, 1, m, 0);
  prmat(diff, 1, m, 0);
}

}  // namespace

void dm_eodd1_test(const double* d, const double* ang, const double* P, const double* target, const double* axes,
                   const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L;
  if (L == 0) return;
  const int64_t work = 2 * z.n1 + z.h + L;
  const int64_t size = 4 * L + L * L + L + 2 * work + 1;
  double* g = arena_alloc<double>(size);
  double *gp = g + L, *gm = gp + L, *fd = gm + L, *Z = fd + L, *dv = Z + L * L, *w = dv + L;
  for (int64_t e = 0; e < size; ++e) g[e] = 0;
  eoa_at(g, w, d, ang, P, target, axes, xyz, atomw, coef, codes, n);
  double* I = arena_alloc<double>(L * L + 1);
  for (int64_t e = 0; e < L * L; ++e) I[e] = 0;
  for (int64_t e = 0; e < L; ++e) I[e * L + e] = 1;
  dm_eoxdd1(Z, I, d, ang, P, axes, xyz, atomw, coef, codes, n, static_cast<int>(L));
  arena_free(I);
  constexpr double h = 0x1p-16;
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t e = 0; e < L; ++e) dv[e] = d[e];
    dv[i] = d[i] + h;
    const double Ep = eoa_at(gp, w, dv, ang, P, target, axes, xyz, atomw, coef, codes, n);
    dv[i] = d[i] - h;
    const double Em = eoa_at(gm, w, dv, ang, P, target, axes, xyz, atomw, coef, codes, n);
    // 0.5 * 65536 is 1 / (2h) for h = 2^-16, the same factor as the 32768 below; powers of two add
    // no rounding of their own.
    std::printf("yt(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(i + 1), g[i], g[i] - (Ep - Em) * 0.5 * 65536);
    double mx = 0;
    for (int64_t e = 0; e < L; ++e) {
      fd[e] = (gp[e] - gm[e]) * 32768;
      mx = std::fmax(mx, std::fabs(Z[i * L + e] - fd[e]));
    }
    std::printf("max=%5.0e\n", mx);
    eoa_rows(Z + i * L, fd, gp, L);
  }
  arena_free(g);
}

void dm_eodd1h_test(const double* d, const double* ang, const double* P, const double* target, const double* axes,
                    const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, N = 3 * int64_t{n};
  const int64_t work = 2 * z.n1 + z.h + L;
  const int64_t size = N * (N + 1) / 2 + N * L + 3 * L + N + z.axes + work + 1;
  double* H = arena_alloc<double>(size);
  double *X = H + N * (N + 1) / 2, *gp = X + N * L, *gm = gp + L, *fd = gm + L, *x = fd + L, *ax = x + N,
         *w = ax + z.axes;
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  dm_eodd1h(H, d, ang, P, axes, xyz, atomw, coef, codes, n);
  dm_eodd1x(X, d, ang, P, axes, xyz, atomw, coef, codes, n);
  // Evaluates at the coordinates shifted by sk in k and sl in l; a negative index means no shift.
  // It starts from fresh copies each time, so shifts do not pile up, and the axes are adapted to
  // the moved atoms before the solve.
  auto value = [&](double* g, int64_t k, double sk, int64_t l, double sl) {
    for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
    for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    dm_x1b1(ax, x, codes, n);
    return eoa_at(g, w, d, ang, P, target, ax, x, atomw, coef, codes, n);
  };
  // Second differences divide by h^2, which scales the rounding error of the energy by 2^24 here;
  // the 2^-16 step of the other checks would scale it by 2^32.
  constexpr double h = 0x1p-12;
  const double e0 = value(nullptr, -1, 0, -1, 0);
  double dmax = 0, omax = 0;
  for (int64_t k = 0; k < N; ++k) {
    const double ep = value(gp, k, h, -1, 0), em = value(gm, k, -h, -1, 0), hk = H[k * (k + 1) / 2 + k];
    // 16777216 is 1 / h^2; the gradient difference below uses 2048 = 1 / (2h).
    const double dh = hk - (ep + em - 2 * e0) * 16777216;
    dmax = std::fmax(dmax, std::fabs(dh));
    std::printf("H(%2d) = %14.10lf (%13.10lf)\n", static_cast<int>(k + 1), hk, dh);
    double mx = 0;
    for (int64_t e = 0; e < L; ++e) {
      fd[e] = (gp[e] - gm[e]) * 2048;
      mx = std::fmax(mx, std::fabs(X[k * L + e] - fd[e]));
    }
    std::printf(" max=%5.0e\n", mx);
    if (L > 0) eoa_rows(X + k * L, fd, gp, L);
  }
  std::printf("max=%5.0e\n", dmax);
  for (int64_t l = 1; l < N; ++l)
    for (int64_t k = 0; k < l; ++k) {
      const double hv = H[l * (l + 1) / 2 + k];
      // Four-point mixed difference, (E++ - E-+ - E+- + E--) / (4 h^2), with both coordinates
      // shifted in every evaluation.
      const double f = (value(nullptr, k, h, l, h) - value(nullptr, k, -h, l, h) - value(nullptr, k, h, l, -h) +
                        value(nullptr, k, -h, l, -h)) *
                       0.25 * 16777216;
      omax = std::fmax(omax, std::fabs(hv - f));
      std::printf("H(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), static_cast<int>(l + 1), hv, hv - f);
    }
  std::printf("max=%5.0e\n", omax);
  arena_free(H);
}

void dm_odd1x_test(const double* d, const double* ang, const double* axes, const double* xyz, const double* coef,
                   const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h6 = 6 * int64_t{z.h}, N = 3 * int64_t{n};
  const int64_t size = N * h6 + 7 * h6 + N + z.axes + 1;
  double* OX = arena_alloc<double>(size);
  double *O = OX + N * h6, *Op = O + h6, *Om = Op + h6, *fd = Om + h6, *G = fd + h6, *Gp = G + h6, *Gm = Gp + h6,
         *x = Gm + h6, *ax = x + N;
  for (int64_t e = 0; e < size; ++e) OX[e] = 0;
  dm_odd1x(OX, d, ang, axes, xyz, codes, n);
  dm_odd1(O, d, ang, axes, xyz, codes, n);
  // The angles are not re-solved, so the differences match dm_odd1x alone, without the
  // angle-following part that eoa_coords adds. Ov and Gv are cleared on each call because dm_eoa
  // adds.
  auto at = [&](double* Ov, double* Gv, int64_t k, double t) {
    for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
    for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
    x[k] += t;
    dm_x1b1(ax, x, codes, n);
    for (int64_t e = 0; e < h6; ++e) Ov[e] = Gv[e] = 0;
    dm_odd1(Ov, d, ang, ax, x, codes, n);
    dm_eoa(nullptr, Gv, Ov, coef, codes, n);
  };
  constexpr double h = 0x1p-16;
  for (int64_t k = 0; k < N; ++k) {
    at(Op, Gp, k, h);
    at(Om, Gm, k, -h);
    double mx = 0;
    for (int64_t e = 0; e < h6; ++e) {
      fd[e] = (Op[e] - Om[e]) * 32768;
      mx = std::fmax(mx, std::fabs(OX[k * h6 + e] - fd[e]));
    }
    std::printf("max=%5.0e\n", mx);
    eoa_rows(OX + k * h6, fd, Op, h6);
    for (int64_t e = 0; e < h6; ++e) G[e] = 0;
    // Taking the analytic column of OX as the direction tests dm_eoaxx against differences of the
    // dm_eoa gradient at the displaced O. Gp and Gm are still intact, since the rows printed above
    // reused Op.
    dm_eoaxx(G, OX + k * h6, O, coef, codes, n);
    mx = 0;
    for (int64_t e = 0; e < h6; ++e) {
      fd[e] = (Gp[e] - Gm[e]) * 32768;
      mx = std::fmax(mx, std::fabs(G[e] - fd[e]));
    }
    std::printf("max=%5.0e\n", mx);
    eoa_rows(G, fd, Op, h6);
  }
  arena_free(OX);
}

}  // namespace qv
