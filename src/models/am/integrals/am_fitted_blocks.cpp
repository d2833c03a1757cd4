// Fitted two-centre blocks: the local block V of each shell pair from the
// radial values of its fits (am_vmmij between two atoms, am_vmmiij for one
// atom in an axial field), rotated by the harmonic rotations T_l of the
// frame of X = Ra - Rb: B = T_la^T V T_lb. Derivatives by X_k:
//   dT_la^T V T_lb + T_la^T V dT_lb + (X_k / r) T_la^T V' T_lb,
// V' the local block of the radial derivatives. V is unchanged by turns
// about the axis, so B does not depend on the frame's choice of e1.
// The three-centre term: the same rotation of the local block of
// am_vmmijk, whose values are triple fits at the triangle variables t, s, r
// of (a, b, c) and whose transverse position (x, y) is that of c about the
// pair's midpoint in the pair frame; its derivatives add the chain rule
// through t, s, r, x and y to that of the frame.
// Tests: tests/models/am/am_fitted_blocks_test.cpp (central differences,
// rigid rotations and translations, the record counts).
#include "models/am/integrals/am_fitted_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/three_centre_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The highest shell degree sizes the stack arrays below: a shell of degree l has 2l + 1 functions,
// so kSide = 7 covers l = 3. Raising the degree also means extending the 1 + 9 + 25 + 49 of the
// rotation stores.
constexpr int kMaxDegree = 3;
constexpr int kSide = 2 * kMaxDegree + 1;
// Displacement in bohr of the central differences in the two derivative printouts; the derivative
// blocks themselves are analytic.
constexpr double kStep = 1e-4;

// out (leading dimension ld, at row r0, column c0) = Ta^T V Tb, and its
// transpose at (c0, r0) when mirror is set.
void rotate_into(double* out, int ld, int r0, int c0, bool mirror, const double* Ta, const double* V, const double* Tb,
                 int na, int nb, double scale, bool add) {
  // The product is taken in two steps, W = V Tb and then Ta^T W. The matrices are stored with the
  // row index fastest, and W is local, so out is written only in the second step.
  double W[kSide * kSide];
  for (int Q = 0; Q < nb; ++Q)
    for (int p = 0; p < na; ++p) {
      double s = 0.0;
      for (int q = 0; q < nb; ++q) s += V[p + na * q] * Tb[q + nb * Q];
      W[p + na * Q] = s;
    }
  for (int Q = 0; Q < nb; ++Q)
    for (int P = 0; P < na; ++P) {
      double s = 0.0;
      for (int p = 0; p < na; ++p) s += Ta[p + na * P] * W[p + na * Q];
      s *= scale;
      double& at = out[r0 + P + ld * (c0 + Q)];
      at = add ? at + s : s;
      // The mirror copies the accumulated element, not just this call's share. In a sum of several
      // calls it is therefore enough to set mirror on the last one. The transposed position uses
      // the same ld, which requires a square output block.
      if (mirror) out[c0 + Q + ld * (r0 + P)] = at;
    }
}

}  // namespace

void am_pFij(double* out, const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode,
             int deriv) {
  // Mode 0 takes la = lb, so the test of lb covers both sets there.
  if (lb < 0 || (la < 0 && mode != 0)) return;
  const int ld = (la + 1) * (la + 1), size = ld * (lb + 1) * (lb + 1);
  const double X[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
  const int nd = deriv != 0 ? 1 : 0, nb = deriv != 0 ? 4 : 1;
  double frame[36];
  Axyz2c(frame, X, nd);
  const int L = std::max(la, lb);
  // One slot per degree 0 .. 3, with room for the (2l+1) x (2l+1) rotation followed by its three
  // derivatives by X. Without derivatives nb = 1 and the matrices lie closer together, so T[l]
  // must be used instead of fixed offsets.
  double store[4 * (1 + 9 + 25 + 49)];
  double* T[kMaxDegree + 1];
  for (int l = 0, at = 0; l <= std::min(L, kMaxDegree); ++l) {
    T[l] = store + at;
    at += nb * (2 * l + 1) * (2 * l + 1);
  }
  rotCll(T, frame, L, nd);
  // Running index into fits, advanced once per shell pair, so the loop order is part of the
  // table's format. For la = lb = 1 the two-atom mode reads 1 + 1 + 1 + 2 = 5 records, while mode
  // 0 skips the pair a = 1, b = 0 and reads 4.
  int record = 0;
  for (int b = 0; b <= lb; ++b) {
    const int top = mode != 0 ? la : b;
    for (int a = 0; a <= top; ++a) {
      // min(a, b) + 1 counts the |m| values that both shells share. It is also the number of
      // degrees from |a - b| to a + b in steps of two, so one count serves all modes: a = 1, b = 2
      // gives 2 either way (|m| = 0, 1 or degrees 1, 3).
      const int n = std::min(a, b) + 1, na = 2 * a + 1, nbb = 2 * b + 1;
      double v[kMaxDegree + 1], dv[kMaxDegree + 1];
      for (int k = 0; k < n; ++k) {
        const AmPairFit fit = am_pair_fit(fits + amd::kFitBytes * (record + k));
        am_ufij(&v[k], deriv != 0 ? &dv[k] : nullptr, fit, r);
      }
      record += n;
      double V[kSide * kSide], dV[kSide * kSide];
      if (mode > 0) {
        am_vmmij(V, v, a, b);
        if (deriv != 0) am_vmmij(dV, dv, a, b);
      } else {
        am_vmmiij(V, v, a, b, a + b);
        if (deriv != 0) am_vmmiij(dV, dv, a, b, a + b);
      }
      // In mode 0 only a <= b is computed, and the mirror fills the other triangle of shell pairs.
      // A pair with a = b already writes its whole square and needs no mirror.
      const bool mirror = mode == 0 && a != b;
      const int sa = na * na, sb = nbb * nbb;
      if (deriv == 0) {
        rotate_into(out, ld, a * a, b * b, mirror, T[a], V, T[b], na, nbb, 1.0, false);
        continue;
      }
      // Product rule, one output block per component of X. The first call overwrites what out held
      // and the next two add, so their order matters; only the last one mirrors, when the sum is
      // complete.
      for (int k = 0; k < 3; ++k) {
        double* o = out + size * k;
        rotate_into(o, ld, a * a, b * b, false, T[a] + sa * (k + 1), V, T[b], na, nbb, 1.0, false);
        rotate_into(o, ld, a * a, b * b, false, T[a], V, T[b] + sb * (k + 1), na, nbb, 1.0, true);
        // X[k] / r is the derivative of r by Ra_k, so derivatives need two distinct positions.
        rotate_into(o, ld, a * a, b * b, mirror, T[a], dV, T[b], na, nbb, X[k] / r, true);
      }
    }
  }
}

// The block may be rectangular. With la = 2 and lb = 1 it is 9 x 4: values[0] goes to element
// (0,0), values[1] to (1,1) .. (3,3), and the five rows of degree 2 stay zero. A set of degree -1
// has no functions, so nothing is written.
void am_pFii(double* out, const double* values, int la, int lb) {
  const int na = (la + 1) * (la + 1), nb = (lb + 1) * (lb + 1);
  for (int i = 0; i < na * nb; ++i) out[i] = 0.0;
  for (int l = 0; l <= std::min(la, lb); ++l)
    for (int p = l * l; p < (l + 1) * (l + 1); ++p) out[p + na * p] = values[l];
}

void am_pFij_test(const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode) {
  const int na = (la + 1) * (la + 1), nb = (lb + 1) * (lb + 1), size = na * nb;
  // One allocation holds the three analytic blocks, then the two displaced ones; freeing analytic
  // releases all five.
  double* analytic = arena_alloc<double>(5 * size);
  double *plus = analytic + 3 * size, *minus = plus + size;
  am_pFij(analytic, Ra, Rb, fits, la, lb, mode, 1);
  double R[3] = {Ra[0], Ra[1], Ra[2]};
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k) {
    R[k] = Ra[k] + kStep;
    am_pFij(plus, R, Rb, fits, la, lb, mode, 0);
    R[k] = Ra[k] - kStep;
    am_pFij(minus, R, Rb, fits, la, lb, mode, 0);
    // Resetting from Ra leaves the other components undisplaced, without rounding residue, when
    // the next one is moved.
    R[k] = Ra[k];
    for (int i = 0; i < size; ++i) plus[i] = (plus[i] - minus[i]) * (0.5 / kStep);
    std::printf("F%c:\n", axis[k]);
    prmat(analytic + size * k, na, nb, 0);
    std::printf("F%c':\n", axis[k]);
    prmat(plus, na, nb, 0);
  }
  arena_free(analytic);
}

namespace {

// Largest number of radial values of one degree pair, (a + 1) + b(2a + 1) at a = b = 3, which is 4
// + 21 = 25.
constexpr int kMaxTripleValues = (kMaxDegree + 1) + kMaxDegree * kSide;

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void am_pFijk(double* out, const double* Ra, const double* Rb, const double* Rc, const unsigned char* fits, int La,
              int Lb, int deriv) {
  if (La < 0 || Lb < 0) return;
  const int ld = (La + 1) * (La + 1), size = ld * (Lb + 1) * (Lb + 1);
  double X[3], AC[3], BC[3], u[3];
  for (int q = 0; q < 3; ++q) {
    X[q] = Ra[q] - Rb[q];
    AC[q] = Ra[q] - Rc[q];
    BC[q] = Rb[q] - Rc[q];
    // Position of c from the midpoint of a and b. Since e1 and e2 are perpendicular to X, the
    // choice of origin on the axis does not change x and y, but the factors 0.5 in their
    // derivatives below belong to this choice.
    u[q] = Rc[q] - 0.5 * (Ra[q] + Rb[q]);
  }
  const double r = std::sqrt(dot3(X, X)), rac = std::sqrt(dot3(AC, AC)), rbc = std::sqrt(dot3(BC, BC));
  // By the triangle inequality t lies in [-1, 1] and s >= 0, with s = 0 when c is on the segment
  // between a and b. For r = 4, rac = 3, rbc = 5: t = 2 / 4 = 0.5 and s = 0.5 (3 + 5 - 4) = 2.
  const double t = (rbc - rac) / r, s = 0.5 * (rac + rbc - r);
  const int nd = deriv != 0 ? 1 : 0, nb = deriv != 0 ? 4 : 1;
  double frame[36];
  Axyz2c(frame, X, nd);
  const double *e1 = frame, *e2 = frame + 3;
  const double x = dot3(e1, u), y = dot3(e2, u);
  const int L = std::max(La, Lb);
  double store[4 * (1 + 9 + 25 + 49)];
  double* T[kMaxDegree + 1];
  for (int l = 0, at = 0; l <= std::min(L, kMaxDegree); ++l) {
    T[l] = store + at;
    at += nb * (2 * l + 1) * (2 * l + 1);
  }
  rotCll(T, frame, L, nd);
  // Derivatives of s, t, x and y by Ra_q (a) and Rb_q (b).
  double sa[3], sb[3], ta[3], tb[3], xa[3], xb[3], ya[3], yb[3];
  if (deriv != 0)
    for (int q = 0; q < 3; ++q) {
      // Moving a changes rac and r but not rbc; moving b changes rbc and r but not rac. The X
      // terms change sign between the two because X = Ra - Rb. The divisions require c to coincide
      // with neither atom.
      sa[q] = 0.5 * (AC[q] / rac - X[q] / r);
      sb[q] = 0.5 * (BC[q] / rbc + X[q] / r);
      ta[q] = (-AC[q] / rac - t * X[q] / r) / r;
      tb[q] = (BC[q] / rbc + t * X[q] / r) / r;
      // The frame's derivative by X_q follows the frame itself as nine more values, in the same
      // vector order. A move of b turns the frame the opposite way, hence the minus before dot3 in
      // xb and yb, while the midpoint shifts by half the step for either atom.
      const double* de1 = frame + 9 * (q + 1);
      const double* de2 = de1 + 3;
      xa[q] = dot3(de1, u) - 0.5 * e1[q];
      xb[q] = -dot3(de1, u) - 0.5 * e1[q];
      ya[q] = dot3(de2, u) - 0.5 * e2[q];
      yb[q] = -dot3(de2, u) - 0.5 * e2[q];
    }
  int record = 0;
  for (int b = 0; b <= Lb; ++b)
    for (int a = 0; a <= La; ++a) {
      // The count equals (a + 1)(b + 1) + ab, the number of harmonic pairs that are even under
      // reflection in the plane of the three atoms. For a = b = 1 that is 5 of the 9 elements.
      const int na = 2 * a + 1, nbb = 2 * b + 1, n = (a + 1) + b * (2 * a + 1);
      double v[kMaxTripleValues], vt[kMaxTripleValues], vs[kMaxTripleValues], vr[kMaxTripleValues];
      for (int k = 0; k < n; ++k) {
        AmTripleFit fit;
        am_triple_fit(&fit, fits + amd::kTripleFitBytes * (record + k));
        if (deriv != 0)
          am_ufijk(&v[k], &vt[k], &vs[k], &vr[k], fit, t, s, r);
        else
          am_ufijk(&v[k], nullptr, nullptr, nullptr, fit, t, s, r);
      }
      record += n;
      double V[kSide * kSide];
      am_vmmijk(V, v, a, b, x, y);
      if (deriv == 0) {
        rotate_into(out, ld, a * a, b * b, false, T[a], V, T[b], na, nbb, 1.0, false);
        continue;
      }
      // W_z = T_a^T V_z T_b for z = t, s, r, x, y, each a dense nab block.
      const int nab = na * nbb, sa2 = na * na, sb2 = nbb * nbb;
      // The index order t, s, r, x, y is relied on by the sums for ga and gb below. The first
      // three blocks reuse the assembly of V with differentiated radial values; the last two keep
      // v and differentiate by the transverse position.
      double Vz[5][kSide * kSide], W[5][kSide * kSide];
      am_vmmijk(Vz[0], vt, a, b, x, y);
      am_vmmijk(Vz[1], vs, a, b, x, y);
      am_vmmijk(Vz[2], vr, a, b, x, y);
      am_vmmijkx(Vz[3], Vz[4], v, a, b, x, y);
      // These rotated blocks do not depend on the component or on which atom moves, so they are
      // formed once and reused for all six derivatives.
      for (int z = 0; z < 5; ++z) rotate_into(W[z], na, 0, 0, false, T[a], Vz[z], T[b], na, nbb, 1.0, false);
      for (int q = 0; q < 3; ++q) {
        double D[kSide * kSide];
        rotate_into(D, na, 0, 0, false, T[a] + sa2 * (q + 1), V, T[b], na, nbb, 1.0, false);
        rotate_into(D, na, 0, 0, false, T[a], V, T[b] + sb2 * (q + 1), na, nbb, 1.0, true);
        // D now holds everything that depends on the positions through X alone: the turning of
        // both rotations and the explicit r dependence.
        for (int i = 0; i < nab; ++i) D[i] += X[q] / r * W[2][i];
        double* oa = out + size * q;
        double* ob = out + size * (q + 3);
        for (int Q = 0; Q < nbb; ++Q)
          for (int P = 0; P < na; ++P) {
            const int i = P + na * Q;
            // The X part enters with opposite signs for a and b, whereas the parts through s, t, x
            // and y have their own factors for each atom. In the sum of both derivatives the X
            // part cancels, which leaves the negative of the derivative by Rc.
            const double common = D[i];
            const double ga = sa[q] * W[1][i] + ta[q] * W[0][i] + xa[q] * W[3][i] + ya[q] * W[4][i];
            const double gb = sb[q] * W[1][i] + tb[q] * W[0][i] + xb[q] * W[3][i] + yb[q] * W[4][i];
            oa[a * a + P + ld * (b * b + Q)] = common + ga;
            ob[a * a + P + ld * (b * b + Q)] = -common + gb;
          }
      }
    }
}

void am_pFijk_test1(const double* Ra, const double* Rb, const double* Rc, const unsigned char* fits, int La, int Lb) {
  if (La < 0 || Lb < 0) return;
  const int na = (La + 1) * (La + 1), nb = (Lb + 1) * (Lb + 1), size = na * nb;
  double* analytic = arena_alloc<double>(8 * size);
  double *plus = analytic + 6 * size, *minus = plus + size;
  am_pFijk(analytic, Ra, Rb, Rc, fits, La, Lb, 1);
  const char axis[3] = {'x', 'y', 'z'}, atom[2] = {'i', 'j'};
  for (int c = 0; c < 6; ++c) {
    double A[3] = {Ra[0], Ra[1], Ra[2]}, B[3] = {Rb[0], Rb[1], Rb[2]};
    // The first three blocks belong to a and the last three to b, matching the output order of
    // am_pFijk. A and B are fresh copies in each pass, so no displacement carries over.
    double* moved = c < 3 ? A : B;
    moved[c % 3] += kStep;
    am_pFijk(plus, A, B, Rc, fits, La, Lb, 0);
    moved[c % 3] -= 2 * kStep;
    am_pFijk(minus, A, B, Rc, fits, La, Lb, 0);
    // Here plus becomes numerical minus analytic, so the second matrix printed should be close to
    // zero, unlike in am_pFij_test, which prints the numerical derivative itself.
    for (int i = 0; i < size; ++i) plus[i] = (plus[i] - minus[i]) * (0.5 / kStep) - analytic[size * c + i];
    std::printf("F%c%c:\n", axis[c % 3], atom[c / 3]);
    prmat(analytic + size * c, na, nb, 0);
    std::printf("d:\n");
    prmat(plus, na, nb, 0);
  }
  arena_free(analytic);
}

void am_pFijk_test(const double* Ra, const double* Rb, const double* Rc, const unsigned char* ea,
                   const unsigned char* eb, const unsigned char* ec, const unsigned char* triple) {
  std::printf("(%d,%d;%d)\n", amd::get_i(ea, amd::kZ), amd::get_i(eb, amd::kZ), amd::get_i(ec, amd::kZ));
  const int lo[2] = {amd::get_i(ea, amd::kL), amd::get_i(ea, amd::kLv)};
  const int lj[2] = {amd::get_i(eb, amd::kL), amd::get_i(eb, amd::kLv)};
  const auto dist = [](const double* p, const double* q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
  };
  const double r = dist(Ra, Rb), rac = dist(Ra, Rc), rbc = dist(Rb, Rc), t = (rbc - rac) / r;
  // Distance of c from the axis, from the three side lengths alone. The clamp at zero keeps
  // rounding from giving a negative root argument when the atoms are collinear.
  const double rho = std::sqrt(std::max(0.0, ((rac + rbc) * (rac + rbc) - r * r) / 4 * (1 - t * t)));
  // The axis is z with a at +r/2 and b at -r/2, and c lies in the xz plane. For r = 4, rac = 3,
  // rbc = 5: rho = sqrt(12 * 0.75) = 3 and z = (25 - 9) / 8 = 2, which is again 3 from a and 5
  // from b.
  const double standard[3][3] = {{0, 0, r / 2}, {0, 0, -r / 2}, {rho, 0, (rbc * rbc - rac * rac) / (2 * r)}};
  // Set pairs (a, b): oo, vo, ov, vv, as the table order of the triple block.
  const int seta[4] = {0, 1, 0, 1}, setb[4] = {0, 0, 1, 1};
  const char* names[4] = {"oo", "vo", "ov", "vv"};
  int64_t total = 0;
  for (int k = 0; k < 4; ++k)
    if (lo[seta[k]] >= 0 && lj[setb[k]] >= 0)
      total += int64_t{(lo[seta[k]] + 1) * (lo[seta[k]] + 1)} * (lj[setb[k]] + 1) * (lj[setb[k]] + 1);
  // Two passes with three blocks each (reference, fit, difference). The pointer at moves on
  // through both passes without being reset, and the size stays nonzero when no set pair is
  // present.
  double* blocks = arena_alloc<double>(2 * 3 * (total > 0 ? total : 1));
  double* at = blocks;
  for (int pass = 0; pass < 2; ++pass) {
    const double* A = pass == 0 ? Ra : standard[0];
    const double* B = pass == 0 ? Rb : standard[1];
    const double* C = pass == 0 ? Rc : standard[2];
    std::printf("ri=%9.6lf,%9.6lf,%9.6lf\n", A[0], A[1], A[2]);
    std::printf("rj=%9.6lf,%9.6lf,%9.6lf\n", B[0], B[1], B[2]);
    std::printf("rk=%9.6lf,%9.6lf,%9.6lf\n", C[0], C[1], C[2]);
    std::printf("rij=%9.6lf rik=%9.6lf rjk=%9.6lf\n", dist(A, B), dist(A, C), dist(B, C));
    for (int k = 0; k < 4; ++k) {
      const int la = lo[seta[k]], lb = lj[setb[k]];
      // A negative degree marks an absent set; the same test in the sum of sizes above keeps the
      // allocation in step with the blocks used.
      if (la < 0 || lb < 0) continue;
      const int na = (la + 1) * (la + 1), nb = (lb + 1) * (lb + 1), n = na * nb;
      double *ref = at, *fit = at + n, *diff = at + 2 * n;
      at += 3 * n;
      am_F0ijk(ref, A, B, C, ea, eb, 1.0, ec, seta[k], setb[k], 0);
      // The index k selects the table region as well as the sets, so seta, setb and names must
      // keep the region order of the triple block.
      am_pFijk(fit, A, B, C, triple + amd::triple_region(k), la, lb, 0);
      double dmax = 0.0;
      for (int i = 0; i < n; ++i) {
        diff[i] = fit[i] - ref[i];
        dmax = std::max(dmax, std::abs(diff[i]));
      }
      std::printf("F%s:\n", names[k]);
      prmat(ref, na, nb, 0);
      std::printf("max(%s)=%12.10lf\n", names[k], dmax);
      prmat(diff, na, nb, 0);
    }
  }
  arena_free(blocks);
}

}  // namespace qv
