// The model potentials of the theory SCRIPT decks, written once over
// second-order jets (value, gradient, Hessian carried through each operation),
// so that the gradient and Hessian are those of the energy expression itself.
//
// Models (atom 0 is the centre of the triatomics; bohr, radians, hartree):
//   morse3   sum_i 0.2 (1 - exp(-1.2 (r_i - 1.8)))^2 + 0.08 (theta - 1.82)^2,
//            r_1, r_2 the bonds 0-1 and 0-2, theta the angle 1-0-2.
//   mb3      the Mueller-Brown surface scaled by 0.001 hartree, in
//            x = r_1 - 2.5, y = r_2 - 1.5, plus the bend term of morse3.
//   morse2   diatomic 0.15 (1 - exp(-1.1 (r - 2.0)))^2.
//   well2    diatomic double well 0.05 ((r - 2.5)^2 - 0.5^2)^2: minima at 2.0
//            and 3.0 bohr, barrier 0.003125 hartree at 2.5 bohr.
//   springs  0.5 k (r_ab - L_ab)^2 between every pair of the first N points
//            of kNetwork (at most 6 atoms), k = 0.3 / (1 + |a - b|): E = 0 there.
//   tetra    the springs between every pair of a regular tetrahedron with a
//            centre atom (atom 0; C-H 2.05, H-H 2.05 sqrt(8/3) bohr), k = 0.3.
//   pairs    Morse pairs 0.01 (1 - exp(-(r - 3.5)))^2 between every two atoms.
//   chain4   the chain 0-1-2-3: sum 0.2 (1 - exp(-1.2 (r - 2.4)))^2 over its
//            three bonds + 0.01 (cos theta - cos 140 deg)^2 at centres 1 and 2.
//            A minimum at 140 degrees at both (any torsion), E = 0; the straight
//            chain is a maximum of each bend, 5.5e-4 hartree above it.
//
// Each formula is evaluated left to right with its constants lifted to jets:
// the decks' expected values were made with exactly this arithmetic, so keep
// the order of operations when editing. model_potentials_test.cpp checks the
// derivatives against central differences and the numbers the decks quote.
#include "model_potentials.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace qv::models {
namespace {

int size(const Jet& a) { return static_cast<int>(a.g.size()); }
bool second(const Jet& a) { return !a.h.empty(); }

Jet lift(const Jet& like, double c) { return jet_constant(c, size(like), second(like)); }

Jet operator+(const Jet& a, const Jet& b) {
  Jet r{a.v + b.v, a.g, a.h};
  for (std::size_t i = 0; i < r.g.size(); ++i) r.g[i] += b.g[i];
  for (std::size_t i = 0; i < r.h.size(); ++i) r.h[i] += b.h[i];
  return r;
}

Jet operator-(const Jet& a) {
  Jet r{-a.v, a.g, a.h};
  for (double& x : r.g) x = -x;
  for (double& x : r.h) x = -x;
  return r;
}

Jet operator-(const Jet& a, const Jet& b) { return a + (-b); }

Jet operator*(const Jet& a, const Jet& b) {
  const int n = size(a);
  Jet r{a.v * b.v, std::vector<double>(n), {}};
  for (int i = 0; i < n; ++i) r.g[i] = a.g[i] * b.v + a.v * b.g[i];
  if (second(a)) {
    r.h.resize(a.h.size());
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int k = i * n + j;
        r.h[k] = a.h[k] * b.v + a.v * b.h[k] + (a.g[i] * b.g[j] + a.g[j] * b.g[i]);
      }
    }
  }
  return r;
}

Jet operator-(const Jet& a, double c) { return a - lift(a, c); }
Jet operator-(double c, const Jet& a) { return lift(a, c) - a; }
Jet operator*(double c, const Jet& a) { return a * lift(a, c); }

// f(a) from f, f' and f'' at a.v.
Jet chain(const Jet& a, double f0, double f1, double f2) {
  const int n = size(a);
  Jet r{f0, std::vector<double>(n), {}};
  for (int i = 0; i < n; ++i) r.g[i] = f1 * a.g[i];
  if (second(a)) {
    r.h.resize(a.h.size());
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) r.h[i * n + j] = f1 * a.h[i * n + j] + f2 * (a.g[i] * a.g[j]);
    }
  }
  return r;
}

Jet operator/(const Jet& a, const Jet& b) {
  if (b.v == 0) throw std::runtime_error("model_potential: division by zero");
  return a * chain(b, 1.0 / b.v, -1.0 / std::pow(b.v, 2.0), 2.0 / std::pow(b.v, 3.0));
}

Jet exp(const Jet& a) {
  const double e = std::exp(a.v);
  if (std::isinf(e) && !std::isinf(a.v)) throw std::runtime_error("model_potential: exp overflow");
  return chain(a, e, e, e);
}

Jet sqrt(const Jet& a) {
  const double s = std::sqrt(a.v);
  if (s == 0) throw std::runtime_error("model_potential: two atoms coincide");
  return chain(a, s, 0.5 / s, -0.25 / (s * a.v));
}

Jet acos(const Jet& a) {
  const double c = a.v;
  const double s2 = 1.0 - c * c;
  if (s2 <= 0) throw std::runtime_error("model_potential: linear angle");
  return chain(a, std::acos(c), -1.0 / std::sqrt(s2), -c / std::pow(s2, 1.5));
}

using Coords = std::vector<Jet>;

Jet distance(const Coords& x, int a, int b) {
  const Jet d0 = x[3 * a] - x[3 * b];
  const Jet d1 = x[3 * a + 1] - x[3 * b + 1];
  const Jet d2 = x[3 * a + 2] - x[3 * b + 2];
  return sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// The cosine of the angle a-c-b at c: smooth through the straight line.
Jet cosine(const Coords& x, int a, int c, int b) {
  std::vector<Jet> u, v;
  for (int k = 0; k < 3; ++k) {
    u.push_back(x[3 * a + k] - x[3 * c + k]);
    v.push_back(x[3 * b + k] - x[3 * c + k]);
  }
  const Jet uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const Jet uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const Jet vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return uv / sqrt(uu * vv);
}

// The angle a-c-b at c.
Jet angle(const Coords& x, int a, int c, int b) {
  std::vector<Jet> u, v;
  for (int k = 0; k < 3; ++k) {
    u.push_back(x[3 * a + k] - x[3 * c + k]);
    v.push_back(x[3 * b + k] - x[3 * c + k]);
  }
  const Jet uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const Jet uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const Jet vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return acos(uv / sqrt(uu * vv));
}

Jet morse(const Jet& r, double d, double a, double re) {
  const Jet t = 1.0 - exp(-a * (r - re));
  return d * t * t;
}

Jet bend(const Coords& x) {
  const Jet t = angle(x, 1, 0, 2) - 1.82;
  return 0.08 * t * t;
}

int atoms(const Coords& x) { return static_cast<int>(x.size()) / 3; }

void need_atoms(const Coords& x, int n, std::string_view model) {
  if (atoms(x) < n) {
    throw std::runtime_error(std::string(model) + ": at least " + std::to_string(n) + " atoms");
  }
}

Jet model_morse3(const Coords& x) {
  need_atoms(x, 3, "morse3");
  return morse(distance(x, 0, 1), 0.2, 1.2, 1.8) + morse(distance(x, 0, 2), 0.2, 1.2, 1.8) + bend(x);
}

constexpr double kMbA[4] = {-200.0, -100.0, -170.0, 15.0};
constexpr double kMbSa[4] = {-1.0, -1.0, -6.5, 0.7};
constexpr double kMbSb[4] = {0.0, 0.0, 11.0, 0.6};
constexpr double kMbSc[4] = {-10.0, -10.0, -6.5, 0.7};
constexpr double kMbX0[4] = {1.0, 0.0, -0.5, -1.0};
constexpr double kMbY0[4] = {0.0, 0.5, 1.5, 1.0};
constexpr double kMbScale = 0.001;
constexpr double kMbShiftX = 2.5;
constexpr double kMbShiftY = 1.5;

Jet model_mb3(const Coords& x) {
  need_atoms(x, 3, "mb3");
  const Jet mx = distance(x, 0, 1) - kMbShiftX;
  const Jet my = distance(x, 0, 2) - kMbShiftY;
  return kMbScale * mueller_brown(mx, my) + bend(x);
}

Jet model_morse2(const Coords& x) {
  need_atoms(x, 2, "morse2");
  return morse(distance(x, 0, 1), 0.15, 1.1, 2.0);
}

Jet model_well2(const Coords& x) {
  need_atoms(x, 2, "well2");
  const Jet t = distance(x, 0, 1) - 2.5;
  const Jet u = t * t - 0.25;
  return 0.05 * u * u;
}

// Reference distances in long double: the correctly rounded Euclidean norm.
double reference_distance(const std::array<double, 3>& p, const std::array<double, 3>& q) {
  long double s = 0;
  for (int k = 0; k < 3; ++k) s += static_cast<long double>(p[k] - q[k]) * (p[k] - q[k]);
  return static_cast<double>(std::sqrt(s));
}

Jet springs(const Coords& x, std::span<const std::array<double, 3>> ref, const std::function<double(int, int)>& k) {
  Jet e = lift(x[0], 0.0);
  for (int a = 0; a < atoms(x); ++a) {
    for (int b = 0; b < a; ++b) {
      const Jet t = distance(x, a, b) - reference_distance(ref[a], ref[b]);
      e = e + 0.5 * k(a, b) * t * t;
    }
  }
  return e;
}

Jet model_springs(const Coords& x) {
  if (atoms(x) > static_cast<int>(kNetwork.size())) {
    throw std::runtime_error("springs: at most " + std::to_string(kNetwork.size()) + " atoms");
  }
  return springs(x, kNetwork, [](int a, int b) { return 0.3 / (1 + std::abs(a - b)); });
}

constexpr double kTetraCH = 2.05;

Jet model_tetra(const Coords& x) {
  const double s = kTetraCH / std::sqrt(3.0);
  const std::array<std::array<double, 3>, 5> ref{{{0.0, 0.0, 0.0}, {s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}}};
  if (atoms(x) != 5) throw std::runtime_error("tetra: 5 atoms");
  return springs(x, ref, [](int, int) { return 0.3; });
}

Jet model_pairs(const Coords& x) {
  Jet e = lift(x[0], 0.0);
  for (int a = 0; a < atoms(x); ++a) {
    for (int b = 0; b < a; ++b) e = e + morse(distance(x, a, b), 0.01, 1.0, 3.5);
  }
  return e;
}

// cos(140 degrees).
constexpr double kChainCos = -0.76604444311897803520;

Jet model_chain4(const Coords& x) {
  if (atoms(x) != 4) throw std::runtime_error("chain4: 4 atoms");
  const Jet b1 = cosine(x, 0, 1, 2) - kChainCos;
  const Jet b2 = cosine(x, 1, 2, 3) - kChainCos;
  return morse(distance(x, 0, 1), 0.2, 1.2, 2.4) + morse(distance(x, 1, 2), 0.2, 1.2, 2.4) +
         morse(distance(x, 2, 3), 0.2, 1.2, 2.4) + 0.01 * b1 * b1 + 0.01 * b2 * b2;
}

}  // namespace

Jet jet_constant(double v, int n, bool second) {
  return Jet{v, std::vector<double>(n),
             second ? std::vector<double>(static_cast<std::size_t>(n) * n) : std::vector<double>{}};
}

Jet jet_variable(double v, int i, int n, bool second) {
  Jet r = jet_constant(v, n, second);
  r.g[i] = 1.0;
  return r;
}

Jet mueller_brown(const Jet& x, const Jet& y) {
  Jet e = lift(x, 0.0);
  for (int k = 0; k < 4; ++k) {
    const Jet dx = x - kMbX0[k];
    const Jet dy = y - kMbY0[k];
    e = e + kMbA[k] * exp(kMbSa[k] * dx * dx + kMbSb[k] * dx * dy + kMbSc[k] * dy * dy);
  }
  return e;
}

ModelResult evaluate_model(std::string_view model, std::span<const double> coords, bool second) {
  static constexpr Jet (*kModels[])(const Coords&) = {model_morse3,  model_mb3,   model_morse2, model_well2,
                                                      model_springs, model_tetra, model_pairs, model_chain4};
  const auto found = std::find(kModelNames.begin(), kModelNames.end(), model);
  if (found == kModelNames.end()) throw std::runtime_error("unknown model " + std::string(model));
  const int n = static_cast<int>(coords.size());
  ModelResult r;
  if (n == 0) {
    // No atom: the sums over pairs are empty; the other models stop on the atom count.
    if (model != "pairs" && model != "springs") kModels[found - kModelNames.begin()](Coords{});
    return r;
  }
  Coords x;
  for (int i = 0; i < n; ++i) x.push_back(jet_variable(coords[i], i, n, second));
  Jet e = kModels[found - kModelNames.begin()](x);
  r.energy = e.v;
  r.gradient = std::move(e.g);
  r.hessian = std::move(e.h);
  return r;
}

namespace {

// The next blank-separated word of text from pos, or an empty view at the end.
std::string_view next_word(std::string_view text, std::size_t& pos) {
  constexpr std::string_view kBlank = " \t\n\r\v\f";
  const std::size_t start = text.find_first_not_of(kBlank, pos);
  if (start == std::string_view::npos) {
    pos = text.size();
    return {};
  }
  const std::size_t end = std::min(text.find_first_of(kBlank, start), text.size());
  pos = end;
  return text.substr(start, end - start);
}

long read_integer(std::string_view text, std::size_t& pos, const char* what) {
  const std::string_view w = next_word(text, pos);
  long v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (w.empty() || ec != std::errc{} || end != w.data() + w.size()) {
    throw std::runtime_error(std::string("model_potential: input: bad ") + what + " '" + std::string(w) + "'");
  }
  return v;
}

double read_real(std::string_view text, std::size_t& pos, const char* what) {
  const std::string w(next_word(text, pos));
  char* end = nullptr;
  const double v = w.empty() ? 0.0 : std::strtod(w.c_str(), &end);
  if (w.empty() || end != w.c_str() + w.size()) {
    throw std::runtime_error(std::string("model_potential: input: bad ") + what + " '" + w + "'");
  }
  return v;
}

void append_number(std::string& out, double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17e", v);
  out += buffer;
}

}  // namespace

int run_model_potential(std::span<const std::string_view> args, std::string_view input, std::string& out,
                        std::string& err) {
  if (args.size() != 1 || std::find(kModelNames.begin(), kModelNames.end(), args[0]) == kModelNames.end()) {
    err = "usage: model_potential";
    for (std::size_t i = 0; i < kModelNames.size(); ++i) err += (i ? "|" : " ") + std::string(kModelNames[i]);
    err += "\n";
    return 1;
  }
  try {
    std::size_t pos = 0;
    const long level = read_integer(input, pos, "level");
    next_word(input, pos);  // charge and multiplicity: no model depends on them
    next_word(input, pos);
    const long natom = read_integer(input, pos, "atom count");
    if (natom < 0) throw std::runtime_error("model_potential: input: negative atom count");
    std::vector<double> coords;
    for (long a = 0; a < natom; ++a) {
      read_integer(input, pos, "atomic number");
      for (int k = 0; k < 3; ++k) coords.push_back(read_real(input, pos, "coordinate"));
    }
    const ModelResult r = evaluate_model(args[0], coords, level >= 2);
    const std::size_t n = coords.size();
    out.clear();
    append_number(out, r.energy);
    out += "\n";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += " ";
      append_number(out, r.gradient.empty() ? 0.0 : r.gradient[i]);
    }
    out += "\n";
    if (level >= 2) {
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
          if (i || j) out += " ";
          append_number(out, r.hessian[i * n + j]);
        }
      }
      out += "\n";
    }
  } catch (const std::runtime_error& e) {
    out.clear();
    err = std::string(e.what()) + "\n";
    return 1;
  }
  return 0;
}

}  // namespace qv::models
