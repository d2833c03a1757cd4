// Expansion of the packed stores into the pair supermatrix, walking the
// stores in their own order (fock/stream_blocks.hpp), and the potential of
// the density at points from each atom's one-centre potential blocks.
// Tests: tests/models/qm/energy_terms/supermatrix_1p_test.cpp.
#include "models/qm/energy_terms/supermatrix_1p.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Writes every element of a dense block (x fastest) to its place.
void place(double* S, const qmf::Block& k, const double* B) {
  // The elements are assigned, not added: when labels coincide, (ab|cd) and (ba|cd) fall on the
  // same place and adding would count them twice. Functions (2 1|1 0) go to T(4, 1) = 11.
  int64_t e = 0;
  for (int d = 0; d < k.w.n; ++d)
    for (int c = 0; c < k.z.n; ++c)
      for (int b = 0; b < k.y.n; ++b)
        for (int a = 0; a < k.x.n; ++a, ++e)
          S[packed_index(packed_index(k.x.first + a, k.y.first + b), packed_index(k.z.first + c, k.w.first + d))] =
              B[e];
}

int64_t spread(double* S, qmf::Stream st, const double* R, const int32_t* off, int n, int bits) {
  std::vector<double> B;
  return qmf::walk(st, off, n, bits, [&](const qmf::Block& k, int64_t at) {
    // B is reused from block to block and resize keeps old values, so unpack has to set every
    // element.
    B.resize(int64_t{k.x.n} * k.y.n * k.z.n * k.w.n);
    qmf::unpack(k, const_cast<double*>(R + at), B.data(), 1);
    place(S, k, B.data());
  });
}

void clear(double* S, int64_t N) {
  // 13 functions give s = 91 pairs and 91 * 92 / 2 = 4186 elements. Places that no block reaches
  // stay zero.
  const int64_t s = N * (N + 1) / 2;
  for (int64_t q = 0; q < s * (s + 1) / 2; ++q) S[q] = 0;
}

}  // namespace

void qm_movRn_1p(double* S, const double* R, const int32_t* off, int n, int bits, int level, int set1) {
  clear(S, set1 ? off[2 * n] : off[n]);
  // The walk's return value serves as the length of the term-0 store, which is where the term-1
  // store begins.
  const int64_t n0 = spread(S, qmf::Stream::kTerm0, R, off, n, bits);
  if (set1) spread(S, level < 2 ? qmf::Stream::kCross : qmf::Stream::kTerm1, R + n0, off, n, 0);
}

// Adds to S without clearing it, so it must run after qm_movRn_1p, which does clear. For m = 2, v
// = 1 it reads R6 at T(2, 1) = 4 and adds at T(T(2, 2), T(1, 1)) = T(5, 2) = 17.
void qm_movR6n_1p(double* S, const double* R6, int N0) {
  for (int m = 0; m < N0; ++m)
    for (int v = 0; v <= m; ++v) S[packed_index(packed_index(m, m), packed_index(v, v))] += R6[packed_index(m, v)];
}

void qm_movZn_1p(double* S, const double* Zs, const int32_t* off, int n, int set1) {
  clear(S, set1 ? off[2 * n] : off[n]);
  int64_t at = 0;
  std::vector<double> B;
  for (int i = 0; i < n; ++i) {
    const qmf::Label l = qmf::label(off, n, i, 0);
    const qmf::Block k = qmf::make(l, l, l, l, qmf::Layout::kIIII, 0, true, 1);
    B.resize(int64_t{l.n} * l.n * l.n * l.n);
    qmf::unpack(k, const_cast<double*>(Zs + at), B.data(), 1);
    place(S, k, B.data());
    at += k.length;
  }
  // The set-1 blocks follow the set-0 blocks of all atoms, so at runs on from the first loop and
  // is not reset.
  if (!set1) return;
  for (int i = 0; i < n; ++i) {
    const qmf::Label l0 = qmf::label(off, n, i, 0), l1 = qmf::label(off, n, i, 1);
    const qmf::Block k = qmf::make(l1, l0, l0, l0, qmf::Layout::kIJJJ, 0, true, 1);
    B.resize(int64_t{l1.n} * l0.n * l0.n * l0.n);
    if (l1.n > 0) {
      qmf::unpack(k, const_cast<double*>(Zs + at), B.data(), 1);
      place(S, k, B.data());
    }
    at += k.length;
  }
}

void qm_movR3Dn_1p(double* S, const double* D, const double* R3, const int32_t* off, int n) {
  if (!R3) return;
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int s = off[i + 1] - off[i], o = off[i];
    const int64_t s2 = int64_t{s} * s, p = int64_t{s} * (s + 1) / 2;
    // The dense block has s to the sixth power elements: 4096 for s = 4, against 220 in the packed
    // store (p = 10, 10 * 11 * 12 / 6).
    std::vector<double> B(s2 * s2 * s2);
    qm_moviiiiii(const_cast<double*>(R3 + at), B.data(), 0, 0, 0, 0, 0, 0, s, s, s, s, s, s, 1);
    for (int64_t q = 0; q < s2 * s2; ++q) {
      double add = 0;
      // The sum runs over both orders of each function pair, so off-diagonal density elements
      // count twice as they should.
      for (int64_t ef = 0; ef < s2; ++ef) add += B[q + s2 * s2 * ef] * D[packed_index(o + ef % s, o + ef / s)];
      // Splits q with a fastest: s = 4 and q = 27 give a = 3, b = 2, c = 1, d = 0.
      const int a = static_cast<int>(q % s), b = static_cast<int>(q / s % s), c = static_cast<int>(q / s2 % s),
                d = static_cast<int>(q / (s2 * s));
      // Each element of the one-centre block once: its packed place gets the sum.
      if (a >= b && c >= d && packed_index(a, b) >= packed_index(c, d))
        S[packed_index(packed_index(o + a, o + b), packed_index(o + c, o + d))] += add;
    }
    at += p * (p + 1) * (p + 2) / 6;
  }
}

void qm_Vr0Dn_1p(double* values, const double* D, const double* points, const double* X, const int32_t* Z,
                 const char* b, int np, int n) {
  std::vector<int32_t> off(2 * n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  // Only the density blocks within one atom enter; elements between two atoms are not read.
  for (int a = 0; a < n; ++a) {
    const int t = qmp::type_of(b, Z[a]), L0 = qmp::lset(b, t, 0), h = off[a + 1] - off[a];
    const double* qa = reinterpret_cast<const double*>(qmp::row(b, qmp::kind::qa, t));
    std::vector<double> V(h * h);
    for (int p = 0; p < np; ++p) {
      qm_V0ii(V.data(), points + 3 * p, X + 3 * a, qa, L0, L0, 0);
      double s = 0;
      for (int c = 0; c < h; ++c)
        for (int r = 0; r < h; ++r) s += V[r + h * c] * D[packed_index(off[a] + r, off[a] + c)];
      values[p] += s;
    }
  }
}

void qm_Vr1Dn_1p(double* values, const double* D, const double* points, const double* X, const int32_t* Z,
                 const char* b, int np, int n, int layout) {
  std::vector<int32_t> off(2 * n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  const int N0 = off[n], N1 = off[2 * n] - N0;
  int64_t base = 0;
  for (int a = 0; a < n; ++a) {
    const int t = qmp::type_of(b, Z[a]), L0 = qmp::lset(b, t, 0), L1 = qmp::lset(b, t, 1);
    const int h0 = off[a + 1] - off[a], h1 = off[n + a + 1] - off[n + a];
    if (h1 > 0) {
      const double* q1a = reinterpret_cast<const double*>(qmp::row(b, qmp::kind::q1a, t));
      std::vector<double> V(h1 * h0);
      // These are the places that Index uses for the derivatives of term 1. N1 is the row length
      // of the full layout, while base counts the blocks of the atoms before a.
      auto Dv = [&](int r, int c) {  // r set 0 of a, c set 1 of a (local)
        if (layout > 0) return D[int64_t{off[a] + r} * N1 + (off[n + a] - N0 + c)];
        if (layout == 0) return D[packed_index(off[a] + r, off[n + a] + c)];
        return D[base + int64_t{r} * h1 + c];
      };
      for (int p = 0; p < np; ++p) {
        qm_V0ii(V.data(), points + 3 * p, X + 3 * a, q1a, L1, L0, 1);
        double s = 0;
        for (int c = 0; c < h0; ++c)
          for (int r = 0; r < h1; ++r) s += V[r + h1 * c] * Dv(c, r);
        // The mixed block stands twice in the symmetric density, and only one copy is summed
        // above.
        values[p] += 2 * s;
      }
    }
    base += int64_t{h0} * h1;
  }
}

void qm_VrDn_1p() { stop(); }

}  // namespace qv
