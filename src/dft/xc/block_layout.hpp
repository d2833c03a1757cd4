// The entries of GGA's derivative blocks as tuples of point-density
// variables: 0 .. 3 the alpha density and its x, y, z gradient components,
// 4 .. 7 the same for beta (layout table in point_evaluator.hpp). One table
// per block, built at compile time from the layout rules.
#pragma once

#include <array>

namespace qv::layout {

struct Pair {
  int r, s;
};
struct Triple {
  int r, s, t;
};

// Gradient pairs xx, xy, yy, xz, yz, zz and triples xxx, xxy, xyy, yyy, xxz,
// xyz, yyz, xzz, yzz, zzz, as component numbers 0 .. 2.
inline constexpr int kPairs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
inline constexpr int kTriples[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2},
                                        {0, 1, 2}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {2, 2, 2}};

// Within one spin (offset 0 alpha, 4 beta): v2aa / v2bb.
constexpr std::array<Pair, 10> same2(int o) {
  std::array<Pair, 10> t{};
  t[0] = {o, o};
  for (int i = 0; i < 3; ++i) t[1 + i] = {o, o + 1 + i};
  for (int p = 0; p < 6; ++p) t[4 + p] = {o + 1 + kPairs[p][0], o + 1 + kPairs[p][1]};
  return t;
}
// v3aaa / v3bbb.
constexpr std::array<Triple, 20> same3(int o) {
  std::array<Triple, 20> t{};
  t[0] = {o, o, o};
  for (int i = 0; i < 3; ++i) t[1 + i] = {o, o, o + 1 + i};
  for (int p = 0; p < 6; ++p) t[4 + p] = {o, o + 1 + kPairs[p][0], o + 1 + kPairs[p][1]};
  for (int q = 0; q < 10; ++q) t[10 + q] = {o + 1 + kTriples[q][0], o + 1 + kTriples[q][1], o + 1 + kTriples[q][2]};
  return t;
}
// v2ab: alpha variable first; the alpha component runs fastest.
constexpr std::array<Pair, 16> mixed2() {
  std::array<Pair, 16> t{};
  t[0] = {0, 4};
  for (int k = 0; k < 3; ++k) t[1 + k] = {0, 5 + k};
  for (int j = 0; j < 3; ++j) t[4 + j] = {1 + j, 4};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) t[7 + j + 3 * k] = {1 + j, 5 + k};
  return t;
}
// v3aab: (alpha, alpha, beta).
constexpr std::array<Triple, 40> mixed_aab() {
  std::array<Triple, 40> t{};
  t[0] = {0, 0, 4};
  for (int j = 0; j < 3; ++j) t[1 + j] = {0, 1 + j, 4};
  for (int k = 0; k < 3; ++k) t[4 + k] = {0, 0, 5 + k};
  for (int p = 0; p < 6; ++p) t[7 + p] = {1 + kPairs[p][0], 1 + kPairs[p][1], 4};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) t[13 + j + 3 * k] = {0, 1 + j, 5 + k};
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < 6; ++p) t[22 + p + 6 * k] = {1 + kPairs[p][0], 1 + kPairs[p][1], 5 + k};
  return t;
}
// v3abb: (alpha, beta, beta); the beta component runs fastest.
constexpr std::array<Triple, 40> mixed_abb() {
  std::array<Triple, 40> t{};
  t[0] = {0, 4, 4};
  for (int k = 0; k < 3; ++k) t[1 + k] = {0, 4, 5 + k};
  for (int j = 0; j < 3; ++j) t[4 + j] = {1 + j, 4, 4};
  for (int p = 0; p < 6; ++p) t[7 + p] = {0, 5 + kPairs[p][0], 5 + kPairs[p][1]};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) t[13 + k + 3 * j] = {1 + j, 4, 5 + k};
  for (int j = 0; j < 3; ++j)
    for (int p = 0; p < 6; ++p) t[22 + p + 6 * j] = {1 + j, 5 + kPairs[p][0], 5 + kPairs[p][1]};
  return t;
}

inline constexpr std::array<Pair, 10> kV2aa = same2(0), kV2bb = same2(4);
inline constexpr std::array<Pair, 16> kV2ab = mixed2();
inline constexpr std::array<Triple, 20> kV3aaa = same3(0), kV3bbb = same3(4);
inline constexpr std::array<Triple, 40> kV3aab = mixed_aab(), kV3abb = mixed_abb();

}  // namespace qv::layout
