// The fixed-level spin-orbital coupling blocks (levels 0, 1, 2) and the
// quadratic coupled-cluster doubles terms.
//
// Determinant phase: X1(i,a) multiplies a+_a a_i |0>, the stored X2(ij,ab),
// i < j, a < b, a+_a a+_b a_j a_i |0>; with it the blocks give the matrix
// elements of H - E0. A doubles element of any index order is the stored
// one with the sign of the permutation sorting both pairs (0 for a repeated
// index). Screening: ovov and vvvv elements of magnitude up to 1e-8 count
// as zero in the doubles-doubles products.
// P(ij)P(ab) g(i,j,a,b) = g(i,j,a,b) - g(j,i,a,b) - g(i,j,b,a) + g(j,i,b,a).
// Test: tests/correlation/in_memory/fixed_level_blocks_test.cpp (pairs of
// transposes, against an explicit Slater-rule matrix), and the CIS, CID and
// CCD energies of tests/decks/correlation against psi4 and NWChem.
#include "correlation/in_memory/fixed_level_blocks.hpp"

#include <cmath>
#include <cstdint>

#include "correlation/in_memory/dense_helpers.hpp"

namespace qv {

namespace {

// Compared strictly and before any halving: a diagonal element of 1.5e-8 passes and then enters
// with weight 0.75e-8. The occupied-occupied blocks are not screened.
constexpr double kScreen = 1e-8;

// Stored position and sign of an ordered pair (p, q) of one range.
struct Signed {
  // For p == q this is 0, which is also the place of a real pair, so the sign has to be tested
  // before the position is used.
  int64_t at;
  double sign;  // 0 for p == q
};

inline Signed ordered(int p, int q) {
  // For example (3, 1) comes back as the place of pair (1, 3) with sign -1.
  if (p < q) return {im_pair(p, q), 1.0};
  if (p > q) return {im_pair(q, p), -1.0};
  return {0, 0.0};
}

// Doubles element X2(ij,ab) of any index order.
inline double x2(const double* X, int i, int j, int a, int b, int64_t Pvv) {
  // Exchanging both pairs restores the stored sign: (2,0,3,1) reads +X2(02,13), while (2,0,1,3)
  // reads -X2(02,13).
  const Signed o = ordered(i, j), v = ordered(a, b);
  const double s = o.sign * v.sign;
  return s == 0.0 ? 0.0 : s * X[o.at * Pvv + v.at];
}

// Adds w to Y2(ij,ab) of any index order.
inline void add2(double* Y, int i, int j, int a, int b, int64_t Pvv, double w) {
  // All four index orders land on the one stored element, so a caller must produce each term once;
  // passing both (i,j,a,b) and (j,i,b,a) adds the same amount twice.
  const Signed o = ordered(i, j), v = ordered(a, b);
  const double s = o.sign * v.sign;
  if (s != 0.0) Y[o.at * Pvv + v.at] += s * w;
}

// Zero for n = 0 and n = 1, so the loops over doubles are empty when no pair exists. The product
// is widened before multiplying.
inline int64_t pairs(int n) { return static_cast<int64_t>(n) * (n - 1) / 2; }

// The stored doubles (i < j, a < b) in order, with their position.
template <class F>
void each_double(int No, int Nv, F f) {
  // The running count replaces the pair arithmetic, so the nesting order is the storage layout:
  // the larger index outside, the smaller inside, occupied before virtual. For four orbitals the
  // pairs 01, 02, 12, 03, 13, 23 get 0 to 5.
  int64_t at = 0;
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i)
      for (int b = 1; b < Nv; ++b)
        for (int a = 0; a < b; ++a) f(i, j, a, b, at++);
}

}  // namespace

void sCI01ov(double* Y, const double* Fov, const double* X, int No, int Nv) {
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  double s = 0.0;
  for (int64_t k = 0; k < nov; ++k) s += Fov[k] * X[k];
  *Y += s;
}

void sCI10ov(double* Y, const double* Fov, const double* X, int No, int Nv) {
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  for (int64_t k = 0; k < nov; ++k) Y[k] += Fov[k] * X[0];
}

void sCI02oovv(double* Y, const double* oovv, const double* X, int No, int Nv) {
  const int64_t d = pairs(No) * pairs(Nv);
  double s = 0.0;
  // Only i < j, a < b are stored, so each determinant enters once and no factor 1/4 is needed.
  for (int64_t k = 0; k < d; ++k) s += oovv[k] * X[k];
  *Y += s;
}

void sCI20oovv(double* Y, const double* oovv, const double* X, int No, int Nv) {
  const int64_t d = pairs(No) * pairs(Nv);
  for (int64_t k = 0; k < d; ++k) Y[k] += oovv[k] * X[0];
}

void sCI11oo(double* Y, const double* Foo, const double* X, int No, int Nv) {
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i) {
      // A hole enters with the opposite sign of a particle: the diagonal gives -f_ii here and
      // +f_aa in sCI11vv, together the difference f_aa - f_ii. Y must not overlap X, because rows
      // already updated would be read again for later i.
      double s = 0.0;
      for (int j = 0; j < No; ++j) s += Foo[packed_index(i, j)] * X[static_cast<int64_t>(j) * Nv + a];
      Y[static_cast<int64_t>(i) * Nv + a] -= s;
    }
}

void sCI11vv(double* Y, const double* Fvv, const double* X, int No, int Nv) {
  for (int i = 0; i < No; ++i) {
    const double* x = X + static_cast<int64_t>(i) * Nv;
    double* y = Y + static_cast<int64_t>(i) * Nv;
    for (int b = 0; b < Nv; ++b) {
      const double xb = x[b];
      if (xb == 0.0) continue;
      // Works column by column: b is fixed and its amplitude spread over all a, so one zero test
      // skips a whole column.
      for (int a = 0; a < Nv; ++a) y[a] += Fvv[packed_index(a, b)] * xb;
    }
  }
}

void sCI11ovov(double* Y, const double* ovov, const double* X, int No, int Nv) {
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  for (int64_t p = 0; p < nov; ++p) {
    double s = 0.0;
    // Runs over the full square of (p, q), reading each off-diagonal packed element from both
    // sides; hence no halved diagonal as in sCI22ovov.
    for (int64_t q = 0; q < nov; ++q) s += ovov[packed_index(p, q)] * X[q];
    Y[p] += s;
  }
}

void sCI12ov(double* Y, const double* Fov, const double* X, int No, int Nv) {
  const int64_t Pvv = pairs(Nv);
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) {
      double s = 0.0;
      // j == i and b == a need no test, since x2 returns 0 for them.
      for (int j = 0; j < No; ++j)
        for (int b = 0; b < Nv; ++b) s += Fov[static_cast<int64_t>(j) * Nv + b] * x2(X, i, j, a, b, Pvv);
      Y[static_cast<int64_t>(i) * Nv + a] += s;
    }
}

void sCI21ov(double* Y, const double* Fov, const double* X, int No, int Nv) {
  auto f = [Fov, Nv](int i, int a) { return Fov[static_cast<int64_t>(i) * Nv + a]; };
  auto x = [X, Nv](int i, int a) { return X[static_cast<int64_t>(i) * Nv + a]; };
  each_double(No, Nv, [&](int i, int j, int a, int b, int64_t at) {
    // Either excitation of the double can come from X1 while f supplies the other. Exchanging i
    // and j swaps the first term with the second and the third with the fourth, which flips the
    // sign, so the result is antisymmetric and only stored elements are written.
    Y[at] += x(i, a) * f(j, b) - x(j, a) * f(i, b) - x(i, b) * f(j, a) + x(j, b) * f(i, a);
  });
}

void sCI12ooov(double* Y, const double* ooov, const double* X, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      const int64_t ij = im_pair(i, j);
      for (int k = 0; k < No; ++k)
        for (int c = 0; c < Nv; ++c) {
          // The compound index (k, c) is the slow one and the pair ij the fast one, so successive
          // c are Poo elements apart.
          const double u = ooov[(static_cast<int64_t>(k) * Nv + c) * Poo + ij];
          if (u == 0.0) continue;
          for (int a = 0; a < Nv; ++a) Y[static_cast<int64_t>(k) * Nv + a] += u * x2(X, i, j, a, c, Pvv);
        }
    }
}

void sCI21ooov(double* Y, const double* ooov, const double* X, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      const int64_t ij = im_pair(i, j);
      for (int k = 0; k < No; ++k)
        for (int c = 0; c < Nv; ++c) {
          // Same element and same loops as sCI12ooov with source and target exchanged; a change to
          // the index or sign in one has to be made in the other to keep them transposes.
          const double u = ooov[(static_cast<int64_t>(k) * Nv + c) * Poo + ij];
          if (u == 0.0) continue;
          // Y2(ij,ac) += U(ij;kc) X1(k,a) over every a != c.
          for (int a = 0; a < Nv; ++a) add2(Y, i, j, a, c, Pvv, u * X[static_cast<int64_t>(k) * Nv + a]);
        }
    }
}

void sCI12ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv) {
  const int64_t Pvv = pairs(Nv);
  for (int j = 0; j < No; ++j)
    for (int a = 0; a < Nv; ++a) {
      const double* v = ovvv + (static_cast<int64_t>(j) * Nv + a) * Pvv;
      for (int i = 0; i < No; ++i) {
        if (i == j) continue;
        // The sign belongs to the occupied pair alone and so multiplies the whole row. The virtual
        // pairs of v and x are both stored with b < c and line up without a sign.
        const Signed o = ordered(i, j);
        const double* x = X + o.at * Pvv;
        double s = 0.0;
        for (int64_t bc = 0; bc < Pvv; ++bc) s += v[bc] * x[bc];
        Y[static_cast<int64_t>(i) * Nv + a] += o.sign * s;
      }
    }
}

void sCI21ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv) {
  const int64_t Pvv = pairs(Nv);
  // Y2(ij,bc) += V(ja;bc) X1(i,a) over ordered pairs i != j: both terms.
  for (int j = 0; j < No; ++j)
    for (int a = 0; a < Nv; ++a) {
      const double* v = ovvv + (static_cast<int64_t>(j) * Nv + a) * Pvv;
      for (int i = 0; i < No; ++i) {
        if (i == j) continue;
        // Both orders of a pair reach the same row: for the pair (0,1), i = 0 adds +X1(0,a)
        // V(1a;bc) and i = 1 adds -X1(1,a) V(0a;bc).
        const Signed o = ordered(i, j);
        const double w = o.sign * X[static_cast<int64_t>(i) * Nv + a];
        if (w == 0.0) continue;
        double* y = Y + o.at * Pvv;
        for (int64_t bc = 0; bc < Pvv; ++bc) y[bc] += w * v[bc];
      }
    }
}

void sCI22oo(double* Y, const double* Foo, const double* X, int No, int Nv) {
  const int64_t Pvv = pairs(Nv);
  // -f_ik X2(kj,ab) - f_jk X2(ik,ab): row (ij) takes -f_ik row (kj) for k != j,
  // and the same with i and j exchanged; over ordered pairs each once.
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      double* y = Y + im_pair(i, j) * Pvv;
      for (int k = 0; k < No; ++k) {
        if (k != j) {
          // With i = 0, j = 1, k = 2 the row wanted is (2,1), stored as (1,2) with sign -1, so w
          // becomes +f_02. The case k = i gives the diagonal part, -f_ii times the row itself.
          const Signed o = ordered(k, j);
          const double w = -o.sign * Foo[packed_index(i, k)];
          const double* x = X + o.at * Pvv;
          for (int64_t ab = 0; ab < Pvv; ++ab) y[ab] += w * x[ab];
        }
        if (k != i) {
          const Signed o = ordered(i, k);
          const double w = -o.sign * Foo[packed_index(j, k)];
          const double* x = X + o.at * Pvv;
          for (int64_t ab = 0; ab < Pvv; ++ab) y[ab] += w * x[ab];
        }
      }
    }
}

void sCI22vv(double* Y, const double* Fvv, const double* X, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int64_t ij = 0; ij < Poo; ++ij) {
    const double* x = X + ij * Pvv;
    double* y = Y + ij * Pvv;
    for (int b = 1; b < Nv; ++b)
      for (int a = 0; a < b; ++a) {
        double s = 0.0;
        for (int c = 0; c < Nv; ++c) {
          if (c != b) {
            // With a = 0, b = 1, c = 2 this adds -f_02 x(12), and the second branch adds +f_12
            // x(02). The diagonal parts f_aa and f_bb come from c = a here and c = b below.
            const Signed v = ordered(c, b);
            s += Fvv[packed_index(a, c)] * v.sign * x[v.at];
          }
          if (c != a) {
            const Signed v = ordered(a, c);
            s += Fvv[packed_index(b, c)] * v.sign * x[v.at];
          }
        }
        y[im_pair(a, b)] += s;
      }
  }
}

void sCI22oooo(double* Y, const double* oooo, const double* X, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int64_t P = 0; P < Poo; ++P)
    for (int64_t Q = 0; Q <= P; ++Q) {
      double w = oooo[packed_index(P, Q)];
      // Each off-diagonal element serves both directions below. For P == Q the two updates hit the
      // same row, and half the weight twice gives the element once.
      if (P == Q) w *= 0.5;
      double* yp = Y + P * Pvv;
      double* yq = Y + Q * Pvv;
      const double* xp = X + P * Pvv;
      const double* xq = X + Q * Pvv;
      for (int64_t ab = 0; ab < Pvv; ++ab) {
        yp[ab] += w * xq[ab];
        yq[ab] += w * xp[ab];
      }
    }
}

void sCI22ovov(double* Y, const double* ovov, const double* X, int No, int Nv) {
  const int64_t Pvv = pairs(Nv);
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  for (int64_t p = 0; p < nov; ++p) {
    // Undoes p = i Nv + a; with Nv = 5, p = 13 is i = 2, a = 3.
    const int i = static_cast<int>(p / Nv), a = static_cast<int>(p % Nv);
    for (int64_t q = 0; q <= p; ++q) {
      double w = ovov[packed_index(p, q)];
      if (!(std::fabs(w) > kScreen)) continue;
      if (p == q) w *= 0.5;
      const int j = static_cast<int>(q / Nv), b = static_cast<int>(q % Nv);
      for (int k = 0; k < No; ++k) {
        // A repeated hole or particle would make either the source or the target vanish, so these
        // passes are skipped rather than left to the zero sign.
        if (k == i || k == j) continue;
        for (int c = 0; c < Nv; ++c) {
          if (c == a || c == b) continue;
          // The excitation (i,a) turns into (j,b) while (k,c) looks on. As k and c run over both
          // sides of i, j, a and b, each of the four choices of active hole and particle in a
          // double is reached, and the signs of x2 and add2 supply those of P(ij)P(ab).
          add2(Y, j, k, b, c, Pvv, w * x2(X, i, k, a, c, Pvv));
          add2(Y, i, k, a, c, Pvv, w * x2(X, j, k, b, c, Pvv));
        }
      }
    }
  }
}

void sCI22vvvv(double* Y, const double* vvvv, const double* X, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int64_t A = 0; A < Pvv; ++A)
    for (int64_t C = 0; C <= A; ++C) {
      // The integral pairs are outermost, so one screening test decides for all occupied pairs at
      // once.
      double w = vvvv[packed_index(A, C)];
      if (!(std::fabs(w) > kScreen)) continue;
      if (A == C) w *= 0.5;
      for (int64_t ij = 0; ij < Poo; ++ij) {
        Y[ij * Pvv + A] += w * X[ij * Pvv + C];
        Y[ij * Pvv + C] += w * X[ij * Pvv + A];
      }
    }
}

void sCC22oooo(double* Y, const double* W, const double* T, double* M, int No, int Nv) {
  const int64_t Poo = pairs(No), Pvv = pairs(Nv);
  for (int64_t P = 0; P < Poo; ++P)
    for (int64_t Q = 0; Q < Poo; ++Q) {
      double s = 0.0;
      for (int64_t cd = 0; cd < Pvv; ++cd) s += T[P * Pvv + cd] * W[Q * Pvv + cd];
      // Every element is assigned, so M may arrive uncleared. The full square is formed because T
      // W^T need not be symmetric. Going through M keeps both steps at Poo Poo Pvv operations
      // instead of Poo Poo Pvv Pvv.
      M[P * Poo + Q] = s;
    }
  for (int64_t P = 0; P < Poo; ++P)
    for (int64_t Q = 0; Q < Poo; ++Q) {
      const double m = M[P * Poo + Q];
      if (m == 0.0) continue;
      for (int64_t ab = 0; ab < Pvv; ++ab) Y[P * Pvv + ab] += m * T[Q * Pvv + ab];
    }
}

void sCC22ovov(double* Y, const double* W, const double* T, double* Z, double* O, double* Vi, double* e, int No,
               int Nv) {
  // First the intermediate Z, a contraction of W with one T, then its partial traces Vi and O and
  // the energy, and last the products with the second T. All three work arrays are assigned before
  // being read. Y must not be T, which is read at other positions while Y is written.
  const int64_t Pvv = pairs(Nv);
  auto z = [Z, No, Nv](int i, int j, int a, int b) -> double& {
    return Z[((static_cast<int64_t>(i) * No + j) * Nv + a) * Nv + b];
  };
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a)
        for (int b = 0; b < Nv; ++b) {
          double s = 0.0;
          for (int k = 0; k < No; ++k) {
            if (k == i || k == j) continue;
            for (int c = 0; c < Nv; ++c) {
              if (c == a || c == b) continue;
              s += x2(W, j, k, b, c, Pvv) * x2(T, i, k, a, c, Pvv);
            }
          }
          // Summing over all i, a, k, c meets each stored double four times, and 0.25 undoes that
          // in the energy: W = 0.1, T = -0.2 gives four times -0.02, a quarter of which is -0.02.
          z(i, j, a, b) = 0.25 * s;
        }
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b) {
      double s = 0.0;
      for (int i = 0; i < No; ++i) s += z(i, i, a, b);
      Vi[static_cast<int64_t>(a) * Nv + b] = s;
    }
  double ec = 0.0;
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) {
      double s = 0.0;
      for (int a = 0; a < Nv; ++a) s += z(i, j, a, a);
      O[static_cast<int64_t>(i) * No + j] = s;
      // The trace of O is the full trace of Z, so the energy falls out without another pass over W
      // and T.
      if (i == j) ec += s;
    }
  *e = ec;
  auto o = [O, No](int i, int j) { return O[static_cast<int64_t>(i) * No + j]; };
  auto vi = [Vi, Nv](int a, int b) { return Vi[static_cast<int64_t>(a) * Nv + b]; };
  each_double(No, Nv, [&](int i, int j, int a, int b, int64_t at) {
    double s = ec * T[at];
    // O visits each virtual pair in both orders, so with the 0.25 in Z the factor 2 leaves every
    // pair with weight 1. The same holds for the occupied pairs in Vi.
    for (int k = 0; k < No; ++k) s -= 2.0 * (o(i, k) * x2(T, k, j, a, b, Pvv) + o(j, k) * x2(T, i, k, a, b, Pvv));
    for (int c = 0; c < Nv; ++c) s -= 2.0 * (vi(a, c) * x2(T, i, j, c, b, Pvv) + vi(b, c) * x2(T, i, j, a, c, Pvv));
    // Contracts Z with the second T over the shared k and c; p, x belong to the T inside Z and q,
    // y to the other.
    auto ring = [&](int p, int q, int x, int y) {
      double r = 0.0;
      for (int k = 0; k < No; ++k)
        for (int c = 0; c < Nv; ++c) r += z(p, k, x, c) * x2(T, q, k, y, c, Pvv);
      return r;
    };
    // Since W keeps its value when both its pairs are exchanged, ring(i,j,a,b) equals
    // ring(j,i,b,a) up to rounding, and likewise the two negative terms. Each distinct term thus
    // has weight 2 times 2 times 0.25 = 1.
    s += 2.0 * (ring(i, j, a, b) - ring(j, i, a, b) - ring(i, j, b, a) + ring(j, i, b, a));
    Y[at] += s;
  });
}

}  // namespace qv
