// r^-6 contractions over a process's pattern. With the block T of entry
// (i, k) (rows i, columns k): J energy d_i^T T d_k, so F_k += T^T d_i and
// F_i += T d_k; K energy sum T .* D .* D over the entry's block, so F(i, k)
// += T .* D. Gradients contract dT (by the position of k) with the weight
// of the energy: k gets +g, i gets -g.
// Tests: tests/models/qm/fock/dispersion_n_test.cpp.
#include "models/qm/fock/dispersion_n.hpp"

#include <vector>

#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"

namespace qv {

namespace {

using namespace qmp;

// Contracts atom-pair blocks into Fock contributions, density products and gradients on one
// skeleton: a walker runs over a sparse row pattern, a block comes from Atoms::block or the
// caller's stored table, and a small helper contracts it. Routines with one pattern go through
// entries, those matching two go through both, and qm_D6Jn loops by itself because it also writes
// diagonal blocks. J Fock and gradient visits update both atoms at once, so a pattern listing (i,
// k) as well as (k, i) would count that pair twice. Nothing is kept between calls; results go
// straight into the caller's arrays.
struct Atoms {
  const double* X;
  const int32_t* Z;
  const char* b;
  int t(int a) const { return type_of(b, Z[a]); }
  int L(int a) const { return lset(b, t(a), 0); }
  // Counts the components of all momenta from 0 to L: L = 2 gives 1 + 3 + 5 = 9. Offsets passed
  // beside an Atoms must advance by this number per atom.
  int n0(int a) const { return (L(a) + 1) * (L(a) + 1); }
  // The offset is in bytes, 8 per double, so type 3 reads at byte 24.
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* ag6(int a) const { return reinterpret_cast<const double*>(row(b, kind::ag6, t(a))); }
  // T (or its three derivatives by x_k) of entry (i, k).
  std::vector<double> block(int i, int k, int sign, int order) const {
    // The derivative blocks lie one after another, x, y, z: sizes 4 and 9 take 36 doubles at order
    // 0 and 108 at order 1. move depends on this layout.
    std::vector<double> T((order ? 3 : 1) * n0(i) * n0(k));
    // Position, ag6 row and L must keep the same atom order. With k first, its index runs fastest
    // and the derivatives are by its position, as j_pair and move assume; swapping the atoms would
    // transpose the block and turn the gradient's sign.
    qm_R6ij(T.data(), X + 3 * k, X + 3 * i, ag6(k), ag6(i), L(k), r0(k) + r0(i), L(i), sign, order);
    return T;
  }
};

// Diagonal of an n x n block.
std::vector<double> diag(const double* B, int n) {
  std::vector<double> d(n);
  for (int a = 0; a < n; ++a) d[a] = B[a * n + a];
  return d;
}

// F_k += T^T d_i, F_i += T d_k.
void j_pair(double* Fi, double* Fk, const double* T, const double* di, const double* dk, int ni, int nk, int si,
            int sk) {
  // si and sk are strides in F alone; di and dk are always packed. Stride 1 fills a population
  // vector, while n + 1 walks the diagonal of an n x n block: n = 4 touches elements 0, 5, 10 and
  // 15.
  for (int a = 0; a < ni; ++a)
    for (int c = 0; c < nk; ++c) {
      Fk[c * sk] += T[a * nk + c] * di[a];
      Fi[a * si] += T[a * nk + c] * dk[c];
    }
}

// Dots each of the three derivative blocks with W and books the result with opposite signs, so a
// pair adds no net force. W sets the block length, so it must have exactly the n_i n_k elements of
// one block, in the same row order.
void move(double* G, int k, int i, const std::vector<double>& dT, const std::vector<double>& W, double f) {
  const size_t m = W.size();
  for (int c = 0; c < 3; ++c) {
    double v = 0;
    for (size_t q = 0; q < m; ++q) v += dT[c * m + q] * W[q];
    G[3 * k + c] += f * v;
    G[3 * i + c] -= f * v;
  }
}

// W = d_i d_k^T, or half the symmetrised two-density form.
std::vector<double> outer(const double* di, const double* dk, const double* ei, const double* ek, int ni, int nk) {
  std::vector<double> W(ni * nk);
  // ei alone selects the form, so ek must be given whenever ei is. For di = 2, dk = 3, ei = 4, ek
  // = 5 the element is 0.5 * (10 + 12) = 11; passing the same density twice gives back the plain
  // product.
  for (int a = 0; a < ni; ++a)
    for (int c = 0; c < nk; ++c) W[a * nk + c] = ei ? 0.5 * (di[a] * ek[c] + ei[a] * dk[c]) : di[a] * dk[c];
  return W;
}

// Calls use(i, k, j), where j is the position in cols and so also the index into tables stored per
// entry. Columns may come in any order here, unlike in both.
template <class Use>
void entries(const int32_t* cols, const int32_t* rs, int n, Use use) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      if (cols[j] != i) use(i, cols[j], j);
}

// Entries held by both A and B (not diagonal).
template <class Use>
void both(const int32_t* cA, const int32_t* rA, const int32_t* cB, const int32_t* rB, int n, Use use) {
  for (int i = 0; i < n; ++i) {
    // A two-cursor merge: the cursor at the smaller column moves on, so both rows must be sorted
    // by ascending column or matches are missed. Columns 1, 4 against 2, 4 meet only at 4.
    int a = rA[i], b = rB[i];
    while (a < rA[i + 1] && b < rB[i + 1]) {
      if (cA[a] < cB[b]) {
        ++a;
      } else if (cA[a] > cB[b]) {
        ++b;
      } else {
        // The two positions are passed separately because the same pair usually sits at different
        // places in the two patterns.
        if (cA[a] != i) use(i, cA[a], a, b);
        ++a;
        ++b;
      }
    }
  }
}

}  // namespace

// F and D are vectors over all functions, cut by off, while the block sizes come from the element
// types, so the two must agree.
void qm_F6Js(double* F, const double* D, const double* X, const int32_t* Z, const char* qmdata, const int32_t* off,
             const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int) {
    const auto T = s.block(i, k, -1, 0);
    j_pair(F + off[i], F + off[k], T.data(), D + off[i], D + off[k], s.n0(i), s.n0(k), 1, 1);
  });
}

void qm_F6J0nd(double* F, const double* D, const double* X, const int32_t* Z, const char* qmdata, const int32_t* off,
               const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int) {
    const auto T = s.block(i, k, 1, 0);
    j_pair(F + off[i], F + off[k], T.data(), D + off[i], D + off[k], s.n0(i), s.n0(k), 1, 1);
  });
}

// Sizes come from off because no element data is passed. R6 is indexed by pattern entry, and its
// diagonal slots are never read.
void qm_F6J0n(double* F, const double* D, const double* const* R6, const int32_t* off, const int32_t* cols,
              const int32_t* rs, int n) {
  entries(cols, rs, n, [&](int i, int k, int j) {
    const int ni = off[i + 1] - off[i], nk = off[k + 1] - off[k];
    j_pair(F + off[i], F + off[k], R6[j], D + off[i], D + off[k], ni, nk, 1, 1);
  });
}

// F and D are square blocks indexed by atom, not by entry. Only their diagonals take part, hence
// the strides ni + 1 and nk + 1 on the result.
void qm_F6Jn(double* const* F, const double* const* D, const double* const* R6, const int32_t* off, const int32_t* cols,
             const int32_t* rs, int n) {
  entries(cols, rs, n, [&](int i, int k, int j) {
    const int ni = off[i + 1] - off[i], nk = off[k + 1] - off[k];
    const auto di = diag(D[i], ni), dk = diag(D[k], nk);
    j_pair(F[i], F[k], R6[j], di.data(), dk.data(), ni, nk, ni + 1, nk + 1);
  });
}

void qm_F6Jnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
              const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int) {
    const int ni = s.n0(i), nk = s.n0(k);
    const auto T = s.block(i, k, 1, 0);
    const auto di = diag(D[i], ni), dk = diag(D[k], nk);
    j_pair(F[i], F[k], T.data(), di.data(), dk.data(), ni, nk, ni + 1, nk + 1);
  });
}

// Here F and D are indexed by pattern entry, so F, D and the block share one layout and are
// multiplied element by element.
void qm_F6K(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int j) {
    const auto T = s.block(i, k, 1, 0);
    for (size_t q = 0; q < T.size(); ++q) F[j][q] += T[q] * D[j][q];
  });
}

// F and D follow pattern A and R6 follows pattern B; a pair missing from either contributes
// nothing.
void qm_F6Kn(double* const* F, const double* const* D, const double* const* R6, const int32_t* off,
             const int32_t* colsA, const int32_t* colsB, const int32_t* rsA, const int32_t* rsB, int n) {
  both(colsA, rsA, colsB, rsB, n, [&](int i, int k, int a, int b) {
    const int m = (off[i + 1] - off[i]) * (off[k + 1] - off[k]);
    for (int q = 0; q < m; ++q) F[a][q] += R6[b][q] * D[a][q];
  });
}

void qm_D6Jn(const double* const* D, const double* const* D2, double* const* P, const int32_t* off, const int32_t* cols,
             const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j], ni = off[i + 1] - off[i], nk = off[k + 1] - off[k];
      // Diagonal blocks are cleared rather than skipped, so that no stale values remain in a
      // product table that is overwritten as a whole.
      if (k == i) {
        for (int q = 0; q < ni * ni; ++q) P[j][q] = 0.0;
        continue;
      }
      const auto di = diag(D[i], ni), dk = diag(D[k], nk);
      std::vector<double> ei, ek;
      if (D2) {
        ei = diag(D2[i], ni);
        ek = diag(D2[k], nk);
      }
      // The null pointers are passed explicitly because data() of an empty vector need not be
      // null, and outer chooses its form by that test.
      const auto W = outer(di.data(), dk.data(), D2 ? ei.data() : nullptr, D2 ? ek.data() : nullptr, ni, nk);
      for (int q = 0; q < ni * nk; ++q) P[j][q] = W[q];
    }
}

// Densities are read by their A entry and the product is added at the B entry. Without D2 the
// element is squared: factor -0.5 and D = 2 add -2.
void qm_D6Kn(const double* const* D, const double* const* D2, double* const* P, const int32_t* off,
             const int32_t* colsA, const int32_t* colsB, double factor, const int32_t* rsA, const int32_t* rsB, int n) {
  both(colsA, rsA, colsB, rsB, n, [&](int i, int k, int a, int b) {
    const int m = (off[i + 1] - off[i]) * (off[k + 1] - off[k]);
    for (int q = 0; q < m; ++q) P[b][q] += factor * (D2 ? D2[a][q] : D[a][q]) * D[a][q];
  });
}

void qm_R6xJs(double* G, const double* D, const double* D2, const double* X, const int32_t* Z, const char* qmdata,
              const int32_t* off, const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int) {
    // The sign must stay that of qm_F6Js, or the gradient would belong to a different energy.
    const auto dT = s.block(i, k, -1, 1);
    const auto W =
        outer(D + off[i], D + off[k], D2 ? D2 + off[i] : nullptr, D2 ? D2 + off[k] : nullptr, s.n0(i), s.n0(k));
    move(G, k, i, dT, W, 1.0);
  });
}

void qm_R6xJnd(double* G, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
               const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int) {
    const auto dT = s.block(i, k, 1, 1);
    const auto di = diag(D[i], s.n0(i)), dk = diag(D[k], s.n0(k));
    move(G, k, i, dT, outer(di.data(), dk.data(), nullptr, nullptr, s.n0(i), s.n0(k)), 1.0);
  });
}

void qm_R6xK(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
             const char* qmdata, double factor, const int32_t* cols, const int32_t* rs, int n) {
  const Atoms s{X, Z, qmdata};
  entries(cols, rs, n, [&](int i, int k, int j) {
    const auto dT = s.block(i, k, 1, 1);
    std::vector<double> W(s.n0(i) * s.n0(k));
    // D2 replaces one of the two factors, so a null D2 gives the square of D. Both are indexed by
    // entry, like the blocks in qm_F6K.
    for (size_t q = 0; q < W.size(); ++q) W[q] = (D2 ? D2[j][q] : D[j][q]) * D[j][q];
    move(G, k, i, dT, W, factor);
  });
}

void qm_R6xKnd(double* G, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
               const int32_t* cols, double factor, const int32_t* rs, int n) {
  // The null D2 selects the squared density; factor and cols change places between the two
  // argument lists.
  qm_R6xK(G, D, nullptr, X, Z, qmdata, factor, cols, rs, n);
}

}  // namespace qv
