// Three-body energy terms.
//
// Angles at C pair an outer arm X with every earlier inner arm Y of the same
// class (bonded-bonded, bonded-near, near-near up to open_arms); the triple
// slot is tri_start[t_C] plus the triangle index of the two arm classes.
// The series are mm_fec1 (m < 0) or mm_fec with each arm's "cb" mode, a, o
// and the arm cut-off. "usc"/"uc" weights: s(x) = x (3 - x^2)/2, w_C = 1 - da^2,
// w_Y = (1 - db^2 + s(db)) s(da), w_X = (1 - db^2 - s(db)) s(da), db signed
// towards the arm that plays the key's first outer type.
// Tests: tests/models/mm/force_field/three_body_terms_test.cpp.
#include "models/mm/force_field/three_body_terms.hpp"

#include "models/mm/force_field/energy_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr int cb_a = 0, cb_o = 1, cb_m = 2;

}  // namespace

void mm_angles(const MmSystem& s, int C, void (*f)(const MmAngle&, void*), void* data) {
  const MmData* b = s.block;
  const int tC = s.atom_type[C];
  auto cb = [&](int arm, int v) {
    const int ta = s.atom_type[arm];
    return b->index[mmb::cb][2 * mm_pair_slot(b, tC, ta, v) + (tC > ta ? 1 : 0)];
  };
  auto cls = [&](int arm, int v) {
    const int ta = s.atom_type[arm];
    return b->arm_pos[2 * mm_pair_slot(b, ta, tC, v) + (ta > tC ? 1 : 0)];
  };
  auto angle = [&](int X, int vX, int Y, int vY) {
    const int cbX = cb(X, vX), cbY = cb(Y, vY);
    if (cbX < 0 || cbY < 0) return;
    const int pX = cls(X, vX), pY = cls(Y, vY);
    int slot = -1;
    if (pX >= 0 && pY >= 0) {
      const int hi = pX > pY ? pX : pY, lo = pX > pY ? pY : pX;
      slot = b->tri_start[tC] + packed_size(hi) + lo;
    }
    f(MmAngle{C, X, Y, vX, vY, cbX, cbY, slot}, data);
  };
  const int b0 = s.bond_start[C], b1 = s.bond_start[C + 1], n0 = s.near_start[C], n1 = s.near_start[C + 1];
  const int open = b->open_arms[tC];
  for (int k = 0; k <= open && k <= 2; ++k) {
    if (k == 0) {
      for (int e = b0; e < b1; ++e)
        for (int e2 = b0; e2 < e; ++e2) angle(s.bond_atom[e], s.bond_variant[e], s.bond_atom[e2], s.bond_variant[e2]);
    } else if (k == 1) {
      for (int e = b0; e < b1; ++e)
        for (int e2 = n0; e2 < n1; ++e2) angle(s.bond_atom[e], s.bond_variant[e], s.near_atom[e2], 0);
    } else {
      for (int e = n0; e < n1; ++e)
        for (int e2 = n0; e2 < e; ++e2) angle(s.near_atom[e], 0, s.near_atom[e2], 0);
    }
  }
}

void mm_angle_series(double* out, int i, int r, const MmAngle& a, const MmSystem& s, int order) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const double* c = reinterpret_cast<const double*>(mm_row(b, i, r));
  const int m = mm_icol(b, i, r, mm_pn(nullptr, i)->ndouble);
  const double* xY = x + 3 * a.Y;
  const double* xX = x + 3 * a.X;
  const double* xC = x + 3 * a.C;
  if (m < 0) {
    mm_fec1(out, xY, xX, xC, c, order);
    return;
  }
  const int tC = s.atom_type[a.C];
  mm_fec(out, xY, xX, xC, c, mm_icol(b, mmb::cb, a.cbY, cb_m), mm_dcol(b, mmb::cb, a.cbY, cb_a),
         mm_dcol(b, mmb::cb, a.cbX, cb_a), mm_dcol(b, mmb::cb, a.cbY, cb_o), mm_dcol(b, mmb::cb, a.cbX, cb_o),
         mm_rc(b, tC, s.atom_type[a.Y]), mm_rc(b, tC, s.atom_type[a.X]), mm_icol(b, mmb::cb, a.cbX, cb_m), order);
}

void mm_add_triple(double* g, double* H, const double* F, int Y, int X, int C, double x) {
  if (g)
    for (int c = 0; c < 3; ++c) {
      g[3 * Y + c] += x * F[1 + c];
      g[3 * X + c] += x * F[4 + c];
      g[3 * C + c] -= x * (F[1 + c] + F[4 + c]);
    }
  if (!H) return;
  const double* A = F + 7;
  const double* M = F + 13;
  const double* B = F + 22;
  mm_add6c(H, A, Y, Y, x);
  mm_add6c(H, B, X, X, x);
  mm_add6c(H, A, C, C, x);
  mm_add6c(H, B, C, C, x);
  mm_add9c(H, M, C, C, x);
  mm_add9c(H, M, Y, X, x);
  mm_add6c(H, A, Y, C, -x);
  mm_add9c(H, M, Y, C, -x);
  mm_add6c(H, B, X, C, -x);
  mm_add9c(H, M, C, X, -x);
}

void mm_E0c(double* E, double* g, double* H, const MmSystem& s) {
  const MmData* b = s.block;
  if (b->nV <= 0) return;
  const int order = H ? 2 : g ? 1 : 0;
  for (int C = 0; C < s.N; ++C)
    mm_angles(s, C, [&](const MmAngle& a) {
      if (a.slot < 0) return;
      const int r = b->index[mmb::ec][a.slot];
      if (r < 0) return;
      double F[28];
      mm_angle_series(F, mmb::ec, r, a, s, order);
      *E += F[0];
      mm_add_triple(g, H, F, a.Y, a.X, a.C, 1);
    });
}

void mm_angle_weights(double* wC, double* wY, double* wX, int i, int r, const MmAngle& a, const MmSystem& s) {
  const MmData* b = s.block;
  const double da = mm_dcol(b, i, r, 4);
  double db = mm_dcol(b, i, r, 5);
  const int32_t* key = mm_key(b, i, r);
  const int o1 = b->types[key[0]].t, o3 = b->types[key[4]].t;
  const int tY = s.atom_type[a.Y], tX = s.atom_type[a.X];
  const bool negate = o1 != o3 ? ((o1 < o3) != (tY < tX)) : ((key[3] < key[1]) != (a.vX < a.vY));
  if (negate) db = -db;
  auto sm = [](double v) { return v * (3 - v * v) / 2; };
  *wC = 1 - da * da;
  *wY = (1 - db * db + sm(db)) * sm(da);
  *wX = (1 - db * db - sm(db)) * sm(da);
}

}  // namespace qv
