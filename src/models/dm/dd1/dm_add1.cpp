// The atomic stage of the dd1 map: the per-atom solve of block and angle
// (dm_qcdd11) from the atom's 20 pair sums and its derivatives through the
// implicit function of the atomic block function (dm_Xdda11, dm_zdda11,
// dm_zzdda11), and the derived blocks. The reference of the m-th four-orbital atom k is
// (W[n + 3m] / W[k]) (W[n + 3m + 1], W[n + 3m + 2]). Tested by
// tests/models/dm/atomic_stage_test.cpp against re-solved differences.
#include "models/dm/dd1/dm_add1.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/electronic/dm_fdda11.hpp"
#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_qcdd11.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The reference vector of the m-th four-orbital atom k.
void reference(double* g, const double* W, int n, int k, int m) {
  // W starts with n per-atom values, followed by three values for each four-orbital atom, so k
  // counts all atoms while m counts the four-orbital ones. With n = 3, k = 2 and m = 1 the factor
  // is W[6] / W[2] and the vector comes from W[7] and W[8]. W[k] must not be zero.
  const double f = W[n + 3 * m] / W[k];
  g[0] = f * W[n + 3 * m + 1];
  g[1] = f * W[n + 3 * m + 2];
}

// T = P - I.
void shifted(double* T, const double* P) {
  for (int e = 0; e < 10; ++e) T[e] = P[e];
  // A block is the packed lower triangle of a symmetric 4 x 4 matrix, element (i, j) at i (i + 1)
  // / 2 + j, which puts the diagonal at 0, 2, 5 and 9.
  for (const int e : {0, 2, 5, 9}) T[e] -= 1;
}

}  // namespace

void dm_add1(double* ang, double* P, const double* S, const double* tau, const double* W, const int32_t* codes,
             double tol, int n, int maxit) {
  // The block offset o advances in the loop header, so the early continue cannot skip it; it reads
  // codes[a] before a moves on. m advances only at the end of the four-orbital path. The other
  // routines here walk the atoms in the same way.
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      // The block of a one-orbital atom is tau whatever its pair sums are, which is why the
      // derivative routines below give zero for it or skip it.
      P[o] = tau[a];
      continue;
    }
    double g[2];
    reference(g, W, n, a, m);
    double* cs = ang + 2 * m;
    // The atom's pair sums start at twice its block offset: ten elements of the angle-free part,
    // then ten of the part weighted by the angle.
    if (dm_qcdd11(cs, P + o, S + 2 * o, S + 2 * o + 10, g, maxit, tau[a], tol) != 0) {
      // ang stores the cosine first and the sine second; the message prints the sine first and
      // counts atoms from 1.
      std::printf("a(%d) = %11.8lf,%11.8lf\n", a + 1, cs[1], cs[0]);
      stop();
    }
    ++m;
  }
}

// The results are overwritten, not added. Each four-orbital atom depends on its own 20 pair sums
// only, so the whole Jacobian is a set of separate 11 x 20 pieces, built once per atom and applied
// to all k directions.
void dm_axdd1(double* dang, double* dP, const double* dS, const double* ang, const double* P, const double* S,
              const double* W, const int32_t* codes, int n, int k) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, h2 = 2 * int64_t{z.h};
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      // dang has no entry for a one-orbital atom, so only the block change needs its zero.
      if (dP)
        for (int v = 0; v < k; ++v) dP[v * h + o] = 0;
      continue;
    }
    double g[2], T[10], u[20], U[200];
    reference(g, W, n, a, m);
    shifted(T, P + o);
    dm_Xdda11(u, U, T, S + 2 * o, ang + 2 * m, g, 1, a);
    for (int v = 0; v < k; ++v) {
      const double* d = dS + v * h2 + 2 * o;
      double s = 0;
      for (int j = 0; j < 20; ++j) s += u[j] * d[j];
      dang[int64_t{v} * z.n1 + m] = s;
      if (!dP) continue;
      for (int e = 0; e < 10; ++e) {
        double t = 0;
        // U holds one column of ten block elements for each of the 20 pair sums; column j starts
        // at 10 j.
        for (int j = 0; j < 20; ++j) t += U[10 * j + e] * d[j];
        dP[v * h + o + e] = t;
      }
    }
    ++m;
  }
}

// This is the transpose of dm_axdd1 and adds to gS, so the caller clears it. One-orbital atoms add
// nothing because their blocks do not depend on S.
void dm_aydd1(double* gS, const double* gang, const double* gP, const double* ang, const double* P, const double* S,
              const double* W, const int32_t* codes, int n, int k) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, h2 = 2 * int64_t{z.h};
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) continue;
    double g[2], T[10];
    reference(g, W, n, a, m);
    shifted(T, P + o);
    // For a single vector the contracted derivative is taken directly, without forming the 10 x 20
    // matrix. For several vectors that matrix is built once per atom and reused for each of them.
    if (k == 1) {
      double r[20];
      dm_zdda11(r, gP + o, gang + m, T, S + 2 * o, ang + 2 * m, g, a);
      for (int j = 0; j < 20; ++j) gS[2 * o + j] += r[j];
    } else {
      double u[20], U[200];
      dm_Xdda11(u, U, T, S + 2 * o, ang + 2 * m, g, -1, a);
      for (int v = 0; v < k; ++v) {
        const double* G = gP + v * h + o;
        const double ga = gang[int64_t{v} * z.n1 + m];
        double* out = gS + v * h2 + 2 * o;
        for (int j = 0; j < 20; ++j) {
          double t = ga * u[j];
          for (int e = 0; e < 10; ++e) t += U[10 * j + e] * G[e];
          out[j] += t;
        }
      }
    }
    ++m;
  }
}

void dm_ayxdd1(double* oS, const double* dS, const double* gang, const double* gP, const double* ang, const double* P,
               const double* S, const double* W, const int32_t* codes, int n, int k) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h2 = 2 * int64_t{z.h};
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) continue;
    double g[2], T[10], H[210];
    reference(g, W, n, a, m);
    shifted(T, P + o);
    // gang and gP are a single vector here, so one symmetric 20 x 20 second-derivative matrix per
    // atom serves all k directions. It is stored as a packed lower triangle of 210 elements.
    dm_zzdda11(H, gP + o, gang + m, T, S + 2 * o, ang + 2 * m, g, a);
    for (int v = 0; v < k; ++v) {
      const double* d = dS + v * h2 + 2 * o;
      double* out = oS + v * h2 + 2 * o;
      for (int i = 0; i < 20; ++i) {
        double t = 0;
        // Only the lower triangle exists, so the larger index has to be the row: i = 3, j = 5
        // reads element 5 * 6 / 2 + 3 = 18.
        for (int j = 0; j < 20; ++j) t += H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * d[j];
        // Second derivatives over stored elements into the trace convention.
        const int e = i % 10;
        // An off-diagonal element is stored once but counts twice in a trace, so its derivative is
        // halved. i % 10 applies the same test to both blocks: i = 12 gives 2, a diagonal element,
        // and i = 13 gives 3, which is halved.
        out[i] += (e == 0 || e == 2 || e == 5 || e == 9) ? t : 0.5 * t;
      }
    }
    ++m;
  }
}

void dm_ddc1(double* C, const double* S, const double* ang, const int32_t* codes, int n) {
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      C[o] = S[2 * o];
      continue;
    }
    const double c = ang[2 * m], s = ang[2 * m + 1];
    // With c and s the cosine and sine of phi, the weights are cos^2(phi/2), sin(phi/2) cos(phi/2)
    // and sin^2(phi/2); c = 0, s = 1 makes all three 1/2. This call sets C, so it has to come
    // before the loop that adds the angle-free part.
    dm_m4s(C + o, S + 2 * o + 10, (1 + c) / 2, s / 2, (1 - c) / 2);
    for (int e = 0; e < 10; ++e) C[o + e] += S[2 * o + e];
    ++m;
  }
}

void dm_ddcx1(double* dC, const double* dS, const double* dang, const double* S, const double* ang,
              const int32_t* codes, int n) {
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      dC[o] = dS[2 * o];
      continue;
    }
    const double c = ang[2 * m], s = ang[2 * m + 1], d = dang[m];
    dm_m4s(dC + o, dS + 2 * o + 10, (1 + c) / 2, s / 2, (1 - c) / 2);
    for (int e = 0; e < 10; ++e) dC[o + e] += dS[2 * o + e];
    // This is the product-rule term for the angle. dang is a change of phi itself, one number per
    // atom, so the weights change by -s/2, c/2 and s/2 times d. The accumulating form keeps the dS
    // terms already in dC.
    dm_m4sa(dC + o, S + 2 * o + 10, -s / 2 * d, c / 2 * d, s / 2 * d);
    ++m;
  }
}

void dm_ddcy1(double* gS, double* gang, const double* G, const double* S, const double* ang, const int32_t* codes,
              int n) {
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      gS[2 * o] += G[o];
      continue;
    }
    const double c = ang[2 * m], s = ang[2 * m + 1];
    // The weighting is carried over to the gradient with the same three weights, while the
    // angle-free part below passes G through unchanged.
    dm_m4sa(gS + 2 * o + 10, G + o, (1 + c) / 2, s / 2, (1 - c) / 2);
    for (int e = 0; e < 10; ++e) gS[2 * o + e] += G[o + e];
    gang[m] += dm_m4t(S + 2 * o + 10, G + o, -s / 2, c / 2, s / 2);
    ++m;
  }
}

void dm_ddcyx1(double* oS, double* oang, const double* dS, const double* dang, const double* G, const double* S,
               const double* ang, const int32_t* codes, int n) {
  for (int a = 0, o = 0, m = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    // For a one-orbital atom C is linear in S and has no angle, so the derivative at fixed G is
    // zero.
    if (codes[a] == 0) continue;
    const double c = ang[2 * m], s = ang[2 * m + 1], d = dang[m];
    dm_m4sa(oS + 2 * o + 10, G + o, -s / 2 * d, c / 2 * d, s / 2 * d);
    // The angle gradient changes in two ways: through dS at the first-derivative weights, and
    // through d at the second-derivative weights -c/2, -s/2 and c/2. The angle-free block gets no
    // term because its weight is constant.
    oang[m] += dm_m4t(dS + 2 * o + 10, G + o, -s / 2, c / 2, s / 2) +
               dm_m4t(S + 2 * o + 10, G + o, -c / 2 * d, -s / 2 * d, c / 2 * d);
    ++m;
  }
}

void dm_ayxdd1_test(const double* dS, const double* gang, const double* gP, const double* ang, const double* P,
                    const double* S, const double* tau, const double* W, const int32_t* codes, int n, int k) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h2 = 2 * int64_t{z.h}, na = 2 * int64_t{z.n1};
  const bool unit = k < 1;
  const int nk = unit ? static_cast<int>(h2) : k;
  // One allocation holds X and Y (nk vectors each), gp, gm and Sm (one vector each), the angles
  // and the blocks. The pointers below cut it in this order, and freeing X releases everything.
  double* X = arena_alloc<double>(2 * nk * h2 + 3 * h2 + na + z.h);
  double* Y = X + nk * h2;
  double* gp = Y + nk * h2;
  double* gm = gp + h2;
  double* Sm = gm + h2;  // the moved pair sums, then the solution's angles and blocks
  double* am = Sm + h2;
  double* Pm = am + na;
  for (int64_t e = 0; e < nk * h2; ++e) {
    // In unit mode X is the h2 x h2 identity, whose ones lie h2 + 1 elements apart.
    X[e] = unit ? (e % (h2 + 1) == 0 ? 1.0 : 0.0) : dS[e];
    Y[e] = 0;
  }
  dm_ayxdd1(Y, X, gang, gP, ang, P, S, W, codes, n, nk);
  std::puts("X:");
  prmat(X, static_cast<int>(h2), nk, 0);
  std::puts("Y:");
  prmat(Y, static_cast<int>(h2), nk, 0);
  for (int v = 0; v < nk; ++v) {
    for (const auto& [out, step] : {std::pair{gp, 0x1p-16}, std::pair{gm, -0x1p-16}}) {
      for (int64_t e = 0; e < h2; ++e) {
        Sm[e] = S[e] + step * X[v * h2 + e];
        out[e] = 0;
      }
      // Both displaced solves start again from the reference angles and blocks, so the minus side
      // does not inherit the result of the plus side.
      for (int64_t e = 0; e < na; ++e) am[e] = ang[e];
      for (int e = 0; e < z.h; ++e) Pm[e] = P[e];
      // The tolerance has to be far below the step, because the quotient below magnifies any solve
      // error by 32768: 2^-48 grows to 2^-33, about 1e-10.
      dm_add1(am, Pm, Sm, tau, W, codes, 0x1p-48, n, 32);
      dm_aydd1(out, gang, gP, am, Pm, Sm, W, codes, n, 1);
    }
    const double* a = Y + v * h2;
    double dmax = 0;
    for (int64_t e = 0; e < h2; ++e) {
      // The two points lie 2 * 2^-16 = 2^-15 apart, so dividing by the distance is multiplying by
      // 32768. gp then holds the quotient and gm the deviation from the analytic vector.
      gp[e] = (gp[e] - gm[e]) * 32768;
      gm[e] = a[e] - gp[e];
      dmax = std::fmax(dmax, std::fabs(gm[e]));
    }
    std::printf("max=%5.0e\n", dmax);
    prmat(a, 1, static_cast<int>(h2), 0);
    prmat(gp, 1, static_cast<int>(h2), 0);
    prmat(gm, 1, static_cast<int>(h2), 0);
  }
  arena_free(X);
}

}  // namespace qv
