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

// Chains bent by 1-3 degrees at every centre, each bend in a plane of its own
// (built bond by bond: the bond lengths, then the deviation from straight and
// the turn of its plane about the bond before).
// Cyanoacetylene H-C-C-C-N (1.06, 1.205, 1.378, 1.159; 178, 177, 178.5 degrees).
inline Molecule cyanoacetylene_bent() {
  return from_angstrom({1, 6, 6, 6, 7}, {0, 0, 0, 0, 0, 1.06, 0.0420538935, 0, 2.2642659466, 0.0900794922,
                                         0.0721189477, 3.6395391555, 0.1089796473, 0.1541791061, 4.7954759680});
}
// Diacetylene H-C-C-C-C-H (1.06, 1.21, 1.37, 1.21, 1.06; 178, 177, 179, 178.5 degrees).
inline Molecule diacetylene_bent() {
  return from_angstrom({1, 6, 6, 6, 6, 1},
                       {0, 0, 0, 0, 0, 1.06, 0.0422283910, 0, 2.2692629007, 0.0899751764, 0.0717002601, 3.6365519401,
                        0.1393936973, 0.1152004415, 4.8447595150, 0.2078120932, 0.1415693062, 5.9022204391});
}
// Cyanogen N-C-C-N (1.16, 1.38, 1.16; 177, 178.5 degrees).
inline Molecule cyanogen_bent() {
  return from_angstrom({7, 6, 6, 7}, {0, 0, 0, 0, 0, 1.16, 0.0722236196, 0, 2.5381087580, 0.1329125252, 0.0303652600,
                                      3.6961220600});
}

// Diacetylene bent near the window of straight centres: 165.0, 166.7, 165.8
// and 167.4 degrees (the structure after one step from 164-166 degrees).
inline Molecule diacetylene_165() {
  return from_angstrom({1, 6, 6, 6, 6, 1},
                       {-0.28737039, 0.20740537, -2.87801946, -0.27735281, 0.19773956, -1.81533548, 0.03984883,
                        0.18795927,  -0.67116461, 0.09391072, 0.16280975, 0.71091331, 0.13387217, -0.14910182,
                        1.85435266,  0.29709149, -0.60681214, 2.79925358});
}

}  // namespace qv::testmol
