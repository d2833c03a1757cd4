// Core potentials: the radial grid, the radial-angular kernel against
// 60-digit values, projections against a plain product quadrature over the
// sphere (also a few thousandths of a bohr off the centre, where the closed
// form loses its digits), the local terms against the overlap and the point
// charge, the semi-local quadrature against the local closed form on one
// atom (the channels of degrees 0 .. lmax together project onto every
// function of the atom), the kinetic correction in closed form, and the
// gradients against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "one_electron_fixture.hpp"
#include "support/atomic_support.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// The def2 potential of silver (data/basis.lib, group ecp; Andrae et al.,
// Theor. Chim. Acta 77, 123 (1990)): 28 core electrons, local part and
// channels s, p, d, every term of power 2.
EcpEntry silver() {
  EcpEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = 1;
  e.ncore = 28;
  e.lmax = 3;
  auto put = [](int32_t* n, int32_t* p, double* c, double* a, std::vector<std::pair<double, double>> terms) {
    *n = static_cast<int32_t>(terms.size());
    for (size_t t = 0; t < terms.size(); ++t) p[t] = 2, c[t] = terms[t].first, a[t] = terms[t].second;
  };
  put(&e.nlocal, e.plocal, e.clocal, e.alocal, {{-33.68992012, 14.22}, {-5.53112021, 7.11}});
  put(&e.nsemi[0], e.psemi[0], e.csemi[0], e.asemi[0],
      {{255.13936452, 13.13}, {36.86612154, 6.51}, {33.68992012, 14.22}, {5.53112021, 7.11}});
  put(&e.nsemi[1], e.psemi[1], e.csemi[1], e.asemi[1],
      {{182.18186871, 11.74}, {30.35775148, 6.2}, {33.68992012, 14.22}, {5.53112021, 7.11}});
  put(&e.nsemi[2], e.psemi[2], e.csemi[2], e.asemi[2],
      {{73.71926087, 10.21}, {12.50211712, 4.38}, {33.68992012, 14.22}, {5.53112021, 7.11}});
  return e;
}

EcpEntry none() {
  EcpEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = 1;
  e.lmax = -1;
  return e;
}

// Real solid harmonics of degree l at v (the program's angular convention),
// into out[0 .. 2l]; the Cartesian coefficients of each degree made once.
void solid(int l, const double* v, double* out) {
  static std::vector<std::vector<double>> coefficients;
  if (static_cast<int>(coefficients.size()) <= l) coefficients.resize(l + 1);
  std::vector<double>& C = coefficients[l];
  if (C.empty()) {
    C.resize(nharm(l) * ncart(l));
    solid_cl(l, C.data());
  }
  const int8_t* t = cartlist(l);
  for (int h = 0; h < nharm(l); ++h) out[h] = 0.0;
  for (int k = 0; k < ncart(l); ++k) {
    const double m = std::pow(v[0], t[3 * k]) * std::pow(v[1], t[3 * k + 1]) * std::pow(v[2], t[3 * k + 2]);
    for (int h = 0; h < nharm(l); ++h) out[h] += C[h + nharm(l) * k] * m;
  }
}

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method.
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(n, 0.0);
  w.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1.0);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    x[i] = z;
    w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
}

// The points of the sphere rule below, direction W and the Gauss-Legendre
// weight in cos(theta), with the harmonics of
// every degree up to kSphereDegree at W: made once for every projection.
constexpr int kSphereDegree = 3, kSphereMu = 60, kSpherePhi = 120;
constexpr int kSphereHarmonics = (kSphereDegree + 1) * (kSphereDegree + 1);
struct SpherePoint {
  double W[3], wmu;
  double Y[kSphereHarmonics];  // degree j at j^2 .. j^2 + 2j
};

const std::vector<SpherePoint>& sphere_points() {
  static const std::vector<SpherePoint> points = [] {
    std::vector<double> mu, wmu;
    gauss_legendre(kSphereMu, mu, wmu);
    std::vector<SpherePoint> p;
    for (int i = 0; i < kSphereMu; ++i)
      for (int k = 0; k < kSpherePhi; ++k) {
        SpherePoint q;
        const double st = std::sqrt(1.0 - mu[i] * mu[i]), phi = 2.0 * kPi * k / kSpherePhi;
        q.W[0] = st * std::cos(phi);
        q.W[1] = st * std::sin(phi);
        q.W[2] = mu[i];
        q.wmu = wmu[i];
        for (int j = 0; j <= kSphereDegree; ++j) solid(j, q.W, q.Y + j * j);
        p.push_back(q);
      }
    return p;
  }();
  return points;
}

// Sphere mean of Y_jp(W) S_lm(r W - R) exp(-alpha |r W - R|^2): Gauss-Legendre
// in cos(theta) times the trapezoid rule in phi (exact for trigonometric
// polynomials), (2l + 1) x (L + 1)^2, L <= kSphereDegree.
std::vector<double> sphere_projection(const double* R, int L, int l, double r, double alpha) {
  const int np = (L + 1) * (L + 1), nl = 2 * l + 1;
  std::vector<double> out(nl * np, 0.0);
  double f[2 * kSphereDegree + 1];
  for (const SpherePoint& q : sphere_points()) {
    const double x[3] = {r * q.W[0] - R[0], r * q.W[1] - R[1], r * q.W[2] - R[2]};
    const double g = std::exp(-alpha * (x[0] * x[0] + x[1] * x[1] + x[2] * x[2])) * q.wmu / (2.0 * kSpherePhi);
    solid(l, x, f);
    for (int j = 0; j <= L; ++j)
      for (int m = 0; m < nl; ++m)
        for (int p = 0; p < 2 * j + 1; ++p) out[m * np + j * j + p] += g * f[m] * q.Y[j * j + p];
  }
  return out;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

class Ecp : public OneElectron {
 protected:
  // tr(D V) of packed matrices.
  double trace(const std::vector<double>& D, const std::vector<double>& V) const {
    double e = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) e += (i == j ? 1.0 : 2.0) * D[tri(i) + j] * V[tri(i) + j];
    return e;
  }
  static int64_t tri(int64_t i) { return i * (i + 1) / 2; }
  std::vector<double> density() const {
    std::vector<double> D(npk());
    for (int64_t k = 0; k < npk(); ++k) D[k] = 0.3 * std::cos(0.37 * k + 0.2) + (k % 7 == 0 ? 0.4 : 0.0);
    return D;
  }
};

// Points 0 and 47 of the 48-point grid (the model's); the rule integrates r^2 exp(-r^2)
// (sqrt(pi)/4) and r^4 exp(-2 r^2) (3 sqrt(pi/2)/32).
TEST_F(Ecp, RadialGrid) {
  double r = 0.0, w = 0.0;
  ecprw(&r, &w, 0, kEcpRadialPoints);
  EXPECT_NEAR(r, 1.275e-5, 0.001e-5);
  ecprw(&r, &w, 47, kEcpRadialPoints);
  EXPECT_NEAR(r, 4.2204, 2e-4);
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < kEcpRadialPoints; ++i) {
    ecprw(&r, &w, i, kEcpRadialPoints);
    s1 += w * r * r * std::exp(-r * r);
    s2 += w * std::pow(r, 4) * std::exp(-2 * r * r);
  }
  EXPECT_NEAR(s1, std::sqrt(kPi) / 4, 1e-6);
  EXPECT_NEAR(s2, 3 * std::sqrt(kPi / 2) / 32, 1e-6);
  // A centre's own rule integrates int r^(2+2j) exp(-A r^2) dr =
  // Gamma(j + 3/2)/(2 A^(j + 3/2)) for A from its widest term with a diffuse
  // function (+ 0.1) to its tightest with a tight one, j = 0 .. 4, to 1e-13:
  // the d channel of iodine and the s of mercury (LANL2DZ, where the 48-point
  // rule misses by up to 7e-6 and 1e-3) and sodium's (terms 0.946 to 1257).
  const double channels[3][2] = {{0.9377, 127.9}, {0.4923, 260.5}, {0.9461, 1257.0}};
  for (const auto& ch : channels) {
    EcpEntry e;
    std::memset(&e, 0, sizeof e);
    e.kind = 1, e.ncore = 10, e.lmax = 1, e.nsemi[0] = 2;
    for (int t = 0; t < 2; ++t) e.psemi[0][t] = 2, e.csemi[0][t] = 1.0, e.asemi[0][t] = ch[t];
    const EcpGrid g = ecp_grid(e);
    ASSERT_LE(g.n, 400);
    std::vector<double> rr(g.n), ww(g.n);
    ecp_grid_points(rr.data(), ww.data(), g);
    for (const double A : {ch[0] + 0.1, ch[0] + 2.0, ch[1] + 0.1, ch[1] + 50.0})
      for (int j = 0; j <= 4; ++j) {
        double sum = 0.0;
        for (int i = 0; i < g.n; ++i) sum += ww[i] * std::pow(rr[i], 2 + 2 * j) * std::exp(-A * rr[i] * rr[i]);
        const double exact = std::tgamma(j + 1.5) / (2.0 * std::pow(A, j + 1.5));
        EXPECT_NEAR(sum, exact, 1e-13 * exact) << ch[0] << " A " << A << " j " << j;
      }
  }
  // Every term beyond exp(-40) is left out.
  const double c = 2.0, a = 50.0;
  const int32_t n = 2;
  double v = 1.0;
  ecpvr(&v, &c, &a, &n, 1, 1.0);
  EXPECT_EQ(v, 0.0);
}

// Every semi-local potential of data/basis.lib (62 LANL2DZ, 34 def2, read
// here from the group "ecp" as it stands): its centre's rule integrates
// int r^(2+2j) exp(-A r^2) dr = Gamma(j + 3/2)/(2 A^(j + 3/2)), j = 0 .. 4,
// for A from its widest channel term with a diffuse pair (+ 0.05) to its
// tightest with a tight one (+ 50), to 1e-12, in at most 150 points. The
// 48-point rule ending at 4.2 bohr misses 66 of the 96 by more than 1e-8
// (mercury's by 1e-2).
TEST_F(Ecp, RuleOfEveryShippedPotential) {
  std::FILE* f = std::fopen(QV_DATA_DIR "/basis.lib", "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> words;
  bool inside = false;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    const std::string text(line);
    if (text.rfind("$ecp", 0) == 0) {
      inside = true;
      continue;
    }
    if (inside && text[0] == '$') break;
    if (!inside || text.rfind("set", 0) == 0 || text.rfind("default", 0) == 0) continue;
    char* save = nullptr;
    for (char* w = strtok_r(line, " \t\n", &save); w; w = strtok_r(nullptr, " \t\n", &save)) words.emplace_back(w);
  }
  std::fclose(f);
  size_t at = 0;
  auto next = [&]() { return std::stod(words.at(at++)); };
  int entries = 0;
  while (at < words.size()) {
    EcpEntry e;
    std::memset(&e, 0, sizeof e);
    const int z = static_cast<int>(next());
    e.kind = 1, e.ncore = static_cast<int32_t>(next()), e.lmax = static_cast<int32_t>(next());
    double amin = 0.0, amax = 0.0;
    for (int part = 0; part <= e.lmax; ++part) {
      const int count = static_cast<int>(next());
      for (int t = 0; t < count; ++t) {
        const double c = next(), n = next(), a = next();
        if (part == 0) continue;
        const int l = part - 1;
        ASSERT_LT(l, kEcpChannels);
        ASSERT_LT(e.nsemi[l], kEcpTerms);
        const int k = e.nsemi[l]++;
        e.csemi[l][k] = c, e.psemi[l][k] = static_cast<int32_t>(n), e.asemi[l][k] = a;
        amin = (amin == 0.0 ? a : std::min(amin, a)), amax = std::max(amax, a);
      }
    }
    ++entries;
    const EcpGrid g = ecp_grid(e);
    EXPECT_LE(g.n, 150) << z;
    std::vector<double> rr(g.n), ww(g.n);
    ecp_grid_points(rr.data(), ww.data(), g);
    for (const double A : {amin + 0.05, amin + 2.0, amax + 0.05, amax + 50.0})
      for (int j = 0; j <= 4; ++j) {
        const double exact = std::tgamma(j + 1.5) / (2.0 * std::pow(A, j + 1.5));
        double sum = 0.0;
        for (int i = 0; i < g.n; ++i) sum += ww[i] * std::pow(rr[i], 2 + 2 * j) * std::exp(-A * rr[i] * rr[i]);
        EXPECT_NEAR(sum, exact, 1e-12 * exact) << "Z " << z << " A " << A << " j " << j;
      }
  }
  EXPECT_EQ(entries, 96);
}

// fecp against (-2)^k d^k G/dT^k evaluated with mpmath 1.3.0 at 60 digits
// (mpmath.diff of exp(-(T + s^2)) sinh(2 s sqrt T)/(2 s sqrt T)); the cases
// run from the centre (T = 1e-8) through both branches.
TEST_F(Ecp, RadialAngularKernel) {
  const struct {
    double T, s, v[7];
  } cases[] = {
      {1e-08, 0.3, {9.1393117668027509e-1, 1.7181906121852384, 3.2249341073836635, 6.0423606127312052, 1.129968333163655e+1, 2.1087685545139862e+1, 3.9265741155148928e+1}},
      {1e-06, 2.5, {1.9304602493354501e-3, -1.2226221433907114e-2, 2.3808925475905322e-2, 1.7741819592762692e-2, -5.3633882550349879e-2, -1.1499804321864132e-1, -2.0738742670452299e-2}},
      {2.5e-05, 0.05, {9.9747822669270888e-1, 1.9916315260185242, 3.9766198471579475, 7.9399665747672735, 1.5853413471867435e+1, 3.165384067330395e+1, 6.3201814899680936e+1}},
      {0.01, 1.2, {2.3682865716020442e-1, 2.0682859197016197e-2, -3.4361320459281012e-1, -8.4353680174217429e-1, -1.3550366341698997, -1.517453682334365, -5.2837577166055815e-1}},
      {0.2, 3.0, {2.7421798169962274e-4, -1.794018834420928e-3, 5.9494674741472863e-3, -6.6627204303621555e-3, -1.0702750244077413e-2, 1.6270603748465061e-2, 4.3768855718577474e-2}},
      {0.3, 0.6, {5.5487675530340112e-1, 8.5078075680316958e-1, 1.2572968934190723, 1.7583718933794794, 2.2412041125447691, 2.354199476803578, 1.204223051521702}},
      {2.0, 1.5, {1.1696285432422393e-1, 4.4188967851874761e-2, -4.9367812625248649e-2, -1.4026765580440643e-1, -1.801336431529393e-1, -8.9668709139074652e-2, 2.3633716863766505e-1}},
      {4.0, 0.2, {1.9535525654621021e-2, 3.8071064079074733e-2, 7.4173584301374206e-2, 1.4447223086155912e-1, 2.8131747627926387e-1, 5.4762396688017693e-1, 1.0657063926147755}},
      {9.0, 3.0, {2.7777777777777771e-2, 3.0864197530863933e-3, -5.1440329218108101e-3, -3.5436671239145053e-3, 1.1304171112107093e-3, 3.7468881776064042e-3, 2.1945051284699859e-3}},
      {1.0, 4.0, {7.7131118874209803e-6, -3.8565573325048766e-5, 1.4654902864539157e-4, -3.9337022004435128e-4, 6.2474149483623539e-4, -1.6229048097008048e-4, -1.2778913695732695e-3}},
      {16.0, 5.5, {1.1977184609302766e-3, -8.2343144188956513e-4, 3.6960843130270253e-4, -2.017640962016335e-5, -1.0444581610437821e-4, 4.383091974380255e-5, 4.1075210434798624e-5}},
  };
  for (const auto& c : cases) {
    double v[7];
    fecp(v, 6, c.T, c.s);
    double scale = 0.0;
    for (double x : c.v) scale = std::max(scale, std::fabs(x));
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(v[k], c.v[k], 1e-12 * scale) << c.T << " " << c.s << " " << k;
  }
}

// Projections of one primitive against the sphere quadrature: on the
// centre, a few thousandths of a bohr off it with small exponents, and
// well off it; the derivative components against central differences.
TEST_F(Ecp, ProjectionsAgainstSphereQuadrature) {
  const double offsets[][3] = {{1e-3, 0.0, 0.0}, {0.6e-3, -0.5e-3, 0.7e-3}, {4e-3, 6e-3, -5e-3},
                               {0.3, -0.5, 0.4}, {1.2, 0.4, -0.9}};
  const int L = 3;
  for (const auto& R : offsets)
    for (double alpha : {0.05, 0.8, 3.0})
      for (double r : {1e-5, 1e-3, 0.2, 0.7, 1.5})
        for (int l = 0; l <= 3; ++l) {
          const int size = (2 * l + 1) * (L + 1) * (L + 1);
          std::vector<double> got(10 * size);
          ecp_vra(got.data(), R, L, l, 2, r, alpha);
          const std::vector<double> want = sphere_projection(R, L, l, r, alpha);
          // The Hermite expansion of a polynomial times a Gaussian that is wide
          // against the radius cancels: rounding grows as (1/(alpha r^2))^((l+L)/2),
          // which the near-centre form stops at alpha r^2 = 1/4 (before it, the
          // degree-3 block at r = 1e-5 was 0.06 where it is 1e-16). Rounding is
          // measured against the primitive's largest value, that of r^l exp(-alpha r^2).
          const double peak = l == 0 ? 1.0 : std::pow(l / (2.0 * alpha * std::exp(1.0)), 0.5 * l);
          const double scale = std::max(max_abs(want), peak);
          const double tol = 3e-14 * std::pow(1.0 + 1.0 / std::max(alpha * r * r, 0.25), 0.5 * (l + L));
          for (int k = 0; k < size; ++k)
            ASSERT_NEAR(got[k], want[k], tol * scale) << R[0] << " a " << alpha << " r " << r << " l " << l << " " << k;
          if (R[0] < 0.1) continue;  // derivatives: the difference step needs R well away from the centre
          const double h = 1e-4;
          for (int q = 0; q < 3; ++q) {
            double up[3] = {R[0], R[1], R[2]}, down[3] = {R[0], R[1], R[2]};
            up[q] += h;
            down[q] -= h;
            std::vector<double> vu(4 * size), vd(4 * size);
            ecp_vra(vu.data(), up, L, l, 1, r, alpha);
            ecp_vra(vd.data(), down, L, l, 1, r, alpha);
            for (int k = 0; k < size; ++k) {
              // The differences inherit the rounding of the values over the step.
              const double dtol = (1e-6 + tol / h) * scale;
              ASSERT_NEAR(got[(1 + q) * size + k], (vu[k] - vd[k]) / (2 * h), dtol) << "d" << q << " " << k;
              // Second derivatives of the first (xx, xy, yy, xz, yz, zz).
              const int pairs[3][3] = {{4, 5, 7}, {5, 6, 8}, {7, 8, 9}};
              for (int p = 0; p < 3; ++p)
                ASSERT_NEAR(got[pairs[q][p] * size + k], (vu[(1 + p) * size + k] - vd[(1 + p) * size + k]) / (2 * h),
                            10 * dtol)
                    << "d" << q << p << " " << k;
            }
          }
        }
  // On the centre: the own degree only, r^l exp(-alpha r^2) on the diagonal.
  const double zero[3] = {0.0, 0.0, 0.0};
  for (int l = 0; l <= 3; ++l) {
    const int size = (2 * l + 1) * 16;
    std::vector<double> got(size);
    ecp_vra(got.data(), zero, 3, l, 0, 0.9, 0.6);
    for (int m = 0; m < 2 * l + 1; ++m)
      for (int c = 0; c < 16; ++c)
        EXPECT_EQ(got[m * 16 + c], c == l * l + m ? std::pow(0.9, l) * std::exp(-0.6 * 0.81) : 0.0) << l;
  }
}

// A local term c exp(0 r^2) is c times the overlap; c/r is the attraction of
// a point charge -c; an atom without core electrons adds nothing.
TEST_F(Ecp, LocalTermsInClosedForm) {
  load(water_b("cc-pVDZ"));
  std::vector<EcpEntry> ecp(3, none());
  ecp[0].ncore = 2;
  ecp[0].lmax = 0;
  ecp[0].nlocal = 1;
  ecp[0].plocal[0] = 2;
  ecp[0].clocal[0] = 0.7;
  ecp[0].alocal[0] = 0.0;
  std::vector<double> V(npk(), 0.0), S(npk(), 0.0);
  ECLNN(V.data(), b_, ecp.data());
  SbbNN(S.data(), b_, 1e-15);
  for (int64_t k = 0; k < npk(); ++k) ASSERT_NEAR(V[k], 0.7 * S[k], 1e-12) << k;
  ecp[0].plocal[0] = 1;
  std::fill(V.begin(), V.end(), 0.0);
  ECLNN(V.data(), b_, ecp.data());
  std::vector<double> Vq(npk(), 0.0);
  const double q = -0.7, zeta = 0.0;
  VbbqNNM(Vq.data(), b_, b_->xyz, &q, &zeta, 1, 1e-15);
  for (int64_t k = 0; k < npk(); ++k) ASSERT_NEAR(V[k], Vq[k], 1e-11) << k;
  // No core electrons: nothing, to the bit.
  ecp[0].ncore = 0;
  std::vector<double> start(npk());
  for (int64_t k = 0; k < npk(); ++k) start[k] = std::sin(0.1 * k);
  V = start;
  ECLNN(V.data(), b_, ecp.data());
  ECPNN(V.data(), b_, ecp.data(), 0);
  EXPECT_EQ(V, start);
}

// The local term of power 0, c exp(-a r^2)/r^2 on a pair Gaussian
// exp(-p |x - P|^2): f0ecp's (2 d/dR2)^k f, k = 0 .. 8, against
//   (2 pi^(3/2)/sqrt(p + a)) int_0^1 (-2 (p - b u^2))^k exp(-R2 (p - b u^2)) du,
// b = p^2/(p + a), by mpmath 1.3.0 quad at 40 digits; on the centre, near
// it, away from it and for a tight term. 1e-12 of each value.
TEST_F(Ecp, PowerZeroLocalTermAgainstHighPrecision) {
  const struct {
    double R2, p, a, v[9];
  } cases[] = {
      {0, 1.3, 1.07, {7.2340354338870828, -15.369527322686114, 33.962171669529245, -77.358635248172047, 180.31046719627558, -427.65403231600401, 1027.8254381456654, -2495.6707154809832, 6108.5869622484325}},
      {1e-4, 0.4, 1.07, {9.1850249684902969, -6.6815309677717688, 4.8990853022935354, -3.6184623009910163, 2.6904727655144562, -2.0126144616546542, 1.5137851373583413, -1.1441949100085702, 0.86865435656494642}},
      {0.3, 2.1, 0.18, {4.8406785650355988, -13.074534862897286, 42.363130228969078, -149.23155093697661, 549.48633712430997, -2078.2162676324218, 8001.5905168807579, -31201.905185871836, 122831.50945762686}},
      {2.5, 0.9, 4.5, {0.57604773821297784, -0.97332639347033561, 1.6495024914869953, -2.8034775356100303, 4.7779680223133422, -8.1647298979748064, 13.987555380682536, -24.021021007117623, 41.3465051095008}},
      {9.3, 1.6, 1.07, {0.0010521477150996321, -0.0015952523307949007, 0.0024783427921523872, -0.003967965074746631, 0.0065926859167631313, -0.011456689307451465, 0.020990986792768814, -0.040825544942290721, 0.084621431227104267}},
      {16, 14, 0.22, {0.00020976029844588494, -0.00011714679650703778, 6.871669236377004e-5, -4.2879659415909973e-5, 2.887586308210976e-5, -2.1288923950344772e-5, 1.7389813251492057e-5, -1.5851914417158549e-5, 1.6149017567335022e-5}},
      {0.02, 240, 880, {0.004055246203938477, -1.7662748384163465, 773.65348539445681, -340727.18687146739, 150851673.39747552, -67123738509.492316, 30010682995238.276, -13478285610608040.0, 6.0790340095260576e+18}},
  };
  for (const auto& c : cases) {
    double w[9];
    f0ecp(w, 8, c.R2, c.p, c.a);
    for (int k = 0; k <= 8; ++k)
      EXPECT_NEAR(w[k], c.v[k], 1e-12 * std::fabs(c.v[k])) << c.R2 << " " << c.p << " " << c.a << " k " << k;
  }
  // Beyond exp(-40) of the pair against the term: nothing.
  double w[3] = {1.0, 1.0, 1.0};
  f0ecp(w, 2, 100.0, 1.0, 1.0);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[2], 0.0);
}

// A kinetic-correction record (kind -2) of terms c exp(-a r^2) around C.
EcpEntry kinetic(std::vector<std::pair<double, double>> terms) {
  EcpEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = -2;
  e.lmax = -1;
  e.nlocal = static_cast<int32_t>(terms.size());
  for (size_t t = 0; t < terms.size(); ++t) e.plocal[t] = 2, e.clocal[t] = terms[t].first, e.alocal[t] = terms[t].second;
  return e;
}

// The kinetic correction 1/2 int grad mu . U grad nu: with U = c constant it
// is c T (water cc-pVDZ, the term on oxygen); for one normalised s
// primitive exp(-alpha r^2) and U = c exp(-a |r - C|^2) it is
//   2 c alpha^2 N^2 exp(-2 alpha a d^2/s) (pi/s)^(3/2) (3/(2s) + a^2 d^2/s^2),
// s = 2 alpha + a, d = |A - C|, N^2 = (2 alpha/pi)^(3/2) (Gaussian product
// theorem), on the centre and 1.3 bohr away. Nothing from ECP records, and
// the matrix is added to.
TEST_F(Ecp, KineticCorrectionInClosedForm) {
  load(water_b("cc-pVDZ"));
  std::vector<EcpEntry> ecp(3, none());
  ecp[0] = kinetic({{0.7, 0.0}});
  std::vector<double> U(npk(), 0.0), T(npk(), 0.0);
  TubbNN(U.data(), b_, ecp.data(), 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  for (int64_t k = 0; k < npk(); ++k) ASSERT_NEAR(U[k], 0.7 * T[k], 1e-11 * (1.0 + std::fabs(T[k]))) << k;
  // Core-potential records (kind 1) are not kinetic corrections.
  ecp[0] = silver();
  std::vector<double> start(npk());
  for (int64_t k = 0; k < npk(); ++k) start[k] = std::sin(0.1 * k);
  U = start;
  TubbNN(U.data(), b_, ecp.data(), 1e-15);
  EXPECT_EQ(U, start);

  const double alpha = 0.9, beta = 1.6, d = 1.3, c = -1.1, a = 0.45;
  double xyz[6] = {0.0, 0.0, 0.0, 0.0, 0.0, d};
  b_ = staged_basis({{staged_shell(0, {alpha}, {1.0})}, {staged_shell(0, {beta}, {1.0})}}, xyz);
  std::vector<EcpEntry> two = {none(), kinetic({{c, a}})};
  std::vector<double> M(3, 0.25);
  TubbNN(M.data(), b_, two.data(), 1e-15);
  auto closed = [&](double e, double dist) {
    const double s = 2.0 * e + a;
    return 2.0 * c * e * e * std::pow(2.0 * e / kPi, 1.5) * std::exp(-2.0 * e * a * dist * dist / s) *
           std::pow(kPi / s, 1.5) * (1.5 / s + a * a * dist * dist / (s * s));
  };
  EXPECT_NEAR(M[0], 0.25 + closed(alpha, d), 1e-12);
  EXPECT_NEAR(M[2], 0.25 + closed(beta, 0.0), 1e-12);
}

// One silver atom: channels s to f with one common radial function act as
// the identity on its s, p, d and f functions, so the quadrature matrix equals
// the local closed form of that function (to the accuracy of the 48-point
// radial rule).
TEST_F(Ecp, ChannelsOfEveryDegreeActAsTheLocalForm) {
  load({{47, 0.0, 0.0, 0.0, "def2-SVP"}});
  ASSERT_EQ(b_->atoms[0]->lmax, 3);
  EcpEntry semi = none(), local = none();
  semi.ncore = local.ncore = 28;
  semi.lmax = 4;
  for (int l = 0; l < 4; ++l) {
    semi.nsemi[l] = 2;
    semi.psemi[l][0] = semi.psemi[l][1] = 2;
    semi.csemi[l][0] = 12.0, semi.asemi[l][0] = 6.5;
    semi.csemi[l][1] = -3.0, semi.asemi[l][1] = 1.1;
  }
  local.lmax = 0;
  local.nlocal = 2;
  local.plocal[0] = local.plocal[1] = 2;
  local.clocal[0] = 12.0, local.alocal[0] = 6.5;
  local.clocal[1] = -3.0, local.alocal[1] = 1.1;
  std::vector<double> Vs(npk(), 0.0), Vl(npk(), 0.0);
  ECPNN(Vs.data(), b_, &semi, 0);
  ECLNN(Vl.data(), b_, &local);
  const double scale = max_abs(Vl);
  for (int64_t k = 0; k < npk(); ++k) EXPECT_NEAR(Vs[k], Vl[k], 1e-7 * scale) << k;
}

// Values of every function of an atom (block at B) at the point x.
void atom_values(const AtomicBasisBlock* A, const double* B, const double* x, double* out) {
  const double v[3] = {x[0] - B[0], x[1] - B[1], x[2] - B[2]};
  const double d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  double S[2 * kSphereDegree + 1];
  for (int s = 0; s < A->ns; ++s) {
    const int l = A->lshell[s];
    double radial = 0.0;
    for (int i = 0; i < A->np; ++i) radial += A->c1[i * A->ns + s] * std::exp(-A->exps[i] * d2);
    solid(l, v, S);
    for (int m = 0; m < 2 * l + 1; ++m) out[A->fshell[s] + m] = radial * S[m];
  }
}

// Unit-normalised real spherical harmonics of degree l at (theta, phi) from
// the standard library's associated Legendre functions: an angular
// convention of their own, which the sum over m of a projector does not see.
void unit_harmonics(int l, double theta, double phi, double* out) {
  out[0] = std::sph_legendre(l, 0, theta);
  for (int m = 1; m <= l; ++m) {
    const double y = std::sqrt(2.0) * std::sph_legendre(l, m, theta);
    out[2 * m - 1] = y * std::cos(m * phi);
    out[2 * m] = y * std::sin(m * phi);
  }
}

// The semi-local matrix of one channel l, sum_m <mu| lm> U_l(r) <lm |nu>,
// against the direct quadrature of that form: the projections int Y_lm
// mu(C + r W) dW by Gauss-Legendre in cos(theta) times the trapezoid rule in
// phi, then int r^2 U_l P_mu P_nu dr by Gauss-Legendre on panels of [0, 12]
// (every exponent of U at least 0.49, so nothing is left beyond). Functions
// on the centre and on two atoms off it, s to f; each channel with terms of
// powers 0, 1 and 2 (r^2 U = sum c r^n exp(-a r^2)), among them the widest
// channels shipped, whose tails the centre's radial rule must reach.
TEST_F(Ecp, SemiLocalChannelsAgainstDirectQuadrature) {
  double xyz[9] = {0.0, 0.0, 0.0, 0.4, -0.9, 1.6, -1.2, 0.5, -0.7};
  b_ = staged_basis({{staged_shell(0, {1.3, 0.4}, {0.6, 0.5}), staged_shell(1, {0.9}, {1.0}),
                      staged_shell(2, {0.7}, {1.0}), staged_shell(3, {0.6}, {1.0})},
                     {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {0.45, 1.7}, {0.7, 0.4}),
                      staged_shell(2, {1.1}, {1.0}), staged_shell(3, {0.5}, {1.0})},
                     {staged_shell(0, {0.3}, {1.0}), staged_shell(1, {1.5}, {1.0}), staged_shell(2, {0.35}, {1.0})}},
                    xyz);
  n_ = b_->nbf;
  const int A = b_->natom, L = kSphereDegree;
  constexpr int kNh = (kSphereDegree + 1) * (kSphereDegree + 1);
  // Radial rule: 12 panels of 16 Gauss-Legendre points on [0, 12].
  std::vector<double> gx, gw, rr, rw;
  gauss_legendre(16, gx, gw);
  for (int p = 0; p < 12; ++p)
    for (int i = 0; i < 16; ++i) rr.push_back(p + 0.5 * (gx[i] + 1.0)), rw.push_back(0.5 * gw[i]);
  std::vector<double> mu, wmu;
  const int nmu = 32, nphi = 64;
  gauss_legendre(nmu, mu, wmu);
  // P[(k n_ + f) kNh + j^2 + p]: projection of function f at radius k.
  const int nk = static_cast<int>(rr.size());
  std::vector<double> P(int64_t{nk} * n_ * kNh, 0.0), values(n_), Y(kNh);
  for (int i = 0; i < nmu; ++i)
    for (int q = 0; q < nphi; ++q) {
      const double theta = std::acos(mu[i]), phi = 2.0 * kPi * q / nphi, w = wmu[i] * 2.0 * kPi / nphi;
      const double W[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), mu[i]};
      for (int j = 0; j <= L; ++j) unit_harmonics(j, theta, phi, Y.data() + j * j);
      for (int k = 0; k < nk; ++k) {
        const double x[3] = {rr[k] * W[0], rr[k] * W[1], rr[k] * W[2]};
        for (int a = 0; a < A; ++a) atom_values(b_->atoms[a], b_->xyz + 3 * a, x, values.data() + b_->fatom[a]);
        // The weight times the value once per function, the harmonics by
        // pointer: the same products, fewer checked loads in the checked build.
        const double* y = Y.data();
        for (int f = 0; f < n_; ++f) {
          double* row = P.data() + (int64_t{k} * n_ + f) * kNh;
          const double wv = w * values[f];
          for (int h = 0; h < kNh; ++h) row[h] += wv * y[h];
        }
      }
    }
  const struct {
    int l;
    std::vector<std::array<double, 3>> terms;  // c, n, a
  } cases[] = {
      {0, {{3.15, 0, 4.2}, {25.9, 1, 9.4}, {-12.5, 2, 2.1}}},
      {1, {{2.15, 0, 3.3}, {62.9, 1, 9.6}, {26.4, 2, 2.4}}},
      {2, {{3.15, 0, 3.1}, {45.3, 1, 8.9}, {16.6, 2, 2.2}}},
      {3, {{3.96, 0, 13.5}, {51.9, 1, 7.4}, {13.96, 2, 2.33}}},
      {3, {{1.0, 2, 2.0}}},
      // Widest channels shipped: the d of iodine and the s of mercury (LANL2DZ).
      {2, {{-30.08, 2, 0.9377}, {7.54, 0, 44.19}}},
      {0, {{5.23, 2, 0.4923}, {93.3, 1, 2.1}}},
  };
  for (const auto& c : cases) {
    EcpEntry e = none();
    e.ncore = 2;
    e.lmax = c.l + 1;
    e.nsemi[c.l] = static_cast<int32_t>(c.terms.size());
    for (size_t t = 0; t < c.terms.size(); ++t) {
      e.csemi[c.l][t] = c.terms[t][0];
      e.psemi[c.l][t] = static_cast<int32_t>(c.terms[t][1]);
      e.asemi[c.l][t] = c.terms[t][2];
    }
    std::vector<EcpEntry> ecp = {e, none(), none()};
    std::vector<double> V(npk(), 0.0), want(npk(), 0.0);
    ECPNN(V.data(), b_, ecp.data(), 0);
    for (int k = 0; k < nk; ++k) {
      double r2u = 0.0;
      for (const auto& t : c.terms) r2u += t[0] * std::pow(rr[k], t[1]) * std::exp(-t[2] * rr[k] * rr[k]);
      for (int f = 0; f < n_; ++f)
        for (int g = 0; g <= f; ++g) {
          const double* pf = P.data() + (int64_t{k} * n_ + f) * kNh + c.l * c.l;
          const double* pg = P.data() + (int64_t{k} * n_ + g) * kNh + c.l * c.l;
          double s = 0.0;
          for (int m = 0; m < 2 * c.l + 1; ++m) s += pf[m] * pg[m];
          want[tri(f) + g] += rw[k] * r2u * s;
        }
    }
    const double scale = max_abs(want);
    ASSERT_GT(scale, 1e-2) << c.l;
    // The 48-point rule ending at 4.2 bohr misses by 4e-7 (mercury's s) and
    // 2e-9 (the compact channels) of the scale; the direct rule agrees to 1e-11.
    for (int64_t k = 0; k < npk(); ++k) EXPECT_NEAR(V[k], want[k], 1e-10 * scale) << "l " << c.l << " element " << k;
  }
}

// Gradients of tr(D V) against central differences (step 1e-4 bohr) along one
// direction that moves every coordinate, the potential moving with its atom;
// zero sums over the atoms; the second derivatives against differences of the
// gradients and the window derivative matrices against differences of the
// matrices along the same direction (each also for the kinetic correction).
// Two silver atoms (the second with a local term of power 0) and a hydrogen; per-atom matrices (semi-local and local)
// add up to the whole.
TEST_F(Ecp, GradientsMatchDifferences) {
  load({{47, 0.0, 0.0, 0.0, "def2-SVP"}, {1, 0.3, 0.2, 3.1, "def2-SVP"}, {47, 2.9, -0.4, 4.6, "def2-SVP"}});
  // The second silver atom's local part also has a term of power 0.
  std::vector<EcpEntry> ecp = {silver(), none(), silver()};
  ecp[2].plocal[2] = 0, ecp[2].clocal[2] = -0.75, ecp[2].alocal[2] = 4.5, ecp[2].nlocal = 3;
  // Kinetic-correction terms on a silver atom and the hydrogen.
  const std::vector<EcpEntry> kin = {kinetic({{-0.9, 1.2}, {0.4, 0.3}}), kinetic({{0.6, 0.8}}), none()};
  const std::vector<double> D = density();
  const int A = b_->natom;
  // One direction that moves every coordinate by a different amount; place(s,
  // first) puts the atoms at the start plus s times it from coordinate `first` on.
  const double dir[9] = {0.61, -0.37, 0.83, -0.52, 0.29, 0.71, -0.44, 0.93, -0.18};
  const std::vector<double> start(b_->xyz, b_->xyz + 3 * A);
  auto place = [&](double s, int first = 0) {
    for (int c = 0; c < 3 * A; ++c) b_->xyz[c] = start[c] + (c >= first ? s * dir[c] : 0.0);
  };
  using Matrix = double (*)(double*, const BasisBlock*, const EcpEntry*);
  using Gradient = double (*)(double*, const double*, const BasisBlock*, const EcpEntry*);
  const struct {
    const char* name;
    Matrix matrix;
    Gradient gradient;
    const std::vector<EcpEntry>& records;
  } drivers[] = {{"semi-local", [](double* V, const BasisBlock* b, const EcpEntry* e) { return ECPNN(V, b, e, 0); },
                  ECPxDNN, ecp},
                 {"local", ECLNN, ECLxDNN, ecp},
                 {"kinetic", [](double* V, const BasisBlock* b, const EcpEntry* e) { return TubbNN(V, b, e, 1e-15); },
                  [](double* G, const double* P, const BasisBlock* b, const EcpEntry* e) {
                    return TubbxDNN(G, P, b, e, 1e-15);
                  },
                  kin}};
  for (const auto& d : drivers) {
    std::vector<double> G(3 * A, 0.5);
    d.gradient(G.data(), D.data(), b_, d.records.data());
    for (double& g : G) g -= 0.5;
    auto energy = [&]() {
      std::vector<double> V(npk(), 0.0);
      d.matrix(V.data(), b_, d.records.data());
      return trace(D, V);
    };
    // Along the one direction: sum_c d_c G_c against the difference of two energies.
    const double h = 1e-4;
    place(h);
    const double ep = energy();
    place(-h);
    const double em = energy();
    place(0.0);
    double along = 0.0, size = 0.0;
    for (int c = 0; c < 3 * A; ++c) along += dir[c] * G[c], size += std::fabs(dir[c] * G[c]);
    // The difference is good to ~1e-8 here: one component 3e-6 off fails.
    EXPECT_NEAR(along, (ep - em) / (2 * h), 1e-7 * std::max(1.0, size)) << d.name;
    for (int q = 0; q < 3; ++q) {
      double sum = 0.0, size = 0.0;
      for (int a = 0; a < A; ++a) sum += G[3 * a + q], size += std::fabs(G[3 * a + q]);
      EXPECT_LT(std::fabs(sum), 1e-10 * std::max(1.0, size)) << d.name << " " << q;
    }
  }
  // Second derivatives against differences of the gradients; every row sums
  // to zero over the atoms in each direction (translations).
  using Hessian = double (*)(double*, const double*, const BasisBlock*, const EcpEntry*);
  const Hessian hessians[3] = {
      ECPxyDNN, ECLxyDNN,
      [](double* H, const double* P, const BasisBlock* b, const EcpEntry* e) { return TubbxyDNN(H, P, b, e, 1e-15); }};
  for (int part = 0; part < 3; ++part) {
    const EcpEntry* records = drivers[part].records.data();
    const int n3 = 3 * A;
    std::vector<double> H(n3 * (n3 + 1) / 2, 0.0);
    hessians[part](H.data(), D.data(), b_, records);
    auto at = [&](int r, int c) { return H[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r]; };
    // Every row along the direction: sum_c H_rc d_c against differences of the
    // gradient (good to ~2e-8: one element 3e-5 off fails).
    const double h = 1e-4;
    std::vector<double> gp(n3, 0.0), gm(n3, 0.0);
    place(h);
    drivers[part].gradient(gp.data(), D.data(), b_, records);
    place(-h);
    drivers[part].gradient(gm.data(), D.data(), b_, records);
    place(0.0);
    for (int r = 0; r < n3; ++r) {
      double along = 0.0, size = 0.0;
      for (int c = 0; c < n3; ++c) along += at(r, c) * dir[c], size += std::fabs(at(r, c) * dir[c]);
      EXPECT_NEAR(along, (gp[r] - gm[r]) / (2 * h), 5e-7 * std::max(1.0, size)) << drivers[part].name << " " << r;
    }
    for (int r = 0; r < n3; ++r)
      for (int q = 0; q < 3; ++q) {
        double sum = 0.0, size = 0.0;
        for (int a = 0; a < A; ++a) sum += at(r, 3 * a + q), size += std::fabs(at(r, 3 * a + q));
        EXPECT_LT(std::fabs(sum), 1e-9 * std::max(1.0, size)) << drivers[part].name << " " << r << " " << q;
      }
  }
  // Derivative matrices of the window of atoms 1 and 2 against differences
  // of the matrices; an empty window adds nothing.
  using Window = double (*)(double*, const BasisBlock*, const EcpEntry*, int, int);
  const Window windows[3] = {ECPxNN, ECLxNN, [](double* M, const BasisBlock* b, const EcpEntry* e, int f, int n) {
                               return TubbxNN(M, b, e, f, n, 1e-15);
                             }};
  for (int part = 0; part < 3; ++part) {
    const EcpEntry* records = drivers[part].records.data();
    std::vector<double> M(6 * npk(), 0.0), none_added(3 * npk(), 0.5);
    windows[part](M.data(), b_, records, 1, 2);
    windows[part](none_added.data(), b_, records, 0, 0);
    for (double x : none_added) ASSERT_EQ(x, 0.5);
    // Along the direction with atom 0 held: sum_c d_c M_c against differences
    // of the matrix (good to ~3e-9: one element 3e-6 off fails).
    const double h = 1e-4;
    std::vector<double> up(npk(), 0.0), down(npk(), 0.0);
    place(h, 3);
    drivers[part].matrix(up.data(), b_, records);
    place(-h, 3);
    drivers[part].matrix(down.data(), b_, records);
    place(0.0);
    double err = 0.0, size = 0.0;
    for (int64_t k = 0; k < npk(); ++k) {
      double along = 0.0;
      for (int c = 3; c < 9; ++c) along += dir[c] * M[(c - 3) * npk() + k];
      const double fd = (up[k] - down[k]) / (2 * h);
      err = std::max(err, std::fabs(along - fd));
      size = std::max(size, std::fabs(fd));
    }
    EXPECT_GT(size, 1e-3) << drivers[part].name;
    EXPECT_LT(err, 1e-7 * std::max(1.0, size)) << drivers[part].name;
  }
  // A window of every atom: the matrices of each direction sum to zero.
  {
    std::vector<double> M(3 * A * npk(), 0.0);
    TubbxNN(M.data(), b_, kin.data(), 0, A, 1e-15);
    for (int q = 0; q < 3; ++q) {
      double err = 0.0, size = 0.0;
      for (int64_t k = 0; k < npk(); ++k) {
        double sum = 0.0;
        for (int a = 0; a < A; ++a)
          sum += M[(3 * a + q) * npk() + k], size = std::max(size, std::fabs(M[(3 * a + q) * npk() + k]));
        err = std::max(err, std::fabs(sum));
      }
      EXPECT_GT(size, 1e-3) << q;
      EXPECT_LT(err, 1e-10 * size) << q;
    }
  }
  for (int local = 0; local < 2; ++local) {
    std::vector<double> whole(npk(), 0.0), each(3 * npk(), 0.25);
    if (local == 0) {
      ECPNN(whole.data(), b_, ecp.data(), 0);
      ECPNN(each.data(), b_, ecp.data(), 1);
    } else {
      ECLNN(whole.data(), b_, ecp.data());
      ECLNNM(each.data(), b_, ecp.data(), 1e-16);
    }
    for (int64_t k = 0; k < npk(); ++k) {
      ASSERT_NEAR(each[k] + each[2 * npk() + k] - 0.5, whole[k], 1e-12 * std::max(1.0, std::fabs(whole[k]))) << local;
      ASSERT_EQ(each[npk() + k], 0.25) << local;  // the hydrogen's matrix untouched
    }
  }
}

}  // namespace
}  // namespace qv
