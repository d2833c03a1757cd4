// The distributed atomic, pair and three-body terms (first order, this
// process's atoms i mod Nproc). What is linear in the charges or the overlap
// sums goes to their coefficient vectors v and gn, which enter the energy as
// q . v and n . gn; their coordinate gradients at fixed q and n go to g.
// Tests: tests/models/mm/force_field/three_body_terms_test.cpp.
#include <initializer_list>

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/pair_energy_terms.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/three_body_terms.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int ub_c = 0, ub_a = 2, ub_o = 3;

}  // namespace

void mm_E0(double* E, double* g, double* gn, double* v, const double* n, const double* q, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  auto mine = [](int i) { return static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) == static_cast<unsigned>(Iproc); };
  for (int i = 0; i < s.N; ++i) {
    if (!mine(i)) continue;
    const int ti = s.atom_type[i];
    const int ea = mm_row1(b, mmb::ea, ti);
    if (ea >= 0) *E += mm_dcol(b, mmb::ea, ea, 0);
    const int qa = mm_row1(b, mmb::qa, ti);
    const double q0 = mm_dcol(b, mmb::qa, qa, mmc::qa_q), u1 = mm_dcol(b, mmb::qa, qa, mmc::qa_u1),
                 u2 = mm_dcol(b, mmb::qa, qa, mmc::qa_u2);
    *E -= u1 * q0 + u2 * q0 * q0 / 2;
    v[i] += u1;
    mm_pairs(s, i, [&](int j, int var) { mm_pair_terms(E, g, nullptr, nullptr, nullptr, n, s, i, j, var, false); });
    // Charge-linear "ub" terms of every ordered pair (i, j).
    auto ub = [&](int j, int var) {
      const int tj = s.atom_type[j];
      const int r = b->index[mmb::ub][2 * mm_pair_slot(b, ti, tj, var) + (ti > tj ? 1 : 0)];
      if (r < 0) return;
      double f[4];
      mm_fqb(f, x + 3 * i, x + 3 * j, 1, mm_dcol(b, mmb::ub, r, ub_c), 0, mm_dcol(b, mmb::ub, r, ub_a),
             mm_dcol(b, mmb::ub, r, ub_o), mm_rc(b, ti, tj));
      v[i] += f[0];
      for (int c = 0; c < 3; ++c) {
        g[3 * i + c] += q[i] * f[1 + c];
        g[3 * j + c] -= q[i] * f[1 + c];
      }
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) ub(s.bond_atom[e], s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) ub(s.near_atom[e], 0);
  }
  if (b->nV <= 0) return;
  for (int C = 0; C < s.N; ++C) {
    if (!mine(C)) continue;
    mm_angles(s, C, [&](const MmAngle& a) {
      if (a.slot < 0) return;
      double F[28];
      const int ec = b->index[mmb::ec][a.slot];
      if (ec >= 0) {
        mm_angle_series(F, mmb::ec, ec, a, s, 1);
        *E += F[0];
        mm_add_triple(g, nullptr, F, a.Y, a.X, a.C, 1);
      }
      for (const int blk : {mmb::usc, mmb::uc}) {
        const int r = b->index[blk][a.slot];
        if (r < 0) continue;
        mm_angle_series(F, blk, r, a, s, 1);
        double wC, wY, wX;
        mm_angle_weights(&wC, &wY, &wX, blk, r, a, s);
        double* G = blk == mmb::usc ? gn : v;
        const double* u = blk == mmb::usc ? n : q;
        G[a.Y] += wY * F[0];
        G[a.X] += wX * F[0];
        G[a.C] += wC * F[0];
        mm_add_triple(g, nullptr, F, a.Y, a.X, a.C, wY * u[a.Y] + wX * u[a.X] + wC * u[a.C]);
      }
    });
  }
}

}  // namespace qv
