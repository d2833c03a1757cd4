// Analytic model potentials for theory SCRIPT decks, with exact first and
// second derivatives; model_potential is the outside energy command built on
// them. Bohr, radians, hartree throughout.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::models {

// A value with its gradient and full, symmetric Hessian over n variables.
// h is empty when only first derivatives are carried (energy and gradient runs).
struct Jet {
  double v = 0;
  std::vector<double> g;  // dv/dx_i
  std::vector<double> h;  // d2v/dx_i dx_j at i * n + j
};

Jet jet_constant(double v, int n, bool second);
Jet jet_variable(double v, int i, int n, bool second);

// The Mueller-Brown surface (K. Mueller, L. D. Brown, Theor. Chim. Acta 53
// (1979) 75), unscaled, in its own x and y.
Jet mueller_brown(const Jet& x, const Jet& y);

// The reference structure of the springs model (bohr): its distances are the minimum.
inline constexpr std::array<std::array<double, 3>, 6> kNetwork{
    {{0.0, 0.0, 0.0}, {2.6, 0.1, -0.2}, {-0.4, 2.3, 0.3}, {0.5, -0.6, 2.4}, {2.9, 2.7, 1.1}, {-2.2, -0.9, -1.3}}};

// The model names, in the order of the usage line.
inline constexpr std::array<std::string_view, 8> kModelNames{"morse3",  "mb3",   "morse2", "well2",
                                                             "springs", "tetra", "pairs", "chain4"};

struct ModelResult {
  double energy = 0;
  std::vector<double> gradient;  // 3N, hartree/bohr
  std::vector<double> hessian;   // full 3N x 3N when second derivatives were asked, else empty
};

// Energy, gradient and (second) Hessian of the named model at coords (3N bohr).
// Throws std::runtime_error with a one-line message for an unknown model, an atom
// count the model cannot take, or a structure where it is not differentiable
// (coincident atoms, a linear angle).
ModelResult evaluate_model(std::string_view model, std::span<const double> coords, bool second);

// The whole command: args are the words after the program name, input the
// "z<pid>.in" text (level, charge, multiplicity, N, then Z x y z per atom).
// Writes the energy line, the gradient line and at level 2 the packed lower
// triangle of the Hessian, element (i, j <= i) at i(i+1)/2 + j, each number as
// %.17e, to out; on failure a one-line message to err. Returns the exit status.
int run_model_potential(std::span<const std::string_view> args, std::string_view input, std::string& out,
                        std::string& err);

}  // namespace qv::models
