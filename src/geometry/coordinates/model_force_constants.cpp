// Model force constants of stretches, bends and torsions.
//
// Reference length of a pair of elements (bohr, radii r in Angstrom / 0.529):
// R(a, b) = (r_a + r_b - (r_a - r_b)^2/(4 (r_a + r_b)))/2, 0 when both radii
// are 0; pair factor f = (R/d)^5.64. Stretch sqrt(h_a h_b) f; bend 0.1 f f;
// torsion 0.025 f f f; never below 0.001.
// A torsion across a chain of linear centres (its middle atoms b, c not
// bonded) whose two ends are trigonal (three bonds each, a cumulene's CH2)
// twists n cumulated pi bonds in series: 0.025 f(a,b) f(b,b') f(c,d) / n,
// with b' the chain's atom next to b. The distance factor of b...c alone
// (0.001 over 5 Angstrom) made pentatetraene's twist some 20 times too
// soft, and the update spread the error into the stretches (uphill steps).
// A methyl end (four bonds) is a free rotor and keeps the distance form.
// The torsions about a bond with an end of four bonds (a methyl rotor: six
// about CH3-C(sp2), nine about ethane's C-C) share their constant: each
// measures the one turn of the rotor, and the whole constant on each held
// the turn some ten times stiffer than a methyl barrier of a few kcal/mol
// (ethane 0.02 Eh/rad^2; dimethylketene took its last steps at the trust
// floor, the energy falling 1.2-1.75 times the prediction). Torsions across
// a chain (middle atoms not bonded) and the extra ones of planar centres keep
// theirs.
// A linear bend pair is 0.1 k_stretch(k, l) of its centre k and the
// chain's next atom l. Its pairs against the atoms off the chain at a
// trigonal end (three bonds) share that constant: each of them measures the
// same bend of the chain at k (an allene centre has four), and the full
// constant on each held a cumulene's bending four times too stiff. Pairs
// against a methyl end keep the full one: they also hold the nearly free
// rotor, and shared, 2-butyne stopped short of its turn (at 50 degrees from
// eclipsed, the rotor's gradient already under 1e-5; 5.9e-6 Eh above).
//
// Tests: tests/geometry/coordinates/displace_test.cpp (ModelForceConstants:
// C-H at its reference length and at twice it, the floor, torsion
// orientation); model_force_constants_test.cpp (the twist of allene,
// butatriene and pentatetraene, the methyl rotor of 2-butyne, the shared
// rotor torsions of ethane and propene).
#include "geometry/coordinates/model_force_constants.hpp"

#include <cmath>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"

namespace qv {

namespace {

// Reference radii in Angstrom by atomic number 0 .. 105 (stored divided by
// 0.529, not by the bohr of the tables of printed geometry).
constexpr double kRadiusAngstrom[106] = {
    0.00, 0.75, 1.00, 2.75, 2.14, 1.62, 1.53, 1.45, 1.47, 1.42,  //
    2.60, 3.09, 2.91, 2.60, 2.35, 2.25, 2.09, 2.04, 2.73, 4.00,  //
    3.85, 2.60, 2.45, 2.52, 2.74, 2.27, 2.01, 1.99, 2.11, 2.25,  //
    2.44, 2.46, 2.44, 2.50, 2.37, 2.33, 2.82, 4.33, 4.28, 2.94,  //
    2.67, 2.69, 2.97, 2.43, 2.27, 2.34, 2.54, 2.66, 2.80, 2.85,  //
    2.84, 2.90, 2.76, 2.73, 3.09, 4.70, 4.50, 3.00, 3.00, 3.00,  //
    3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00,  //
    3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00,  //
    3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 4.70, 4.50, 3.00,  //
    3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00, 3.00,  //
    3.00, 3.00, 3.00, 3.00, 3.00, 3.00};

// Stretch parameters (atomic units) by atomic number 0 .. 56; 0.1 above.
constexpr double kStretch[57] = {
    0,     0.355, 0.1,   0.015, 0.07,  0.201, 0.278, 0.32,  0.286, 0.36,   //
    0.004, 0.01,  0.03,  0.059, 0.102, 0.115, 0.16,  0.186, 0.021, 0.006,  //
    0.015, 0.038, 0.053, 0.06,  0.039, 0.1,   0.177, 0.172, 0.118, 0.08,   //
    0.063, 0.07,  0.093, 0.089, 0.126, 0.148, 0.033, 0.005, 0.011, 0.051,  //
    0.088, 0.076, 0.041, 0.113, 0.175, 0.118, 0.071, 0.051, 0.05,  0.054,  //
    0.069, 0.066, 0.095, 0.107, 0.041, 0.005, 0.01};

constexpr double kBend = 0.1;       // hijk
constexpr double kTorsion = 0.025;  // hijkl
constexpr double kFloor = 0.001;    // Hmin
constexpr double kPower = 5.64;

int element(int z) {
  if (z < 0) z = -z;
  return z > 105 ? 105 : z;
}

double radius(int z) { return kRadiusAngstrom[element(z)] / 0.529; }
double stretch(int z) { return element(z) < 57 ? kStretch[element(z)] : 0.1; }

double factor(int a, int b, double d) {
  const double ra = radius(a), rb = radius(b);
  if (!(ra + rb > 0)) return 0.0;
  const double R = 0.5 * (ra + rb - (ra - rb) * (ra - rb) / (4.0 * (ra + rb)));
  return std::pow(R / d, kPower);
}

double distance(const double* x, int a, int b) {
  const double dx = x[3 * a] - x[3 * b], dy = x[3 * a + 1] - x[3 * b + 1], dz = x[3 * a + 2] - x[3 * b + 2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool bonded(const double* x, const int32_t* Z, int a, int b) {
  return a != b && distance(x, a, b) <= rbond(Z[a], Z[b], 1, kBondSlack);
}

int bond_count(const double* x, const int32_t* Z, int N, int a) {
  int count = 0;
  for (int b = 0; b < N; ++b) count += bonded(x, Z, a, b) ? 1 : 0;
  return count;
}

// The chain from b to c: the bonded atom most nearly on the line to c, step
// by step (at least 0.9 in cosine). Returns the bonds counted and in next the
// atom after b, or 0 where no such chain leads to c.
int chain_bonds(const double* x, const int32_t* Z, int N, int b, int c, int* next) {
  int at = b, bonds = 0;
  while (at != c && bonds < N) {
    int best = -1;
    double cbest = 0.9;
    const double dc = distance(x, at, c);
    for (int a = 0; a < N; ++a) {
      if (!bonded(x, Z, at, a)) continue;
      double cs = 0.0;
      for (int t = 0; t < 3; ++t) cs += (x[3 * a + t] - x[3 * at + t]) * (x[3 * c + t] - x[3 * at + t]);
      cs /= distance(x, at, a) * dc;
      if (cs > cbest) {
        cbest = cs;
        best = a;
      }
    }
    if (best < 0) return 0;
    if (bonds == 0) *next = best;
    at = best;
    ++bonds;
  }
  return at == c ? bonds : 0;
}

// The twist of a cumulene chain i-j=...=k-l (see above), or 0 when the
// torsion is not one.
double cumulene_twist(const double* x, const int32_t* Z, int N, int i, int j, int k, int l) {
  if (bonded(x, Z, j, k) || bond_count(x, Z, N, j) != 3 || bond_count(x, Z, N, k) != 3) return 0.0;
  int next = -1;
  const int n = chain_bonds(x, Z, N, j, k, &next);
  if (n < 2) return 0.0;
  return hbond(Z[i], Z[j], next >= 0 ? Z[next] : 0, 0, 2, distance(x, i, j), distance(x, j, next), 0) / kBend *
         kTorsion * factor(Z[k], Z[l], distance(x, k, l)) / n;
}

// Pairs of linear bends at centre k against the atoms off the chain of its
// trigonal ends (j with three bonds, i not j).
int trigonal_pairs(const double* x, const int32_t* Z, int N, const int32_t* list, int k) {
  int count = 0;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if (e[0] == 4 && e[3] == k && e[1] != e[2] && bond_count(x, Z, N, e[2]) == 3) ++count;
  }
  return count;
}

// Whether i-j-k-l is a torsion about the bond j-k (i on j, l on k), not one
// of the extra torsions at a planar centre (three neighbours of j).
bool proper(const double* x, const int32_t* Z, int i, int j, int k, int l) {
  return bonded(x, Z, i, j) && bonded(x, Z, j, k) && bonded(x, Z, k, l);
}

// Torsions about the bond j-k of the list, when one of its atoms has four
// bonds (a methyl or any sp3 end: a rotor), else 1.
int rotor_torsions(const double* x, const int32_t* Z, int N, const int32_t* list, int j, int k) {
  if (bond_count(x, Z, N, j) != 4 && bond_count(x, Z, N, k) != 4) return 1;
  int count = 0;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if (e[0] == 3 && ((e[2] == j && e[3] == k) || (e[2] == k && e[3] == j)) && proper(x, Z, e[1], e[2], e[3], e[4]))
      ++count;
  }
  return count > 1 ? count : 1;
}

}  // namespace

double hbond(int Za, int Zb, int Zc, int Zd, int type, double d1, double d2, double d3) {
  double h = 0.0;
  switch (type) {
    case 1:
      h = std::sqrt(stretch(Za) * stretch(Zb)) * factor(Za, Zb, d1);
      break;
    case 2:
      h = kBend * factor(Za, Zb, d1) * factor(Zb, Zc, d2);
      break;
    case 3:
      h = kTorsion * factor(Za, Zb, d1) * factor(Zb, Zc, d2) * factor(Zc, Zd, d3);
      break;
    case -3:
      h = kTorsion * factor(Za, Zb, d1) * factor(Zb, Zc, d2) * factor(Zb, Zd, d3);
      break;
    default:
      break;
  }
  return h < kFloor ? kFloor : h;
}

void CoordH(const int32_t* list, const double* positions, const int32_t* Z, double* H) {
  int N = 0;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n)
    for (int a = 1; a < kCoordEntry; ++a) N = list[kCoordEntry * n + a] >= N ? list[kCoordEntry * n + a] + 1 : N;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    const int i = e[1], j = e[2], k = e[3], l = e[4];
    auto d = [&](int a, int b) { return distance(positions, a, b); };
    switch (e[0]) {
      case 1:
        H[n] = hbond(Z[i], Z[j], 0, 0, 1, d(i, j), 0, 0);
        break;
      case 2:
        H[n] = hbond(Z[i], Z[j], Z[k], 0, 2, d(i, j), d(j, k), 0);
        break;
      case 3:
        if (const double h = cumulene_twist(positions, Z, N, i, j, k, l); h > 0.0) {
          H[n] = h < kFloor ? kFloor : h;
        } else if (d(i, j) < d(i, k)) {
          const int t = d(j, l) <= d(k, l) ? -3 : 3;
          H[n] = hbond(Z[i], Z[j], Z[k], Z[l], t, d(i, j), d(j, k), std::fmin(d(k, l), d(j, l)));
        } else {
          const int t = d(k, l) <= d(j, l) ? -3 : 3;
          H[n] = hbond(Z[l], Z[k], Z[j], Z[i], t, std::fmin(d(k, l), d(j, l)), d(j, k), d(i, k));
        }
        if (proper(positions, Z, i, j, k, l))
          H[n] = std::fmax(H[n] / rotor_torsions(positions, Z, N, list, j, k), kFloor);
        break;
      default: {
        const int pairs = i != j && bond_count(positions, Z, N, j) == 3 ? trigonal_pairs(positions, Z, N, list, k) : 1;
        H[n] = 0.1 * hbond(Z[k], Z[l], 0, 0, 1, d(k, l), 0, 0) / (pairs > 1 ? pairs : 1);
        break;
      }
    }
  }
}

}  // namespace qv
