// The model potentials behind the theory SCRIPT decks:
// - gradients (level 1 and 2) and Hessians (level 2) of every model against
//   central differences of the energy and of the gradient at scattered structures;
// - the numbers the decks compare with, computed here independently of
//   quorvel: the Mueller-Brown stationary points by Newton iterations on the
//   surface (against the published points, K. Mueller, L. D. Brown, Theor.
//   Chim. Acta 53 (1979) 75: minima (-0.558, 1.442), (0.623, 0.028), (-0.050,
//   0.467), saddles (-0.822, 0.624), (0.212, 0.293)); the harmonic frequencies
//   of morse3 by Jacobi diagonalisation of the mass-weighted exact Hessian and
//   its ideal-gas, rigid-rotor, harmonic-oscillator thermochemistry (D. A.
//   McQuarrie, Statistical Mechanics (1976), chapters 8 and 9; J. W. Ochterski,
//   "Thermochemistry in Gaussian" (2000)), with 1 u = 1822.888486209 m_e
//   (CODATA 2018) and 1 E_h = 219474.6 cm^-1; the diatomic frequencies
//   against their closed forms;
// - the command's input and output format and its failures.
#include "model_potentials.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qv::models {
namespace {

constexpr double kAmu = 1822.888486209;
constexpr double kCm = 219474.6;
constexpr double kPi = std::numbers::pi;

using Matrix = std::vector<std::vector<double>>;

// Eigenvalues of the symmetric matrix a, ascending (cyclic Jacobi).
std::vector<double> jacobi(Matrix a) {
  const std::size_t n = a.size();
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) off += i != j ? a[i][j] * a[i][j] : 0.0;
    }
    if (off < 1e-30) break;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1);
        const double s = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
    }
  }
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = a[i][i];
  std::sort(w.begin(), w.end());
  return w;
}

std::vector<double> triatomic(double r1, double r2, double theta) {
  return {0.0, 0.0, 0.0, r1, 0.0, 0.0, r2 * std::cos(theta), r2 * std::sin(theta), 0.0};
}

// Harmonic frequencies (cm^-1, imaginary ones negative), ascending, from the
// model's exact Hessian weighted by the masses (u).
std::vector<double> frequencies(std::string_view model, const std::vector<double>& x,
                                const std::vector<double>& masses) {
  const ModelResult r = evaluate_model(model, x, true);
  const std::size_t n = x.size();
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = 1 / std::sqrt(kAmu * masses[i / 3]);
  Matrix h(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) h[i][j] = r.hessian[i * n + j] * w[i] * w[j];
  }
  std::vector<double> nu;
  for (double v : jacobi(h)) nu.push_back(std::copysign(std::sqrt(std::abs(v)), v) * kCm);
  return nu;
}

// Uniform numbers from a fixed seed, the same on every machine.
class Scatter {
 public:
  double operator()(double a, double b) { return a + (b - a) * (static_cast<double>(gen_()) / 4294967296.0); }

 private:
  std::mt19937 gen_{29};
};

std::vector<double> scattered_structure(std::string_view model, int natom, Scatter& u) {
  std::vector<double> x;
  if (model == "morse3" || model == "mb3") {
    const double r1 = u(1.6, 3.0), r2 = u(1.4, 2.8), theta = u(1.4, 2.2);
    x = triatomic(r1, r2, theta);
    for (double& v : x) v += u(-0.1, 0.1);
  } else if (model == "pairs") {
    for (int k = 0; k < 3 * natom; ++k) x.push_back((k % 3 == 0 ? 3.6 * (k / 3) : 0.0) + u(-0.4, 0.4));
  } else if (model == "springs") {
    for (int a = 0; a < natom; ++a) {
      for (double c : kNetwork[a]) x.push_back(c + u(-0.3, 0.3));
    }
  } else {
    for (int k = 0; k < 3 * natom; ++k) x.push_back(u(-1.5, 1.5));
    if (natom == 2) {
      x[3] = x[0] + u(1.8, 3.2);
      x[4] = x[1];
      x[5] = x[2];
    }
  }
  return x;
}

struct DerivativeCase {
  std::string_view model;
  int natom;
};

TEST(ModelPotentials, DerivativesAgreeWithCentralDifferences) {
  const DerivativeCase cases[] = {{"morse3", 3},  {"mb3", 3},     {"morse2", 2}, {"well2", 2},
                                  {"springs", 6}, {"springs", 4}, {"tetra", 5},  {"pairs", 4}, {"chain4", 4}};
  constexpr double kStep = 1e-4;
  Scatter u;
  for (const DerivativeCase& c : cases) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      SCOPED_TRACE(std::string(c.model) + " structure " + std::to_string(repeat));
      const std::vector<double> x = scattered_structure(c.model, c.natom, u);
      const std::size_t n = x.size();
      const ModelResult second = evaluate_model(c.model, x, true);
      const ModelResult first = evaluate_model(c.model, x, false);
      // A gradient run carries no Hessian and gives the same energy and gradient.
      EXPECT_TRUE(first.hessian.empty());
      EXPECT_EQ(first.energy, second.energy);
      EXPECT_EQ(first.gradient, second.gradient);
      for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> xp = x, xm = x;
        xp[i] += kStep;
        xm[i] -= kStep;
        const ModelResult p = evaluate_model(c.model, xp, false);
        const ModelResult m = evaluate_model(c.model, xm, false);
        const double g = second.gradient[i];
        EXPECT_NEAR(g, (p.energy - m.energy) / (2 * kStep), 1e-7 * (1 + std::abs(g))) << "component " << i;
        for (std::size_t j = 0; j < n; ++j) {
          const double fd = (p.gradient[j] - m.gradient[j]) / (2 * kStep);
          EXPECT_NEAR(second.hessian[i * n + j], fd, 1e-6 * (1 + std::abs(fd))) << i << ", " << j;
          EXPECT_EQ(second.hessian[i * n + j], second.hessian[j * n + i]);
        }
      }
    }
  }
}

// The mb3 decks quote these stationary points as bonds r1 = x + 2.5, r2 =
// y + 1.5 (bohr) at the bend's own angle, 1.82 rad, and E = 0.001 E_MB (hartree).
TEST(ModelPotentials, MuellerBrownStationaryPointsAreThePublishedOnes) {
  struct Point {
    double x, y;       // published, three decimals
    int positive;      // positive curvatures: 2 at a minimum, 1 at a saddle
    double r1, r2, e;  // as the decks quote them
  };
  const Point published[] = {
      {-0.558, 1.442, 2, 1.9417763654, 2.9417258418, -0.146699517209954},               // minimum A
      {0.623, 0.028, 2, 3.1234994049, 1.5280377585, -0.10816672411685237},              // minimum B
      {-0.050, 0.467, 2, 2.4499891770, 1.9666941049, -0.08076781812965904},             // minimum C
      {-0.822, 0.624, 1, 1.6779984412672677, 2.1243128028148712, -0.0406648435086574},  // saddle S1
      {0.212, 0.293, 1, 2.712486582000662, 1.7929883251073677, -0.07224894011232522}};  // saddle S2
  for (const Point& p : published) {
    double x = p.x, y = p.y;
    Jet j;
    for (int it = 0; it < 40; ++it) {
      j = mueller_brown(jet_variable(x, 0, 2, true), jet_variable(y, 1, 2, true));
      const double a = j.h[0], b = j.h[1], c = j.h[3];
      const double det = a * c - b * b;
      const double dx = (c * j.g[0] - b * j.g[1]) / det, dy = (a * j.g[1] - b * j.g[0]) / det;
      x -= dx;
      y -= dy;
    }
    j = mueller_brown(jet_variable(x, 0, 2, true), jet_variable(y, 1, 2, true));
    EXPECT_LT(std::hypot(j.g[0], j.g[1]), 1e-9) << p.x << ", " << p.y;
    EXPECT_LT(std::abs(x - p.x), 6e-4) << p.x << ", " << p.y;
    EXPECT_LT(std::abs(y - p.y), 6e-4) << p.x << ", " << p.y;
    const std::vector<double> w = jacobi({{j.h[0], j.h[1]}, {j.h[2], j.h[3]}});
    EXPECT_EQ(std::count_if(w.begin(), w.end(), [](double v) { return v > 0; }), p.positive);
    EXPECT_NEAR(x + 2.5, p.r1, 1e-10);
    EXPECT_NEAR(y + 1.5, p.r2, 1e-10);
    const ModelResult r = evaluate_model("mb3", triatomic(x + 2.5, y + 1.5, 1.82), false);
    EXPECT_NEAR(r.energy, p.e, 1e-15);
    EXPECT_NEAR(0.001 * j.v, p.e, 1e-15);
  }
}

TEST(ModelPotentials, Morse3FrequenciesAndThermochemistry) {
  const std::vector<double> x = triatomic(1.8, 1.8, 1.82);
  const std::vector<double> masses = {15.994915, 1.007825, 1.007825};
  const std::vector<double> nu = frequencies("morse3", x, masses);
  const double want[] = {1667.87, 3978.75, 4035.92};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(nu[6 + k], want[k], 0.005);
  for (int k = 0; k < 6; ++k) EXPECT_LT(std::abs(nu[k]), 1e-3);

  // 298.15 K, symmetry number 2, 1 atm; the constants of the thermochemistry
  // the decks print (k_B 1.380658e-23 J/K, E_h 4.3597482e-18 J, R in kcal/(mol K)).
  std::vector<double> vib;
  for (int k = 6; k < 9; ++k) vib.push_back(nu[k] / kCm);
  const double t = 298.15;
  const double kt = 1.380658e-23 * t;
  const double th = kt / 4.3597482e-18;
  const double r = 0.0019872158728366637;
  double total = 0;
  for (double m : masses) total += m;
  const double mass = kAmu * total;
  double com[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    for (int a = 0; a < 3; ++a) com[k] += masses[a] * x[3 * a + k] / total;
  }
  Matrix inertia(3, std::vector<double>(3));
  for (int a = 0; a < 3; ++a) {
    double d[3], dd = 0;
    for (int k = 0; k < 3; ++k) {
      d[k] = x[3 * a + k] - com[k];
      dd += d[k] * d[k];
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) inertia[i][j] += masses[a] * ((i == j ? dd : 0.0) - d[i] * d[j]);
    }
  }
  const std::vector<double> moments = jacobi(inertia);
  const double i1 = kAmu * moments[0], i2 = kAmu * moments[1], i3 = kAmu * moments[2];
  const double qt = kt / 101325 / 1.4818474347690475e-31 * std::pow(mass * th / (2 * kPi), 1.5);
  const double qr = std::sqrt(8 * kPi * th * th * th * i1 * i2 * i3) / 2;
  double qv = 1, ev = 0, zpve = 0;
  for (double v : vib) {
    qv *= 1 / (1 - std::exp(-v / th));
    ev += v * std::exp(-v / th) / (1 - std::exp(-v / th));
    zpve += v / 2;
  }
  const double s = r * (std::log(qt) + 2.5) + r * (std::log(qr) + 1.5) + r * (ev / th + std::log(qv));
  const double enthalpy = (2.5 * th + 1.5 * th + ev + zpve) * 627.5095515769344;
  EXPECT_NEAR(zpve, 0.022058, 5e-7);
  EXPECT_NEAR(1000 * s, 45.0328, 5e-5);
  EXPECT_NEAR(enthalpy, 16.2134, 5e-5);
  EXPECT_NEAR(std::log(qt * qr * qv), 18.6587, 5e-5);
}

TEST(ModelPotentials, DiatomicFrequenciesMatchClosedForms) {
  // Morse: omega = a sqrt(2 D / mu); double well: E'' = 8 c d^2 at r = 2.5 +- d.
  const std::vector<double> masses = {12.0, 15.994915};
  const double mu = kAmu * masses[0] * masses[1] / (masses[0] + masses[1]);
  EXPECT_NEAR(frequencies("morse2", {0, 0, 0, 2.0, 0, 0}, masses).back(), 1.1 * std::sqrt(2 * 0.15 / mu) * kCm, 1e-6);
  EXPECT_NEAR(frequencies("well2", {0, 0, 0, 3.0, 0, 0}, masses).back(), std::sqrt(8 * 0.05 * 0.25 / mu) * kCm, 1e-6);
  EXPECT_NEAR(frequencies("well2", {0, 0, 0, 2.5, 0, 0}, masses).front(), -std::sqrt(4 * 0.05 * 0.25 / mu) * kCm, 1e-6);
}

TEST(ModelPotentials, Chain4BentAtTheMinimumStraightAtAMaximum) {
  // The planar zigzag at 2.4 bohr and 140 degrees: E = 0, no force. The
  // straight chain: E = 2 * 0.01 (1 + cos 140)^2, no force by symmetry, and an
  // end atom moved across the axis, cos = -1 + y^2 / (2 r^2) at its centre,
  // has the closed-form curvature -0.02 (1 + cos 140) / r^2.
  const double r = 2.4, c = std::cos(140.0 * kPi / 180.0);
  const double cx = r * std::cos(40.0 * kPi / 180.0), cy = r * std::sin(40.0 * kPi / 180.0);
  const std::vector<double> zigzag = {0, 0, 0, r, 0, 0, r + cx, cy, 0, 2 * r + cx, cy, 0};
  const std::vector<double> line = {0, 0, 0, r, 0, 0, 2 * r, 0, 0, 3 * r, 0, 0};
  const ModelResult bent = evaluate_model("chain4", zigzag, false);
  EXPECT_NEAR(bent.energy, 0.0, 1e-15);
  for (double g : bent.gradient) EXPECT_NEAR(g, 0.0, 1e-14);
  const ModelResult straight = evaluate_model("chain4", line, true);
  EXPECT_NEAR(straight.energy, 0.02 * (1 + c) * (1 + c), 1e-15);
  for (double g : straight.gradient) EXPECT_NEAR(g, 0.0, 1e-14);
  EXPECT_NEAR(straight.hessian[12 * 1 + 1], -0.02 * (1 + c) / (r * r), 1e-12);
}

TEST(ModelPotentials, SpringsAndTetraVanishAtTheirReferenceStructures) {
  std::vector<double> network;
  for (const auto& p : kNetwork) network.insert(network.end(), p.begin(), p.end());
  const double s = 2.05 / std::sqrt(3.0);
  const std::vector<double> tetra = {0, 0, 0, s, s, s, s, -s, -s, -s, s, -s, -s, -s, s};
  for (const auto& [model, x] : {std::pair{"springs", network}, std::pair{"tetra", tetra}}) {
    const ModelResult r = evaluate_model(model, x, true);
    EXPECT_LT(std::abs(r.energy), 1e-28) << model;
    for (double g : r.gradient) EXPECT_LT(std::abs(g), 1e-14) << model;
  }
}

// The command's words: one line of the energy, one of the gradient, at level
// 2 one of the packed lower triangle.
std::vector<std::vector<std::string>> lines_of_words(const std::string& out) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    lines.emplace_back();
    for (std::string w; words >> w;) lines.back().push_back(w);
  }
  return lines;
}

const std::string kWaterLike =
    "0 1\n3\n"
    "8 0.1 -0.2 0.05\n"
    "1 1.9 0.1 -0.1\n"
    "1 -0.4 1.7 0.2\n";

TEST(ModelPotentialCommand, WritesEnergyGradientAndPackedHessian) {
  const std::vector<double> x = {0.1, -0.2, 0.05, 1.9, 0.1, -0.1, -0.4, 1.7, 0.2};
  const ModelResult r = evaluate_model("mb3", x, true);
  const std::regex number(R"(-?[0-9]\.[0-9]{17}e[+-][0-9]{2,3})");
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::vector<std::string_view> args = {"mb3"};
    std::string out, err;
    ASSERT_EQ(run_model_potential(args, std::to_string(level) + " " + kWaterLike, out, err), 0);
    EXPECT_EQ(err, "");
    ASSERT_EQ(out.back(), '\n');
    const auto lines = lines_of_words(out);
    ASSERT_EQ(lines.size(), level >= 2 ? 3u : 2u);
    ASSERT_EQ(lines[0].size(), 1u);
    ASSERT_EQ(lines[1].size(), 9u);
    for (const auto& line : lines) {
      for (const std::string& w : line) EXPECT_TRUE(std::regex_match(w, number)) << w;
    }
    // Seventeen digits after the point give the double back exactly.
    EXPECT_EQ(std::strtod(lines[0][0].c_str(), nullptr), r.energy);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::strtod(lines[1][i].c_str(), nullptr), r.gradient[i]);
    if (level >= 2) {
      ASSERT_EQ(lines[2].size(), 45u);
      for (int i = 0; i < 9; ++i) {
        for (int j = 0; j <= i; ++j) {
          EXPECT_EQ(std::strtod(lines[2][i * (i + 1) / 2 + j].c_str(), nullptr), r.hessian[i * 9 + j]);
        }
      }
    }
  }
}

TEST(ModelPotentialCommand, NoAtomsGiveAZeroEnergyAndAnEmptyGradient) {
  const std::vector<std::string_view> args = {"pairs"};
  std::string out, err;
  ASSERT_EQ(run_model_potential(args, "2 0 1 0\n", out, err), 0);
  EXPECT_EQ(out, "0.00000000000000000e+00\n\n\n");
}

TEST(ModelPotentialCommand, FailsWithOneLineAndStatusOne) {
  const std::string usage = "usage: model_potential morse3|mb3|morse2|well2|springs|tetra|pairs|chain4\n";
  const std::string seven = "1 0 1 7\n" + [] {
    std::string atoms;
    for (int a = 0; a < 7; ++a) atoms += "1 " + std::to_string(2.0 * a) + " 0 0\n";
    return atoms;
  }();
  struct Case {
    std::vector<std::string_view> args;
    std::string input, message;
  };
  const Case cases[] = {
      {{}, "1 " + kWaterLike, usage},
      {{"morse3", "mb3"}, "1 " + kWaterLike, usage},
      {{"lj"}, "1 " + kWaterLike, usage},
      {{"springs"}, seven, "springs: at most 6 atoms\n"},
      {{"tetra"}, "1 " + kWaterLike, "tetra: 5 atoms\n"},
      {{"morse3"}, "1 0 1 2\n8 0 0 0\n1 1.8 0 0\n", "morse3: at least 3 atoms\n"},
      {{"morse2"}, "1 0 1 1\n6 0 0 0\n", "morse2: at least 2 atoms\n"},
      {{"morse2"}, "1 0 1 2\n6 0 0 0\n8 0 0 0\n", "model_potential: two atoms coincide\n"},
      {{"morse3"}, "2 0 1 3\n8 0 0 0\n1 1.8 0 0\n1 -1.8 0 0\n", "model_potential: linear angle\n"},
      {{"morse3"}, "1 0 1 3\n8 0 0 0\n1 1.8 0 0\n1 0 1.8\n", "model_potential: input: bad coordinate ''\n"},
      {{"morse3"}, "1 0 1 3\n8 0 0 0\n1 1.8 0 x\n", "model_potential: input: bad coordinate 'x'\n"},
      {{"morse3"}, "", "model_potential: input: bad level ''\n"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(run_model_potential(c.args, c.input, out, err), 1) << c.message;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace qv::models
