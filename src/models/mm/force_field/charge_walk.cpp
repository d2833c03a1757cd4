// The triples that move charge.
//
// Orientation of a "qc" row (outer types O1, O3): with the flag clear the
// second arm end plays O1 and the first O3; the flag is (O1 < O3) xor
// (t_second < t_first), or for O1 = O3 (m23 < m12) xor (v_first < v_second).
// d = db (negated with the flag) splits f1 as w_v = 1 - d^2 to the vertex,
// w_s = -(1 - d^2)/2 + d (3 - d^2)/2 and w_f = -(1 - d^2)/2 - d (3 - d^2)/2 to the
// ends (they sum to 0). m < 1: f1 the plain Legendre series; m >= 1: the
// damped pair of mm_fqc with f2 coefficients c0..c3 (m = 1, amplitude c0r)
// or c0r..c3r (m >= 2, amplitude 1).
#include "models/mm/force_field/charge_walk.hpp"

#include "models/mm/force_field/charge_transfer_function.hpp"
#include "models/mm/force_field/energy_functions.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// The directional "qcb" row of (vertex type tu, end type te) with variant v.
int qcb_row(const MmData* b, int tu, int te, int v) {
  return b->index[mmb::qcb][2 * mm_pair_slot(b, tu, te, v) + (tu > te ? 1 : 0)];
}

// arm_pos of the arm (end type te, vertex type tu, variant v).
int arm_class(const MmData* b, int te, int tu, int v) {
  return b->arm_pos[2 * mm_pair_slot(b, te, tu, v) + (tu < te ? 1 : 0)];
}

}  // namespace

void mm_charge_triples(const MmSystem& s, int u, void (*f)(const MmChargeTriple&, void*), void* data) {
  const MmData* b = s.block;
  const int tu = s.atom_type[u];
  const int open = b->open_arms[tu];
  auto triple = [&](int first, int vf, int second, int vs) {
    if (first == u || second == u) return;
    const int tf = s.atom_type[first], ts = s.atom_type[second];
    const int rf = qcb_row(b, tu, tf, vf), rs = qcb_row(b, tu, ts, vs);
    if (rf < 0 || rs < 0) return;
    const int af = arm_class(b, tf, tu, vf), as = arm_class(b, ts, tu, vs);
    if (af < 0 || as < 0) return;
    const int hi = af > as ? af : as, lo = af > as ? as : af;
    const int row = b->index[mmb::qc][b->tri_start[tu] + packed_size(hi) + lo];
    if (row < 0) return;
    const int32_t* key = mm_key(b, mmb::qc, row);
    const int o1 = b->types[key[0]].t, o3 = b->types[key[4]].t;
    const bool flag = o1 != o3 ? ((o1 < o3) != (ts < tf)) : ((key[3] < key[1]) != (vf < vs));
    const double d = flag ? -mm_dcol(b, mmb::qc, row, mmc::qc_db) : mm_dcol(b, mmb::qc, row, mmc::qc_db);
    MmChargeTriple t{};
    t.u = u;
    t.first = first;
    t.second = second;
    t.row = row;
    t.m = mm_icol(b, mmb::qc, row, mmc::qc_m);
    t.wv = 1 - d * d;
    t.ws = -(1 - d * d) / 2 + d * (3 - d * d) / 2;
    t.wf = -(1 - d * d) / 2 - d * (3 - d * d) / 2;
    const double* r = reinterpret_cast<const double*>(mm_row(b, mmb::qc, row));
    t.h = t.m < 1 ? 0.0 : t.m == 1 ? r[mmc::qc_c0r] : 1.0;
    t.coef2 = t.m == 1 ? r + mmc::qc_c0 : r + mmc::qc_c0r;
    t.ar = r[mmc::qc_ar];
    if (t.m >= 1) {
      t.aA = mm_dcol(b, mmb::qcb, rs, mmc::qcb_a);
      t.r0A = mm_dcol(b, mmb::qcb, rs, mmc::qcb_o);
      t.rcA = mm_rc(b, ts, tu);
      t.aB = mm_dcol(b, mmb::qcb, rf, mmc::qcb_a);
      t.r0B = mm_dcol(b, mmb::qcb, rf, mmc::qcb_o);
      t.rcB = mm_rc(b, tf, tu);
    }
    f(t, data);
  };
  const int b0 = s.bond_start[u], b1 = s.bond_start[u + 1], n0 = s.near_start[u], n1 = s.near_start[u + 1];
  for (int W = 0; W <= open && W <= 2; ++W) {
    if (W == 0) {
      for (int e = b0; e < b1; ++e)
        for (int e2 = b0; e2 < e; ++e2) triple(s.bond_atom[e], s.bond_variant[e], s.bond_atom[e2], s.bond_variant[e2]);
    } else if (W == 1) {
      for (int e = b0; e < b1; ++e)
        for (int e2 = n0; e2 < n1; ++e2) triple(s.bond_atom[e], s.bond_variant[e], s.near_atom[e2], 0);
    } else {
      for (int e = n0; e < n1; ++e)
        for (int e2 = n0; e2 < e; ++e2) triple(s.near_atom[e], 0, s.near_atom[e2], 0);
    }
  }
}

void mm_charge_functions(double* f1, double* f2, const MmChargeTriple& t, const MmSystem& s, int order) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::qc, t.row));
  const double* xa = x + 3 * t.second;
  const double* xb = x + 3 * t.first;
  const double* xc = x + 3 * t.u;
  if (t.m < 1) {
    mm_fec1(f1, xa, xb, xc, row + mmc::qc_c0, order);
    const int n = order <= 0 ? 1 : order == 1 ? 7 : 28;
    for (int k = 0; k < n; ++k) f2[k] = 0;
    return;
  }
  mm_fqc(f1, f2, xa, xb, xc, row + mmc::qc_c0, t.ar, t.aA, t.aB, t.r0A, t.r0B, t.rcA, t.rcB, t.coef2, order);
}

}  // namespace qv
