// Charge-charge electrostatics. Pair exponent a_ij = 2 a_i a_j/(a_i + a_j),
// shape b_ij = (b_i + b_j)/2 ("qa"), cut-off the mean "fa" r0; the
// bond-modified hardness of atom i adds c2 F(r) of each ordered "ub" row.
// Tests: tests/models/mm/force_field/charge_electrostatics_test.cpp.
#include "models/mm/force_field/charge_electrostatics.hpp"

#include "models/mm/force_field/bond_functions.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int eb_mv = 10;
constexpr int ub_c2 = 1, ub_a = 2, ub_o = 3;

struct PairScreen {
  // The pair's exponent, shape and cut-off, in the order screen() fills them; the mm_fv0 calls
  // below pass them as b, a, rc.
  double a, b, rc;
};

// With a = 1 and 3 the exponent is 2*1*3/4 = 1.5, below the plain mean of 2, while shapes 1 and 3
// give 2. Both rules are symmetric in the two types.
PairScreen screen(const MmData* b, int ti, int tj) {
  const int qi = mm_row1(b, mmb::qa, ti), qj = mm_row1(b, mmb::qa, tj);
  const double ai = mm_dcol(b, mmb::qa, qi, mmc::qa_a), aj = mm_dcol(b, mmb::qa, qj, mmc::qa_a);
  return {2 * ai * aj / (ai + aj), 0.5 * (mm_dcol(b, mmb::qa, qi, mmc::qa_b) + mm_dcol(b, mmb::qa, qj, mmc::qa_b)),
          mm_rc(b, ti, tj)};
}

// A pair without an "eb" row counts as not excluded; only an existing row whose mv column is 0
// removes the pair.
bool excluded(const MmData* b, int ti, int tj, int v) {
  const int eb = b->index[mmb::eb][mm_pair_slot(b, ti, tj, v)];
  return eb >= 0 && mm_icol(b, mmb::eb, eb, eb_mv) == 0;
}

// The bond-modified hardness of atom i towards every partner: f(x) with i's row.
template <class F>
void hardness(const MmSystem& s, int i, int order, F&& f) {
  const MmData* b = s.block;
  const int ti = s.atom_type[i];
  auto one = [&](int j, int v) {
    const int tj = s.atom_type[j];
    // Each pair slot holds two "ub" entries, one per direction, and the added 1 selects the one
    // for ti > tj. The row for i towards j can therefore differ from the row for j towards i;
    // equal types use the first entry both ways.
    const int r = b->index[mmb::ub][2 * mm_pair_slot(b, ti, tj, v) + (ti > tj ? 1 : 0)];
    if (r < 0) return;
    // Layout shared by the kernels here: value at 0, gradient by the first point at 1 to 3, six
    // second derivatives from 4. Atom i is the first point in this call, whereas the pair kernels
    // below take j first, so the gradient signs of the two parts are opposite.
    double out[10];
    mm_fqb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, order, mm_dcol(b, mmb::ub, r, ub_c2), 0,
           mm_dcol(b, mmb::ub, r, ub_a), mm_dcol(b, mmb::ub, r, ub_o), mm_rc(b, ti, tj));
    f(j, out);
  };
  // Both lists are walked without a j < i filter, because the term belongs to atom i alone; the
  // partner adds its own when its turn as i comes. Near atoms carry variant 0.
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) one(s.bond_atom[e], s.bond_variant[e]);
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) one(s.near_atom[e], 0);
}

}  // namespace

// K is overwritten, while g, H and D are added to, so the caller must initialise those three. q
// may be null only when K is the sole output.
void mm_V00(double* K, double* g, double* H, double* D, const double* q, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int64_t N = s.N;
  const int order = H ? 2 : (g || D) ? 1 : 0;
  // Excluded pairs are skipped before K is written, so their entries are zero only because of this
  // clearing.
  if (K)
    for (int64_t k = 0; k < packed_size(N); ++k) K[k] = 0;
  int32_t* mark = arena_alloc<int32_t>(N + 1);
  for (int i = 0; i < s.N; ++i) {
    const int ti = s.atom_type[i];
    // mark classifies each partner of the current i: -1 unlisted, 0 near, above 0 the bond
    // variant. It has to be reset for every i, or the lists of the previous atom would leak into
    // this one.
    for (int j = 0; j < s.N; ++j) mark[j] = -1;
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) mark[s.bond_atom[e]] = s.bond_variant[e];
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) mark[s.near_atom[e]] = 0;
    for (int j = 0; j < i; ++j) {
      const int tj = s.atom_type[j];
      // Only marks above 0 are tested for exclusion; near and unlisted partners always interact.
      if (mark[j] > 0 && excluded(b, ti, tj, mark[j])) continue;
      double out[10];
      if (mark[j] >= 0) {
        // The flag 1 asks for the complete damped kernel, since K stores the whole interaction;
        // mm_V001 passes 0 and gets only the difference from 1/r.
        const PairScreen p = screen(b, ti, tj);
        mm_fv0(out, x + 3 * j, x + 3 * i, 1, order, p.b, p.a, p.rc);
      } else {
        mm_v0(out, x + 3 * j, x + 3 * i, order);
      }
      // Row i of the packed lower triangle starts at i(i+1)/2, so i = 3, j = 1 lands at 6 + 1 = 7.
      if (K) K[packed_size(i) + j] = out[0];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * j + c] += q[i] * q[j] * out[1 + c];
          g[3 * i + c] -= q[i] * q[j] * out[1 + c];
        }
      if (H) {
        mm_add6c(H, out + 4, j, j, q[i] * q[j]);
        mm_add6c(H, out + 4, i, i, q[i] * q[j]);
        mm_add6c(H, out + 4, i, j, -q[i] * q[j]);
      }
      if (D)
        for (int c = 0; c < 3; ++c) {
          // K_ij enters both (K q)_j, times q_i, and (K q)_i, times q_j, hence four updates per
          // coordinate. D is indexed coordinate first, then atom.
          D[(3 * j + c) * N + j] += q[i] * out[1 + c];
          D[(3 * j + c) * N + i] += q[j] * out[1 + c];
          D[(3 * i + c) * N + j] -= q[i] * out[1 + c];
          D[(3 * i + c) * N + i] -= q[j] * out[1 + c];
        }
    }
    // This assignment must come before the hardness pass, which adds to the same diagonal entry.
    if (K) K[packed_size(i) + i] = mm_dcol(b, mmb::qa, mm_row1(b, mmb::qa, ti), mmc::qa_u2);
    hardness(s, i, order, [&](int j, const double* out) {
      // The diagonal enters the energy as K_ii q_i^2/2, so g and H carry the half that the pair
      // terms lack. D below takes the full q_i because it differentiates K q itself.
      const double w = q ? q[i] * q[i] / 2 : 0.0;
      if (K) K[packed_size(i) + i] += out[0];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * i + c] += w * out[1 + c];
          g[3 * j + c] -= w * out[1 + c];
        }
      if (H) {
        mm_add6c(H, out + 4, i, i, w);
        mm_add6c(H, out + 4, j, j, w);
        mm_add6c(H, out + 4, i, j, -w);
      }
      if (D)
        for (int c = 0; c < 3; ++c) {
          D[(3 * i + c) * N + i] += q[i] * out[1 + c];
          D[(3 * j + c) * N + i] -= q[i] * out[1 + c];
        }
    });
  }
  arena_free(mark);
}

// V and g are added to, and a process also writes to entries of partners it does not own, so the
// totals are the sum over all processes.
void mm_V001(double* V, double* g, const double* q, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  for (int i = 0; i < s.N; ++i) {
    // Atoms are dealt round-robin: with four processes, process 1 takes atoms 1, 5, 9 and so on.
    if (static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) != static_cast<unsigned>(Iproc)) continue;
    const int ti = s.atom_type[i];
    auto pair = [&](int j, const double* out) {
      V[j] += q[i] * out[0];
      V[i] += q[j] * out[0];
      for (int c = 0; c < 3; ++c) {
        g[3 * j + c] += q[i] * q[j] * out[1 + c];
        g[3 * i + c] -= q[i] * q[j] * out[1 + c];
      }
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) {
      const int j = s.bond_atom[e];
      // Each pair is handled once, by the owner of its higher-numbered atom.
      if (j >= i) continue;
      const int tj = s.atom_type[j];
      double out[4];
      if (excluded(b, ti, tj, s.bond_variant[e])) {
        // The caller's bare sum includes this bond as 1/r, so the negated kernel and gradient
        // cancel it to zero.
        mm_v0(out, x + 3 * j, x + 3 * i, 1);
        for (double& o : out) o = -o;
      } else {
        const PairScreen p = screen(b, ti, tj);
        mm_fv0(out, x + 3 * j, x + 3 * i, 0, 1, p.b, p.a, p.rc);
      }
      pair(j, out);
    }
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) {
      const int j = s.near_atom[e];
      if (j >= i) continue;
      const PairScreen p = screen(b, ti, s.atom_type[j]);
      double out[4];
      mm_fv0(out, x + 3 * j, x + 3 * i, 0, 1, p.b, p.a, p.rc);
      pair(j, out);
    }
    // Gathers the whole K_ii first, because V_i needs K_ii q_i; the gradient is added along the
    // way with the factor q_i^2/2.
    double self = mm_dcol(b, mmb::qa, mm_row1(b, mmb::qa, ti), mmc::qa_u2);
    hardness(s, i, 1, [&](int j, const double* out) {
      self += out[0];
      for (int c = 0; c < 3; ++c) {
        g[3 * j + c] -= q[i] * q[i] / 2 * out[1 + c];
        g[3 * i + c] += q[i] * q[i] / 2 * out[1 + c];
      }
    });
    V[i] += self * q[i];
  }
}

}  // namespace qv
