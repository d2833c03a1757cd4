// Small structures for the coordinate tests (Angstrom as published or built
// by hand; the helpers give bohr with the program's factor).
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/coordinates/coordinate_list.hpp"

namespace qv::testmol {

struct Molecule {
  std::vector<int32_t> z;
  std::vector<double> xyz;  // bohr
  int natom() const { return static_cast<int>(z.size()); }
  int ncart() const { return 3 * natom(); }
};

inline Molecule from_angstrom(std::vector<int32_t> z, std::vector<double> xyz) {
  for (double& v : xyz) v *= kCoordBohrPerAngstrom;
  return {std::move(z), std::move(xyz)};
}

// Caffeine, the geometry of bench/caffeine.xyz (the benchmark molecule).
inline Molecule caffeine() {
  return from_angstrom(
      {6, 7, 6, 7, 6, 6, 6, 8, 7, 6, 8, 7, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1.07317, 0.04885,  -0.07573, 2.51365, 0.01256,  -0.07580, 3.35199, 1.09592,  -0.07533, 4.61898, 0.73028,  -0.07549,
       4.57907, -0.63144, -0.07531, 3.30131, -1.10256, -0.07524, 2.98068, -2.48687, -0.07377, 1.82530, -2.90038, -0.07577,
       4.11440, -3.30433, -0.06936, 5.45174, -2.85618, -0.07487, 6.38934, -3.65965, -0.07688, 5.66240, -1.47682, -0.07199,
       7.00439, -0.93701, -0.07646, 3.92610, -4.74977, -0.06835, 0.73426, 1.08695,  -0.07411, 0.68941, -0.44882, -0.97695,
       0.68825, -0.45232, 0.82584,  3.03499, 2.12678,  -0.07554, 7.71389, -1.77450, -0.07628, 7.14686, -0.32314, 0.82172,
       7.14721, -0.31828, -0.97121, 2.85432, -4.95392, -0.07140, 4.39242, -5.16289, 0.83223,  4.39045, -5.16369, -0.96874});
}

// Water with the oxygen first (O-H 0.9572, H-O-H 104.52 degrees).
inline Molecule water() {
  return from_angstrom({8, 1, 1}, {0.0, 0.0, 0.1173, 0.0, 0.7572, -0.4692, 0.0, -0.7572, -0.4692});
}

// Hydrogen peroxide (skew): a complete set of 3 N - 6 = 6 coordinates.
inline Molecule peroxide() {
  return from_angstrom({8, 8, 1, 1}, {0.0, 0.7375, -0.0528, 0.0, -0.7375, -0.0528, 0.8190, 0.8170, 0.4220, -0.8190,
                                      -0.8170, 0.4220});
}

// Carbon dioxide with the carbon first.
inline Molecule carbon_dioxide() { return from_angstrom({6, 8, 8}, {0, 0, 0, 0, 0, 1.16, 0, 0, -1.16}); }

}  // namespace qv::testmol
