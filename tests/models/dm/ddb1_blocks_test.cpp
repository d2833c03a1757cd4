// The one-centre blocks of the DDb1 state over a molecule of mixed atoms:
// the one-orbital closed form, every variable and coordinate form against
// central differences of the form it differentiates, forward and adjoint
// forms against each other, and the check routines' own comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

// With this step the truncation error is of order 1e-10 and the rounding error about 1e-11, both
// well below the tolerance.
constexpr double kDiff = 1e-5, kTol = 1e-7;

// Atoms (4, 1, 4, 4, 1): three pairs of two four-orbital atoms.
struct Mol {
  static constexpr int n = 5;
  int32_t o[n] = {1, 0, 1, 1, 0};
  double R[3 * n] = {0.1, -0.2, 0.3, 1.4, 0.5, -0.6, -0.7, 1.1, 0.9, 0.4, -1.3, -0.8, 2.0, 1.6, 0.7};
  // N is the length of the packed blocks: 10 values for a four-orbital atom and 1 for the others,
  // 3 * 10 + 2 = 32 = n + 27. It must be changed together with o and n1.
  int n1 = 3, nt = 0, N = n + 27;
  std::vector<double> x, u, v, W, lambda;
  Mol() {
    // Must come before the loops, which use it as a bound: 10 pairs + 3 atoms + 3 * 3 = 22.
    nt = dm_nt(n, n1, 0);
    // The vectors have nt + N = 54 entries, though the forms tested here have derivatives for the
    // first nt only.
    for (int k = 0; k < nt + N; ++k) {
      x.push_back(0.3 + 0.5 * std::sin(1.7 * k + 0.4));
      u.push_back(std::cos(2.3 * k + 0.1));
      v.push_back(std::sin(0.9 * k + 1.2));
      lambda.push_back(0.5 * std::cos(1.1 * k + 0.3));
    }
    for (int k = 0; k < N; ++k) W.push_back(0.2 + std::sin(1.3 * k));
  }
};

using Form = std::function<std::vector<double>(const Mol&)>;

// Central difference of f along R_q (q >= 0) or along x + t dir.
std::vector<double> differ(const Form& f, const Mol& m, int q, const std::vector<double>* dir = nullptr) {
  // Works on two copies, so m stays as it was. With dir given, q is ignored; otherwise a single
  // coordinate moves.
  Mol p = m, s = m;
  if (dir) {
    for (size_t k = 0; k < p.x.size(); ++k) p.x[k] += kDiff * (*dir)[k], s.x[k] -= kDiff * (*dir)[k];
  } else {
    p.R[q] += kDiff;
    s.R[q] -= kDiff;
  }
  std::vector<double> a = f(p), b = f(s);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

// Takes its length from b, so a may point at one row of a larger matrix. The tolerance is absolute
// for small references and relative for large ones: 1e-7 at 0, 1e-6 at 9.
void near_all(const double* a, const std::vector<double>& b, const char* what, int q) {
  for (size_t k = 0; k < b.size(); ++k)
    EXPECT_NEAR(a[k], b[k], kTol * (1 + std::fabs(b[k]))) << what << " " << q << " " << k;
}

// W . D with the full-matrix weights of the four-orbital blocks.
double dotW(const Mol& m, const double* W, const double* D) {
  // Packed lower triangle by rows, with the diagonal at 0, 2, 5 and 9. An off-diagonal value
  // stands for two matrix elements and so counts twice.
  static constexpr double f[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  double s = 0;
  // off has to advance before a does, since its step depends on the current atom: the blocks start
  // at 0, 10, 11, 21 and 31.
  for (int a = 0, off = 0; a < m.n; off += m.o[a] ? 10 : 1, ++a)
    for (int k = 0; k < (m.o[a] ? 10 : 1); ++k) s += (m.o[a] ? f[k] : 1) * W[off + k] * D[off + k];
  return s;
}

std::vector<double> D_of(const Mol& m) {
  std::vector<double> D(m.N);
  dm_fDDb1(D.data(), m.x.data(), m.R, m.o, m.n);
  return D;
}
std::vector<double> Dv_of(const Mol& m) {
  std::vector<double> D(m.N);
  dm_fxDDb1(D.data(), m.x.data(), m.v.data(), m.R, m.o, m.n);
  return D;
}
// A scalar wrapped as a vector of one entry, so that differ can take it like the other forms.
std::vector<double> WD_of(const Mol& m) { return {dotW(m, m.W.data(), D_of(m).data())}; }
std::vector<double> g_of(const Mol& m) {
  // dm_gDDb1 adds to its output, so the vector has to start at zero; the same holds for the other
  // adding forms below.
  std::vector<double> g(m.nt, 0.0);
  dm_gDDb1(m.W.data(), g.data(), m.x.data(), m.R, m.o, m.n);
  return g;
}
std::vector<double> y_of(const Mol& m) {
  std::vector<double> g(m.nt, 0.0);
  dm_yDDb1(m.W.data(), g.data(), m.x.data(), m.u.data(), m.R, m.o, m.n);
  return g;
}
std::vector<double> G_of(const Mol& m) {
  std::vector<double> G(3 * m.n, 0.0);
  dm_fDDb1g(G.data(), m.W.data(), m.x.data(), m.R, m.o, m.n);
  return G;
}
// The scalar lambda . g, whose gradient in the coordinates is what Gl_of returns.
std::vector<double> lg_of(const Mol& m) {
  const std::vector<double> g = g_of(m);
  double s = 0;
  for (int k = 0; k < m.nt; ++k) s += m.lambda[k] * g[k];
  return {s};
}
std::vector<double> Gl_of(const Mol& m) {
  std::vector<double> G(3 * m.n, 0.0);
  dm_gDDb1g(G.data(), m.W.data(), m.lambda.data(), m.x.data(), m.R, m.o, m.n);
  return G;
}

// Reads a symmetric matrix stored as its lower triangle by rows; (2,1) and (1,2) both give entry
// 4.
double packed(const std::vector<double>& H, int i, int j) {
  return i >= j ? H[size_t(i) * (i + 1) / 2 + j] : H[size_t(j) * (j + 1) / 2 + i];
}

class DmDDb1Blocks : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

TEST_F(DmDDb1Blocks, OneOrbitalAtomsAndEdges) {
  // Only one-orbital atoms: D_a is the sum of the squared amplitudes of the
  // atom's pairs, and nothing moves with the positions.
  const int32_t o[3] = {0, 0, 0};
  const double R[9] = {0, 0, 0, 1, 0, 0, 0, 2, 0}, x[3] = {0.5, -0.3, 0.8};  // pairs (1,0), (2,0), (2,1)
  double D[3], G[9] = {0};
  dm_fDDb1(D, x, R, o, 3);
  EXPECT_DOUBLE_EQ(D[0], 0.25 + 0.09);
  EXPECT_DOUBLE_EQ(D[1], 0.25 + 0.64);
  EXPECT_DOUBLE_EQ(D[2], 0.09 + 0.64);
  const double W[3] = {1, 2, 3};
  dm_fDDb1g(G, W, x, R, o, 3);
  for (double g : G) EXPECT_EQ(g, 0.0);
  // One atom: a four-orbital block is cleared and nothing added; the
  // adding forms leave their output alone.
  const int32_t o1[1] = {1};
  // A single four-orbital atom has no pairs but still one variable of its own, hence one entry in
  // x1 and y.
  double B[10], y[1] = {0.7}, x1[1] = {0.4};
  // A non-zero start shows that dm_fDDb1 overwrites its output.
  for (double& b : B) b = 5;
  dm_fDDb1(B, x1, R, o1, 1);
  for (double b : B) EXPECT_EQ(b, 0.0);
  dm_gDDb1(B, y, x1, R, o1, 1);
  EXPECT_EQ(y[0], 0.7);
}

TEST_F(DmDDb1Blocks, VariableForms) {
  const Mol m;
  near_all(Dv_of(m).data(), differ(D_of, m, -1, &m.v), "fxDDb1", 0);
  std::vector<double> Duv(m.N);
  dm_fxxDDb1(Duv.data(), m.x.data(), m.u.data(), m.v.data(), m.R, m.o, m.n);
  // Second derivative along u and v, compared with the change of the first-derivative form along
  // u.
  near_all(Duv.data(), differ(Dv_of, m, -1, &m.u), "fxxDDb1", 0);
  // The adjoint: <g, v> = W . (dD/dx) v; and g against differences of W . D.
  const std::vector<double> g = g_of(m), Dv = Dv_of(m);
  double gv = 0;
  for (int k = 0; k < m.nt; ++k) gv += g[k] * m.v[k];
  // Both sides are analytic, so the bound can be far tighter than for differences.
  EXPECT_NEAR(gv, dotW(m, m.W.data(), Dv.data()), 1e-12);
  std::vector<double> gd(m.nt);
  for (int k = 0; k < m.nt; ++k) {
    // differ reads the direction over the full length of x, so the unit vector needs nt + N
    // entries although only the first nt are probed.
    std::vector<double> e(m.nt + m.N, 0.0);
    e[k] = 1;
    gd[k] = differ(WD_of, m, -1, &e)[0];
  }
  near_all(g.data(), gd, "gDDb1", 0);
  near_all(y_of(m).data(), differ(g_of, m, -1, &m.u), "yDDb1", 0);
  std::vector<double> t(m.nt, 0.0);
  dm_yxDDb1(m.W.data(), t.data(), m.x.data(), m.u.data(), m.v.data(), m.R, m.o, m.n);
  // y_of is already the derivative of g along u; moving x along v gives the next order.
  near_all(t.data(), differ(y_of, m, -1, &m.v), "yxDDb1", 0);
}

TEST_F(DmDDb1Blocks, CoordinateForms) {
  const Mol m;
  const int n3 = 3 * m.n;
  // One row per coordinate, N wide for the block forms and nt wide for the variable forms. The
  // Hessians are packed triangles of 15 * 16 / 2 = 120 values.
  std::vector<double> Dx(size_t(n3) * m.N), Dvx(size_t(n3) * m.N), Gx(size_t(n3) * m.nt, 0.0),
      Yx(size_t(n3) * m.nt, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), Hl(H.size(), 0.0);
  dm_fDDb1x(Dx.data(), m.x.data(), m.R, m.o, m.n);
  dm_fxDDb1x(Dvx.data(), m.x.data(), m.v.data(), m.R, m.o, m.n);
  dm_gDDb1x(m.W.data(), Gx.data(), m.x.data(), m.R, m.o, m.nt, m.n);
  dm_yDDb1x(m.W.data(), Yx.data(), m.x.data(), m.u.data(), m.R, m.o, m.nt, m.n);
  dm_fDDb1h(H.data(), m.W.data(), m.x.data(), m.R, m.o, m.n);
  dm_gDDb1h(Hl.data(), m.W.data(), m.lambda.data(), m.x.data(), m.R, m.o, m.n);
  const std::vector<double> G = G_of(m), Gl = Gl_of(m);
  for (int q = 0; q < n3; ++q) {
    near_all(&Dx[size_t(q) * m.N], differ(D_of, m, q), "fDDb1x", q);
    near_all(&Dvx[size_t(q) * m.N], differ(Dv_of, m, q), "fxDDb1x", q);
    near_all(&Gx[size_t(q) * m.nt], differ(g_of, m, q), "gDDb1x", q);
    near_all(&Yx[size_t(q) * m.nt], differ(y_of, m, q), "yDDb1x", q);
    EXPECT_NEAR(G[q], differ(WD_of, m, q)[0], kTol) << q;
    EXPECT_NEAR(Gl[q], differ(lg_of, m, q)[0], kTol) << q;
    // One difference of the gradient gives a full Hessian row. As r runs over all coordinates,
    // each off-diagonal element is checked from both sides.
    const std::vector<double> dG = differ(G_of, m, q), dGl = differ(Gl_of, m, q);
    for (int r = 0; r < n3; ++r) {
      EXPECT_NEAR(packed(H, q, r), dG[r], kTol * (1 + std::fabs(dG[r]))) << q << " " << r;
      EXPECT_NEAR(packed(Hl, q, r), dGl[r], kTol * (1 + std::fabs(dGl[r]))) << q << " " << r;
    }
  }
  // Translation: the coordinate gradient sums to zero over the atoms.
  for (int c = 0; c < 3; ++c) {
    double s = 0;
    for (int a = 0; a < m.n; ++a) s += G[3 * a + c];
    EXPECT_NEAR(s, 0.0, 1e-13);
  }
}

// The largest "max=" of a check routine's output and the number of lines.
double worst(const std::string& out, int* lines) {
  // Output without any "max=" gives 0, which would pass the bound, so the callers check the number
  // of lines too.
  double w = 0;
  *lines = 0;
  // The search resumes one character on, so that the same match is not found again; the number
  // starts 4 characters after the match.
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++*lines)
    w = std::fmax(w, std::strtod(out.c_str() + at + 4, nullptr));
  return w;
}

TEST_F(DmDDb1Blocks, CheckRoutines) {
  // Not const, as the check routines get its positions to work on.
  Mol m;
  int lines;
  testing::internal::CaptureStdout();
  dm_fDDb1x_test(m.x.data(), m.R, m.o, m.n);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, &lines), 1e-6);
  // One line per coordinate, 15 here.
  EXPECT_EQ(lines, 3 * m.n);
  testing::internal::CaptureStdout();
  dm_gDDb1x_test(m.x.data(), m.R, m.o, m.n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, &lines), 1e-6);
  EXPECT_EQ(lines, 3 * m.n);
  testing::internal::CaptureStdout();
  dm_yxDDb1_test1(m.x.data(), m.u.data(), m.R, m.o, m.n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst(out, &lines), 1e-6);
  // This routine steps through the variables instead, one line for each of the 54 entries of x.
  EXPECT_EQ(lines, m.nt + m.N);
  const Mol ref;
  // Compared exactly with a fresh Mol: the routines must leave the positions bit for bit as they
  // found them.
  for (int k = 0; k < 3 * m.n; ++k) EXPECT_EQ(m.R[k], ref.R[k]);
}

}  // namespace
}  // namespace qv
