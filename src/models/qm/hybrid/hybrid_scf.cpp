// The hybrid-orbital SCF and its Newton solver. One evaluation: group
// densities, basis densities P (and Q), the energy with the Coulomb,
// exchange and r^-6 parts of the deviation density, the set Fock matrices,
// canonical group orbitals, the VoVector gradient 2 U_v' F_g U_o and the
// angle gradient A(C' 2 F C D); with two sets both gradients are their
// mean. The Newton equations are solved by conjugate gradients with the
// zeroth-order response as preconditioner; each product A p goes through
// the first-order density and Fock changes, never a stored matrix. A start
// whose groups hold an occupied orbital above a virtual one is a saddle
// the Newton steps leave only slowly: the aufbau occupation is evaluated
// once and kept when its energy is lower; a direction of negative
// curvature met in a solve ends it with a short step downhill along it.
//
// Tests: tests/models/qm/hybrid/hybrid_scf_test.cpp (the SCF ends at a
// stationary point of its energy; the response against mixed second
// differences of that energy; two like sets against one; the exchange
// options; the edges of the iteration; a start with an occupied and a
// virtual orbital exchanged returns to the minimum).
#include "models/qm/hybrid/hybrid_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kStepFloor = 0x1p-12;

// Packed group matrices of one set, one block per group.
struct GroupStore {
  std::vector<double> data;
  std::vector<double*> p;
  GroupStore(const int32_t* goff, int G) : p(std::max(G, 0)) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g) len += packed_size(goff[g + 1] - goff[g]);
    data.assign(len, 0.0);
    for (int64_t g = 0, at = 0; g < G; ++g) p[g] = data.data() + at, at += packed_size(goff[g + 1] - goff[g]);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
};

// n_i x n_i blocks per atom.
struct AtomStore {
  std::vector<double> data;
  std::vector<double*> p;
  AtomStore(const int32_t* off, int N) : p(N) {
    int64_t len = 0;
    for (int i = 0; i < N; ++i) len += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
    data.assign(len, 0.0);
    for (int64_t i = 0, at = 0; i < N; ++i) p[i] = data.data() + at, at += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  void times(double s) {
    for (double& v : data) v *= s;
  }
};

struct Set {
  double* const* U;
  double* const* e;
  const int32_t *map, *goff, *occ;
  int groups;
  int64_t at, nvo;  // VoVector position in the vectors, and its length
};

int64_t angle_count(const int32_t* offsets, int atoms) {
  int64_t nt = 0;
  for (int i = 0; i < atoms; ++i) nt += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  return nt;
}

double absmax(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(v[k]));
  return m;
}

void times(double* v, int64_t n, double s) {
  for (int64_t k = 0; k < n; ++k) v[k] *= s;
}

// dF += J(D) + J6(D) (+ K(D) + K6(D) as the exchange option says);
// spin: dS += K(D) (+ K6(D)) only.
void two_electron(double* dF, const double* D, const double* R, const double* G6, const int32_t* offsets, int atoms,
                  int n, int xopt, int option, double x, bool spin) {
  if (!spin) {
    qm_FJ0_1p(dF, D, R, offsets, atoms, option);
    qm_F6J_1p(dF, D, G6, n);
  }
  if (xopt != 0) {
    qm_FK0_1p(dF, D, R, offsets, atoms, option, x);
    if (xopt == 1) qm_F6K_1p(dF, D, G6, n, x);
  }
}

// Aufbau inside each group: while an occupied orbital lies above a virtual
// one, the highest occupied and the lowest virtual change places. Returns
// the swaps.
int aufbau(double* const* U, double* const* e, const int32_t* goff, const int32_t* occ, int groups) {
  int swaps = 0;
  for (int g = 0; g < groups; ++g) {
    const int m = goff[g + 1] - goff[g], o = occ[g];
    if (o == 0 || o == m) continue;
    for (;;) {
      const int hi = static_cast<int>(std::max_element(e[g], e[g] + o) - e[g]);
      const int lo = static_cast<int>(std::min_element(e[g] + o, e[g] + m) - e[g]);
      if (!(e[g][hi] > e[g][lo])) break;
      std::swap(e[g][hi], e[g][lo]);
      std::swap_ranges(U[g] + int64_t{hi} * m, U[g] + int64_t{hi + 1} * m, U[g] + int64_t{lo} * m);
      ++swaps;
    }
  }
  return swaps;
}

}  // namespace

int qm_EHFm_1p(double* E, double* const* U1, double* const* U2, double* const* e1, double* const* e2, double* const* C,
               double maxstep, double threshold, double x, double* P, double* Q, double* F, double* S, const double* H,
               const double* R, const double* G6, const double* d0, const QmGroupLayout& lay, int xopt, int option,
               int maxresp, int maxscf, int project, int print) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2;
  const int atoms = lay.atoms, groups1 = lay.groups1, groups2 = lay.groups2;
  const bool two = groups2 >= 0;
  const int64_t nt = angle_count(offsets, atoms);
  const int64_t nv1 = qm_nvom(goff1, occ1, groups1), nv2 = two ? qm_nvom(goff2, occ2, groups2) : 0;
  const int64_t len = nt + nv1 + nv2;
  if (print)
    std::printf(" Nt = %4lld + %4lld = %4lld\n", static_cast<long long>(nt), static_cast<long long>(nv1 + nv2),
                static_cast<long long>(len));
  if (maxscf < 1) return -1;
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n);
  std::vector<Set> sets{{U1, e1, map1, goff1, occ1, groups1, nt, nv1}};
  if (two) sets.push_back({U2, e2, map2, goff2, occ2, groups2, nt + nv1, nv2});
  std::vector<GroupStore> D, Fg;
  for (const Set& s : sets) D.emplace_back(s.goff, s.groups), Fg.emplace_back(s.goff, s.groups);
  AtomStore Gb(offsets, atoms);
  std::vector<double> X(sz), G(sz), Gs(sz), Fs1(sz), Fs2(sz), grad(len), step(len);
  const int32_t* mapB = two ? map2 : map1;
  const double E0 = *E;
  // The start's occupation inside the groups may put an occupied orbital
  // above a virtual one, a saddle of the energy the Newton steps leave only
  // slowly: the aufbau occupation is tried once and kept when its energy is
  // lower (0 untried, 1 on trial, 2 settled); not in an evaluation alone.
  int trial = maxscf > 2 ? 0 : 2;
  double Etrial = 0.0;
  std::vector<std::vector<double>> kept(sets.size());

  for (int it = 0;;) {
    // Densities and the energy.
    for (size_t k = 0; k < sets.size(); ++k)
      qm_Dm_1p(D[k].p.data(), sets[k].U, sets[k].goff, sets[k].occ, sets[k].groups);
    std::fill(P, P + sz, 0.0);
    std::fill(Q, Q + sz, 0.0);
    qm_DBm_1p(P, D[0].p.data(), C, offsets, map1, atoms);
    if (two) {
      qm_DBm_1p(Q, D[1].p.data(), C, offsets, map2, atoms);
      addsub1(P, Q, static_cast<int>(sz));
    } else {
      times(P, sz, 2.0);
    }
    const double E1 = trace(H, P, n, 0, 0);
    std::copy(P, P + sz, X.begin());
    addvm(X.data(), d0, 0, n, 0, -1.0);
    std::fill(F, F + sz, 0.0);
    std::fill(S, S + sz, 0.0);
    std::fill(G.begin(), G.end(), 0.0);
    std::fill(Gs.begin(), Gs.end(), 0.0);
    qm_FJ0_1p(F, X.data(), R, offsets, atoms, option);
    qm_F6J_1p(G.data(), P, G6, n);
    if (xopt != 0) {
      qm_FK0_1p(F, X.data(), R, offsets, atoms, option, x);
      if (xopt == 1) qm_F6K_1p(G.data(), P, G6, n, x);
      if (two) {
        qm_FK0_1p(S, Q, R, offsets, atoms, option, x);
        if (xopt == 1) qm_F6K_1p(Gs.data(), Q, G6, n, x);
      }
    }
    *E = E0 + E1 +
         0.5 * (trace(F, X.data(), n, 0, 0) + trace(G.data(), P, n, 0, 0) + trace(S, Q, n, 0, 0) +
                trace(Gs.data(), Q, n, 0, 0));
    for (int64_t k = 0; k < sz; ++k) F[k] += G[k] + H[k], S[k] += Gs[k];
    std::copy(F, F + sz, Fs1.begin());
    if (two) {
      std::copy(S, S + sz, Fs2.begin());
      addsub1(Fs1.data(), Fs2.data(), static_cast<int>(sz));
    }
    if (trial == 1) {
      trial = 2;
      if (*E > Etrial) {
        for (size_t k = 0; k < sets.size(); ++k)
          for (int g = 0, at = 0; g < sets[k].groups; ++g) {
            const int m = sets[k].goff[g + 1] - sets[k].goff[g];
            std::copy_n(kept[k].data() + at, int64_t{m} * m, sets[k].U[g]);
            at += m * m;
          }
        if (print) std::printf(" the start's occupation is kept\n");
        if (++it >= maxscf) return -1;
        continue;
      }
    }
    // Canonical group orbitals and the gradient.
    int swaps = 0;
    std::fill(grad.begin(), grad.end(), 0.0);
    Gb.clear();
    for (size_t k = 0; k < sets.size(); ++k) {
      const Set& s = sets[k];
      const double* Fk = k == 0 ? Fs1.data() : Fs2.data();
      Fg[k].clear();
      qm_HBm_1p(Fg[k].p.data(), Fk, C, offsets, s.map, atoms);
      qm_em_1p(s.U, s.e, Fg[k].p.data(), nullptr, s.goff, s.occ, s.groups, 1);
      if (trial == 0) {
        kept[k].clear();
        for (int g = 0; g < s.groups; ++g) {
          const int m = s.goff[g + 1] - s.goff[g];
          kept[k].insert(kept[k].end(), s.U[g], s.U[g] + int64_t{m} * m);
        }
        swaps += aufbau(s.U, s.e, s.goff, s.occ, s.groups);
      }
      qm_Gm_1p(grad.data() + s.at, Fg[k].p.data(), s.U, s.goff, s.occ, s.groups);
      qm_HBgm_1p(D[k].p.data(), Fk, Gb.p.data(), C, offsets, s.map, atoms);
    }
    if (two) {
      times(grad.data() + nt, nv1 + nv2, 0.5);
      Gb.times(0.5);
    }
    qm_Gaa_1p(grad.data(), Gb.p.data(), C, offsets, atoms);
    if (project) {
      const int n0 = qm_t0Caa(grad.data(), offsets, map1, mapB, atoms, 0);
      if (print && it == 0) std::printf(" n0 = %4d\n", n0);
    }
    const double ga = absmax(grad.data(), nt), go = absmax(grad.data() + nt, nv1 + nv2), g = std::max(ga, go);
    if (print) std::printf(" It = %d: E = %17.10lf g = %14.12lf, %14.12lf\n", it, *E, ga, go);
    if (trial == 0) {
      trial = swaps > 0 ? 1 : 2;
      if (swaps > 0) {
        // The aufbau occupation is evaluated before any step.
        if (print) std::printf(" %d occupied and virtual group orbitals change places\n", swaps);
        Etrial = *E;
        if (++it >= maxscf) return -1;
        continue;
      }
    }
    if (g < threshold) return 0;
    if (++it >= maxscf) return -1;
    // The Newton step.
    const double tol = std::max(std::min(g / 16, 16 * g * g), threshold / 2);
    qm_XHFm_1p(step.data(), grad.data(), U1, U2, e1, e2, maxstep, kStepFloor, tol, x, C, F, S, R, G6,
               {offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, two ? groups2 : -1}, xopt, option, 1,
               maxresp, maxresp, project, print);
    qm_Ct2aa_1p(C, C, step.data(), offsets, atoms);
    for (const Set& s : sets) qm_Ctm_1p(s.U, step.data() + s.at, s.goff, s.occ, s.groups);
  }
}

int qm_XHFm_1p(double* xs, const double* b, const double* const* U1, const double* const* U2, const double* const* e1,
               const double* const* e2, double maxstep, double floor, double threshold, double x,
               const double* const* C, const double* F, const double* S, const double* R, const double* G6,
               const QmGroupLayout& lay, int xopt, int option, int L, int maxiter, int maxpre, int project, int print) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2;
  const int atoms = lay.atoms, groups1 = lay.groups1, groups2 = lay.groups2;
  const bool two = groups2 >= 0;
  const int64_t nt = angle_count(offsets, atoms);
  const int64_t nv1 = qm_nvom(goff1, occ1, groups1), nv2 = two ? qm_nvom(goff2, occ2, groups2) : 0;
  const int64_t len = nt + nv1 + nv2;
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n);
  const int32_t* mapB = two ? map2 : map1;

  struct CSet {
    const double* const* U;
    const double* const* e;
    const int32_t *map, *goff, *occ;
    int groups;
    int64_t at;
  };
  std::vector<CSet> sets{{U1, e1, map1, goff1, occ1, groups1, nt}};
  if (two) sets.push_back({U2, e2, map2, goff2, occ2, groups2, nt + nv1});
  // Set Fock matrices, group densities and the reference block gradient.
  std::vector<double> F1(F, F + sz), F2;
  if (two) {
    F2.assign(S, S + sz);
    addsub1(F1.data(), F2.data(), static_cast<int>(sz));
  }
  std::vector<GroupStore> D, Dx, Fx;
  for (const CSet& s : sets) D.emplace_back(s.goff, s.groups), Dx.emplace_back(s.goff, s.groups), Fx.emplace_back(s.goff, s.groups);
  AtomStore G0(offsets, atoms), Cx(offsets, atoms), Gx(offsets, atoms);
  for (size_t k = 0; k < sets.size(); ++k) {
    const CSet& s = sets[k];
    qm_Dm_1p(D[k].p.data(), s.U, s.goff, s.occ, s.groups);
    qm_HBgm_1p(D[k].p.data(), k == 0 ? F1.data() : F2.data(), G0.p.data(), C, offsets, s.map, atoms);
  }
  if (two) G0.times(0.5);
  if (L < 1) return 0;
  std::vector<double> dP1(sz), dP2(sz), dF(sz), dS(sz), dF1(sz), dF2(sz);

  // q = A p.
  auto product = [&](const std::vector<double>& p, std::vector<double>& q) {
    qm_Cxaa_1p(Cx.p.data(), C, p.data(), offsets, atoms);
    for (size_t k = 0; k < sets.size(); ++k) {
      const CSet& s = sets[k];
      std::vector<double>& dP = k == 0 ? dP1 : dP2;
      qm_Dxm_1p(Dx[k].p.data(), p.data() + s.at, s.U, s.goff, s.occ, s.groups);
      std::fill(dP.begin(), dP.end(), 0.0);
      qm_DBm_1p(dP.data(), Dx[k].p.data(), C, offsets, s.map, atoms);
      qm_DBxm_1p(dP.data(), D[k].p.data(), Cx.p.data(), C, offsets, s.map, atoms);
    }
    if (two)
      addsub1(dP1.data(), dP2.data(), static_cast<int>(sz));
    else
      times(dP1.data(), sz, 2.0);
    std::fill(dF.begin(), dF.end(), 0.0);
    two_electron(dF.data(), dP1.data(), R, G6, offsets, atoms, n, xopt, option, x, false);
    dF1 = dF;
    if (two) {
      std::fill(dS.begin(), dS.end(), 0.0);
      two_electron(dS.data(), dP2.data(), R, G6, offsets, atoms, n, xopt, option, x, true);
      dF2 = dS;
      addsub1(dF1.data(), dF2.data(), static_cast<int>(sz));
    }
    std::fill(q.begin(), q.end(), 0.0);
    Gx.clear();
    for (size_t k = 0; k < sets.size(); ++k) {
      const CSet& s = sets[k];
      const double* Fk = k == 0 ? F1.data() : F2.data();
      const double* dFk = k == 0 ? dF1.data() : dF2.data();
      Fx[k].clear();
      qm_HBxm_1p(Fx[k].p.data(), Fk, Cx.p.data(), C, offsets, s.map, atoms);
      qm_HBm_1p(Fx[k].p.data(), dFk, C, offsets, s.map, atoms);
      qm_Gm_1p(q.data() + s.at, Fx[k].p.data(), s.U, s.goff, s.occ, s.groups);
      qm_HBgm_1p(D[k].p.data(), Fk, Gx.p.data(), Cx.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(Dx[k].p.data(), Fk, Gx.p.data(), C, offsets, s.map, atoms);
      qm_HBgm_1p(D[k].p.data(), dFk, Gx.p.data(), C, offsets, s.map, atoms);
    }
    times(q.data() + nt, nv1 + nv2, 0.5);
    for (const CSet& s : sets) qm_xem_1p(q.data() + s.at, p.data() + s.at, s.e, s.goff, s.occ, s.groups, 1);
    if (!two) times(q.data() + nt, nv1, 2.0);
    if (two) Gx.times(0.5);
    qm_Gaa_1p(q.data(), Gx.p.data(), C, offsets, atoms);
    qm_Gx2aa_1p(q.data(), G0.p.data(), C, p.data(), offsets, atoms);
    if (project) qm_t0Caa(q.data(), offsets, map1, mapB, atoms, 0);
  };

  std::vector<double> r(len), z(len), p(len), q(len), pp(len), qp(len), xn(len);
  int status = 0;
  for (int rhs = 0; rhs < L; ++rhs) {
    std::fill(xn.begin(), xn.end(), 0.0);
    std::copy(b + rhs * len, b + (rhs + 1) * len, r.begin());
    if (project) qm_t0Caa(r.data(), offsets, map1, mapB, atoms, 0);
    bool converged = false, saddle = false;
    double cp = 0.0;
    for (int i = 0; i < maxiter; ++i) {
      const double ta = absmax(xn.data(), nt), to = absmax(xn.data() + nt, len - nt);
      const double ga = absmax(r.data(), nt), go = absmax(r.data() + nt, len - nt);
      const double g = std::max(ga, go), t = std::max(ta, to);
      auto line = [&] {
        if (print) std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf, %10.8lf", i, ta, to, ga, go);
      };
      if (g < threshold || t > maxstep) {
        converged = g < threshold;
        line();
        if (print) std::printf(" %c\n", converged ? '+' : '-');
        break;
      }
      qm_X0m_1p(z.data(), r.data(), C, U1, U2, e1, maxstep, floor, std::max(g / 16, threshold / 2), e2, F1.data(),
                two ? F2.data() : nullptr,
                {offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, two ? groups2 : -1}, 0, maxpre, project,
                print);
      if (i > 0 && cp != 0.0) {
        const double beta = -dotseq(z.data(), qp.data(), std::ssize(z)) / cp;
        for (int64_t k = 0; k < len; ++k) z[k] += beta * pp[k];
      }
      p = z;
      const double pmax = absmax(p.data(), len);
      if (!(pmax > 0.0)) {
        line();
        if (print) std::printf(" !\n");
        break;
      }
      product(p, q);
      const double c = dotseq(p.data(), q.data(), std::ssize(p)), cf = floor * pmax * pmax;
      double alpha = -dotseq(p.data(), r.data(), std::ssize(p)) / std::max(c, cf);
      bool refused = c < 0;
      if (std::fabs(alpha) * pmax > maxstep) {
        alpha = std::copysign(maxstep / pmax, alpha);
        refused = c < cf;
      }
      if (i == 0) refused = false;
      pp = p, qp = q, cp = c;
      line();
      if (refused && c < 0) {
        // Negative curvature: the step goes downhill along p to an eighth
        // of the cap and the solve ends there (refused, the Newton steps
        // crawl away from a saddle; the whole cap jumps between minima).
        alpha = std::copysign(maxstep / (8 * pmax), -dotseq(p.data(), r.data(), std::ssize(p)));
        for (int64_t k = 0; k < len; ++k) xn[k] += alpha * p[k];
        if (print) std::printf(" !  x = %10.8lf\n", alpha * pmax);
        saddle = true;
        break;
      }
      if (refused) {
        if (print) std::printf(" !\n");
        continue;
      }
      for (int64_t k = 0; k < len; ++k) xn[k] += alpha * p[k], r[k] += alpha * q[k];
      if (print) std::printf("  x = %10.8lf  s = %10.8lf\n", alpha * pmax, alpha);
    }
    std::copy(xn.begin(), xn.end(), xs + rhs * len);
    if (saddle)
      status = -2;
    else if (!converged && status == 0)
      status = -1;
  }
  return status;
}

}  // namespace qv
