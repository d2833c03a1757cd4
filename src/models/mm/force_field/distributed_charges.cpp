// Geometry-dependent atomic charges, distributed form. A pair moves
// t = s q F(r) from i to j (F the row's bond function, 1 for k = 0) and
// adds qb to both; a triple moves w_s f1 + h f2 to the second arm end,
// w_f f1 - h f2 to the first and w_v f1 to the vertex. The gradient pass
// adds, per pair, (v_j - v_i) dt and, per triple, the potentials' weighted
// sums times the derivatives of f1 and f2.
// Tests: tests/models/mm/force_field/charges_test.cpp.
#include "models/mm/force_field/distributed_charges.hpp"

#include <algorithm>

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/charge_walk.hpp"
#include "runtime/process.hpp"

namespace qv {

void mm_Q0(double* q, const double* v, double* g, const int32_t* formal_charge, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int order = g ? 1 : 0;
  if (!g) std::fill(q, q + s.N, 0.0);
  auto mine = [](int i) { return static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) == static_cast<unsigned>(Iproc); };
  for (int i = 0; i < s.N; ++i) {
    if (!mine(i)) continue;
    if (!g) {
      const int r = mm_row1(b, mmb::qa, s.atom_type[i]);
      if (r >= 0) q[i] += formal_charge[i] + mm_dcol(b, mmb::qa, r, mmc::qa_q);
    }
    mm_charge_pairs(s, i, [&](const MmChargePair& p) {
      const double amp = p.sign * mm_dcol(b, mmb::qb, p.row, mmc::qb_q);
      if (!g) {
        const double inc = mm_dcol(b, mmb::qb, p.row, mmc::qb_qb);
        q[p.j] += inc;
        q[p.i] += inc;
      }
      if (p.k == 0) {
        if (!g) {
          q[p.j] += amp;
          q[p.i] -= amp;
        }
        return;
      }
      double f[10];
      mm_fkb(f, x + 3 * p.j, x + 3 * p.i, order, p.k, mm_dcol(b, mmb::qb, p.row, mmc::qb_a),
             mm_dcol(b, mmb::qb, p.row, mmc::qb_o), mm_rc(b, s.atom_type[p.i], s.atom_type[p.j]));
      if (!g) {
        q[p.j] += amp * f[0];
        q[p.i] -= amp * f[0];
        return;
      }
      const double D = (v[p.j] - v[p.i]) * amp;
      for (int c = 0; c < 3; ++c) {
        g[3 * p.j + c] += D * f[1 + c];
        g[3 * p.i + c] -= D * f[1 + c];
      }
    });
  }
  for (int u = 0; u < s.N; ++u) {
    if (!mine(u)) continue;
    mm_charge_triples(s, u, [&](const MmChargeTriple& t) {
      double f1[28], f2[28];
      mm_charge_functions(f1, f2, t, s, order);
      if (!g) {
        q[t.second] += t.ws * f1[0] + t.h * f2[0];
        q[t.first] += t.wf * f1[0] - t.h * f2[0];
        q[t.u] += t.wv * f1[0];
        return;
      }
      const double M = t.wf * v[t.first] + t.ws * v[t.second] + t.wv * v[t.u];
      const double P = t.h * (v[t.second] - v[t.first]);
      for (int c = 0; c < 3; ++c) {
        const double ga = M * f1[1 + c] + P * f2[1 + c], gb = M * f1[4 + c] + P * f2[4 + c];
        g[3 * t.second + c] += ga;
        g[3 * t.first + c] += gb;
        g[3 * t.u + c] -= ga + gb;
      }
    });
  }
}

}  // namespace qv
