// The trust-region step of a small subspace model: the minimum of
// g.y + y H y / 2 over |y| <= radius, H symmetric (the Newton step of the
// DFCIS states in the subspace their Hessian products span).
#pragma once

namespace qv {

// H (packed, order m), g (m) -> y (m); returns the model's change g.y + y H y / 2.
// Curvatures in [-flat, flat] count as flat: +flat in the step, so a mode the
// energy hardly fixes is not followed far; below -flat the step lies on the
// radius (a saddle is left along its negative curvature even where g has no
// part along it). lowest (may be null): the lowest curvature of H.
double trust_step(const double* H, const double* g, int m, double radius, double flat, double* y, double* lowest);

}  // namespace qv
