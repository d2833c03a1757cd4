// Zeroth-order energy on one process: one-centre terms of each atom's
// reference occupations, pair terms (the "eb" function, the occupation
// repulsion and the neighbour corrections of both one-centre tensors) and
// the three-centre terms of the e kind. The derivatives follow from the
// kernels' derivatives by their first atoms and translation invariance.
// Tests: tests/models/qm/energy_terms/zeroth_order_1p_test.cpp.
#include "models/qm/energy_terms/zeroth_order_1p.hpp"

#include <vector>

#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/three_centre_products.hpp"
#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// A view of the geometry and the parameter block that owns nothing, so X, Z and b must outlive it.
// Accessors take atom indices and look up the atom's type t or its class o, which select the
// record.
struct Set {
  const double* X;
  const int32_t* Z;
  const char* b;
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  int N0(int a) const { return (L(a, 0) + 1) * (L(a, 0) + 1); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return X + 3 * a; }
  const double* d(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  const double* value(int byte, int a) const { return reinterpret_cast<const double*>(getp(b, byte) + 8 * t(a)); }
  // The stride is two doubles per type, against one double per type in value, so the two accessors
  // are not interchangeable for a given table.
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  // The 16-byte stride gives each type four int32 occupations.
  const int32_t* occ(int a) const { return reinterpret_cast<const int32_t*>(b + kElectrons + 16 * t(a)); }
  const char* sym(int byte, int a, int c) const { return row(b, byte, tri(o(a), o(c))); }
  const char* symrec(int byte, int a, int c) const {
    return getp(b, byte) + int64_t{kPairRecordBytes} * tri(o(a), o(c));
  }
  // The table is ordered: with three classes, o(a) = 1 and o(c) = 0 read row 3, while the swapped
  // atoms read row 1. The order of the atoms at the call therefore matters, unlike in sym.
  const char* ord(int byte, int a, int c) const { return row(b, byte, o(a) * nclass(b) + o(c)); }
  const char* ec(int i, int j, int k) const {
    // The type pair of i and j selects a run of ntypes records and the type of k the record inside
    // it, so k must be the third centre.
    return getp(b, kind::ec) + int64_t{kTripleRecordBytes} * (ntypes(b) * tri(t(i), t(j)) + t(k));
  }
  bool K() const { return geti(b, kKOption) != 0; }
  double wK() const { return getd(b, kK1); }
  // Picks the atom with the smaller Z, and j on a tie: Z[j] = 8 with Z[i] = 1 gives i, equal
  // values give j. The pair kernels get their atoms in this order, so the energy, gradient and
  // Hessian must all use it.
  int first(int i, int j) const { return Z[j] <= Z[i] ? j : i; }  // j < i
};

// The one-centre energy of the neighbour tensor F (ncomp consecutive
// tensors) of centre c: one value per component.
void neighbour(double* out, const Set& s, int c, int k, int nder, int ncomp) {
  const int L = s.L(c, 0);
  // The tensor is packed over pairs of packed pairs: L = 1 gives 4 functions, 10 pairs and 55
  // elements per component.
  const int64_t len = packed_size(packed_size(s.N0(c)));
  std::vector<double> F(len * ncomp);
  // Derivatives are taken with respect to centre c, the first position passed; callers give k the
  // opposite sign.
  qm_Riiiij(F.data(), s.x(c), s.x(k), s.ord(kind::vb, k, c), s.d(kind::avb, c), s.pair_of(kind::bvb, k),
            s.r0(c) + s.r0(k), L, 4 * L, nder);
  for (int q = 0; q < ncomp; ++q) {
    const double* f = F.data() + q * len;
    // The same tensor fills both tensor arguments, whereas the one-centre term passes two
    // different ones. Derivative components go through the same contraction as the value, which
    // relies on the energy being linear in the tensor.
    qm_e0iiii(&out[q], f, f, s.occ(c), L, s.K(), s.wK());
  }
}

// Three-centre energy term of centre k with the pair (j, i): the kernel's
// output for its first two atoms A, B (as passed) with weight w.
template <class Use>
void three_centre(const Set& s, int i, int j, int k, int order, Use use) {
  // A kind of 0 means no three-centre term; callers test for it first, because here it would fall
  // into the last branch.
  const int ekind = geti(s.b, kEKind);
  // First order holds 3 values for A and then 3 for B. Second order holds 6 + 9 + 6 = 21: the AA
  // triangle, the full mixed block and the BB triangle.
  const int nout = order == 0 ? 1 : order == 1 ? 6 : 21;
  std::vector<double> out(nout);
  if (ekind == 3) {
    // Only this kind orders the pair by Z; the other kinds pass (j, i) as they stand. The callback
    // receives the atoms actually used, so derivatives land on the right ones.
    const int A = s.first(i, j), B = A == j ? i : j;
    qm_Eijk(out.data(), s.x(A), s.x(B), s.x(k), s.ec(i, j, k), order);
    use(out.data(), A, B, 1.0);
    return;
  }
  auto ek = [&](int li, int lj, double w) {
    qm_EkSkiSkj(out.data(), s.x(j), s.x(i), s.x(k), s.ord(li, j, k), s.ord(lj, i, k), s.r0(k) + s.r0(j),
                s.r0(i) + s.r0(k), s.d(kind::ce, k), s.pair_of(kind::beo, j), s.pair_of(kind::beo, i),
                s.d(kind::aeo, k), s.L(k, 2), order);
    // The callback must use the values before returning, since the next ek call refills the same
    // buffer.
    use(out.data(), j, i, w);
  };
  if (ekind == 1) {
    ek(kind::eo, kind::eo, 1.0);
  } else {
    // The mixed kind averages both assignments of the two tables, which keeps the term symmetric
    // in i and j.
    ek(kind::eo, kind::es, 0.5);
    ek(kind::es, kind::eo, 0.5);
  }
}

}  // namespace

void qm_add6(double* H, const double* S, int a, int b, double x) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // A diagonal atom block stores its lower triangle only; without this skip its off-diagonal
      // elements would be added twice. Blocks of two different atoms need all nine elements.
      if (a == b && c > r) continue;
      const double v = S[packed_index(r, c)];
      H[packed_index(3 * a + r, 3 * b + c)] += x * v;
    }
}

void qm_add9(double* H, const double* B, int a, int b, double x) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (a == b) {
        if (c > r) continue;
        // On a diagonal block both the mixed block and its transpose contribute, so an element
        // with r = c gains 2 x B[r][r].
        H[packed_index(3 * a + r, 3 * a + c)] += x * (B[3 * r + c] + B[3 * c + r]);
      } else {
        H[packed_index(3 * b + r, 3 * a + c)] += x * B[3 * r + c];
      }
    }
}

void qm_E0_1p(double* energy, const double* X, const int32_t* Z, const char* b, int n, int mode) {
  const Set s{X, Z, b};
  double E = 0;
  // The modes nest: 0 runs all three groups, -1 skips this one, and -2 leaves just the
  // three-centre loop.
  if (mode >= 0)
    for (int a = 0; a < n; ++a) {
      const int L = s.L(a, 0);
      E += *s.value(kind::ea, a);
      double e;
      if (!s.K()) {
        E += qm_v0iiii(&e, s.d(kind::ga, a), s.occ(a), L);
      } else {
        const int64_t len = packed_size(packed_size(s.N0(a)));
        std::vector<double> G(len, 0.0), Y(len, 0.0);
        qm_Riiii(G.data(), s.d(kind::ga, a), L, L, L, L, 0, 0, 0);
        qm_Riiii(Y.data(), s.d(kind::ya, a), L, L, L, L, 0, 0, 0);
        // The second tensor is the ya tensor on top of the ga tensor, so G must be filled before
        // this sum.
        for (int64_t q = 0; q < len; ++q) Y[q] += G[q];
        E += qm_e0iiii(&e, G.data(), Y.data(), s.occ(a), L, 1, s.wK());
      }
      E += qm_v0iiiiii(&e, s.d(kind::ha, a), s.occ(a), L);
    }
  if (mode >= -1)
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const int A = s.first(i, j), B = A == j ? i : j;
        double e;
        qm_Eij(&e, s.x(A), s.x(B), s.symrec(kind::eb, i, j), s.sym(kind::gb, i, j), s.value(kind::aeb, A),
               s.r0(i) + s.r0(j), s.value(kind::aeb, B), s.d(kind::agb, A), s.d(kind::agb, B), s.occ(A), s.occ(B),
               s.L(A, 0), s.L(B, 0), 0);
        E += e;
        // The correction is not symmetric: first i acts on the tensor of j, then j on that of i,
        // so each pair needs both calls.
        neighbour(&e, s, j, i, 0, 1);
        E += e;
        neighbour(&e, s, i, j, 0, 1);
        E += e;
      }
  if (geti(b, kEKind) != 0)
    for (int k = 0; k < n; ++k)
      for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
          // The pair must exclude the centre k. Three atoms give three terms: k = 0 with (2, 1), k
          // = 1 with (2, 0) and k = 2 with (1, 0).
          if (i == k || j == k) continue;
          three_centre(s, i, j, k, 0, [&](const double* o, int, int, double w) { E += w * o[0]; });
        }
  energy[0] = n <= 0 ? 0.0 : E;
}

void qm_Ex0_1p(double* G, const double* X, const int32_t* Z, const char* b, int n) {
  // One-centre terms do not depend on the positions, so fewer than two atoms add nothing. G is
  // added to, not cleared.
  if (n < 2) return;
  const Set s{X, Z, b};
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int A = s.first(i, j), B = A == j ? i : j;
      double g[3];
      qm_Eij(g, s.x(A), s.x(B), s.symrec(kind::eb, i, j), s.sym(kind::gb, i, j), s.value(kind::aeb, A),
             s.r0(i) + s.r0(j), s.value(kind::aeb, B), s.d(kind::agb, A), s.d(kind::agb, B), s.occ(A), s.occ(B),
             s.L(A, 0), s.L(B, 0), 1);
      for (int x = 0; x < 3; ++x) {
        // The kernel differentiates by its first atom A, and the energy depends on the separation
        // alone, so B takes the negative. Using j in place of A would flip the sign whenever the Z
        // order swaps the pair.
        G[3 * A + x] += g[x];
        G[3 * B + x] -= g[x];
      }
      for (int side = 0; side < 2; ++side) {
        const int c = side ? i : j, k = side ? j : i;
        neighbour(g, s, c, k, 1, 3);
        for (int x = 0; x < 3; ++x) {
          G[3 * c + x] += g[x];
          G[3 * k + x] -= g[x];
        }
      }
    }
  if (geti(b, kEKind) != 0)
    for (int k = 0; k < n; ++k)
      for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
          if (i == k || j == k) continue;
          three_centre(s, i, j, k, 1, [&](const double* o, int A, int B, double w) {
            for (int x = 0; x < 3; ++x) {
              G[3 * A + x] += w * o[x];
              G[3 * B + x] += w * o[3 + x];
              // Moving all three atoms together leaves the energy unchanged, so the gradient on k
              // is minus the sum of the other two.
              G[3 * k + x] -= w * (o[x] + o[3 + x]);
            }
          });
        }
}

void qm_Exx0_1p(double* H, const double* X, const int32_t* Z, const char* b, int n) {
  if (n < 2) return;
  const Set s{X, Z, b};
  // For a function of R_a - R_c both diagonal blocks equal S and the mixed block is -S.
  auto pair_block = [&](const double* S, int a, int c) {
    qm_add6(H, S, a, a, 1.0);
    qm_add6(H, S, c, c, 1.0);
    qm_add6(H, S, a, c, -1.0);
  };
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int A = s.first(i, j), B = A == j ? i : j;
      double S[6];
      qm_Eij(S, s.x(A), s.x(B), s.symrec(kind::eb, i, j), s.sym(kind::gb, i, j), s.value(kind::aeb, A),
             s.r0(i) + s.r0(j), s.value(kind::aeb, B), s.d(kind::agb, A), s.d(kind::agb, B), s.occ(A), s.occ(B),
             s.L(A, 0), s.L(B, 0), 2);
      // Passing (i, j) rather than (A, B) is fine here, as second derivatives do not change when
      // the two atoms are swapped.
      pair_block(S, i, j);
      neighbour(S, s, j, i, 2, 6);
      pair_block(S, i, j);
      neighbour(S, s, i, j, 2, 6);
      pair_block(S, i, j);
    }
  if (geti(b, kEKind) != 0)
    for (int k = 0; k < n; ++k)
      for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
          if (i == k || j == k) continue;
          three_centre(s, i, j, k, 2, [&](const double* o, int A, int B, double w) {
            const double* SA = o;
            const double* Bm = o + 6;
            const double* SB = o + 15;
            qm_add6(H, SA, A, A, w);
            qm_add6(H, SB, B, B, w);
            // With the mixed blocks added below, this completes the A, k block as minus the sum of
            // the AA and AB derivatives; the next line does the same for B.
            qm_add6(H, SA, A, k, -w);
            qm_add6(H, SB, B, k, -w);
            qm_add9(H, Bm, A, B, w);
            // -B at (A, C): d2 / dR_C dR_A = -(S_A + B^T-part); written through the blocks of B
            double Bt[9], neg[9];
            for (int r = 0; r < 3; ++r)
              for (int c = 0; c < 3; ++c) {
                // The transpose is needed because Bm has B on its rows, while the k, B block takes
                // the derivative by A on its rows.
                Bt[3 * r + c] = Bm[3 * c + r];
                // An unchanged copy of Bm; the minus sign comes from the factor -w below.
                neg[3 * r + c] = Bm[3 * r + c];
              }
            qm_add9(H, Bt, B, k, -w);  // element (3k + r, 3B + c) gains -B[c][r]
            qm_add9(H, neg, A, k, -w);
            qm_add6(H, SA, k, k, w);
            qm_add6(H, SB, k, k, w);
            // The k, k block is S_A + S_B + Bm + Bm^T, and qm_add9 supplies the transpose itself
            // when both atoms are equal.
            qm_add9(H, Bm, k, k, w);
          });
        }
}

}  // namespace qv
