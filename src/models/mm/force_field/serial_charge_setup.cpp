// Starting charges of the serial energy and the closed-form charge
// equalisation (diagonal hardness: the chemical potential mu is
// (sum uq/vq + Q) / sum 1/vq).
// Tests: tests/models/mm/force_field/charges_test.cpp.
#include "models/mm/force_field/serial_charge_setup.hpp"

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/parameter_index.hpp"

namespace qv {

namespace {

// Prepares per-atom charge inputs in one of two ways: mm_Q0a gives charges directly, while mm_cq,
// mm_yqb and mm_qu work through the per-atom values uq and vq. In the second way the order is
// fixed: mm_cq assigns uq and vq, mm_yqb adds to them, and mm_qu reads the finished values.
constexpr int yb_u = 0, yb_v = 1, yb_a = 2, yb_o = 3, yb_k = 4;

}  // namespace

void mm_Q0a(double* q, double* cq, const int32_t* atom_type, const int32_t* formal_charge, const MmData* b, int N) {
  for (int i = 0; i < N; ++i) {
    // Without a row the formal charge is dropped too, so the atom starts at exactly 0.
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    q[i] = r >= 0 ? formal_charge[i] + mm_dcol(b, mmb::qa, r, mmc::qa_q) : 0.0;
    cq[i] = r >= 0 ? mm_dcol(b, mmb::qa, r, mmc::qa_cq) : 0.0;
  }
}

void mm_cq(double* cq, double* uq, double* vq, const int32_t* atom_type, const MmData* b, int N) {
  for (int i = 0; i < N; ++i) {
    // The row is used untested, unlike in mm_Q0a, so each atom type needs a "qa" row.
    const int r = mm_row1(b, mmb::qa, atom_type[i]);
    cq[i] = mm_dcol(b, mmb::qa, r, mmc::qa_cq);
    uq[i] = mm_dcol(b, mmb::qa, r, mmc::qa_uq);
    vq[i] = mm_dcol(b, mmb::qa, r, mmc::qa_vq);
  }
}

void mm_yqb(double* uq, double* vq, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  for (int i = 0; i < s.N; ++i) {
    const int ti = s.atom_type[i];
    auto partner = [&](int j, int v) {
      const int tj = s.atom_type[j];
      // A pair slot has two entries: for types 2 and 5, the atom of type 2 reads entry 0 and the
      // atom of type 5 reads entry 1.
      const int row = b->index[mmb::yb][2 * mm_pair_slot(b, ti, tj, v) + (ti > tj ? 1 : 0)];
      if (row < 0) return;
      double F = 1;
      if (mm_icol(b, mmb::yb, row, yb_k) != 0) {
        double f[1];
        mm_fqb(f, x + 3 * i, x + 3 * j, 0, 1, 0, mm_dcol(b, mmb::yb, row, yb_a), mm_dcol(b, mmb::yb, row, yb_o),
               mm_rc(b, ti, tj));
        F = f[0];
      }
      uq[i] += mm_dcol(b, mmb::yb, row, yb_u) * F;
      vq[i] += mm_dcol(b, mmb::yb, row, yb_v) * F;
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) partner(s.bond_atom[e], s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) partner(s.near_atom[e], 0);
  }
}

void mm_qu(double* qe, const double* uq, const double* vq, int N, int Q) {
  double S = 0, T = 0;
  for (int i = 0; i < N; ++i) {
    S += 1 / vq[i];
    T += uq[i] / vq[i];
  }
  // With uq = {1, 3}, vq = {2, 2} and Q = 0, S = 1 and T = 2 give mu = 2 and charges 0.5 and -0.5.
  // S and each vq must be nonzero.
  const double mu = (T + Q) / S;
  for (int i = 0; i < N; ++i) qe[i] = (mu - uq[i]) / vq[i];
}

}  // namespace qv
