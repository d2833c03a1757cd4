// Random fit records for the fitted-model tests: a pair block whose every
// key holds as many records as the two elements' shells need (counted from
// the local-frame containers, independently of the builders), symmetric
// where the keys' charge distributions name the same sets, and one-centre
// blocks with the parameter counts of their classes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/local_frame/three_centre_blocks.hpp"

namespace qv::test {

struct Degrees {
  int Lo_a, Lo_b, Lv_a, Lv_b;
  int n() const {
    const auto nset = [](int L) { return L < 0 ? 0 : (L + 1) * (L + 1); };
    return nset(Lo_a) + nset(Lo_b) + nset(Lv_a) + nset(Lv_b);
  }
};

// A pair block whose every key holds as many random records as its shells
// need (one exponent per key, the iijj keys with a tail). A key whose two
// charge distributions name the same sets must be symmetric under their
// exchange, as fits of real elements are: its coefficients are averaged
// with their images under that exchange (the v-container writes the
// exchanged block over a block that is its own image, the u-container reads
// the exchanged values back).
inline std::vector<unsigned char> pair_block(const Degrees& d, std::mt19937& g, bool empty = false) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<unsigned char> b(amd::kPairBytes, 0);
  if (empty) return b;
  const int L[4] = {d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b};
  std::vector<double> zeros(7000, 0.0), scratch(7000), back(7000);
  for (int key = 0; key < amd::kPairKeys; ++key) {
    const char* name = amd::kPairKey[key].name;
    int count = 0, set[4] = {0, 0, 0, 0}, cut = -1, flags[3] = {1, 1, 1};
    if (key < amd::kSfKeys) {
      // s and f keys: classes and atoms of the two sets; two atoms (one value
      // per |m|), or one atom in the field of the other (one value per
      // coupled degree, symmetric when the classes agree).
      const int a = (name[1] == 'v' ? 2 : 0) + (name[3] == 'j' ? 1 : 0);
      const int b = (name[2] == 'v' ? 2 : 0) + (name[4] == 'j' ? 1 : 0);
      const bool one_atom = name[3] == name[4], symmetric = one_atom && name[1] == name[2];
      if (L[a] >= 0 && L[b] >= 0)
        count = am_vllij(scratch.data(), zeros.data(), L[a], L[b], one_atom ? L[a] + L[b] : -1, symmetric ? 0 : 1);
    } else {
      for (int x = 0; x < 4; ++x) set[x] = (name[1 + x] == 'v' ? 2 : 0) + (name[5 + x] == 'j' ? 1 : 0);
      const bool same = name[5] == name[6] && name[6] == name[7] && name[7] == name[8];
      const bool iijj = name[5] == name[6] && name[7] == name[8] && name[5] != name[7];
      cut = (same || iijj) ? L[set[0]] + L[set[1]] + L[set[2]] + L[set[3]] : -1;
      flags[0] = set[0] == set[1] ? 0 : 1;
      flags[1] = set[2] == set[3] ? 0 : 1;
      flags[2] = (set[0] == set[2] && set[1] == set[3]) ? 0 : 1;
      if (L[set[0]] >= 0 && L[set[1]] >= 0 && L[set[2]] >= 0 && L[set[3]] >= 0)
        count = am_vllllij(scratch.data(), zeros.data(), L[set[0]], L[set[1]], L[set[2]], L[set[3]], cut, flags[0],
                           flags[1], flags[2]);
    }
    EXPECT_LE(count, amd::kPairKey[key].capacity) << name;
    amd::set_i(b.data(), amd::kPairCounts + 4 * key, count);
    const double a = 1.0 + 0.3 * u(g);
    std::vector<double> c0(count), c1(count);
    for (int k = 0; k < count; ++k) c0[k] = (key < 4 ? 0.3 : 0.1) * u(g), c1[k] = 0.05 * u(g);
    if (key >= amd::kSfKeys && flags[2] == 0 && count > 0)
      for (std::vector<double>* c : {&c0, &c1}) {
        std::fill(scratch.begin(), scratch.end(), 0.0);
        am_vllllij(scratch.data(), c->data(), L[set[0]], L[set[1]], L[set[2]], L[set[3]], cut, flags[0], flags[1],
                   flags[2]);
        am_ullllij(back.data(), scratch.data(), L[set[0]], L[set[1]], L[set[2]], L[set[3]], cut, flags[0], flags[1],
                   flags[2]);
        for (int k = 0; k < count; ++k) (*c)[k] = 0.5 * ((*c)[k] + back[k]);
      }
    for (int k = 0; k < count; ++k) {
      AmPairFit f{};
      f.n = 2;
      f.a = a;
      f.c[0] = c0[k];
      f.c[1] = c1[k];
      f.m = amd::kPairKey[key].mq ? 1 + k % 2 : 0;
      f.q = amd::kPairKey[key].mq ? 0.2 * u(g) : 0.0;
      am_store_pair_fit(b.data() + amd::region(key) + amd::kFitBytes * k, f);
    }
  }
  return b;
}

// A one-centre block with the parameter counts its classes need.
inline std::vector<unsigned char> one_centre(int Lo, int Lv, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<unsigned char> b(amd::kOneCentreBytes, 0);
  std::vector<double> zeros(7000, 0.0), scratch(7000);
  const bool virt[6][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}};
  const int flags[6][3] = {{0, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0}};
  for (int c = 0; c < 6; ++c) {
    int L[4];
    for (int i = 0; i < 4; ++i) L[i] = virt[c][i] ? Lv : Lo;
    int count = 0;
    if (*std::min_element(L, L + 4) >= 0)
      count = am_vlllli(scratch.data(), zeros.data(), L[0], L[1], L[2], L[3], flags[c][0], flags[c][1], flags[c][2]);
    const amd::OneCentreKey& k = amd::kOneCentreKey[3 + c];
    EXPECT_LE(count, k.capacity);
    amd::set_i(b.data(), amd::kOneCentreCounts + 4 * (3 + c), count);
    for (int i = 0; i < count; ++i) amd::set_d(b.data(), k.offset + 8 * i, (c == 0 ? 0.6 : 0.1) * u(g));
  }
  return b;
}

// A triple block: every table holds as many records (2 x 2 x 2 terms) as
// the shells of the pair need.
inline std::vector<unsigned char> triple_block(const Degrees& d, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<unsigned char> b(amd::kTripleBytes, 0);
  std::vector<double> zeros(2000, 0.0), scratch(2000);
  const int La[4] = {d.Lo_a, d.Lv_a, d.Lo_a, d.Lv_a}, Lb[4] = {d.Lo_b, d.Lo_b, d.Lv_b, d.Lv_b};
  for (int r = 0; r < amd::kTripleRegions; ++r) {
    const int count = La[r] >= 0 && Lb[r] >= 0 ? am_vllijk(scratch.data(), zeros.data(), La[r], Lb[r], 1.0) : 0;
    amd::set_i(b.data(), amd::kTripleCounts + 4 * r, count);
    for (int k = 0; k < count; ++k) {
      AmTripleFit f{};
      f.n[0] = f.n[1] = f.n[2] = 2;
      f.a[0] = 0.5;
      f.a[1] = 0.7;
      for (int i = 0; i < 8; ++i) f.c[i] = 0.05 * u(g);
      am_store_triple_fit(b.data() + amd::triple_region(r) + amd::kTripleFitBytes * k, f);
    }
  }
  return b;
}

}  // namespace qv::test
