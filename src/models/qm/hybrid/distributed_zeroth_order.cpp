// The distributed zeroth-order optimiser and response. Each evaluation
// forms the owned groups' Hamiltonians from the stored pair blocks,
// diagonalises them and sums the block gradient; the Newton step comes from
// truncated conjugate gradients with exact Hessian products (Cx = C K(p),
// the perturbed group Hamiltonians, their first-order densities, and the
// curvature of the rotation), each step capped so that no angle turns by
// more than t_max. The response eliminates the group amplitudes through
// their diagonal Hessian 2 D, so conjugate gradients run on the angles
// with the Schur complement and every accepted step moves the amplitudes by
// their exact response. Pairs of equal orbital energies are skipped and
// counted; process 0 prints the count once per call.
//
// Tests: tests/models/qm/hybrid/hybrid_distributed_mpi_test.cpp (both
// against their single-process twins on 1, 2 and 4 processes) and
// distributed_products_test.cpp (the edges on one process).
#include "models/qm/hybrid/distributed_zeroth_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using hybrid::bcast;
using hybrid::sum0;
using hybrid::sum_all;

constexpr double kCurvatureFloor = 0x1p-12;
constexpr double kInnerCap = 0x1p-8;

// Packed group stores, for the owned groups only (null elsewhere) or all.
struct GroupStore {
  std::vector<double> data;
  std::vector<double*> p;
  GroupStore(const int32_t* goff, const int32_t* own, int G) : p(G, nullptr) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g)
      if (!own || own[g] == Iproc) len += packed_size(goff[g + 1] - goff[g]);
    data.assign(len + 1, 0.0);
    for (int g = 0, at = 0; g < G; ++g)
      if (!own || own[g] == Iproc) p[g] = data.data() + at, at += packed_size(goff[g + 1] - goff[g]);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double* const* w() { return p.data(); }
};

struct AtomStore {
  std::vector<double> data;
  std::vector<double*> p;
  AtomStore(const int32_t* off, int N) : p(N) {
    int64_t len = 0;
    for (int i = 0; i < N; ++i) len += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]);
    data.assign(len + 1, 0.0);
    for (int i = 0, at = 0; i < N; ++i) p[i] = data.data() + at, at += (off[i + 1] - off[i]) * (off[i + 1] - off[i]);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  double* const* w() { return p.data(); }
};

double absmax(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(v[k]));
  return m;
}

int64_t angle_count(const int32_t* off, int N) {
  int64_t s = 0;
  for (int i = 0; i < N; ++i) s += int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i] - 1) / 2;
  return s;
}

int bcast_flag(int flag) {
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

// The step rule shared by both loops: s = -a / max(b, c), capped at t_max
// in its largest element; returns the flag (+1 last step taken, -1
// refused, 0 go on) and sets take.
int step_rule(double& s, bool& take, double a, double b, double c, double pmax, double t_max, int it) {
  s = -a / std::max(b, c);
  take = true;
  if (std::fabs(s) * pmax > t_max) {
    s = std::copysign(t_max / pmax, s);
    take = !(c > b && it > 0);
    return take ? 1 : -1;
  }
  if (b < 0.0) {
    take = it == 0;
    return take ? 1 : -1;
  }
  return 0;
}

void report_skipped(int64_t skipped, const char* who) {
  double n = static_cast<double>(skipped);
  sum0(&n, 1);
  if (master && n > 0.0) std::printf(" %s: %.0f occupied-virtual pairs of equal orbital energies skipped\n", who, n);
}

}  // namespace

int qm_n1_E0m_opt(double* E, double* const* U, double* const* e, double* const* C, const double* const* H,
                  const int32_t* cols, double t_max, double g_thr, const int32_t* rowptr, const int32_t* offsets,
                  const int32_t* map, const int32_t* groupOffsets, const int32_t* occ, const int32_t* atomOwner,
                  const int32_t* groupOwner, int natoms, int ngroups, int inner, int outer, int redundancy) {
  const int64_t nt = angle_count(offsets, natoms);
  GroupStore F(groupOffsets, groupOwner, ngroups), D(groupOffsets, groupOwner, ngroups),
      Fx(groupOffsets, groupOwner, ngroups), Dx(groupOffsets, groupOwner, ngroups);
  AtomStore G(offsets, natoms), Cx(offsets, natoms), Gx(offsets, natoms);
  std::vector<double> x(nt + 1), gv(nt + 1), hp(nt + 1), p(nt + 1), pold(nt + 1);
  int64_t skipped = 0;
  int status = -1;
  auto zero = [&](double* v) { return redundancy ? qm_t0Caa(v, offsets, map, nullptr, natoms, 0) : 0; };
  for (int macro = 0; macro < outer; ++macro) {
    F.clear();
    qm_n1_HBm(F.w(), H, C, offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_E0m(E, D.w(), F.w(), U, e, groupOffsets, occ, groupOwner, ngroups);
    G.clear();
    qm_n1_HBgm(D.w(), H, G.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
    sum0(E, 1);
    hybrid::sum_square(G.w(), offsets, natoms);
    qm_Gaa(gv.data(), G.w(), C, offsets, atomOwner, natoms);
    sum0(gv.data(), nt);
    int stop = 0;
    double gmax = 0.0;
    if (master) {
      const int n0 = zero(gv.data());
      if (redundancy && macro == 0) std::printf(" n0 = %d\n", n0);
      gmax = absmax(gv.data(), nt);
      std::printf(" E  = %17.10lf   g = %10.8lf\n", *E, gmax);
      stop = gmax < g_thr ? 1 : 0;
    }
    if (bcast_flag(stop)) {
      status = 0;
      break;
    }
    const double thr2 = std::max(std::min(16.0 * gmax * gmax, kInnerCap), 0.5 * g_thr);
    std::fill(x.begin(), x.end(), 0.0);
    double bprev = 0.0;
    for (int it = 0; it < inner; ++it) {
      int flag = 0;
      double pmax = 0.0;
      if (master) {
        const double xm = absmax(x.data(), nt), gm = absmax(gv.data(), nt);
        std::printf(" it = %3d: t = %10.8lf g = %10.8lf", it, xm, gm);
        flag = gm < thr2 ? 1 : (xm > t_max ? -1 : 0);
        if (flag) {
          std::printf(" %c\n", flag > 0 ? '+' : '-');
          std::fflush(stdout);
        }
      }
      if (bcast_flag(flag)) break;
      if (master) {
        std::copy_n(gv.data(), nt, p.data());
        if (it > 0) {
          const double beta = dotseq(p.data(), hp.data(), nt) / bprev;
          for (int64_t k = 0; k < nt; ++k) p[k] -= beta * pold[k];
        }
        zero(p.data());
        pmax = absmax(p.data(), nt);
      }
      bcast(p.data(), nt);
      qm_Cxaa(Cx.w(), C, p.data(), offsets, atomOwner, natoms);
      hybrid::sum_square(Cx.w(), offsets, natoms);
      Fx.clear();
      qm_n1_HBxm(Fx.w(), H, C, Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
      skipped += qm_n1_E0xm(Dx.w(), Fx.w(), U, e, groupOffsets, occ, groupOwner, ngroups);
      Gx.clear();
      qm_n1_HBgm(D.w(), H, Gx.w(), Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
      qm_n1_HBgm(Dx.w(), H, Gx.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
      hybrid::sum_square(Gx.w(), offsets, natoms);
      qm_Gxaa(hp.data(), G.w(), Gx.w(), C, p.data(), offsets, atomOwner, natoms);
      sum0(hp.data(), nt);
      if (master) {
        zero(hp.data());
        const double a = dotseq(p.data(), gv.data(), nt), b = dotseq(p.data(), hp.data(), nt),
                     c = kCurvatureFloor * pmax * pmax;
        double s = 0.0;
        bool take = true;
        flag = step_rule(s, take, a, b, c, pmax, t_max, it);
        if (take)
          for (int64_t k = 0; k < nt; ++k) x[k] += s * p[k], gv[k] += s * hp[k];
        pold = p, bprev = b;
        if (take)
          std::printf("  x = %10.8lf  s = %10.8lf\n", -s * pmax, -s);
        else
          std::printf(" !\n");
        std::fflush(stdout);
      }
      if (bcast_flag(flag)) break;
    }
    bcast(x.data(), nt);
    qm_Ctaa(C, nullptr, C, x.data(), nullptr, offsets, atomOwner, natoms);
    hybrid::sum_square(C, offsets, natoms);
  }
  report_skipped(skipped, "QM zeroth-order optimisation");
  return status;
}

int qm_n1_X0m(double* X, const double* r, const double* const* C, const double* const* U, const double* const* e,
              const double* const* H, double t_max, double c_floor, double g_thr, const int32_t* cols,
              const int32_t* rowptr, const int32_t* offsets, const int32_t* map, const int32_t* groupOffsets,
              const int32_t* occ, const int32_t* atomOwner, const int32_t* groupOwner, int natoms, int ngroups,
              int limit, int redundancy) {
  const int64_t nt = angle_count(offsets, natoms), nvo = qm_nvom(groupOffsets, occ, ngroups), len = nt + nvo;
  GroupStore D0(groupOffsets, nullptr, ngroups), Dx(groupOffsets, nullptr, ngroups),
      Fx(groupOffsets, groupOwner, ngroups);
  AtomStore G(offsets, natoms), Cx(offsets, natoms), Gx(offsets, natoms);
  // (p, y) one vector, so that an accepted step moves X by s (p, y) at once.
  std::vector<double> g(nt + 1), py(len + 1), pold(nt + 1), hp(nt + 1), gvo(nvo + 1);
  double *p = py.data(), *y = py.data() + nt;
  int64_t skipped = 0;
  auto zero = [&](double* v) { return redundancy ? qm_t0Caa(v, offsets, map, nullptr, natoms, 0) : 0; };
  auto density_change = [&]() {
    Dx.clear();
    qm_n1_Dxm(Dx.w(), y, U, groupOffsets, occ, groupOwner, ngroups);
    hybrid::sum_packed(Dx.w(), groupOffsets, ngroups);
  };
  // Set-up: densities, the block gradient, the eliminated right-hand side.
  qm_n1_Dm(D0.w(), U, groupOffsets, occ, groupOwner, ngroups);
  hybrid::sum_packed(D0.w(), groupOffsets, ngroups);
  qm_n1_HBgm(D0.w(), H, G.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
  hybrid::sum_square(G.w(), offsets, natoms);
  std::fill_n(X, len, 0.0);
  if (master) {
    std::copy_n(r, nt, g.data());
    if (redundancy) std::printf(" n0 = %d\n", zero(g.data()));
    skipped += qm_n1_xem(y, r + nt, e, groupOffsets, occ, ngroups, -1);
    for (int64_t k = 0; k < nvo; ++k) y[k] = -y[k];
    std::copy_n(y, nvo, X + nt);
  }
  bcast(y, nvo);
  density_change();
  qm_n1_HBgm(Dx.w(), H, Gx.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
  hybrid::sum_square(Gx.w(), offsets, natoms);
  qm_Gxaa(hp.data(), G.w(), Gx.w(), C, nullptr, offsets, atomOwner, natoms);
  sum0(hp.data(), nt);
  // The coupling's redundant angles go too: p never moves them, so left in
  // the residual they would hold it above any threshold.
  if (master) {
    for (int64_t k = 0; k < nt; ++k) g[k] += hp[k];
    zero(g.data());
  }

  int status = -1;
  double bprev = 0.0;
  for (int it = 0; it < limit; ++it) {
    int flag = 0;
    double pmax = 0.0;
    if (master) {
      const double t1 = absmax(X, nt), t2 = absmax(X + nt, nvo), gm = absmax(g.data(), nt);
      std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf", it, t1, t2, gm);
      flag = gm < g_thr ? 1 : (std::max(t1, t2) > t_max ? -1 : 0);
      if (flag) {
        std::printf(" %c\n", flag > 0 ? '+' : '-');
        std::fflush(stdout);
        status = flag > 0 ? 0 : -1;
      }
    }
    if (bcast_flag(flag)) break;
    if (master) {
      for (int64_t k = 0; k < nt; ++k) p[k] = -g[k];
      if (it > 0) {
        const double beta = dotseq(p, hp.data(), nt) / bprev;
        for (int64_t k = 0; k < nt; ++k) p[k] -= beta * pold[k];
      }
      zero(p);
      pmax = absmax(p, nt);
    }
    bcast(p, nt);
    qm_Cxaa(Cx.w(), C, p, offsets, atomOwner, natoms);
    hybrid::sum_square(Cx.w(), offsets, natoms);
    Fx.clear();
    qm_n1_HBxm(Fx.w(), H, C, Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_Gm(gvo.data(), Fx.w(), U, groupOffsets, occ, groupOwner, ngroups);
    sum0(gvo.data(), nvo);
    if (master) {
      skipped += qm_n1_xem(y, gvo.data(), e, groupOffsets, occ, ngroups, -1);
      for (int64_t k = 0; k < nvo; ++k) y[k] = -y[k];
    }
    bcast(y, nvo);
    density_change();
    Gx.clear();
    qm_n1_HBgm(D0.w(), H, Gx.w(), Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_HBgm(Dx.w(), H, Gx.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
    hybrid::sum_square(Gx.w(), offsets, natoms);
    qm_Gxaa(hp.data(), G.w(), Gx.w(), C, p, offsets, atomOwner, natoms);
    sum0(hp.data(), nt);
    if (master) {
      zero(hp.data());
      const double a = dotseq(p, g.data(), nt), b = dotseq(p, hp.data(), nt), c = c_floor * pmax * pmax;
      double s = 0.0;
      bool take = true;
      flag = step_rule(s, take, a, b, c, pmax, t_max, it);
      if (take) {
        for (int64_t k = 0; k < len; ++k) X[k] += s * py[k];
        for (int64_t k = 0; k < nt; ++k) g[k] += s * hp[k];
        std::printf("  x = %10.8lf  s = %10.8lf\n", s * pmax, s);
      } else {
        std::printf(" !\n");
      }
      std::copy_n(p, nt, pold.data());
      bprev = b;
      std::fflush(stdout);
    }
    if (bcast_flag(flag)) break;
  }
  if (master && status != 0 && absmax(g.data(), nt) < g_thr) status = 0;
  bcast(X, len);
  status = bcast_flag(status);
  report_skipped(skipped, "QM zeroth-order response");
  return status;
}

int qm_n1_X00m(double* X, const double* r, const double* const* C, const double* const* U, const double* const* e,
               const double* const* H, double t_max, double c_floor, double g_thr, const int32_t* cols,
               const int32_t* rowptr, const int32_t* offsets, const int32_t* map, const int32_t* groupOffsets,
               const int32_t* occ, const int32_t* atomOwner, const int32_t* groupOwner, int natoms, int ngroups,
               int limit) {
  const int64_t nt = angle_count(offsets, natoms), nvo = qm_nvom(groupOffsets, occ, ngroups), len = nt + nvo;
  GroupStore D0(groupOffsets, nullptr, ngroups), Dx(groupOffsets, nullptr, ngroups),
      Fx(groupOffsets, groupOwner, ngroups);
  AtomStore G(offsets, natoms), Cx(offsets, natoms), Gx(offsets, natoms);
  std::vector<double> g(len + 1), p(len + 1), pold(len + 1), hp(len + 1);
  int64_t skipped = 0;
  qm_n1_Dm(D0.w(), U, groupOffsets, occ, groupOwner, ngroups);
  hybrid::sum_packed(D0.w(), groupOffsets, ngroups);
  qm_n1_HBgm(D0.w(), H, G.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
  hybrid::sum_square(G.w(), offsets, natoms);
  std::fill_n(X, len, 0.0);
  if (master) std::copy_n(r, len, g.data());
  int status = -1;
  double bprev = 0.0;
  for (int it = 0; it < limit; ++it) {
    int flag = 0;
    double pmax = 0.0;
    if (master) {
      const double t = absmax(X, len), gm = absmax(g.data(), len);
      std::printf(" it = %3d: t = %10.8lf g = %10.8lf", it, t, gm);
      flag = gm < g_thr ? 1 : (t > t_max ? -1 : 0);
      if (flag) {
        std::printf(" %c\n", flag > 0 ? '+' : '-');
        std::fflush(stdout);
        status = flag > 0 ? 0 : -1;
      }
    }
    if (bcast_flag(flag)) break;
    if (master) {
      std::copy_n(g.data(), nt, p.data());
      skipped += qm_n1_xem(p.data() + nt, g.data() + nt, e, groupOffsets, occ, ngroups, -1);
      if (it > 0) {
        const double beta = dotseq(p.data(), hp.data(), len) / bprev;
        for (int64_t k = 0; k < len; ++k) p[k] -= beta * pold[k];
      }
      pmax = absmax(p.data(), len);
    }
    bcast(p.data(), len);
    qm_Cxaa(Cx.w(), C, p.data(), offsets, atomOwner, natoms);
    hybrid::sum_square(Cx.w(), offsets, natoms);
    Fx.clear();
    qm_n1_HBxm(Fx.w(), H, C, Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_Gm(hp.data() + nt, Fx.w(), U, groupOffsets, occ, groupOwner, ngroups);
    if (master) qm_n1_xem(hp.data() + nt, p.data() + nt, e, groupOffsets, occ, ngroups, 1);
    Dx.clear();
    qm_n1_Dxm(Dx.w(), p.data() + nt, U, groupOffsets, occ, groupOwner, ngroups);
    hybrid::sum_packed(Dx.w(), groupOffsets, ngroups);
    Gx.clear();
    qm_n1_HBgm(D0.w(), H, Gx.w(), Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_HBgm(Dx.w(), H, Gx.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
    hybrid::sum_square(Gx.w(), offsets, natoms);
    qm_Gxaa(hp.data(), G.w(), Gx.w(), C, p.data(), offsets, atomOwner, natoms);
    sum0(hp.data(), len);
    if (master) {
      const double a = dotseq(p.data(), g.data(), len), b = dotseq(p.data(), hp.data(), len), c = c_floor * pmax * pmax;
      double s = 0.0;
      bool take = true;
      flag = step_rule(s, take, a, b, c, pmax, t_max, it);
      if (take) {
        for (int64_t k = 0; k < len; ++k) X[k] += s * p[k], g[k] += s * hp[k];
        std::printf("  x = %10.8lf  s = %10.8lf\n", -s * pmax, -s);
      } else {
        std::printf(" !\n");
      }
      pold = p, bprev = b;
      std::fflush(stdout);
    }
    if (bcast_flag(flag)) break;
  }
  if (master && status != 0 && absmax(g.data(), len) < g_thr) status = 0;
  bcast(X, len);
  status = bcast_flag(status);
  report_skipped(skipped, "QM zeroth-order response");
  return status;
}

void qm_n1_E0m_test(double* const* U, double* const* e, const double* const* C, const double* const* H,
                    const int32_t* cols, const int32_t* rowptr, const int32_t* offsets, const int32_t* map,
                    const int32_t* groupOffsets, const int32_t* occ, const int32_t* atomOwner,
                    const int32_t* groupOwner, int natoms, int ngroups, int select, int print) {
  const int64_t nt = angle_count(offsets, natoms);
  std::vector<int32_t> chosen(nt + 1);
  int nc = 0;
  if (master) {
    if (select) {
      nc = qm_it0Caa(chosen.data(), offsets, map, nullptr, natoms, 1);
    } else {
      for (int64_t a = 0; a < nt; ++a) chosen[a] = static_cast<int32_t>(a);
      nc = static_cast<int>(nt);
    }
    std::printf("\n\n Nt = %6d\n No = %6d\n", static_cast<int>(nt), nc);
    if (print > 0) {
      std::printf("o:\n");
      primat(chosen.data(), 1, nc, 0);
    }
  }
  nc = bcast_flag(nc);
  if (nc == 0) return;
  mpi_message(chosen.data(), nc, kMsgInt32, 0, 'b');
  // The evaluation at C: group Hamiltonians, orbitals, densities, gradient.
  GroupStore F(groupOffsets, groupOwner, ngroups), D(groupOffsets, groupOwner, ngroups),
      Fx(groupOffsets, groupOwner, ngroups), Dx(groupOffsets, groupOwner, ngroups);
  AtomStore G(offsets, natoms), Cx(offsets, natoms), Gx(offsets, natoms);
  std::vector<double> gv(nt + 1), p(nt + 1, 0.0), hp(nt + 1), Hc(static_cast<size_t>(nc) * nc + 1), sel(nc + 1);
  double E = 0.0;
  qm_n1_HBm(F.w(), H, C, offsets, map, cols, rowptr, groupOwner, natoms);
  qm_n1_E0m(&E, D.w(), F.w(), U, e, groupOffsets, occ, groupOwner, ngroups);
  qm_n1_HBgm(D.w(), H, G.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
  sum0(&E, 1);
  hybrid::sum_square(G.w(), offsets, natoms);
  qm_Gaa(gv.data(), G.w(), C, offsets, atomOwner, natoms);
  sum0(gv.data(), nt);
  if (master) {
    for (int k = 0; k < nc; ++k) sel[k] = gv[chosen[k]];
    std::printf(" E  = %17.10lf   g = %10.8lf, %10.8lf\n", E, absmax(gv.data(), nt), absmax(sel.data(), nc));
    if (print > 0) {
      std::printf("gn:\n");
      prmat(gv.data(), 1, static_cast<int>(nt), 8);
      std::printf("g:\n");
      prmat(sel.data(), 1, nc, 8);
    }
  }
  int64_t skipped = 0;
  for (int j = 0; j < nc; ++j) {
    std::fill(p.begin(), p.end(), 0.0);
    p[chosen[j]] = 1.0;
    qm_Cxaa(Cx.w(), C, p.data(), offsets, atomOwner, natoms);
    hybrid::sum_square(Cx.w(), offsets, natoms);
    Fx.clear();
    qm_n1_HBxm(Fx.w(), H, C, Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    skipped += qm_n1_E0xm(Dx.w(), Fx.w(), U, e, groupOffsets, occ, groupOwner, ngroups);
    Gx.clear();
    qm_n1_HBgm(D.w(), H, Gx.w(), Cx.w(), offsets, map, cols, rowptr, groupOwner, natoms);
    qm_n1_HBgm(Dx.w(), H, Gx.w(), C, offsets, map, cols, rowptr, groupOwner, natoms);
    hybrid::sum_square(Gx.w(), offsets, natoms);
    qm_Gxaa(hp.data(), G.w(), Gx.w(), C, p.data(), offsets, atomOwner, natoms);
    sum0(hp.data(), nt);
    if (master) {
      for (int k = 0; k < nc; ++k) Hc[k + static_cast<size_t>(j) * nc] = hp[chosen[k]];
      if (print >= 2) prmat(Hc.data() + static_cast<size_t>(j) * nc, 1, nc, 6);
    }
  }
  report_skipped(skipped, "QM zeroth-order Hessian");
  if (!master) return;
  std::vector<double> P(packed_size(nc) + 1), V(static_cast<size_t>(nc) * nc + 1), w(nc + 1);
  double asym = 0.0;
  for (int r = 0; r < nc; ++r)
    for (int c = 0; c < nc; ++c) {
      asym = std::max(asym, std::fabs(Hc[r + static_cast<size_t>(c) * nc] - Hc[c + static_cast<size_t>(r) * nc]));
      if (c <= r) P[packed_size(r) + c] = Hc[r + static_cast<size_t>(c) * nc];
    }
  std::printf(" a = %5.0e\n", asym);
  if (print > 0) {
    std::printf("H:\n");
    prmat(P.data(), nc, 0, 8);
  }
  diagm(P.data(), V.data(), w.data(), nc);  // on process 0 alone: the local solver
  if (print > 0)
    for (int k = 0; k < nc; ++k) std::printf(" %18.15lf\n", w[k]);
  const double hmax = w[nc - 1], above = hmax > 0x1p-10 ? hmax * 0x1p-16 : 0x1p-26;
  for (int k = 0; k < nc; ++k) {
    std::printf(" h = %18.15lf\n", w[k]);
    if (w[k] > above) break;
  }
  std::printf(" h = %18.15lf\n", hmax);
  std::fflush(stdout);
}

}  // namespace qv
