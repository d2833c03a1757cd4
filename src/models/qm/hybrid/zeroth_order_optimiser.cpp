// The zeroth-order hybrid optimiser. Per outer iteration: group energies
// and densities of the current blocks, the block gradient G = 2 H C D (the
// mean over the sets), the angle gradient A(C' G); then conjugate gradients
// on the Newton equations with the Hessian product of a direction p:
// Cx = C K(p), Fx = Cx' H C + C' H Cx, Dx its first-order density,
// Gx = 2 H (Cx D + C Dx), Hp = A(C' Gx) + the curvature of the update
// form. A direction of too small or negative curvature is taken once (on
// the first pass, clipped) and otherwise ends the loop; the gathered step
// updates the blocks.
//
// Tests: tests/models/qm/hybrid/zeroth_order_optimiser_test.cpp (the
// energy falls to a stationary point, central differences of the energy
// vanish there and curve upwards, both update forms, two like sets, the
// edges of the iteration).
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kCurvatureFloor = 0x1p-12;
constexpr double kInnerCap = 0x1p-8;

// Group stores of one set: packed F, Fx, D, Dx over its groups.
struct GroupSet {
  std::vector<double> f, fx, d, dx;
  std::vector<double*> F, Fx, D, Dx;
  GroupSet(const int32_t* goff, int G) : F(G), Fx(G), D(G), Dx(G) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g) len += packed_size(goff[g + 1] - goff[g]);
    f.assign(len, 0.0), fx.assign(len, 0.0), d.assign(len, 0.0), dx.assign(len, 0.0);
    for (int g = 0, at = 0; g < G; ++g) {
      F[g] = f.data() + at, Fx[g] = fx.data() + at, D[g] = d.data() + at, Dx[g] = dx.data() + at;
      at += packed_size(goff[g + 1] - goff[g]);
    }
  }
};

// Atom stores: n_i x n_i blocks.
struct AtomStore {
  std::vector<double> data;
  std::vector<double*> p;
  AtomStore(const int32_t* off, int N) : p(N) {
    int64_t len = 0;
    for (int i = 0; i < N; ++i) len += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
    data.assign(len, 0.0);
    for (int i = 0, at = 0; i < N; ++i) p[i] = data.data() + at, at += (off[i + 1] - off[i]) * (off[i + 1] - off[i]);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  void scale(double s) {
    for (double& x : data) x *= s;
  }
};

double absmax(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

int qm_E0m_opt_1p(double* E, double* const* U1, double* const* U2, double* const* e1, double* const* e2,
                  double* const* C, double maxstep, double threshold, const double* H, const QmGroupLayout& lay,
                  int exact, int maxinner, int maxouter, int project, int print) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2;
  const int atoms = lay.atoms, groups1 = lay.groups1, groups2 = lay.groups2;
  const bool two = groups2 >= 0;
  int64_t nt = 0;
  for (int i = 0; i < atoms; ++i) nt += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  if (print) std::printf(" nt = %4lld\n", static_cast<long long>(nt));
  GroupSet s1(goff1, groups1), s2(two ? goff2 : goff1, two ? groups2 : 0);
  AtomStore G(offsets, atoms), Gx(offsets, atoms), Cx(offsets, atoms);
  std::vector<double> r(nt), x(nt), p(nt), pp(nt), Hp(nt), Hpp(nt);
  const int32_t* mapB = two ? map2 : nullptr;
  auto zero_pairs = [&](std::vector<double>& v) {
    return project ? qm_t0Caa(v.data(), offsets, map1, mapB, atoms, 0) : 0;
  };
  struct Set {
    GroupSet* g;
    double* const* U;
    double* const* e;
    const int32_t *map, *goff, *occ;
    int groups;
  };
  std::vector<Set> sets{{&s1, U1, e1, map1, goff1, occ1, groups1}};
  if (two) sets.push_back({&s2, U2, e2, map2, goff2, occ2, groups2});
  const double mean = two ? 0.5 : 1.0;
  const double* const* Cr = C;

  for (int outer = 0; outer < maxouter; ++outer) {
    // a.-c. Energy, block gradient and angle gradient.
    double En = 0.0;
    G.clear();
    for (Set& st : sets) {
      std::fill(st.g->f.begin(), st.g->f.end(), 0.0);
      qm_HBm_1p(st.g->F.data(), H, Cr, offsets, st.map, atoms);
      double Es = 0.0;
      qm_E0m_1p(&Es, st.g->D.data(), st.g->F.data(), st.U, st.e, st.goff, st.occ, st.groups);
      En += Es;
      qm_HBgm_1p(st.g->D.data(), H, G.p.data(), Cr, offsets, st.map, atoms);
    }
    G.scale(mean);
    *E = En;
    std::fill(r.begin(), r.end(), 0.0);
    qm_Gaa_1p(r.data(), G.p.data(), Cr, offsets, atoms);
    const int n0 = zero_pairs(r);
    if (print && outer == 0 && project) std::printf(" n0 = %4d\n", n0);
    const double gmax = absmax(r);
    if (print) std::printf(" E  = %17.10lf   g = %10.8lf\n", En, gmax);
    if (gmax < threshold) return 0;
    // f.-g. The truncated conjugate-gradient Newton step.
    const double tol = std::max(std::min(kInnerCap, 16.0 * gmax * gmax), 0.5 * threshold);
    std::fill(x.begin(), x.end(), 0.0);
    double pHp_prev = 0.0;
    for (int it = 0; it < maxinner; ++it) {
      const double rmax = absmax(r), xmax = absmax(x);
      const bool done = rmax<tol, far = xmax> maxstep;
      if (print) std::printf(" it = %3d: t = %10.8lf g = %10.8lf", it, xmax, rmax);
      if (done || far) {
        if (print) std::printf(" %c\n", done ? '+' : '-');
        break;
      }
      p = r;
      if (it > 0) {
        const double beta = dotseq(r.data(), Hpp.data(), std::ssize(r)) / pHp_prev;
        for (int64_t k = 0; k < nt; ++k) p[k] -= beta * pp[k];
      }
      zero_pairs(p);
      const double pmax = absmax(p);
      // The Hessian product.
      qm_Cxaa_1p(Cx.p.data(), Cr, p.data(), offsets, atoms);
      Gx.clear();
      for (Set& st : sets) {
        std::fill(st.g->fx.begin(), st.g->fx.end(), 0.0);
        qm_HBxm_1p(st.g->Fx.data(), H, Cx.p.data(), Cr, offsets, st.map, atoms);
        qm_E0xm_1p(st.g->Dx.data(), st.g->Fx.data(), st.U, st.e, st.goff, st.occ, st.groups);
        qm_HBgm_1p(st.g->D.data(), H, Gx.p.data(), Cx.p.data(), offsets, st.map, atoms);
        qm_HBgm_1p(st.g->Dx.data(), H, Gx.p.data(), Cr, offsets, st.map, atoms);
      }
      Gx.scale(mean);
      std::fill(Hp.begin(), Hp.end(), 0.0);
      if (exact) {
        qm_Gxaa_1p(Hp.data(), Gx.p.data(), G.p.data(), Cr, p.data(), offsets, atoms);
      } else {
        qm_Gaa_1p(Hp.data(), Gx.p.data(), Cr, offsets, atoms);
        qm_Gx2aa_1p(Hp.data(), G.p.data(), Cr, p.data(), offsets, atoms);
      }
      zero_pairs(Hp);
      // The step along p.
      const double pr = dotseq(p.data(), r.data(), std::ssize(p)), pHp = dotseq(p.data(), Hp.data(), std::ssize(p)),
                   floor = kCurvatureFloor * pmax * pmax;
      double s = -pr / std::max(pHp, floor);
      bool take = true, last = false;
      if (std::fabs(s) * pmax > maxstep) {
        s = std::copysign(maxstep / pmax, s);
        take = !(it > 0 && pHp < floor);
        last = true;
      } else if (pHp < 0.0) {
        take = it == 0;
        last = true;
      }
      pp = p, Hpp = Hp, pHp_prev = pHp;
      if (take) {
        for (int64_t k = 0; k < nt; ++k) x[k] += s * p[k], r[k] += s * Hp[k];
        if (print) std::printf("  x = %10.8lf  s = %10.8lf\n", -s * pmax, -s);
      } else if (print) {
        std::printf(" !\n");
      }
      if (last) break;
    }
    // h. The gathered angles update the blocks.
    if (exact)
      qm_Ctaa_1p(C, nullptr, Cr, x.data(), nullptr, offsets, atoms);
    else
      qm_Ct2aa_1p(C, Cr, x.data(), offsets, atoms);
  }
  return -1;
}

int qm_X0m_1p(double* z, const double* rhs, const double* const* C, const double* const* U1, const double* const* U2,
              const double* const* e1, double maxstep, double floor, double threshold, const double* const* e2,
              const double* H1, const double* H2, const QmGroupLayout& lay, int exact, int maxiter, int project,
              int print) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2;
  const int atoms = lay.atoms, groups1 = lay.groups1, groups2 = lay.groups2;
  const bool two = groups2 >= 0;
  const double f = two ? -1.0 : -0.5, mean = two ? 0.5 : 1.0;
  int64_t nt = 0;
  for (int i = 0; i < atoms; ++i) nt += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  const int64_t nv1 = qm_nvom(goff1, occ1, groups1), nv2 = two ? qm_nvom(goff2, occ2, groups2) : 0;
  const int64_t len = nt + nv1 + nv2;
  struct Set {
    GroupSet g;
    const double* const* U;
    const double* const* e;
    const double* H;
    const int32_t *map, *goff, *occ;
    int groups;
    int64_t at, nv;  // its VoVector in z
  };
  std::vector<Set> sets;
  sets.push_back({GroupSet(goff1, groups1), U1, e1, H1, map1, goff1, occ1, groups1, nt, nv1});
  if (two) sets.push_back({GroupSet(goff2, groups2), U2, e2, H2, map2, goff2, occ2, groups2, nt + nv1, nv2});
  AtomStore G(offsets, atoms), Gx(offsets, atoms), Cx(offsets, atoms);
  std::vector<double> r(nt), p(nt), pp(nt), Hp(nt), Hpp(nt), yp(nv1 + nv2), gv;
  const int32_t* mapB = two ? map2 : nullptr;
  auto zero_pairs = [&](std::vector<double>& v) {
    return project ? qm_t0Caa(v.data(), offsets, map1, mapB, atoms, 0) : 0;
  };
  // The group density change of the rotations y (one per set) into Gx on
  // top of what Gx holds, and A(C' Gx) into r.
  auto density_response = [&](const double* y) {
    for (Set& st : sets) {
      qm_Dxm_1p(st.g.Dx.data(), y + (st.at - nt), st.U, st.goff, st.occ, st.groups);
      qm_HBgm_1p(st.g.Dx.data(), st.H, Gx.p.data(), C, offsets, st.map, atoms);
    }
  };
  // 1. Densities and the block gradient.
  G.clear();
  for (Set& st : sets) {
    qm_Dm_1p(st.g.D.data(), st.U, st.goff, st.occ, st.groups);
    qm_HBgm_1p(st.g.D.data(), st.H, G.p.data(), C, offsets, st.map, atoms);
  }
  G.scale(mean);
  // 2.-3. The group rotations of the right-hand side, coupled into the angles.
  std::fill_n(z, len, 0.0);
  std::copy_n(rhs, nt, r.begin());
  for (Set& st : sets) {
    qm_xem_1p(z + st.at, rhs + st.at, st.e, st.goff, st.occ, st.groups, -1);
    for (int64_t k = 0; k < st.nv; ++k) z[st.at + k] *= f;
  }
  Gx.clear();
  density_response(z + nt);
  Gx.scale(mean);
  qm_Gaa_1p(r.data(), Gx.p.data(), C, offsets, atoms);
  const int n0 = zero_pairs(r);
  if (print >= 2) std::printf(" n0 = %4d\n", n0);
  // 5. Conjugate gradients on the angles.
  double pHp_prev = 0.0;
  int status = -1;
  for (int it = 0; it < maxiter; ++it) {
    double xmax = 0.0, ymax = 0.0;
    for (int64_t k = 0; k < nt; ++k) xmax = std::max(xmax, std::fabs(z[k]));
    for (int64_t k = nt; k < len; ++k) ymax = std::max(ymax, std::fabs(z[k]));
    const double rmax = absmax(r);
    const bool done = rmax<threshold, far = std::max(xmax, ymax)> maxstep;
    if (print >= 2) std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf", it, xmax, ymax, rmax);
    if (done || far) {
      if (print >= 2) std::printf(" %c\n", done ? '+' : '-');
      if (print == 1) std::printf("%c", done ? '+' : '-');
      status = done ? 0 : -1;
      break;
    }
    if (print == 1) std::printf(".");
    for (int64_t k = 0; k < nt; ++k) p[k] = -r[k];
    if (it > 0) {
      const double beta = dotseq(r.data(), Hpp.data(), std::ssize(r)) / pHp_prev;
      for (int64_t k = 0; k < nt; ++k) p[k] += beta * pp[k];
    }
    zero_pairs(p);
    const double pmax = absmax(p);
    // The eliminated group response and the Schur-complement product.
    qm_Cxaa_1p(Cx.p.data(), C, p.data(), offsets, atoms);
    Gx.clear();
    for (Set& st : sets) {
      std::fill(st.g.fx.begin(), st.g.fx.end(), 0.0);
      qm_HBxm_1p(st.g.Fx.data(), st.H, Cx.p.data(), C, offsets, st.map, atoms);
      gv.assign(st.nv, 0.0);
      qm_Gm_1p(gv.data(), st.g.Fx.data(), st.U, st.goff, st.occ, st.groups);
      for (double& x : gv) x *= mean * f;
      qm_xem_1p(yp.data() + (st.at - nt), gv.data(), st.e, st.goff, st.occ, st.groups, -1);
      qm_HBgm_1p(st.g.D.data(), st.H, Gx.p.data(), Cx.p.data(), offsets, st.map, atoms);
    }
    density_response(yp.data());
    Gx.scale(mean);
    std::fill(Hp.begin(), Hp.end(), 0.0);
    if (exact) {
      qm_Gxaa_1p(Hp.data(), Gx.p.data(), G.p.data(), C, p.data(), offsets, atoms);
    } else {
      qm_Gaa_1p(Hp.data(), Gx.p.data(), C, offsets, atoms);
      qm_Gx2aa_1p(Hp.data(), G.p.data(), C, p.data(), offsets, atoms);
    }
    zero_pairs(Hp);
    const double pr = dotseq(p.data(), r.data(), std::ssize(p)), pHp = dotseq(p.data(), Hp.data(), std::ssize(p)),
                 fl = floor * pmax * pmax;
    double s = -pr / std::max(pHp, fl);
    bool take = true, last = false;
    if (std::fabs(s) * pmax > maxstep) {
      s = std::copysign(maxstep / pmax, s);
      take = !(it > 0 && pHp < fl);
      last = true;
    } else if (pHp < 0.0) {
      take = it == 0;
      last = true;
    }
    pp = p, Hpp = Hp, pHp_prev = pHp;
    if (take) {
      for (int64_t k = 0; k < nt; ++k) z[k] += s * p[k], r[k] += s * Hp[k];
      for (int64_t k = nt; k < len; ++k) z[k] += s * yp[k - nt];
      if (print >= 2) std::printf("  x = %10.8lf  s = %10.8lf\n", s * pmax, s);
    } else if (print >= 2) {
      std::printf(" !\n");
    }
    if (last) break;
  }
  if (print == 1) std::printf("\n");
  if (status != 0 && absmax(r) < threshold) status = 0;  // the last step reached it
  return status;
}

}  // namespace qv
