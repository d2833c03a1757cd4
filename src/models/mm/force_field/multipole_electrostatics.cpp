// Multipole electrostatics. Pairs are classified from the central atom's
// rows as for the charges: excluded bonds ("eb" mv = 0) interact not at all,
// bonded and near pairs through the Tang-Toennies damped tensors (exponents
// of the "pa" rows combined per degree, the charge's "qa" a), all others
// through the bare tensors. Blocks come with their derivatives by the first
// point (the multipole atom, resp. the partner).
// Tests: tests/models/mm/force_field/multipole_electrostatics_test.cpp.
#include "models/mm/force_field/multipole_electrostatics.hpp"

#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Evaluates charge-multipole and multipole-multipole interactions in two ways. mm_Vm0 and mm_Vmm
// run over all pairs that are not excluded and can fill whole interaction matrices; mm_Vm01 and
// mm_Vmm1 visit listed partners only and add potentials and gradients, each process doing its own
// share of the atoms. Matrices are cleared before filling, while the other results are added to
// what the arrays already hold. Tensors are differentiated by one point, and the other atom takes
// the opposite sign.
constexpr int eb_mv = 10;
constexpr int pa_a1 = 0, pa_a10 = 3, pa_a1l = 4, pa_v1 = 5;

// Components of degrees 1 to L, without the charge: L = 2 gives 3 + 5 = 8. An order of 0 or below
// takes no slots.
int slots(int L) { return L > 0 ? (L + 1) * (L + 1) - 1 : 0; }

// Points into the "pa" row of atom i, starting at the given column. The row must exist; the
// callers ensure this by asking only for atoms of order above 0, since types without a row have
// order 0.
const double* pa(const MmSystem& s, int i, int column) {
  const MmData* b = s.block;
  return reinterpret_cast<const double*>(mm_row(b, mmb::pa, mm_row1(b, mmb::pa, s.atom_type[i]))) + column;
}

double qa_a(const MmSystem& s, int j) {
  return mm_dcol(s.block, mmb::qa, mm_row1(s.block, mmb::qa, s.atom_type[j]), mmc::qa_a);
}

// marker[j] for the central atom i: -1 bare, -2 excluded, else damped.
void classify(int32_t* mark, const MmSystem& s, int i) {
  const MmData* b = s.block;
  // Every entry is reset for each central atom, otherwise marks of the previous one would survive.
  for (int j = 0; j < s.N; ++j) mark[j] = -1;
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) {
    const int j = s.bond_atom[e];
    // Only an existing "eb" row with mv = 0 excludes the pair; a bond without a row is damped like
    // a near partner.
    const int eb = b->index[mmb::eb][mm_pair_slot(b, s.atom_type[i], s.atom_type[j], s.bond_variant[e])];
    mark[j] = eb >= 0 && mm_icol(b, mmb::eb, eb, eb_mv) == 0 ? -2 : 0;
  }
  // The near list holds no bonded partners, so this cannot overwrite an exclusion.
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) mark[s.near_atom[e]] = 0;
}

// Slot offsets of a set (N + 1 ints from the arena, the last the total).
int32_t* offsets(const int32_t* L, int N) {
  int32_t* o = arena_alloc<int32_t>(N + 1);
  o[0] = 0;
  for (int i = 0; i < N; ++i) o[i + 1] = o[i] + slots(L[i]);
  return o;
}

constexpr int kI[6] = {0, 1, 1, 2, 2, 2}, kJ[6] = {0, 0, 1, 0, 1, 2};

}  // namespace

// Writes a diagonal W x W matrix with v[l - 1] repeated over the 2l + 1 slots of degree l. The
// stride W + 1 steps along the diagonal: for L = 2, W is 8, v[0] fills places 0 to 2 and v[1]
// places 3 to 7.
void mm_vmmi(double* S, const double* v, int L) {
  const int W = slots(L);
  for (int k = 0; k < W * W; ++k) S[k] = 0;
  for (int l = 1; l <= L; ++l)
    for (int m = 0; m < 2 * l + 1; ++m) S[(l * l - 1 + m) * (W + 1)] = v[l - 1];
}

// Pairs each multipole atom i with the charge of every other atom j that is not excluded. A is N x
// m, one row per charge and one column per multipole slot. A alone needs neither M nor q; g and H
// use both, Dq uses M and Dm uses q. The mode only chooses which "pa" exponents damp the tensor.
void mm_Vm0(double* A, double* g, double* H, double* Dm, double* Dq, const double* M, const double* q,
            const int32_t* L, int mode, const MmSystem& s) {
  const int64_t N = s.N;
  const int order = H ? 2 : (g || Dm || Dq) ? 1 : 0;
  int32_t* o = offsets(L, s.N);
  const int64_t m = o[s.N];
  if (A)
    for (int64_t k = 0; k < m * N; ++k) A[k] = 0;
  int32_t* mark = arena_alloc<int32_t>(N + 1);
  for (int i = 0; i < s.N; ++i) {
    const int Li = L[i], W = slots(Li);
    if (Li <= 0) continue;
    classify(mark, s, i);
    const double* ea = pa(s, i, mode == 0 ? pa_a1 : pa_a10);
    for (int j = 0; j < s.N; ++j) {
      if (j == i || mark[j] == -2) continue;
      double T[10 * 15];
      const double rc = mm_rc(s.block, s.atom_type[i], s.atom_type[j]);
      if (mark[j] < 0)
        mm_fvm0(T, s.coordinates + 3 * i, s.coordinates + 3 * j, nullptr, 0, Li, 0, rc, order);
      else
        mm_fvm0(T, s.coordinates + 3 * i, s.coordinates + 3 * j, ea, 1, Li, qa_a(s, j), rc, order);
      if (A)
        for (int k = 0; k < W; ++k) A[j * m + o[i] + k] = T[k];
      const double* Mi = M ? M + o[i] : nullptr;
      double u[10] = {};
      // u collects the derivatives of M_i . T by x_i. Entry 0 is left out because no energy is
      // returned, and without M all of u stays zero.
      if (Mi)
        for (int c = 1; c < (order == 2 ? 10 : order == 1 ? 4 : 1); ++c)
          for (int k = 0; k < W; ++k) u[c] += T[c * W + k] * Mi[k];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * i + c] += q[j] * u[1 + c];
          g[3 * j + c] -= q[j] * u[1 + c];
        }
      if (H) {
        mm_add6c(H, u + 4, j, j, q[j]);
        mm_add6c(H, u + 4, i, i, q[j]);
        mm_add6c(H, u + 4, j, i, -q[j]);
      }
      if (Dq)
        for (int c = 0; c < 3; ++c) {
          // Column j is the potential at charge j, so q does not enter; only the coordinates of i
          // and j move this contribution.
          Dq[(3 * j + c) * N + j] -= u[1 + c];
          Dq[(3 * i + c) * N + j] += u[1 + c];
        }
      if (Dm)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < W; ++k) {
            Dm[(3 * i + c) * m + o[i] + k] += q[j] * T[(1 + c) * W + k];
            Dm[(3 * j + c) * m + o[i] + k] -= q[j] * T[(1 + c) * W + k];
          }
    }
  }
  // o was the first block taken, so releasing it releases the marks as well.
  arena_free(o);
}

// Mode 0 couples one set with itself: each pair is met once with j < i, and B is a packed lower
// triangle, which requires Ld and Lr to be equal. Any other mode couples two sets over all ordered
// pairs, with B of mr rows and md columns. Dd needs Mr and Dr needs Md; g and H gain nothing
// unless both are given.
void mm_Vmm(double* B, double* g, double* H, double* Dd, double* Dr, const double* Md, const double* Mr,
            const int32_t* Ld, const int32_t* Lr, int mode, const MmSystem& s) {
  const int64_t N = s.N;
  const int order = H ? 2 : (g || Dd || Dr) ? 1 : 0;
  const int nd = order == 0 ? 1 : order == 1 ? 4 : 10;
  int32_t* od = offsets(Ld, s.N);
  int32_t* orr = offsets(Lr, s.N);
  const int64_t md = od[s.N], mr = orr[s.N];
  if (B)
    for (int64_t k = 0; k < (mode == 0 ? packed_size(md) : md * mr); ++k) B[k] = 0;
  int32_t* mark = arena_alloc<int32_t>(N + 1);
  for (int i = 0; i < s.N; ++i) {
    const int Li = Lr[i], C = slots(Li);
    if (Li <= 0) continue;
    classify(mark, s, i);
    for (int j = 0; j < (mode == 0 ? i : s.N); ++j) {
      const int Lj = Ld[j], R = slots(Lj);
      if (j == i || Lj <= 0 || mark[j] == -2) continue;
      // Up to 15 x 15 = 225 components for two atoms of order 3, times ten derivative rows.
      double T[10 * 225];
      const double rc = mm_rc(s.block, s.atom_type[i], s.atom_type[j]);
      if (mark[j] < 0)
        mm_fvmm(T, s.coordinates + 3 * j, s.coordinates + 3 * i, nullptr, nullptr, 0, rc, Lj, Li, order);
      else
        mm_fvmm(T, s.coordinates + 3 * j, s.coordinates + 3 * i, pa(s, j, mode == 0 ? pa_a1 : pa_a1l), pa(s, i, pa_a1),
                1, rc, Lj, Li, order);
      const int RC = R * C;
      if (B)
        for (int b2 = 0; b2 < C; ++b2)
          for (int a = 0; a < R; ++a) {
            const double t = T[b2 * R + a];
            if (mode == 0) {
              // Since j < i and the offsets agree, c lies left of the diagonal. Row r starts at
              // packed_size(r): r = 3, c = 1 lands on 6 + 1 = 7.
              const int64_t r = orr[i] + b2, c = od[j] + a;
              B[packed_size(r) + c] = t;
            } else {
              B[(orr[i] + b2) * md + od[j] + a] = t;
            }
          }
      if (order < 1 || (!g && !H && !Dd && !Dr)) continue;
      const double* Mj = Md ? Md + od[j] : nullptr;
      const double* Mi = Mr ? Mr + orr[i] : nullptr;
      double t[10] = {};
      // Mode 0 counts each pair once, so with Md = Mr the derivatives belong to half of M . B M,
      // not to the full product.
      if (Mj && Mi)
        for (int c = 1; c < nd; ++c)
          for (int b2 = 0; b2 < C; ++b2)
            for (int a = 0; a < R; ++a) t[c] += T[c * RC + b2 * R + a] * Mj[a] * Mi[b2];
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * j + c] += t[1 + c];
          g[3 * i + c] -= t[1 + c];
        }
      if (H) {
        mm_add6c(H, t + 4, j, j, 1);
        mm_add6c(H, t + 4, i, i, 1);
        mm_add6c(H, t + 4, j, i, -1);
      }
      for (int c = 0; c < 3; ++c) {
        const double* dT = T + (1 + c) * RC;
        // In mode 0 Dd receives only the potentials due to higher-numbered atoms and Dr only those
        // due to lower-numbered ones; their sum is the complete Jacobian.
        if (Dd)
          for (int a = 0; a < R; ++a) {
            double w = 0;
            for (int b2 = 0; b2 < C; ++b2) w += dT[b2 * R + a] * Mi[b2];
            Dd[(3 * j + c) * md + od[j] + a] += w;
            Dd[(3 * i + c) * md + od[j] + a] -= w;
          }
        if (Dr)
          for (int b2 = 0; b2 < C; ++b2) {
            double y = 0;
            for (int a = 0; a < R; ++a) y += dT[b2 * R + a] * Mj[a];
            Dr[(3 * j + c) * mr + orr[i] + b2] += y;
            Dr[(3 * i + c) * mr + orr[i] + b2] -= y;
          }
      }
    }
    // The self term does not depend on the coordinates, so it enters B but none of the
    // derivatives. Different slots of one atom remain uncoupled.
    if (mode == 0 && B) {
      const double* v = pa(s, i, pa_v1);
      for (int l = 1; l <= Li; ++l)
        for (int mm = 0; mm < 2 * l + 1; ++mm) {
          const int64_t r = orr[i] + l * l - 1 + mm;
          B[packed_size(r) + r] += v[l - 1];
        }
    }
  }
  arena_free(od);
}

// Adds the listed-partner part of the charge-multipole potentials: Vm at the multipole slots from
// q, V at the charges from M, and g from both. Each result holds this process's share only, so the
// shares have to be summed over the processes.
void mm_Vm01(double* Vm, double* V, double* g, const double* M, const double* q, const int32_t* L, int mode,
             const MmSystem& s) {
  const MmData* b = s.block;
  const int order = g ? 1 : 0;
  int32_t* o = offsets(L, s.N);
  int rank = -1;
  for (int i = 0; i < s.N; ++i) {
    const int Li = L[i], W = slots(Li);
    if (Li <= 0) continue;
    // Only atoms with multipoles are counted, so that these are dealt out evenly. With orders 1,
    // 0, 2, 1 and two processes, atoms 0 and 3 go to process 0 and atom 2 to process 1. The count
    // must advance before the test to agree on all processes.
    if (static_cast<unsigned>(++rank) % static_cast<unsigned>(Nproc) != static_cast<unsigned>(Iproc)) continue;
    const double* ea = pa(s, i, mode == 0 ? pa_a1 : pa_a10);
    auto partner = [&](int j, bool bonded, int v) {
      if (j == i) return;
      double T[4 * 15];
      const double rc = mm_rc(b, s.atom_type[i], s.atom_type[j]);
      const int eb = bonded ? b->index[mmb::eb][mm_pair_slot(b, s.atom_type[i], s.atom_type[j], v)] : -1;
      // An excluded bond contributes minus its bare tensor, which cancels that pair in a bare sum
      // taken over all pairs. The derivative rows change sign with the value, keeping g
      // consistent.
      if (eb >= 0 && mm_icol(b, mmb::eb, eb, eb_mv) == 0) {
        mm_fvm0(T, s.coordinates + 3 * i, s.coordinates + 3 * j, nullptr, 0, Li, 0, rc, order);
        for (int k = 0; k < (order ? 4 : 1) * W; ++k) T[k] = -T[k];
      } else {
        mm_fvm0(T, s.coordinates + 3 * i, s.coordinates + 3 * j, ea, -1, Li, qa_a(s, j), rc, order);
      }
      if (Vm)
        for (int k = 0; k < W; ++k) Vm[o[i] + k] += q[j] * T[k];
      if (V) {
        double t = 0;
        for (int k = 0; k < W; ++k) t += M[o[i] + k] * T[k];
        V[j] += t;
      }
      if (g)
        for (int c = 0; c < 3; ++c) {
          double t = 0;
          for (int k = 0; k < W; ++k) t += T[(1 + c) * W + k] * M[o[i] + k];
          g[3 * i + c] += q[j] * t;
          g[3 * j + c] -= q[j] * t;
        }
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) partner(s.bond_atom[e], true, s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) partner(s.near_atom[e], false, 0);
  }
  arena_free(o);
}

// Same division of work for two multipole sets: Vp, on the slots of Lp, gets the field of Mc, and
// Vc, on those of Lc, the field of Mp. Either potential is skipped when it or its source is null,
// but g needs both Mp and Mc.
void mm_Vmm1(double* Vp, double* Vc, double* g, const double* Mp, const double* Mc, const int32_t* Lp,
             const int32_t* Lc, int mode, const MmSystem& s) {
  const MmData* b = s.block;
  const int order = g ? 1 : 0;
  int32_t* op = offsets(Lp, s.N);
  int32_t* oc = offsets(Lc, s.N);
  int rank = -1;
  for (int i = 0; i < s.N; ++i) {
    const int Li = Lc[i], C = slots(Li);
    if (Li <= 0) continue;
    if (static_cast<unsigned>(++rank) % static_cast<unsigned>(Nproc) != static_cast<unsigned>(Iproc)) continue;
    auto partner = [&](int t, bool bonded, int v) {
      const int Lt = Lp[t], R = slots(Lt);
      // The lists hold a pair in the rows of both atoms; mode 0 keeps the one from the
      // higher-numbered atom, because the loop below already serves both ends.
      if (t == i || Lt <= 0 || (mode == 0 && t >= i)) return;
      double T[4 * 225];
      const double rc = mm_rc(b, s.atom_type[i], s.atom_type[t]);
      const int eb = bonded ? b->index[mmb::eb][mm_pair_slot(b, s.atom_type[i], s.atom_type[t], v)] : -1;
      const int n = (order ? 4 : 1) * R * C;
      if (eb >= 0 && mm_icol(b, mmb::eb, eb, eb_mv) == 0) {
        mm_fvmm(T, s.coordinates + 3 * t, s.coordinates + 3 * i, nullptr, nullptr, 0, rc, Lt, Li, order);
        for (int k = 0; k < n; ++k) T[k] = -T[k];
      } else {
        mm_fvmm(T, s.coordinates + 3 * t, s.coordinates + 3 * i, pa(s, t, mode == 0 ? pa_a1 : pa_a1l), pa(s, i, pa_a1),
                -1, rc, Lt, Li, order);
      }
      for (int b2 = 0; b2 < C; ++b2)
        for (int a = 0; a < R; ++a) {
          const double x = T[b2 * R + a];
          // One visit updates both potentials, the second through the transposed block. In mode 0
          // the full potential is therefore the sum of Vp and Vc.
          if (Vp && Mc) Vp[op[t] + a] += x * Mc[oc[i] + b2];
          if (Vc && Mp) Vc[oc[i] + b2] += x * Mp[op[t] + a];
        }
      if (g)
        for (int c = 0; c < 3; ++c) {
          double y = 0;
          for (int b2 = 0; b2 < C; ++b2)
            for (int a = 0; a < R; ++a) y += T[(1 + c) * R * C + b2 * R + a] * Mp[op[t] + a] * Mc[oc[i] + b2];
          g[3 * t + c] += y;
          g[3 * i + c] -= y;
        }
    };
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) partner(s.bond_atom[e], true, s.bond_variant[e]);
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) partner(s.near_atom[e], false, 0);
    // The diagonal self term goes to Vp alone, so that Vp + Vc contains it once. It sits inside
    // the shared-out loop, which lets exactly one process add it for each atom.
    if (mode == 0 && Vp && Mc) {
      const double* v = pa(s, i, pa_v1);
      for (int l = 1; l <= Li; ++l)
        for (int m = 0; m < 2 * l + 1; ++m) Vp[op[i] + l * l - 1 + m] += v[l - 1] * Mc[oc[i] + l * l - 1 + m];
    }
  }
  arena_free(op);
}

}  // namespace qv
