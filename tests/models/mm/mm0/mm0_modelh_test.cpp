// MM0 sub-model h with the shipped data/mm0_h0.lib against the explicit H0
// model Hessian of theory H0: water, hydrogen peroxide and ammonia; zeros
// without a Hessian; a single atom; the buffer overwritten.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_request.hpp"

namespace qv {
namespace {

// The arena must exist before memm takes the block from it; the caller gives the block back with
// arena_free.
unsigned char* shipped() {
  mm0_test_arena();
  auto* b = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
  FILE* f = std::fopen(QV_DATA_DIR "/mm0_h0.lib", "r");
  EXPECT_NE(f, nullptr);
  mm0_input(f, "mm0data", b);
  std::fclose(f);
  return b;
}

// Outputs are set to fill first, so with a nonzero fill the exact zeros below prove that E, g and
// mu[2] were overwritten. The returned H is the packed lower triangle, 45 entries for water with K
// = 9.
std::vector<double> hessian_h(const unsigned char* b, const std::vector<double>& x, const std::vector<int32_t>& z,
                              double fill) {
  const int n = static_cast<int>(z.size());
  const int K = 3 * n;
  std::vector<double> H(K * (K + 1) / 2, fill), g(K, fill);
  double E = fill, mu[3] = {fill, fill, fill};
  Mm0Request q;
  q.energy = &E;
  q.dipole = mu;
  q.gradient = g.data();
  q.hessian = H.data();
  q.xyz = x.data();
  q.z = z.data();
  q.block = b;
  q.n = n;
  mm0_energy_1p(q);
  EXPECT_EQ(E, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(mu[2], 0.0);
  return H;
}

// x holds three coordinates per atom, in the order of z.
struct Molecule {
  const char* name;
  std::vector<double> x;
  std::vector<int32_t> z;
};

TEST(Mm0ModelH, ShippedParametersGiveTheH0Hessian) {
  unsigned char* b = shipped();
  // The header holds the letter sub-model h as eq = -2.
  EXPECT_EQ(mm0_header(b)->eq, -2);
  EXPECT_EQ(mm0_header(b)->ntypes, 102);
  const Molecule mols[] = {
      {"water", {0, -0.143225816552, 0, 1.638036840407, 1.136548822547, 0, -1.638036840407, 1.136548822547, 0}, {8, 1, 1}},
      {"hydrogen peroxide",
       {0, 1.3712, -0.1003, 0, -1.3712, -0.1003, 1.6174, 1.7417, 0.8023, -1.6174, -1.7417, 0.8023},
       {8, 8, 1, 1}},
      {"ammonia",
       {0, 0, 0.2222, 0, 1.7707, -0.5183, 1.5335, -0.8854, -0.5183, -1.5335, -0.8854, -0.5183},
       {7, 1, 1, 1}},
  };
  for (const Molecule& m : mols) {
    const int n = static_cast<int>(m.z.size()), K = 3 * n;
    // H starts at 7 and R at 0, which exposes a kernel that adds to its buffer: the entries of H
    // would then be off by 7.
    const std::vector<double> H = hessian_h(b, m.x, m.z, 7.0);
    std::vector<double> R(K * (K + 1) / 2, 0.0);
    mm_H0_n2(R.data(), m.x.data(), m.z.data(), n);
    double big = 0, diff = 0;
    for (size_t k = 0; k < H.size(); ++k) {
      big = std::fmax(big, std::fabs(R[k]));
      diff = std::fmax(diff, std::fabs(H[k] - R[k]));
    }
    // Guards the comparison below, since two all-zero matrices would also give diff = 0.
    EXPECT_GT(big, 0.01) << m.name;
    EXPECT_LT(diff, 1e-14) << m.name;
  }
  // One atom: the zero block.
  for (double v : hessian_h(b, {0.1, 0.2, 0.3}, {6}, 3.0)) EXPECT_EQ(v, 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
