// Two-spinor transforms of shell-pair, three- and four-index blocks, checked
// against naive complex sums over the coefficient matrices (degrees 0 and 1
// written out here from the closed-form Clebsch-Gordan table), the closed
// forms of degree 0, the identities G o F = 2 (unitary stacked coefficients,
// spin matrices of squared norm 2), Hermiticity and the arena left as found.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/auxiliary/two_spinor.hpp"
#include "runtime/arena.hpp"

namespace {

using cd = std::complex<double>;
using CVec = std::vector<cd>;
using RVec = std::vector<double>;
// Compares the two-spinor transforms with plain sums over complex coefficient matrices. coef
// supplies the matrices, naive_forward and naive_back do one pair, and naive_four chains two
// forward steps for four-index blocks. The library works on doubles with real and imaginary parts
// interleaved, so to_complex, to_doubles, lift and row_of convert between that and the complex
// vectors used here. Blocks are stored by columns, and every test calls ensure_arena before its
// first transform. Many outputs start as NaN, so a transform that added to them instead of
// assigning would fail.
const cd I(0.0, 1.0);
constexpr double kTol = 1e-12;

void ensure_arena() { qv::memm(nullptr, uint64_t{1} << 24, 0); }
// Reads the remaining room without changing it. Tests take it before a transform and compare
// afterwards, so work space that was not given back shows as a difference.
uint64_t arena_room() {
  uint64_t room = 0;
  qv::memm(&room, 0, 'm');
  return room;
}

int nh(int l) { return 2 * l + 1; }
// A shell of degree l has 2l spinors with j = l - 1/2 followed by 2l + 2 with j = l + 1/2, 4l + 2
// in all: for l = 1, 2 + 4 = 6.
int ns(int l) { return 2 * nh(l); }

// Spin matrices scalar, z, x, y over (alpha, beta): [c][u][w].
const cd kM[4][2][2] = {{{1.0, 0.0}, {0.0, 1.0}},
                        {{I, 0.0}, {0.0, -I}},
                        {{0.0, -I}, {-I, 0.0}},
                        {{0.0, -1.0}, {1.0, 0.0}}};

// Alpha (u = 0) and beta (u = 1) coefficient matrices nh x ns by columns.
struct Coef {
  CVec U[2];
};

// Degree 0 and 1 written out; higher degrees from C_spinor.
Coef coef(int l) {
  Coef k;
  const int h = nh(l), s = ns(l);
  k.U[0].assign(h * s, 0.0);
  k.U[1].assign(h * s, 0.0);
  if (l == 0) {
    k.U[0][0] = 1.0;
    k.U[1][1] = 1.0;
  } else if (l == 1) {
    // Rows of the tables below are spinors and their three entries the harmonics z, x, y. Each
    // spinor has norm 1 over both tables: the first has 1/3 from alpha and 1/3 + 1/3 from beta,
    // the third 2/3 and 1/6 + 1/6.
    const double w = 1 / std::sqrt(3.0), v = 1 / std::sqrt(6.0), r = 1 / std::sqrt(2.0);
    auto set = CVec{};
    const cd a[6][3] = {{-w, 0, 0}, {0, w, -I * w}, {std::sqrt(2.0) * w, 0, 0}, {0, -v, I * v}, {0, r, I * r}, {0, 0, 0}};
    const cd b[6][3] = {{0, w, I * w}, {w, 0, 0}, {0, v, I * v}, {std::sqrt(2.0) * w, 0, 0}, {0, 0, 0}, {0, r, -I * r}};
    for (int t = 0; t < 6; ++t)
      for (int p = 0; p < 3; ++p) {
        // The tables list one spinor per row, while the matrix is stored with the harmonic index
        // running fastest.
        k.U[0][p + 3 * t] = a[t][p];
        k.U[1][p + 3 * t] = b[t][p];
      }
  } else {
    const double *A, *B;
    qv::C_spinor(&A, &B, l);
    for (int i = 0; i < h * s; ++i) {
      // C_spinor hands out matrices of interleaved real and imaginary parts, in the same column
      // order as the ones above.
      k.U[0][i] = cd(A[2 * i], A[2 * i + 1]);
      k.U[1][i] = cd(B[2 * i], B[2 * i + 1]);
    }
  }
  return k;
}

// X(s, t) = sum_c sum_uw M_c[u,w] sum_hk conj(U_u(h,s)) V_c(h,k) U'_w(k,t); null V_c skipped.
CVec naive_forward(const CVec* V[4], int la, int lb) {
  const Coef a = coef(la), b = coef(lb);
  const int ha = nh(la), hb = nh(lb), sa = ns(la), sb = ns(lb);
  CVec X(sa * sb, 0.0);
  for (int c = 0; c < 4; ++c) {
    if (!V[c]) continue;
    for (int u = 0; u < 2; ++u)
      for (int w = 0; w < 2; ++w) {
        // Each spin matrix has two nonzero elements out of four, so half of the spin combinations
        // drop out here.
        if (kM[c][u][w] == 0.0) continue;
        for (int s = 0; s < sa; ++s)
          for (int t = 0; t < sb; ++t) {
            cd sum = 0;
            for (int h = 0; h < ha; ++h)
              for (int k = 0; k < hb; ++k)
                sum += std::conj(a.U[u][h + ha * s]) * (*V[c])[h + ha * k] * b.U[w][k + hb * t];
            X[s + sa * t] += kM[c][u][w] * sum;
          }
      }
  }
  return X;
}

// G_c(X)(h, k) = sum_uw conj(M_c[u,w]) sum_st U_u(h,s) X(s,t) conj(U'_w(k,t)).
CVec naive_back(const CVec& X, int c, int la, int lb) {
  const Coef a = coef(la), b = coef(lb);
  const int ha = nh(la), hb = nh(lb), sa = ns(la), sb = ns(lb);
  CVec V(ha * hb, 0.0);
  for (int u = 0; u < 2; ++u)
    for (int w = 0; w < 2; ++w) {
      if (kM[c][u][w] == 0.0) continue;
      for (int h = 0; h < ha; ++h)
        for (int k = 0; k < hb; ++k) {
          cd sum = 0;
          for (int s = 0; s < sa; ++s)
            for (int t = 0; t < sb; ++t) sum += a.U[u][h + ha * s] * X[s + sa * t] * std::conj(b.U[w][k + hb * t]);
          V[h + ha * k] += std::conj(kM[c][u][w]) * sum;
        }
    }
  return V;
}

// The generator is local, so equal seeds repeat the same numbers; callers pass different seeds to
// get independent components.
RVec random_real(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  RVec v(n);
  for (auto& x : v) x = d(g);
  return v;
}
CVec random_complex(int n, unsigned seed) {
  const RVec r = random_real(2 * n, seed);
  CVec v(n);
  for (int i = 0; i < n; ++i) v[i] = cd(r[2 * i], r[2 * i + 1]);
  return v;
}
CVec to_complex(const double* p, int n) {
  CVec v(n);
  for (int i = 0; i < n; ++i) v[i] = cd(p[2 * i], p[2 * i + 1]);
  return v;
}
RVec to_doubles(const CVec& v) {
  RVec r(2 * v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    r[2 * i] = v[i].real();
    r[2 * i + 1] = v[i].imag();
  }
  return r;
}
CVec lift(const double* p, int n) {
  CVec v(n);
  for (int i = 0; i < n; ++i) v[i] = p[i];
  return v;
}
void expect_near(const CVec& got, const CVec& want, double tol) {
  // A failed size check ends this helper only. The calling test carries on, but the loop below
  // never indexes past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "element " << i;
    EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "element " << i;
  }
}

struct PairSpinorTransforms {
  int la, lb;
};
// Includes degree 0, where the j = l - 1/2 part is empty, unequal degrees in both orders, and
// degrees above 1, where coef reads C_spinor instead of its own table.
const PairSpinorTransforms kPairsSpinorTransforms[] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 1}, {3, 2}, {9, 1}};

TEST(SpinorPair, DegreeZeroClosedForms) {
  ensure_arena();
  const double v = 0.75;
  // Expected 2 x 2 block per lone component (by columns).
  const CVec want[4] = {{v, 0.0, 0.0, v}, {I * v, 0.0, 0.0, -I * v}, {0.0, -I * v, -I * v, 0.0}, {0.0, v, -v, 0.0}};
  for (int c = 0; c < 4; ++c) {
    double zero = 0.0, val = v;
    const double* V[4] = {&zero, &zero, &zero, &zero};
    V[c] = &val;
    double X[8];
    qv::Vij_spinor(X, V[0], V[1], V[2], V[3], 0, 0, 1);
    expect_near(to_complex(X, 4), want[c], 1e-15);
  }
}

TEST(SpinorPair, VijEqualsNaiveAndDijIsItsAdjoint) {
  ensure_arena();
  for (const PairSpinorTransforms& p : kPairsSpinorTransforms) {
    SCOPED_TRACE(testing::Message() << "la " << p.la << " lb " << p.lb);
    const int hij = nh(p.la) * nh(p.lb), sij = ns(p.la) * ns(p.lb);
    const int count = 2;
    RVec V[4];
    for (int c = 0; c < 4; ++c) V[c] = random_real(count * hij, 11 + c);
    RVec X(2 * count * sij);
    const uint64_t room = arena_room();
    qv::Vij_spinor(X.data(), V[0].data(), V[1].data(), V[2].data(), V[3].data(), p.la, p.lb, count);
    EXPECT_EQ(arena_room(), room);
    for (int n = 0; n < count; ++n) {
      CVec Vc[4];
      const CVec* ptr[4];
      for (int c = 0; c < 4; ++c) {
        // Blocks lie one after another: block n starts n * hij reals into V and 2 * n * sij
        // doubles into X.
        Vc[c] = lift(V[c].data() + n * hij, hij);
        ptr[c] = &Vc[c];
      }
      expect_near(to_complex(X.data() + 2 * n * sij, sij), naive_forward(ptr, p.la, p.lb), kTol);
    }
    // Back transform against the naive real parts, then the round trip 2 V.
    RVec W[4];
    for (auto& w : W) w.assign(count * hij, std::nan(""));
    qv::Dij_spinor(X.data(), W[0].data(), W[1].data(), W[2].data(), W[3].data(), p.la, p.lb, count);
    EXPECT_EQ(arena_room(), room);
    for (int c = 0; c < 4; ++c)
      for (int n = 0; n < count; ++n) {
        // The library's result is real, so it is compared with the real part of the naive adjoint.
        // For an X built from real V the imaginary part vanishes up to rounding.
        const CVec g = naive_back(to_complex(X.data() + 2 * n * sij, sij), c, p.la, p.lb);
        for (int i = 0; i < hij; ++i) {
          EXPECT_NEAR(W[c][n * hij + i], g[i].real(), kTol);
          EXPECT_NEAR(W[c][n * hij + i], 2 * V[c][n * hij + i], kTol);
        }
      }
  }
}

TEST(SpinorPair, ScalarOnlyWhenV1Absent) {
  ensure_arena();
  const int la = 1, lb = 2, count = 2, hij = nh(la) * nh(lb), sij = ns(la) * ns(lb);
  const RVec V0 = random_real(count * hij, 5);
  const RVec nan(count * hij, std::nan(""));
  RVec X(2 * count * sij, std::nan(""));
  // A null V1 switches off all spin components. V2 and V3 are given but hold NaN, which would
  // spoil X if they were read.
  qv::Vij_spinor(X.data(), V0.data(), nullptr, nan.data(), nan.data(), la, lb, count);
  for (int n = 0; n < count; ++n) {
    const CVec v0 = lift(V0.data() + n * hij, hij);
    const CVec* ptr[4] = {&v0, nullptr, nullptr, nullptr};
    expect_near(to_complex(X.data() + 2 * n * sij, sij), naive_forward(ptr, la, lb), kTol);
  }
  RVec W(count * hij, std::nan(""));
  qv::Dij_spinor(X.data(), W.data(), nullptr, nullptr, nullptr, la, lb, count);
  for (int i = 0; i < count * hij; ++i) EXPECT_NEAR(W[i], 2 * V0[i], kTol);
  qv::Vij_spinor(nullptr, V0.data(), nullptr, nullptr, nullptr, la, lb, count);  // absent X: nothing
}

TEST(SpinorPair, HermitianForSymmetricScalarAndAntisymmetricSpin) {
  ensure_arena();
  for (int l : {0, 1, 2, 4}) {
    const int h = nh(l), s = ns(l);
    RVec V[4];
    for (int c = 0; c < 4; ++c) {
      V[c] = random_real(h * h, 40 + c);
      for (int i = 0; i < h; ++i)
        for (int j = 0; j <= i; ++j) {
          const double x = V[c][i + h * j];
          // The scalar spin matrix is Hermitian, but the other three are anti-Hermitian. A real
          // antisymmetric block supplies the second minus sign, so the product, and with it X, is
          // Hermitian again.
          V[c][j + h * i] = c == 0 ? x : -x;
          // An antisymmetric block must have a zero diagonal; the mirroring step above has merely
          // negated the random value.
          if (c != 0 && i == j) V[c][i + h * i] = 0.0;
        }
    }
    RVec X(2 * s * s);
    qv::Vij_spinor(X.data(), V[0].data(), V[1].data(), V[2].data(), V[3].data(), l, l, 1);
    const CVec x = to_complex(X.data(), s * s);
    for (int i = 0; i < s; ++i)
      for (int j = 0; j < s; ++j) {
        EXPECT_NEAR(x[i + s * j].real(), x[j + s * i].real(), kTol);
        EXPECT_NEAR(x[i + s * j].imag(), -x[j + s * i].imag(), kTol);
      }
  }
}

// Full block <-> j-sub-blocks, written independently of the library.
void cut(const CVec& X, int la, int lb, RVec out[4]) {
  const int sa = ns(la), ra[4] = {0, 2 * la, 0, 2 * la}, ca[4] = {0, 0, 2 * lb, 2 * lb};
  const int nr[4] = {2 * la, 2 * la + 2, 2 * la, 2 * la + 2}, nc[4] = {2 * lb, 2 * lb, 2 * lb + 2, 2 * lb + 2};
  for (int b = 0; b < 4; ++b) {
    CVec sub(nr[b] * nc[b]);
    for (int j = 0; j < nc[b]; ++j)
      for (int i = 0; i < nr[b]; ++i) sub[i + nr[b] * j] = X[ra[b] + i + sa * (ca[b] + j)];
    out[b] = to_doubles(sub);
    if (out[b].empty()) out[b].push_back(0.0);  // a valid pointer for empty sub-blocks
  }
}

TEST(SpinorPair, SubBlockFormsAgreeWithFullBlocks) {
  ensure_arena();
  for (const PairSpinorTransforms& p : kPairsSpinorTransforms) {
    SCOPED_TRACE(testing::Message() << "la " << p.la << " lb " << p.lb);
    const int hij = nh(p.la) * nh(p.lb), sij = ns(p.la) * ns(p.lb);
    RVec V[4];
    for (int c = 0; c < 4; ++c) V[c] = random_real(hij, 70 + c);
    RVec X(2 * sij);
    qv::Vij_spinor(X.data(), V[0].data(), V[1].data(), V[2].data(), V[3].data(), p.la, p.lb, 1);
    RVec want[4];
    cut(to_complex(X.data(), sij), p.la, p.lb, want);
    RVec got[4];
    for (int b = 0; b < 4; ++b) got[b].assign(want[b].size(), std::nan(""));
    const size_t size[4] = {size_t(8 * p.la * p.lb), size_t(4 * (p.la + 1) * p.lb), size_t(4 * p.la * (p.lb + 1)),
                            size_t(4 * (p.la + 1) * (p.lb + 1))};  // doubles per sub-block
    const uint64_t room = arena_room();
    // The last argument picks the direction: 1 goes to spinors and 0 back. This call must come
    // before Vnn_spinor, because it assigns the scalar part over the NaN fill and the other only
    // adds to what is there.
    qv::Snn_spinor(got[0].data(), got[1].data(), got[2].data(), got[3].data(), V[0].data(), p.la, p.lb, 1);
    // Zero spin components leave the scalar sub-blocks as they are.
    const RVec zero(hij, 0.0);
    // Copies are needed because the next call updates the same arrays in place.
    RVec before[4] = {got[0], got[1], got[2], got[3]};
    qv::Vnn_spinor(got[0].data(), got[1].data(), got[2].data(), got[3].data(), const_cast<double*>(zero.data()),
                   const_cast<double*>(zero.data()), const_cast<double*>(zero.data()), p.la, p.lb, 1);
    for (int b = 0; b < 4; ++b)
      for (size_t i = 0; i < size[b]; ++i) EXPECT_EQ(got[b][i], before[b][i]);
    // Adds the three spin components onto the scalar part, which completes the sub-blocks of the
    // full transform.
    qv::Vnn_spinor(got[0].data(), got[1].data(), got[2].data(), got[3].data(), V[1].data(), V[2].data(),
                   V[3].data(), p.la, p.lb, 1);
    EXPECT_EQ(arena_room(), room);
    for (int b = 0; b < 4; ++b)
      for (size_t i = 0; i < size[b]; ++i) EXPECT_NEAR(got[b][i], want[b][i], kTol);
    // Back mode: the sub-block forms of Dij_spinor.
    RVec D[4];
    for (auto& d : D) d.assign(hij, std::nan(""));
    qv::Dij_spinor(X.data(), D[0].data(), D[1].data(), D[2].data(), D[3].data(), p.la, p.lb, 1);
    RVec B[4];
    for (auto& d : B) d.assign(hij, std::nan(""));
    // Going back, the sub-blocks are input and the V arguments output, each call assigning its own
    // components over NaN. The input is the block cut from X, so the reference is Dij_spinor on
    // that same X.
    qv::Snn_spinor(want[0].data(), want[1].data(), want[2].data(), want[3].data(), B[0].data(), p.la, p.lb, 0);
    qv::Vnn_spinor(want[0].data(), want[1].data(), want[2].data(), want[3].data(), B[1].data(), B[2].data(),
                   B[3].data(), p.la, p.lb, 0);
    EXPECT_EQ(arena_room(), room);
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < hij; ++i) EXPECT_NEAR(B[c][i], D[c][i], kTol);
  }
}

// Row n of a complex rows x cols matrix stored by columns.
CVec row_of(const double* M, int rows, int cols, int n) {
  CVec r(cols);
  for (int j = 0; j < cols; ++j) r[j] = cd(M[2 * (n + int64_t{rows} * j)], M[2 * (n + int64_t{rows} * j) + 1]);
  return r;
}

// The block index runs fastest here, in contrast to Vij_spinor, where whole blocks follow each
// other. Row n holds one complete shell-pair block spread over the columns.
TEST(SpinorMulti, VnijTransformsEachRow) {
  ensure_arena();
  for (bool spin : {true, false}) {
    const int la = 2, lb = 1, count = 3, hij = nh(la) * nh(lb), sij = ns(la) * ns(lb);
    RVec V[4];
    for (int c = 0; c < 4; ++c) V[c] = random_real(count * hij, 90 + c);
    RVec X(2 * count * sij, std::nan(""));
    const uint64_t room = arena_room();
    qv::Vnij_spinor(X.data(), V[0].data(), spin ? V[1].data() : nullptr, V[2].data(), V[3].data(), la, lb, count);
    EXPECT_EQ(arena_room(), room);
    for (int n = 0; n < count; ++n) {
      CVec Vc[4];
      const CVec* ptr[4] = {};
      // With V1 null only the scalar enters the reference, although V2 and V3 are still passed as
      // valid arrays.
      for (int c = 0; c < (spin ? 4 : 1); ++c) {
        Vc[c].resize(hij);
        for (int q = 0; q < hij; ++q) Vc[c][q] = V[c][n + count * q];
        ptr[c] = &Vc[c];
      }
      expect_near(row_of(X.data(), count, sij, n), naive_forward(ptr, la, lb), kTol);
    }
  }
}

TEST(SpinorMulti, VklRowsAndConjugateRows) {
  ensure_arena();
  const int lc = 1, ld = 2, count = 2, hkl = nh(lc) * nh(ld), skl = ns(lc) * ns(ld);
  CVec Xc[4];
  RVec Xd[4];
  for (int c = 0; c < 4; ++c) {
    Xc[c] = random_complex(count * hkl, 120 + c);
    Xd[c] = to_doubles(Xc[c]);
  }
  // Two doubles per complex number and two output rows per input row: row 2n transforms row n, and
  // row 2n + 1 transforms its conjugate.
  RVec Y(2 * 2 * count * skl, std::nan(""));
  const uint64_t room = arena_room();
  qv::Vkl_spinor(Y.data(), Xd[0].data(), Xd[1].data(), Xd[2].data(), Xd[3].data(), lc, ld, count);
  EXPECT_EQ(arena_room(), room);
  for (int n = 0; n < count; ++n) {
    CVec r[4], rc[4];
    const CVec *ptr[4], *ptrc[4];
    for (int c = 0; c < 4; ++c) {
      r[c] = row_of(Xd[c].data(), count, hkl, n);
      rc[c] = r[c];
      // The conjugate is taken on the input, before transforming. Because the coefficients are
      // complex, this differs in general from conjugating the finished row.
      for (auto& z : rc[c]) z = std::conj(z);
      ptr[c] = &r[c];
      ptrc[c] = &rc[c];
    }
    expect_near(row_of(Y.data(), 2 * count, skl, 2 * n), naive_forward(ptr, lc, ld), kTol);
    expect_near(row_of(Y.data(), 2 * count, skl, 2 * n + 1), naive_forward(ptrc, lc, ld), kTol);
  }
  // Dkl: G o F = 2 on complex blocks, so the conjugate row adds the same again: 4 X.
  RVec W[4];
  for (auto& w : W) w.assign(2 * count * hkl, std::nan(""));
  // The odd rows transform back to twice the conjugate of X. They have to be conjugated once more
  // before being added, or the sum would be 4 times the real part instead of 4 X.
  qv::Dkl_spinor(Y.data(), W[0].data(), W[1].data(), W[2].data(), W[3].data(), lc, ld, count);
  EXPECT_EQ(arena_room(), room);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 2 * count * hkl; ++i) EXPECT_NEAR(W[c][i], 4 * Xd[c][i], kTol);
}

TEST(SpinorMulti, VklRealRowsGiveEqualRowPairs) {
  ensure_arena();
  const int lc = 2, ld = 0, count = 2, hkl = nh(lc) * nh(ld), skl = ns(lc) * ns(ld);
  const RVec r = random_real(count * hkl, 7);
  const RVec X0 = to_doubles(lift(r.data(), count * hkl));
  RVec Y(2 * 2 * count * skl);
  qv::Vkl_spinor(Y.data(), X0.data(), nullptr, nullptr, nullptr, lc, ld, count);
  for (int n = 0; n < count; ++n)
    expect_near(row_of(Y.data(), 2 * count, skl, 2 * n + 1), row_of(Y.data(), 2 * count, skl, 2 * n), 0.0);
}

TEST(SpinorMulti, DklWithZeroConjugateRowsIsG) {
  ensure_arena();
  const int lc = 1, ld = 1, count = 2, skl = ns(lc) * ns(ld), hkl = nh(lc) * nh(ld);
  CVec Y = random_complex(2 * count * skl, 200);
  for (int n = 0; n < count; ++n)
    for (int j = 0; j < skl; ++j) Y[2 * n + 1 + 2 * count * j] = 0.0;
  const RVec Yd = to_doubles(Y);
  RVec W[4];
  for (auto& w : W) w.assign(2 * count * hkl, std::nan(""));
  qv::Dkl_spinor(Yd.data(), W[0].data(), W[1].data(), W[2].data(), W[3].data(), lc, ld, count);
  for (int c = 0; c < 4; ++c)
    for (int n = 0; n < count; ++n)
      expect_near(row_of(W[c].data(), count, hkl, n), naive_back(row_of(Yd.data(), 2 * count, skl, 2 * n), c, lc, ld),
                  kTol);
  // W1 absent: W0 alone, the others untouched.
  RVec U0(2 * count * hkl, std::nan("")), U1(2 * count * hkl, 3.0);
  // The null third argument limits the call to the scalar output, even though valid arrays are
  // passed for the remaining two.
  qv::Dkl_spinor(Yd.data(), U0.data(), nullptr, U1.data(), U1.data(), lc, ld, count);
  for (int i = 0; i < 2 * count * hkl; ++i) {
    EXPECT_NEAR(U0[i], W[0][i], kTol);
    EXPECT_EQ(U1[i], 3.0);
  }
}

struct Four {
  int la, lb, lc, ld;
};

// Naive four-index forward: first pair per real pair q of the second, then the
// second pair per spinor pair n of the first, row 2n + 1 from the conjugates.
CVec naive_four(const RVec V[4][4], bool second_spin, bool first_spin, const Four& f) {
  const int hij = nh(f.la) * nh(f.lb), sij = ns(f.la) * ns(f.lb), hkl = nh(f.lc) * nh(f.ld), skl = ns(f.lc) * ns(f.ld);
  const int nk = second_spin ? 4 : 1;
  std::vector<CVec> work(4, CVec(sij * hkl));
  for (int k = 0; k < nk; ++k)
    for (int q = 0; q < hkl; ++q) {
      CVec Vc[4];
      const CVec* ptr[4] = {};
      for (int c = 0; c < (first_spin ? 4 : 1); ++c) {
        Vc[c] = lift(V[k][c].data() + q * hij, hij);
        ptr[c] = &Vc[c];
      }
      // The first step has to be finished for all q before the second starts, because the second
      // transforms whole rows of work running over q.
      const CVec x = naive_forward(ptr, f.la, f.lb);
      for (int n = 0; n < sij; ++n) work[k][n + sij * q] = x[n];
    }
  CVec Y(2 * sij * skl);
  for (int n = 0; n < sij; ++n)
    for (int conj = 0; conj < 2; ++conj) {
      CVec r[4];
      const CVec* ptr[4] = {};
      for (int k = 0; k < nk; ++k) {
        r[k].resize(hkl);
        // Only the half-transformed block is conjugated, so an odd row is the second transform of
        // conjugated input, the same pairing Vkl_spinor uses.
        for (int q = 0; q < hkl; ++q) r[k][q] = conj ? std::conj(work[k][n + sij * q]) : work[k][n + sij * q];
        ptr[k] = &r[k];
      }
      const CVec y = naive_forward(ptr, f.lc, f.ld);
      // For spinor pair n the plain row goes to 2n and the conjugate row to 2n + 1, out of 2 * sij
      // rows. For {1, 1, 1, 0} that makes 72 rows by 12 columns.
      for (int j = 0; j < skl; ++j) Y[2 * n + conj + 2 * sij * j] = y[j];
    }
  return Y;
}

TEST(SpinorFour, VnnnnMatchesNaiveAndDnnnnRoundTrip) {
  ensure_arena();
  const Four cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 1, 0}};
  for (const Four& f : cases) {
    SCOPED_TRACE(testing::Message() << f.la << f.lb << f.lc << f.ld);
    const int hij = nh(f.la) * nh(f.lb), sij = ns(f.la) * ns(f.lb), hkl = nh(f.lc) * nh(f.ld), skl = ns(f.lc) * ns(f.ld);
    RVec V[4][4];
    const double* Vp[4][4];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c) {
        // Seeds run from 300 to 315, one for each k and c, so no two components hold the same
        // numbers and a swap of indices would be noticed.
        V[k][c] = random_real(hij * hkl, 300 + 4 * k + c);
        Vp[k][c] = V[k][c].data();
      }
    RVec Y(2 * 2 * sij * skl, std::nan(""));
    const uint64_t room = arena_room();
    qv::Vnnnn_spinor(Y.data(), Vp, f.la, f.lb, f.lc, f.ld);
    EXPECT_EQ(arena_room(), room);
    expect_near(to_complex(Y.data(), 2 * sij * skl), naive_four(V, true, true, f), 1e-11);
    // Back: Dij o Dkl o Vkl o Vij = 2 * 4 on the real blocks.
    RVec D[4][4];
    double* Dp[4][4];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c) {
        D[k][c].assign(hij * hkl, std::nan(""));
        Dp[k][c] = D[k][c].data();
      }
    qv::Dnnnn_spinor(Y.data(), Dp, f.la, f.lb, f.lc, f.ld);
    EXPECT_EQ(arena_room(), room);
    // The second pair contributes 4, from its plain and conjugate rows, and the first pair 2,
    // which gives the factor 8.
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c)
        for (int i = 0; i < hij * hkl; ++i) EXPECT_NEAR(D[k][c][i], 8 * V[k][c][i], 1e-11);
  }
}

TEST(SpinorFour, DegreeZeroScalarAndNullPatterns) {
  ensure_arena();
  const double v = 1.5;
  const RVec nan(4, std::nan(""));
  // Pointers not set below stay null. The null entry [1][0] turns off the second pair's spin part,
  // which leaves [0][0] as the sole contribution.
  const double* Vp[4][4] = {};
  Vp[0][0] = &v;
  for (int k = 1; k < 4; ++k)
    for (int c = 1; c < 4; ++c) Vp[k][c] = nan.data();  // never read: V[1][0] is absent
  RVec Y(2 * 8 * 4, std::nan(""));
  qv::Vnnnn_spinor(Y.data(), Vp, 0, 0, 0, 0);
  // Row 2n (first pair (s, t)), column (s', t'): v where s = t and s' = t'.
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 2; ++t)
      for (int r = 0; r < 2; ++r)
        for (int sp = 0; sp < 2; ++sp)
          for (int tp = 0; tp < 2; ++tp) {
            // For s = t = 1 and r = 0 the row is 6, and for sp = tp = 1 the column is 3, so the
            // value sits at complex element 6 + 8 * 3 = 30. Both r give the same value because v
            // is real.
            const int i = 2 * (s + 2 * t) + r, j = sp + 2 * tp;
            EXPECT_EQ(Y[2 * (i + 8 * j)], s == t && sp == tp ? v : 0.0);
            EXPECT_EQ(Y[2 * (i + 8 * j) + 1], 0.0);
          }
  // Large-large first pair with small-small second pair against the naive sum.
  const Four f{1, 0, 1, 1};
  const int hij = nh(f.la) * nh(f.lb), hkl = nh(f.lc) * nh(f.ld), sij = ns(f.la) * ns(f.lb), skl = ns(f.lc) * ns(f.ld);
  RVec V[4][4];
  const double* P[4][4] = {};
  for (int k = 0; k < 4; ++k) {
    V[k][0] = random_real(hij * hkl, 500 + k);
    // Only the entries with c = 0 are set: the second pair has all four components and the first
    // its scalar alone.
    P[k][0] = V[k][0].data();
  }
  RVec Z(2 * 2 * sij * skl);
  qv::Vnnnn_spinor(Z.data(), P, f.la, f.lb, f.lc, f.ld);
  expect_near(to_complex(Z.data(), 2 * sij * skl), naive_four(V, true, false, f), 1e-11);
  // Dnnnn with V[1][0] absent writes V[0][0] alone: the scalar round trip 8 V.
  RVec D00(hij * hkl, std::nan("")), spare(hij * hkl, 3.0);
  double* Dp[4][4] = {};
  Dp[0][0] = D00.data();
  // Valid targets next to a null [1][0]: they must keep their 3.0, since the null entry switches
  // off the spin outputs as a group.
  for (int c = 1; c < 4; ++c) Dp[1][c] = spare.data();
  RVec Y0(2 * 2 * sij * skl);
  qv::Vnnnn_spinor(Y0.data(), P, f.la, f.lb, f.lc, f.ld);
  const double* only[4][4] = {};
  only[0][0] = V[0][0].data();
  // Y0 still holds the result with all second-pair components. This call has to overwrite it,
  // since contributions left from the first would spoil the value of 8 V[0][0] expected below.
  qv::Vnnnn_spinor(Y0.data(), only, f.la, f.lb, f.lc, f.ld);
  qv::Dnnnn_spinor(Y0.data(), Dp, f.la, f.lb, f.lc, f.ld);
  for (int i = 0; i < hij * hkl; ++i) {
    EXPECT_NEAR(D00[i], 8 * V[0][0][i], 1e-11);
    EXPECT_EQ(spare[i], 3.0);
  }
}

}  // namespace
