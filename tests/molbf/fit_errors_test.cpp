// Fit errors in contracted functions for a water-like molecule (O: s 3 / p 2
// primitives with 2 / 1 contracted; H: s 2 with 1): e0 + e0ref equals half
// the A-norm distance of the constrained fit to the full fit, found here by a
// dense bordered solve; the gradient with respect to the contracted columns
// and the fixed functions and its change along a direction agree with central
// differences.
#include "molbf/fit_errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/fit_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

class FitErrors : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

// The element tables are indexed by nuclear charge, 0 to 8, then by l, and the blocks they lead to
// are column-major. bH, bO, sd1 and sd8 point into this object's own vectors, so use it in place:
// a copy would still point into the source's data, and resizing a vector would leave its pointer
// stale.
struct Water {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {2}, n8[2] = {3, 2}, c1[1] = {0}, c8[2] = {0, 0}, o1[1] = {1}, o8[2] = {2, 1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t* c[9] = {nullptr, c1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c8};
  const int32_t* o[9] = {nullptr, o1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o8};
  const int32_t atoms[3] = {8, 1, 1};
  // O s 3, O p 2 primitives x 3 components = 6, and 2 for each H: 13 primitive functions.
  static constexpr int nf = 3 + 6 + 2 + 2;
  std::vector<double> sdf1{0.9, 1.6}, sdf8s{1.1, 2.3, 0.7}, sdf8p{0.2, 0.5};
  double* sd1[1] = {sdf1.data()};
  double* sd8[2] = {sdf8s.data(), sdf8p.data()};
  double** sdf[9] = {nullptr, sd1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sd8};
  // Parameters: C blocks (H s 2x2, O s 3x3, O p 2x2) and C0 (H 2x2, O 3x3).
  std::vector<double> cH, cOs, cOp, zH, zO;
  double* bH[1];
  double* bO[2];
  double** C[9];
  const double* C0[9];
  explicit Water(std::mt19937& g) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto fill = [&](std::vector<double>& x, int m) {
      x.resize(static_cast<size_t>(m));
      for (double& y : x) y = u(g);
    };
    // Blocks are full n x n although fewer columns are contracted: cOs has 9 entries and o8[0] =
    // 2, so entries 6 to 8 are a spare column. The draws follow this order, so changing it changes
    // the data a seed gives.
    fill(cH, 4), fill(cOs, 9), fill(cOp, 4), fill(zH, 4), fill(zO, 9);
    bH[0] = cH.data();
    bO[0] = cOs.data(), bO[1] = cOp.data();
    for (int z = 0; z < 9; ++z) C[z] = nullptr, C0[z] = nullptr;
    C[1] = bH, C[8] = bO;
    C0[1] = zH.data(), C0[8] = zO.data();
  }
  // The 15 numbers under test: the contracted columns (H 2, O s 6, O p 2), then fixed function 0
  // of H (2) and O (3). Grad::flat() must list its entries in the same order, since the tests pair
  // them by index.
  std::vector<double*> params() { return {cH.data(), cH.data() + 1, cOs.data(), cOs.data() + 1, cOs.data() + 2,
                                          cOs.data() + 3, cOs.data() + 4, cOs.data() + 5, cOp.data(), cOp.data() + 1,
                                          zH.data(), zH.data() + 1, zO.data(), zO.data() + 1, zO.data() + 2}; }
};

// Gradient accumulators in the order of Water::params().
struct Grad {
  // C gradients are full blocks, so that a write into a spare column shows up; C0 gradients have
  // room for function 0 alone. All start at zero.
  std::vector<double> gH = std::vector<double>(4, 0.0), gOs = std::vector<double>(9, 0.0),
                      gOp = std::vector<double>(4, 0.0), g0H = std::vector<double>(2, 0.0),
                      g0O = std::vector<double>(3, 0.0);
  double* bH[1] = {gH.data()};
  double* bO[2] = {gOs.data(), gOp.data()};
  double** C[9] = {nullptr, bH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, bO};
  double* C0[9] = {nullptr, g0H.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, g0O.data()};
  std::vector<double> flat() const {
    return {gH[0], gH[1], gOs[0], gOs[1], gOs[2], gOs[3], gOs[4], gOs[5], gOp[0], gOp[1], g0H[0], g0H[1],
            g0O[0], g0O[1], g0O[2]};
  }
};

// kW and kW1 weight the errors as kW (e0 + kW1 e1); kN is the charge the density fit must carry.
const double kW = 0.8, kW1 = 0.5, kN = 8.0;

TEST_F(FitErrors, ErrorsAreTheDistanceToTheFullFit) {
  std::mt19937 g(17);
  Water m(g);
  const int nf = Water::nf;
  const Matrix A = random_spd(nf, g);
  const std::vector<double> Ap = pack(A, nf);
  const Matrix V = random_matrix(nf, 4, g);
  double err[2], ref[2];
  mdf_EJ_1p(err, nullptr, nullptr, nullptr, nullptr, m.C0, kW, kW1, m.C, nullptr, nullptr, m.sdf, Ap.data(),
            V.data(), m.atoms, m.L, m.n, m.c, m.o, 3, kN);
  // Zero weights and null accumulators leave just the two reference errors, the part that turns
  // err into a distance to the full fit.
  mdf_DJm(ref, nullptr, nullptr, nullptr, Ap.data(), V.data(), 0.0, 0.0, m.atoms, m.L, m.n, 3);
  // Dense Co (13 x 7) and c0, s.
  const int K = 2 + 3 + 1 + 1;
  Matrix Co(static_cast<size_t>(nf) * K, 0.0);
  std::vector<double> c0(nf, 0.0), s(nf, 0.0);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) Co[static_cast<size_t>(i + nf * j)] = m.cOs[static_cast<size_t>(3 * j + i)];
  // In the p rows the primitive is the outer index and the component the inner: i = 1, mu = 2
  // gives row 3 + 3 + 2 = 8 and column 4. The same two coefficients serve the three components.
  for (int mu = 0; mu < 3; ++mu)
    for (int i = 0; i < 2; ++i) Co[static_cast<size_t>(3 + 3 * i + mu + nf * (2 + mu))] = m.cOp[static_cast<size_t>(i)];
  // Both H atoms share the element's coefficients but have their own rows and column: h = 1, i = 0
  // gives row 11, column 6.
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 2; ++i) {
      Co[static_cast<size_t>(9 + 2 * h + i + nf * (5 + h))] = m.cH[static_cast<size_t>(i)];
      c0[static_cast<size_t>(9 + 2 * h + i)] = m.zH[static_cast<size_t>(i)];
      s[static_cast<size_t>(9 + 2 * h + i)] = m.sdf1[static_cast<size_t>(i)];
    }
  // Rows 3 to 8 stay zero in c0 and s: the p functions have no fixed part and carry no charge,
  // whatever sdf8p holds.
  for (int i = 0; i < 3; ++i) c0[static_cast<size_t>(i)] = m.zO[static_cast<size_t>(i)], s[static_cast<size_t>(i)] = m.sdf8s[static_cast<size_t>(i)];
  // Bordered system [Ao so; so^T 0] for each column; x = c0 + Co y (density)
  // or Co y (polarisations); distance 1/2 (x - A^-1 v)^T A (x - A^-1 v).
  const Matrix Ai = matrix_power(A, nf, -1.0);
  const Matrix Ao = tmul(Co, mul(A, Co, nf, nf, K), nf, K, K);
  const Matrix so = tmul(Co, s, nf, K, 1);
  const int B = K + 1;
  Matrix Bm(static_cast<size_t>(B) * B, 0.0);
  for (int i = 0; i < K; ++i) {
    for (int j = 0; j < K; ++j) Bm[static_cast<size_t>(i + B * j)] = Ao[static_cast<size_t>(i + K * j)];
    // The charge row and column border Ao symmetrically; the corner keeps its zero, which is what
    // makes Bm indefinite.
    Bm[static_cast<size_t>(i + B * K)] = Bm[static_cast<size_t>(K + B * i)] = so[static_cast<size_t>(i)];
  }
  // Bm is indefinite: solve by Gaussian elimination with pivoting.
  auto solve = [&](std::vector<double> b) {
    Matrix M = Bm;
    for (int col = 0; col < B; ++col) {
      int p = col;
      for (int r = col + 1; r < B; ++r)
        if (std::fabs(M[static_cast<size_t>(r + B * col)]) > std::fabs(M[static_cast<size_t>(p + B * col)])) p = r;
      for (int k = 0; k < B; ++k) std::swap(M[static_cast<size_t>(col + B * k)], M[static_cast<size_t>(p + B * k)]);
      std::swap(b[static_cast<size_t>(col)], b[static_cast<size_t>(p)]);
      for (int r = col + 1; r < B; ++r) {
        const double f = M[static_cast<size_t>(r + B * col)] / M[static_cast<size_t>(col + B * col)];
        for (int k = col; k < B; ++k) M[static_cast<size_t>(r + B * k)] -= f * M[static_cast<size_t>(col + B * k)];
        b[static_cast<size_t>(r)] -= f * b[static_cast<size_t>(col)];
      }
    }
    for (int r = B - 1; r >= 0; --r) {
      for (int k = r + 1; k < B; ++k) b[static_cast<size_t>(r)] -= M[static_cast<size_t>(r + B * k)] * b[static_cast<size_t>(k)];
      b[static_cast<size_t>(r)] /= M[static_cast<size_t>(r + B * r)];
    }
    return b;
  };
  double dist[4];
  for (int q = 0; q < 4; ++q) {
    const Matrix full = mul(Ai, Matrix(V.begin() + q * nf, V.begin() + (q + 1) * nf), nf, nf, 1);
    // Minimise 1/2 |x - full|_A^2: Co^T A (c0' + Co y - full) + lambda so = 0.
    std::vector<double> base(nf, 0.0);
    // Column 0 is the density and starts from the fixed functions; columns 1 to 3 are
    // polarisations and have none.
    if (q == 0) base = c0;
    std::vector<double> r(nf);
    for (int i = 0; i < nf; ++i) r[static_cast<size_t>(i)] = full[static_cast<size_t>(i)] - base[static_cast<size_t>(i)];
    const Matrix rhs = tmul(Co, mul(A, r, nf, nf, 1), nf, K, 1);
    std::vector<double> b(rhs.begin(), rhs.end());
    double q0 = 0.0;
    for (int i = 0; i < nf; ++i) q0 += base[static_cast<size_t>(i)] * s[static_cast<size_t>(i)];
    // s^T (c0 + Co y) = N puts N - s^T c0 on the right of so^T y; a polarisation must carry no
    // charge, hence 0.
    b.push_back(q == 0 ? kN - q0 : 0.0);
    const std::vector<double> yl = solve(b);
    const Matrix x = mul(Co, Matrix(yl.begin(), yl.begin() + K), nf, K, 1);
    std::vector<double> d(nf);
    for (int i = 0; i < nf; ++i) d[static_cast<size_t>(i)] = base[static_cast<size_t>(i)] + x[static_cast<size_t>(i)] - full[static_cast<size_t>(i)];
    dist[q] = 0.5 * tmul(d, mul(A, d, nf, nf, 1), nf, 1, 1)[0];
  }
  EXPECT_NEAR(err[0] + ref[0], dist[0], 1e-10);
  // The second error is the mean over the three polarisation columns, not their sum.
  EXPECT_NEAR(err[1] + ref[1], (dist[1] + dist[2] + dist[3]) / 3.0, 1e-10);
  EXPECT_GT(dist[0], 0.0);

  // The fit coefficients: x = c0 - Co X0 carries N electrons at distance
  // dist[0]; the polarisation fits Co X_k carry none.
  double fe[2];
  std::vector<double> X(static_cast<size_t>(4 * K));
  mdf_FJ_1p(fe, X.data(), m.C0, m.C, m.sdf, Ap.data(), V.data(), m.atoms, m.L, m.n, m.c, m.o, 3, kN);
  EXPECT_EQ(fe[0], err[0]);
  EXPECT_EQ(fe[1], err[1]);
  const Matrix x0 = mul(Co, Matrix(X.begin(), X.begin() + K), nf, K, 1);
  const Matrix full0 = mul(Ai, Matrix(V.begin(), V.begin() + nf), nf, nf, 1);
  std::vector<double> d(nf);
  double charge = 0.0;
  for (int i = 0; i < nf; ++i) {
    // X0 is subtracted, so it holds the negative of the y found above.
    const double xi = c0[static_cast<size_t>(i)] - x0[static_cast<size_t>(i)];
    d[static_cast<size_t>(i)] = xi - full0[static_cast<size_t>(i)];
    charge += s[static_cast<size_t>(i)] * xi;
  }
  EXPECT_NEAR(charge, kN, 1e-10);
  EXPECT_NEAR(0.5 * tmul(d, mul(A, d, nf, nf, 1), nf, 1, 1)[0], dist[0], 1e-10);
  for (int k = 1; k < 4; ++k) {
    const Matrix xk = mul(Co, Matrix(X.begin() + k * K, X.begin() + (k + 1) * K), nf, K, 1);
    EXPECT_NEAR(tmul(s, xk, nf, 1, 1)[0], 0.0, 1e-10);
  }
  const int32_t qo[9] = {0, 1, 0, 0, 0, 0, 0, 0, 6};
  EXPECT_EQ(mdf_nq(qo, m.atoms, 3), 8);
  EXPECT_EQ(mdf_nq(qo, m.atoms, 0), 0);

  // The blocks carried into the contracted functions, both response modes.
  const Matrix Wm = random_spd(nf, g);
  const Matrix AoF = tmul(Co, mul(A, Co, nf, nf, K), nf, K, K), Aoi = matrix_power(AoF, K, -1.0);
  const Matrix Wo = tmul(Co, mul(Wm, Co, nf, nf, K), nf, K, K);
  const Matrix Wneg = mul(mul(Ai, Wm, nf, nf, nf), Ai, nf, nf, nf);
  // Mode 1 expects Ao^-1 (Co^T W Co) Ao^-1, with W contracted first and the inverse taken in the
  // contracted space; mode -1 expects Co^T A^-1 W A^-1 Co, with the full inverse applied before
  // contraction. The two differ in general because Co is not square.
  const Matrix Wo1 = mul(mul(Aoi, Wo, K, K, K), Aoi, K, K, K), Wo2 = tmul(Co, mul(Wneg, Co, nf, nf, K), nf, K, K);
  std::vector<double> r0(nf);
  const Matrix Ac0 = mul(A, c0, nf, nf, 1);
  // V is contracted after the fixed functions' share is removed: u = Co^T (v - A c0), for column
  // 0.
  for (int i = 0; i < nf; ++i) r0[static_cast<size_t>(i)] = V[static_cast<size_t>(i)] - Ac0[static_cast<size_t>(i)];
  const Matrix u = tmul(Co, r0, nf, K, 1);
  for (int mode : {1, -1}) {
    // mdf_Vo_1p overwrites its blocks, so each mode gets new copies.
    std::vector<double> Ab = Ap, Wb = pack(Wm, nf), Vb(V.begin(), V.end()), sb(s);
    mdf_Vo_1p(Ab.data(), Wb.data(), Vb.data(), sb.data(), m.C0, m.C, m.atoms, m.L, m.n, m.c, m.o, 3, mode);
    const Matrix& Wref = mode > 0 ? Wo1 : Wo2;
    // The contracted result sits in the leading entries of the larger buffers: K = 7 for sb and
    // Vb, 7 x 8 / 2 = 28 for the packed blocks. What lies beyond them is not checked.
    for (int i = 0; i < K; ++i) {
      EXPECT_NEAR(sb[static_cast<size_t>(i)], so[static_cast<size_t>(i)], 1e-12);
      EXPECT_NEAR(Vb[static_cast<size_t>(i)], u[static_cast<size_t>(i)], 1e-12);
      for (int j = 0; j <= i; ++j) {
        const size_t p = static_cast<size_t>(i * (i + 1) / 2 + j);
        EXPECT_NEAR(Ab[p], AoF[static_cast<size_t>(i + K * j)], 1e-12);
        EXPECT_NEAR(Wb[p], -Wref[static_cast<size_t>(i + K * j)], 1e-10) << mode;
      }
    }
  }
}

TEST_F(FitErrors, DerivativesMatchCentralDifferences) {
  std::mt19937 g(23);
  Water m(g);
  const int nf = Water::nf;
  const Matrix A = random_spd(nf, g);
  const std::vector<double> Ap = pack(A, nf);
  const Matrix V = random_matrix(nf, 4, g);
  // Reads m by reference, so it sees parameters changed in place through m.params().
  auto F = [&]() {
    double e[2];
    mdf_EJ_1p(e, nullptr, nullptr, nullptr, nullptr, m.C0, kW, kW1, m.C, nullptr, nullptr, m.sdf, Ap.data(),
              V.data(), m.atoms, m.L, m.n, m.c, m.o, 3, kN);
    return kW * (e[0] + kW1 * e[1]);
  };
  auto gradient = [&]() {
    Grad gr;
    double e[2];
    mdf_EJ_1p(e, gr.C0, gr.C, nullptr, nullptr, m.C0, kW, kW1, m.C, nullptr, nullptr, m.sdf, Ap.data(), V.data(),
              m.atoms, m.L, m.n, m.c, m.o, 3, kN);
    return gr.flat();
  };
  const std::vector<double> g0 = gradient();
  std::vector<double*> p = m.params();
  // A compromise for central differences: the truncation error falls as h^2 (1e-10), while
  // rounding grows as 1e-16 / h (1e-11); both orders stay well under the 1e-7 allowed.
  const double h = 1e-5;
  for (size_t i = 0; i < p.size(); ++i) {
    const double keep = *p[i];
    *p[i] = keep + h;
    const double fp = F();
    *p[i] = keep - h;
    const double fm = F();
    *p[i] = keep;
    EXPECT_NEAR(g0[i], (fp - fm) / (2 * h), 1e-7 * (1.0 + std::fabs(g0[i]))) << i;
  }
  // Unused columns of the blocks receive nothing.
  Grad gr;
  double e[2];
  mdf_EJ_1p(e, gr.C0, gr.C, nullptr, nullptr, m.C0, kW, kW1, m.C, nullptr, nullptr, m.sdf, Ap.data(), V.data(),
            m.atoms, m.L, m.n, m.c, m.o, 3, kN);
  // gH[2] lies in column 1 of its block, gOs[6] in column 2 and gOp[3] in column 1, each past the
  // contracted count of that block.
  EXPECT_EQ(gr.gH[2], 0.0);
  EXPECT_EQ(gr.gOs[6], 0.0);
  EXPECT_EQ(gr.gOp[3], 0.0);

  // Along a direction: the change of the gradient.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> dH(4), dOs(9), dOp(4), d0H(4), d0O(9);
  for (auto* v : {&dH, &dOs, &dOp, &d0H, &d0O})
    for (double& x : *v) x = u(g);
  double* dbH[1] = {dH.data()};
  double* dbO[2] = {dOs.data(), dOp.data()};
  double** dC[9] = {nullptr, dbH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, dbO};
  const double* dC0[9] = {nullptr, d0H.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d0O.data()};
  Grad first, dir;
  // One call gives both the gradient (first) and its change along dC0 and dC (dir); the latter is
  // the one compared.
  mdf_EJ_1p(e, first.C0, first.C, dir.C0, dir.C, m.C0, kW, kW1, m.C, dC0, dC, m.sdf, Ap.data(), V.data(), m.atoms,
            m.L, m.n, m.c, m.o, 3, kN);
  const std::vector<double> analytic = dir.flat();
  // Shifts the parameters in place along the direction; for C0 just function 0, the one params()
  // lists.
  auto move = [&](double t) {
    for (int i = 0; i < 4; ++i) m.cH[static_cast<size_t>(i)] += t * dH[static_cast<size_t>(i)], m.cOp[static_cast<size_t>(i)] += t * dOp[static_cast<size_t>(i)];
    for (int i = 0; i < 9; ++i) m.cOs[static_cast<size_t>(i)] += t * dOs[static_cast<size_t>(i)];
    for (int i = 0; i < 2; ++i) m.zH[static_cast<size_t>(i)] += t * d0H[static_cast<size_t>(i)];
    for (int i = 0; i < 3; ++i) m.zO[static_cast<size_t>(i)] += t * d0O[static_cast<size_t>(i)];
  };
  // The moves +h, -2h, +h visit both sides and end at the start, up to rounding, so their order
  // matters.
  move(h);
  const std::vector<double> gp = gradient();
  move(-2 * h);
  const std::vector<double> gm = gradient();
  move(h);
  for (size_t i = 0; i < analytic.size(); ++i)
    EXPECT_NEAR(analytic[i], (gp[i] - gm[i]) / (2 * h), 1e-6 * (1.0 + std::fabs(analytic[i]))) << i;
}

}  // namespace
}  // namespace qv
