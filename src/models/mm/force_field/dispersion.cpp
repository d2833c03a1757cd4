// Dispersion. Pair damping order n = floor((m6_i + m6_j)/2) + 5, exponent
// 2 a_i a_j/(a_i + a_j) ("qa"), cut-off the mean "fa" r0; bonds with "eb" mv = 0
// are excluded. The distributed form leaves the bare sum of all pairs to
// mm_V62 and corrects the bonded and near pairs in mm_V61.
// Tests: tests/models/mm/force_field/dispersion_test.cpp.
#include "models/mm/force_field/dispersion.hpp"

#include <cmath>

#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/hessian_blocks.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int eb_mv = 10;

// Damping order, exponent and cut-off of a type pair, for mm_fv6.
struct Damping {
  int n;
  double a, rc;
};

Damping damping(const MmData* b, int ti, int tj) {
  const int qi = mm_row1(b, mmb::qa, ti), qj = mm_row1(b, mmb::qa, tj);
  const double ai = mm_dcol(b, mmb::qa, qi, mmc::qa_a), aj = mm_dcol(b, mmb::qa, qj, mmc::qa_a);
  const int m = mm_icol(b, mmb::qa, qi, mmc::qa_m6) + mm_icol(b, mmb::qa, qj, mmc::qa_m6);
  // Dividing by 2.0 and flooring rounds down for negative sums too: m = 3 gives 1 + 5 = 6, and m =
  // -3 gives -2 + 5 = 3, where integer division would give 4.
  return {static_cast<int>(std::floor(m / 2.0)) + 5, 2 * ai * aj / (ai + aj), mm_rc(b, ti, tj)};
}

double c6(const MmData* b, int t) { return mm_dcol(b, mmb::qa, mm_row1(b, mmb::qa, t), mmc::qa_c6); }

bool excluded(const MmData* b, int ti, int tj, int v) {
  const int eb = b->index[mmb::eb][mm_pair_slot(b, ti, tj, v)];
  return eb >= 0 && mm_icol(b, mmb::eb, eb, eb_mv) == 0;
}

// Round-robin ownership of rows by atom index, used by both distributed passes so that they split
// the work alike.
bool mine(int i) { return static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) == static_cast<unsigned>(Iproc); }

// Adds the pair energy -w_i w_j out[0] to the derivatives by w and x. The c6 factors must already
// be inside w. out holds the gradient by x_j, so atom i gets the opposite sign.
void correction(double* W, double* g, const double* w, int i, int j, const double* out) {
  W[j] -= w[i] * out[0];
  W[i] -= w[j] * out[0];
  for (int c = 0; c < 3; ++c) {
    g[3 * j + c] -= w[i] * w[j] * out[1 + c];
    g[3 * i + c] += w[i] * w[j] * out[1 + c];
  }
}

}  // namespace

// Here w is without c6, which enters through f, unlike the w of mm_V61 and mm_V62. S is set; g, H
// and D are added to and need w.
void mm_V6b(double* S, double* g, double* H, double* D, const double* w, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  const int64_t N = s.N;
  const int order = H ? 2 : (g || D) ? 1 : 0;
  int32_t* mark = arena_alloc<int32_t>(N + 1);
  for (int i = 0; i < s.N; ++i) {
    const int ti = s.atom_type[i];
    // Same marking per i: -1 for unlisted partners, which get the undamped kernel, 0 for near
    // ones, the variant for bonds. Leftover marks from the previous atom would select wrong
    // kernels.
    for (int k = 0; k < s.N; ++k) mark[k] = -1;
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) mark[s.bond_atom[e]] = s.bond_variant[e];
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) mark[s.near_atom[e]] = 0;
    for (int k = 0; k < i; ++k) {
      const int tk = s.atom_type[k];
      if (mark[k] > 0 && excluded(b, ti, tk, mark[k])) {
        // S is not cleared beforehand, so excluded entries need an explicit zero, as does the
        // diagonal after the partner loop.
        if (S) S[packed_size(i) + k] = 0;
        continue;
      }
      const double f = -c6(b, ti) * c6(b, tk);
      double out[10];
      if (mark[k] < 0) {
        mm_v6(out, x + 3 * k, x + 3 * i, order);
      } else {
        const Damping d = damping(b, ti, tk);
        // The 1 after the order n requests the whole damped kernel; mm_V61 passes 0 there to get
        // only the change against the bare 1/r^6.
        mm_fv6(out, x + 3 * k, x + 3 * i, d.n, 1, order, d.a, d.rc);
      }
      if (S) S[packed_size(i) + k] = f * out[0];
      // Without w only S can be formed; every derivative below is weighted by it.
      if (!w) continue;
      const double h = w[i] * w[k] * f;
      if (g)
        for (int c = 0; c < 3; ++c) {
          g[3 * k + c] += h * out[1 + c];
          g[3 * i + c] -= h * out[1 + c];
        }
      if (H) {
        mm_add6c(H, out + 4, k, k, h);
        mm_add6c(H, out + 4, i, i, h);
        mm_add6c(H, out + 4, i, k, -h);
      }
      if (D)
        for (int c = 0; c < 3; ++c) {
          // S_ik multiplies w_i in (S w)_k and w_k in (S w)_i, so each coordinate of either atom
          // touches two columns.
          D[(3 * k + c) * N + k] += w[i] * f * out[1 + c];
          D[(3 * k + c) * N + i] += w[k] * f * out[1 + c];
          D[(3 * i + c) * N + k] -= w[i] * f * out[1 + c];
          D[(3 * i + c) * N + i] -= w[k] * f * out[1 + c];
        }
    }
    if (S) S[packed_size(i) + i] = 0;
  }
  arena_free(mark);
}

void mm_c6(double* c, const double* w, const int32_t* atom_type, const MmData* b, int N) {
  *c = 0;
  for (int i = 0; i < N; ++i) *c -= c6(b, atom_type[i]) * w[i];
}

// Must be paired with mm_V62 on the same w: that pass adds the bare term for every pair, listed or
// not, and this one changes it for bonded and near pairs. Both add to W and g, also at partners
// owned elsewhere, so results are summed over the processes.
void mm_V61(double* W, double* g, const double* w, const MmSystem& s) {
  const MmData* b = s.block;
  const double* x = s.coordinates;
  for (int i = 0; i < s.N; ++i) {
    if (!mine(i)) continue;
    const int ti = s.atom_type[i];
    for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) {
      const int j = s.bond_atom[e];
      if (j >= i) continue;
      double out[4];
      if (excluded(b, ti, s.atom_type[j], s.bond_variant[e])) {
        mm_v6(out, x + 3 * j, x + 3 * i, 1);
        // Negating the bare kernel makes correction() undo exactly what mm_V62 adds for this bond,
        // leaving zero.
        for (double& o : out) o = -o;
      } else {
        const Damping d = damping(b, ti, s.atom_type[j]);
        mm_fv6(out, x + 3 * j, x + 3 * i, d.n, 0, 1, d.a, d.rc);
      }
      correction(W, g, w, i, j, out);
    }
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) {
      const int j = s.near_atom[e];
      // Neighbour lists can name a pair from both atoms; keeping j < i counts it once, at the
      // owner of the higher index.
      if (j >= i) continue;
      const Damping d = damping(b, ti, s.atom_type[j]);
      double out[4];
      mm_fv6(out, x + 3 * j, x + 3 * i, d.n, 0, 1, d.a, d.rc);
      correction(W, g, w, i, j, out);
    }
  }
}

void mm_V62(double* W, double* g, const double* w, const double* x, int N) {
  // Row 0 has no lower partner, so the loop starts at 1. Row i costs i kernels, and dealing rows
  // out in turn keeps the triangular work roughly even between processes.
  for (int i = 1; i < N; ++i) {
    if (!mine(i)) continue;
    for (int j = 0; j < i; ++j) {
      double out[4];
      mm_v6(out, x + 3 * j, x + 3 * i, 1);
      correction(W, g, w, i, j, out);
    }
  }
}

}  // namespace qv
