// Radial rules of the atom-centred grids: the logarithmic map of Mura and
// Knowles, r = -a ln(1 - c^m), sampled at c = (i + 1)/(n + 1), and its inverse.
#pragma once

namespace qv {

// Shell i (0 .. n-1) of the n-shell rule of power 3 and scale a (bohr):
// radius r and weight w = dr/di (no r^2). Stops the run for an i outside the
// rule, n < 1 or a <= 0.
void radq(double* r, double* w, int n, int i, double a);
// The same for power m (m >= 1); note the order: power, shell, shell count.
void radquad(double* r, double* w, int m, int i, int n, double a);
// Reduced coordinate c = (1 - exp(-r/a))^(1/m) of radius r.
double radinv(int m, double r, double a);

}  // namespace qv
