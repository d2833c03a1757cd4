// Three-body energy terms: Legendre series in the angle X-C-Y at a centre
// atom, damped per arm by its "cb" row, and the angle walk they share.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// One angle at centre C: outer arm X, inner arm Y (variants vX, vY), their
// "cb" rows and the triple slot (-1 when an arm belongs to no triple key).
struct MmAngle {
  int C, X, Y, vX, vY, cbX, cbY, slot;
};
// Every angle of centre C with "cb" rows on both arms: bonded pairs, then
// bonded-near, then near pairs, as far as open_arms of its type allows.
void mm_angles(const MmSystem& s, int C, void (*f)(const MmAngle&, void*), void* data);
template <class F>
void mm_angles(const MmSystem& s, int C, F&& f) {
  mm_angles(s, C, [](const MmAngle& a, void* d) { (*static_cast<F*>(d))(a); }, &f);
}
// The series of row r of triple block i ("ec", "uc", "usc") for the angle:
// the plain series (its m < 0) or damped by the arms' "cb" rows; triple
// block with xa = Y, xb = X, xc = C (set).
void mm_angle_series(double* out, int i, int r, const MmAngle& a, const MmSystem& s, int order);
// Adds x times a triple block of arms Y, X at vertex C to g and the packed H.
void mm_add_triple(double* g, double* H, const double* F, int Y, int X, int C, double x);
// Serial "ec" energies: E, g, H (order by what is given).
void mm_E0c(double* E, double* g, double* H, const MmSystem& s);
// Weights of the centre, inner and outer atom for a "usc" or "uc" row.
void mm_angle_weights(double* wC, double* wY, double* wX, int i, int r, const MmAngle& a, const MmSystem& s);

}  // namespace qv
