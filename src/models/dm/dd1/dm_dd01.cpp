// Pair density blocks of the dd1 state and their forms. A block is the
// class-scaled projector (1, e)(1, e)^T, the class weights (a, b, g) of its
// s-s, s-p and p-p entries being t ((1 + c)/2, s/2, (1 - c)/2) and their
// derivatives in t and the angle; the perpendicular part is the frame block
// of dm_cdd11. Coordinate forms run on values with gradient and Hessian
// over R1 (dm_pair_jets.hpp). Tested by tests/models/dm/pair_sums_test.cpp
// against central differences and closed forms.
#include "models/dm/dd1/dm_dd01.hpp"

#include <cmath>

#include "models/dm/dd1/dm_pair_jets.hpp"

namespace qv {

namespace {

using namespace dd1_jets;

// One weight per entry class of a packed block: a for s-s, b for the three s-p elements, g for the
// six p-p elements. With c = 0.6, s = 0.8, t = 2, block_w gives (1.6, 0.8, 0.4). There a + g = t
// and a g = b^2, so the scaled block has trace t and rank one as long as c^2 + s^2 = 1 and e is a
// unit vector.
struct Class {
  double a, b, g;
};

// Weights of the block, of d/dt, d/dphi, d2/dt dphi and d2/dphi2.
Class block_w(double t, const double* cs) { return {t * (1 + cs[0]) / 2, t * cs[1] / 2, t * (1 - cs[0]) / 2}; }
// The block is linear in t, so these weights need no t and hold at t = 0 too; the second
// derivative in t is zero.
Class dt_w(const double* cs) { return {(1 + cs[0]) / 2, cs[1] / 2, (1 - cs[0]) / 2}; }
// From dc/dphi = -s and ds/dphi = c. For c = 0.6, s = 0.8, t = 2 the weights are (-0.8, 0.6, 0.8);
// a + g = 0, because the angle moves density between s and p at a fixed trace.
Class dphi_w(double t, const double* cs) { return {-t * cs[1] / 2, t * cs[0] / 2, t * cs[1] / 2}; }
Class dtphi_w(const double* cs) { return {-cs[1] / 2, cs[0] / 2, cs[1] / 2}; }
Class dphi2_w(double t, const double* cs) { return {-t * cs[0] / 2, -t * cs[1] / 2, t * cs[0] / 2}; }

// Element 0 must be tested first: its column is 0 as well, and it would otherwise take the s-p
// weight.
double weight(const Class& w, int k) { return k == 0 ? w.a : kCol[k] == 0 ? w.b : w.g; }

void scaled(double* B, const double* P, const Class& w) {
  for (int k = 0; k < 10; ++k) B[k] = weight(w, k) * P[k];
}

double wdot(const double* W, const double* P, const Class& w) {
  double s = 0;
  for (int k = 0; k < 10; ++k) s += kW[k] * W[k] * weight(w, k) * P[k];
  return s;
}

// <W, class-scaled P> over the elements that move (1..9).
Jet wdot(const double* W, const Jet* P, const Class& w) {
  Jet s;
  // Starts at 1 because the s-s element of the projector is constant. The value of the returned
  // jet therefore lacks the s-s term, and callers may read only its gradient and Hessian.
  for (int k = 1; k < 10; ++k) s = s + (kW[k] * W[k] * weight(w, k)) * P[k];
  return s;
}

}  // namespace

void dm_dd01(double* q1, double* B, const double* t, const double* cs, const double* R1, const double* R2) {
  double P[10];
  // Sign 1 gives e = (R1 - R2)/r, which points from the four-orbital atom at R2 to its partner.
  bond_projector(P, R1, R2, 1);
  q1[0] = t[0];
  scaled(B, P, block_w(t[0], cs));
}

void dm_dx01(double* q1, double* B, const double* dt, const double* dphi, const double* t, const double* cs,
             const double* R1, const double* R2) {
  double P[10];
  bond_projector(P, R1, R2, 1);
  const double h = dt ? dt[0] : 0, f = dphi[0];
  const Class a = dt_w(cs), b = dphi_w(t[0], cs);
  q1[0] = h;
  // The chain rule is applied to the three class weights, so the projector is scaled once. With a
  // null dt only the angle part remains and q1 is 0.
  scaled(B, P, {a.a * h + b.a * f, a.b * h + b.b * f, a.g * h + b.g * f});
}

void dm_dy01(double* gt, double* gphi, const double* w1, const double* W, const double* t, const double* cs,
             const double* R1, const double* R2) {
  double P[10];
  bond_projector(P, R1, R2, 1);
  // The transpose of dm_dx01: gt dt + gphi dphi equals w1 dq1 + <W, dB>. w1 enters gt alone, since
  // q1 = t does not depend on the angle.
  gt[0] = w1[0] + wdot(W, P, dt_w(cs));
  gphi[0] = wdot(W, P, dphi_w(t[0], cs));
}

void dm_dyx01(double* gt, double* gphi, const double* dt, const double* dphi, const double* w1, const double* W,
              const double* t, const double* cs, const double* R1, const double* R2) {
  (void)w1;
  double P[10];
  bond_projector(P, R1, R2, 1);
  const double h = dt ? dt[0] : 0, f = dphi[0];
  // The Hessian over (t, phi) is (0, tp; tp, pp). Its t-t entry vanishes by linearity, so dt
  // reaches only gphi, and w1 drops out because q1 has no second derivative.
  const double tp = wdot(W, P, dtphi_w(cs)), pp = wdot(W, P, dphi2_w(t[0], cs));
  gt[0] += tp * f;
  gphi[0] += tp * h + pp * f;
}

void dm_dd01x(double* X, const double* t, const double* cs, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  const Class w = block_w(t[0], cs);
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 10; ++m) X[10 * k + m] = weight(w, m) * P[m].g[k];
}

void dm_dy01x(double* Gt, double* Gphi, const double* W, const double* t, const double* cs, const double* R1,
              const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  // Jets of gt and gphi themselves; w1 is constant in R1 and so is not an argument here.
  const Jet a = wdot(W, P, dt_w(cs)), b = wdot(W, P, dphi_w(t[0], cs));
  for (int k = 0; k < 3; ++k) {
    Gt[k] = a.g[k];
    Gphi[k] = b.g[k];
  }
}

void dm_dd01g(double* g, const double* W, const double* t, const double* cs, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  const Jet c = wdot(W, P, block_w(t[0], cs));
  for (int k = 0; k < 3; ++k) g[k] = c.g[k];
}

void dm_dd01h(double* H, const double* W, const double* t, const double* cs, const double* R1, const double* R2) {
  Jet P[10];
  bond_projector(P, R1, R2, 1);
  const Jet c = wdot(W, P, block_w(t[0], cs));
  // The contraction depends on R1 - R2 alone, so the block for R2 twice equals these six numbers
  // and the mixed block is their negative.
  for (int k = 0; k < 6; ++k) H[k] = c.h[k];
}

namespace {

// The frame blocks u u^T, u w^T + w u^T, w w^T (p-p) as jets of R1.
struct Frame11 {
  // Pa and Pb are built with opposite signs of e, so they differ only in the s-p elements. F[v] is
  // the block that t[1 + v] multiplies.
  Jet Pa[10], Pb[10], F[3][10];
};

Frame11 frame11(const double* u0, const double* R1, const double* R2) {
  Frame11 f;
  Jet d[3], e[3], u[3], w[3];
  bond(d, e, R1, R2);
  // u0 is a constant, but its projection off the bond moves with R1, so u carries derivatives. w
  // needs both u and e and comes last.
  axis(u, u0, d);
  cross(w, u, e);
  axial(f.Pa, e, -1);
  axial(f.Pb, e, 1);
  for (int v = 0; v < 3; ++v) {
    // A unit t picks out one block: v = 1 gives t = (0, 0, 1, 0) and F[1] = u w^T + w u^T. The
    // axial slot t[0] stays 0.
    double t[4] = {0, 0, 0, 0};
    t[1 + v] = 1;
    perpendicular(f.F[v], t, u, w);
  }
  return f;
}

// The plain frame blocks at the given axis.
void frame_blocks(double F[3][10], const double* u, const double* R1, const double* R2) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double e[3] = {d[0] * ir, d[1] * ir, d[2] * ir};
  // w = u x e has unit length only if u is a unit vector perpendicular to the bond; u is taken as
  // given here, without the re-projection of frame11.
  const double w[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
  for (int k = 0; k < 10; ++k) {
    // The perpendicular part has no s component, so column 0 is zero.
    if (kCol[k] == 0) {
      F[0][k] = F[1][k] = F[2][k] = 0;
      continue;
    }
    const int a = kCart[kRow[k]], c = kCart[kCol[k]];
    F[0][k] = u[a] * u[c];
    F[1][k] = u[a] * w[c] + w[a] * u[c];
    F[2][k] = w[a] * w[c];
  }
}

// Pi of the values t[1..3] into C, or into both blocks.
void add_pi(double* Ba, double* Bb, double* C, const double F[3][10], const double* t) {
  for (int k = 0; k < 10; ++k) {
    // A null t means no perpendicular change: a given C is still overwritten, with zeros, while Ba
    // and Bb keep what they hold. t[0] is never read here.
    const double p = t ? t[1] * F[0][k] + t[2] * F[1][k] + t[3] * F[2][k] : 0;
    if (C) {
      C[k] = p;
    } else {
      // Adds to the blocks, so the axial parts must already be in place; scaled overwrites and has
      // to run before this.
      Ba[k] += p;
      Bb[k] += p;
    }
  }
}

// The weight of the perpendicular part: Wc or Wa + Wb.
void pi_weight(double* Wp, const double* Wa, const double* Wb, const double* Wc) {
  // Without a separate C the same Pi sits in both blocks, so its gradient collects both weights.
  // This mirrors the choice made in add_pi.
  for (int k = 0; k < 10; ++k) Wp[k] = Wc ? Wc[k] : Wa[k] + Wb[k];
}

}  // namespace

void dm_dd11(double* Ba, double* Bb, double* C, const double* t, const double* csa, const double* csb, const double* u,
             const double* R1, const double* R2) {
  double Pa[10], Pb[10], F[3][10];
  // Atom a sits at R1 and its partner lies along -e, hence the sign -1; b at R2 takes +1.
  bond_projector(Pa, R1, R2, -1);
  bond_projector(Pb, R1, R2, 1);
  frame_blocks(F, u, R1, R2);
  scaled(Ba, Pa, block_w(t[0], csa));
  scaled(Bb, Pb, block_w(t[0], csb));
  add_pi(Ba, Bb, C, F, t);
}

void dm_dx11(double* Ba, double* Bb, double* C, const double* dt, const double* dphia, const double* dphib,
             const double* t, const double* csa, const double* csb, const double* u, const double* R1,
             const double* R2) {
  double Pa[10], Pb[10], F[3][10];
  bond_projector(Pa, R1, R2, -1);
  bond_projector(Pb, R1, R2, 1);
  frame_blocks(F, u, R1, R2);
  const double h = dt ? dt[0] : 0;
  const Class a = dt_w(csa), pa = dphi_w(t[0], csa), b = dt_w(csb), pb = dphi_w(t[0], csb);
  // h is shared by both blocks, while each angle moves only the block of its own atom.
  scaled(Ba, Pa, {a.a * h + pa.a * dphia[0], a.b * h + pa.b * dphia[0], a.g * h + pa.g * dphia[0]});
  scaled(Bb, Pb, {b.a * h + pb.a * dphib[0], b.b * h + pb.b * dphib[0], b.g * h + pb.g * dphib[0]});
  // Pi is linear in t1..t3, so its derivative is the same map applied to dt.
  add_pi(Ba, Bb, C, F, dt);
}

void dm_dy11(double* gt, double* gphia, double* gphib, const double* Wa, const double* Wb, const double* Wc,
             const double* t, const double* csa, const double* csb, const double* u, const double* R1,
             const double* R2) {
  double Pa[10], Pb[10], F[3][10], Wp[10];
  bond_projector(Pa, R1, R2, -1);
  bond_projector(Pb, R1, R2, 1);
  frame_blocks(F, u, R1, R2);
  pi_weight(Wp, Wa, Wb, Wc);
  gt[0] = wdot(Wa, Pa, dt_w(csa)) + wdot(Wb, Pb, dt_w(csb));
  // The frame blocks carry no class scale, hence unit weights.
  for (int v = 0; v < 3; ++v) gt[1 + v] = wdot(Wp, F[v], {1, 1, 1});
  gphia[0] = wdot(Wa, Pa, dphi_w(t[0], csa));
  gphib[0] = wdot(Wb, Pb, dphi_w(t[0], csb));
}

void dm_dyx11(double* gt0, double* gphia, double* gphib, const double* dt, const double* dphia, const double* dphib,
              const double* Wa, const double* Wb, const double* t, const double* csa, const double* csb,
              const double* u, const double* R1, const double* R2) {
  (void)u;
  double Pa[10], Pb[10];
  bond_projector(Pa, R1, R2, -1);
  bond_projector(Pb, R1, R2, 1);
  const double h = dt ? dt[0] : 0;
  // Each angle appears in one block only, so there is no phia-phib term. Pi is linear in t1..t3
  // and free of the angles, so neither it nor u enters.
  const double ta = wdot(Wa, Pa, dtphi_w(csa)), tb = wdot(Wb, Pb, dtphi_w(csb));
  gt0[0] += ta * dphia[0] + tb * dphib[0];
  gphia[0] += ta * h + wdot(Wa, Pa, dphi2_w(t[0], csa)) * dphia[0];
  gphib[0] += tb * h + wdot(Wb, Pb, dphi2_w(t[0], csb)) * dphib[0];
}

void dm_dd11x(double* Xa, double* Xb, double* XC, const double* t, const double* csa, const double* csb,
              const double* u, const double* R1, const double* R2) {
  const Frame11 f = frame11(u, R1, R2);
  const Class a = block_w(t[0], csa), b = block_w(t[0], csb);
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 10; ++m) {
      // At fixed t this is the turning of u and w with the bond.
      const double p = t[1] * f.F[0][m].g[k] + t[2] * f.F[1][m].g[k] + t[3] * f.F[2][m].g[k];
      Xa[10 * k + m] = weight(a, m) * f.Pa[m].g[k];
      Xb[10 * k + m] = weight(b, m) * f.Pb[m].g[k];
      if (XC) {
        XC[10 * k + m] = p;
      } else {
        Xa[10 * k + m] += p;
        Xb[10 * k + m] += p;
      }
    }
}

namespace {

// <W, Pi part> as a jet over the moving elements.
Jet pi_dot(const double* Wp, const Jet* F) {
  Jet s;
  // Elements 0 and 1 (s-s and z-s) have no perpendicular part.
  for (int k = 2; k < 10; ++k) s = s + (kW[k] * Wp[k]) * F[k];
  return s;
}

Jet contraction11(const double* Wa, const double* Wb, const double* Wc, const double* t, const double* csa,
                  const double* csb, const Frame11& f) {
  double Wp[10];
  pi_weight(Wp, Wa, Wb, Wc);
  // Both wdot jets leave out their constant s-s terms, so the value of s is not the full
  // contraction; dm_dd11g and dm_dd11h read only g and h.
  Jet s = wdot(Wa, f.Pa, block_w(t[0], csa)) + wdot(Wb, f.Pb, block_w(t[0], csb));
  for (int v = 0; v < 3; ++v) s = s + t[1 + v] * pi_dot(Wp, f.F[v]);
  return s;
}

}  // namespace

void dm_dy11x(double* G, double* Ga, double* Gb, const double* Wa, const double* Wb, const double* Wc, const double* t,
              const double* csa, const double* csb, const double* u, const double* R1, const double* R2) {
  const Frame11 f = frame11(u, R1, R2);
  double Wp[10];
  pi_weight(Wp, Wa, Wb, Wc);
  const Jet g0 = wdot(Wa, f.Pa, dt_w(csa)) + wdot(Wb, f.Pb, dt_w(csb));
  const Jet pa = wdot(Wa, f.Pa, dphi_w(t[0], csa)), pb = wdot(Wb, f.Pb, dphi_w(t[0], csb));
  for (int k = 0; k < 3; ++k) {
    G[4 * k] = g0.g[k];
    // gt[1 + v] is <Wp, F[v]>, so t1..t3 do not appear; only t[0] is used, by the angle gradients
    // above.
    for (int v = 0; v < 3; ++v) G[4 * k + 1 + v] = pi_dot(Wp, f.F[v]).g[k];
    Ga[k] = pa.g[k];
    Gb[k] = pb.g[k];
  }
}

void dm_dd11g(double* g, const double* Wa, const double* Wb, const double* Wc, const double* t, const double* csa,
              const double* csb, const double* u, const double* R1, const double* R2) {
  const Jet c = contraction11(Wa, Wb, Wc, t, csa, csb, frame11(u, R1, R2));
  for (int k = 0; k < 3; ++k) g[k] = c.g[k];
}

void dm_dd11h(double* H, const double* Wa, const double* Wb, const double* Wc, const double* t, const double* csa,
              const double* csb, const double* u, const double* R1, const double* R2) {
  const Jet c = contraction11(Wa, Wb, Wc, t, csa, csb, frame11(u, R1, R2));
  for (int k = 0; k < 6; ++k) H[k] = c.h[k];
}

}  // namespace qv
