// Octahedral (Lebedev) quadratures of the unit sphere: the 32 rules of 6 to
// 5810 points, their orbits, and the table of sizes by degree.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kLebedevMaxDegree = 131;
constexpr int kLebedevMaxPoints = 5810;

// Points of the rule of the given degree (2..131, an even degree as the next
// odd one); negative where that degree has no rule with positive weights; 0
// outside 2..131.
int nsphere(int degree);
// Points of the smallest usable rule of at least the degree (6 up to degree 3,
// 0 above 131; a negative degree counts as 0).
int msphere(int degree);
// Degree of the usable rule of n points; -1 when n is not such a size.
int lsphere(int n);
// One orbit of kind code (1..6: 6, 12, 8, 24, 24, 48 points) with parameters
// a, b and weight v: points (x, y, z per point) and weights at the start of
// the arrays. Returns the number of points, 0 (nothing written) for another code.
int Oh(double* points, double* weights, int code, double a, double b, double v);
// The n-point rule (weights summing to 1); returns n, or 0 with nothing
// written when n is not one of the 32 sizes.
int sphere(double* points, double* weights, int n);
// The octahedral points of a rule (vertices, edge centres and face centres of
// the octahedron: every nonzero coordinate of equal size) lie at the same
// place in every rule that has them, so a grid builder keeps what it computed
// there for the next rule. Of the n unit points, each such point gets its
// direction's slot in dirs (the directions met so far, ndir of them, at most
// kOctahedral) in slot[k], every other point -1.
constexpr int kOctahedral = 26;
void octahedral_slots(int32_t* slot, const double* unit, int n, double* dirs, int* ndir);

}  // namespace qv
