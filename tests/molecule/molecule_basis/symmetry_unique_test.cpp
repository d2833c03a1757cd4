// Symmetry-unique atoms and symmetrisation: the whole chain (detection,
// orientation, operations, classes, orbits) on a table of molecules in
// random orientations, exact and perturbed. Orbit offsets are counted by
// hand; the symmetrised coordinates, gradients and Hessians are checked by
// applying every operation of the group and against the group average
// (1/|G|) sum_M of the transformed quantity, the independent definition of
// the totally symmetric part. The diagnostics are checked on geometries
// that do not fit their group.
#include "molecule/molecule_basis/symmetry_unique.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "runtime/arena.hpp"
#include "support/random_frames.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {

// Standard geometries of point_group_test.cpp (bohr, centred).
bool symtest_molecule(int k, std::vector<double>* xyz, std::vector<int32_t>* z);

namespace {

constexpr double kTol = 0.01;

using qv_test::dot3;
using qv_test::random_rotation;
using qv_test::rotated;
using qv_test::times3;

double packed(const std::vector<double>& H, int64_t i, int64_t j) {
  return i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i];
}

// The molecule's group in its standard orientation, with the orbits.
struct Chain {
  int natoms = 0;
  std::vector<double> xyz;  // oriented, representatives snapped by symun
  std::vector<int32_t> z;
  std::string symbol;
  std::vector<double> ops = std::vector<double>(9 * (kSymMaxOps + 1));
  int nops = 0;
  double elements[3 * kSymMaxOps];
  int32_t kinds[kSymMaxOps], cls[kSymMaxOps], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
  int nelements = 0;
  int32_t nonpolar = 0;
  std::vector<double> blocks;
  std::vector<int32_t> map, offsets;
  int orbits = 0;
  int dim() const { return offsets[orbits]; }
};

void run_chain(Chain* c, const std::vector<double>& input, const std::vector<int32_t>& z) {
  c->natoms = static_cast<int>(z.size());
  c->z = z;
  int32_t letter, order, suffix;
  double orient[9 * kSymMaxOrient];
  ASSERT_GT(symdet(&letter, &order, &suffix, orient, z.data(), input.data(), kTol, c->natoms, 20), 0);
  c->symbol = symstr(letter, order, suffix);
  c->xyz = rotated(input, orient);
  double gens[27];
  int32_t nfix;
  const int ng = symmg(gens, &nfix, &c->nonpolar, letter, order < 0 ? 2 : order, suffix);
  ASSERT_GE(ng, 0);
  c->nops = symmm(c->ops.data(), gens, ng);
  ASSERT_GT(c->nops, 0);
  c->nelements = symst(c->elements, c->ops.data(), c->kinds, c->cls, c->kind, c->size, c->images, c->nops);
  ASSERT_GE(c->nelements, 0);
  c->blocks.assign(9 * c->natoms, -7.0);
  c->map.assign(c->natoms, -7);
  c->offsets.assign(3 * c->natoms + 1, -7);
  c->orbits = symun(c->blocks.data(), c->map.data(), c->offsets.data(), c->xyz.data(), z.data(), c->ops.data(), kTol,
                    c->elements, c->kinds, c->cls, c->images, c->nops, c->nelements, c->nonpolar, c->natoms);
  ASSERT_GT(c->orbits, 0);
}

// B as a dense 3N x dim matrix, B[r][col] at r * dim + col.
std::vector<double> dense_b(const Chain& c) {
  const int n = c.dim();
  std::vector<double> B(3 * c.natoms * n, 0.0);
  for (int a = 0; a < c.natoms; ++a) {
    const int u = c.map[a], d = c.offsets[u + 1] - c.offsets[u];
    for (int t = 0; t < d; ++t) {
      for (int k = 0; k < 3; ++k) B[(3 * a + k) * n + c.offsets[u] + t] = c.blocks[9 * a + 3 * t + k];
    }
  }
  return B;
}

// perm[op][a]: the atom onto which operation op maps atom a (within tol).
std::vector<std::vector<int>> permutations(const Chain& c, const std::vector<double>& x, double tol) {
  std::vector<std::vector<int>> perm(c.nops, std::vector<int>(c.natoms, -1));
  for (int op = 0; op < c.nops; ++op) {
    for (int a = 0; a < c.natoms; ++a) {
      double img[3];
      times3(img, &x[3 * a], &c.ops[9 * op]);
      for (int b = 0; b < c.natoms; ++b) {
        const double* p = &x[3 * b];
        const double d2 =
            (img[0] - p[0]) * (img[0] - p[0]) + (img[1] - p[1]) * (img[1] - p[1]) + (img[2] - p[2]) * (img[2] - p[2]);
        if (c.z[b] == c.z[a] && d2 <= tol * tol) perm[op][a] = b;
      }
    }
  }
  return perm;
}

// (1/|G|) sum over operations of the vector moved by each: (R_M v)_{pi(a)} = v_a M.
std::vector<double> group_average(const Chain& c, const std::vector<std::vector<int>>& perm,
                                  const std::vector<double>& v) {
  std::vector<double> avg(v.size(), 0.0);
  for (int op = 0; op < c.nops; ++op) {
    for (int a = 0; a < c.natoms; ++a) {
      double img[3];
      times3(img, &v[3 * a], &c.ops[9 * op]);
      for (int k = 0; k < 3; ++k) avg[3 * perm[op][a] + k] += img[k] / c.nops;
    }
  }
  return avg;
}

// Symmetric part B B^T v of a Cartesian vector.
std::vector<double> symmetrised(const Chain& c, const std::vector<double>& v) {
  std::vector<double> s(c.dim(), 0.0), out(v.size(), 0.0);
  symm_g(s.data(), v.data(), c.blocks.data(), c.map.data(), c.offsets.data(), c.natoms);
  symm_x(out.data(), s.data(), c.blocks.data(), c.map.data(), c.offsets.data(), c.natoms);
  return out;
}

class SymUnique : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_F(SymUnique, SiteOfAPoint) {
  // C2v elements in class order: the z axis, the normals y and x.
  const double elements[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  const int32_t kinds[3] = {2, -1, -1};
  double p[3] = {0.005, 0.0, 2.0};
  const double len = std::sqrt(dot3(p, p));
  EXPECT_EQ(symkx(p, elements, kinds, 3, 0, kTol), 0);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_NEAR(p[2], len, 1e-15);  // the distance from the origin is kept
  double q[3] = {0.003, 0.0, -2.0};
  EXPECT_EQ(symkx(q, elements, kinds, 3, 0, kTol), 0);
  EXPECT_LT(q[2], 0.0);
  double r[3] = {0.5, 0.004, 1.0};
  EXPECT_EQ(symkx(r, elements, kinds, 3, 0, kTol), 1);
  EXPECT_EQ(r[0], 0.5);
  EXPECT_NEAR(r[1], 0.0, 1e-18);
  double s[3] = {0.5, 0.3, 1.0};
  EXPECT_EQ(symkx(s, elements, kinds, 3, 0, kTol), -1);
  EXPECT_EQ(s[1], 0.3);
  // At the origin: a polar group keeps the point on its first element, a
  // non-polar group fixes it.
  double o[3] = {0.001, 0.0, 0.0};
  EXPECT_EQ(symkx(o, elements, kinds, 3, 0, kTol), 0);
  double o2[3] = {0.001, 0.002, 0.0};
  EXPECT_EQ(symkx(o2, elements, kinds, 3, 1, kTol), -3);
  EXPECT_EQ(o2[0], 0.0);
  EXPECT_EQ(o2[1], 0.0);
  double none[3] = {0.2, 0.3, 0.4};
  EXPECT_EQ(symkx(none, elements, kinds, 0, 1, kTol), -1);
}

struct OrbitCase {
  int k;
  const char* name;
  const char* symbol;
  int nops;
  std::vector<int32_t> offsets;
};

TEST_F(SymUnique, OrbitsAndSymmetrisation) {
  const std::vector<OrbitCase> cases = {
      {0, "water", "C2v", 4, {0, 1, 3}},
      {1, "ammonia", "C3v", 6, {0, 1, 3}},
      {2, "methane", "Td", 24, {0, 0, 1}},
      {3, "benzene", "D6h", 24, {0, 1, 2}},
      {4, "ethane", "D3d", 12, {0, 1, 3}},
      {5, "allene", "D2d", 8, {0, 0, 1, 3}},
      {6, "SF6", "Oh", 48, {0, 0, 1}},
      {7, "C60", "Ih", 120, {0, 2}},
      {8, "HCN", "C*v", 4, {0, 1, 2, 3}},
      {9, "N2", "D*h", 8, {0, 1}},
      {10, "general", "C1", 1, {0, 3, 6, 9, 12, 15}},
      {11, "inversion", "Ci", 2, {0, 3, 6, 9}},
      {12, "ethylene", "D2h", 8, {0, 1, 3}},
  };
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const OrbitCase& oc : cases) {
    std::vector<double> xyz;
    std::vector<int32_t> z;
    ASSERT_TRUE(symtest_molecule(oc.k, &xyz, &z));
    for (int trial = 0; trial < 3; ++trial) {
      const std::string what = std::string(oc.name) + " trial " + std::to_string(trial);
      std::vector<double> x = xyz;
      if (trial > 0) {
        double R[9];
        random_rotation(R, rng);
        x = rotated(xyz, R);
      }
      const double amplitude = trial > 1 ? 1e-4 : 0.0;
      if (amplitude > 0) {
        for (double& v : x) v += amplitude * u(rng) / std::sqrt(3.0);
        double c[3] = {0, 0, 0};
        for (size_t a = 0; a < z.size(); ++a) {
          for (int k = 0; k < 3; ++k) c[k] += x[3 * a + k] / z.size();
        }
        for (size_t a = 0; a < z.size(); ++a) {
          for (int k = 0; k < 3; ++k) x[3 * a + k] -= c[k];
        }
      }
      Chain c;
      run_chain(&c, x, z);
      if (HasFatalFailure()) return;
      ASSERT_EQ(c.symbol, oc.symbol) << what;
      ASSERT_EQ(c.nops, oc.nops) << what;
      ASSERT_EQ(c.orbits + 1, static_cast<int>(oc.offsets.size())) << what;
      for (int i = 0; i <= c.orbits; ++i) EXPECT_EQ(c.offsets[i], oc.offsets[i]) << what << " offset " << i;
      // Orbits numbered by their first atom; an orbit holds one type.
      std::vector<int> first(c.orbits, -1);
      for (int a = 0; a < c.natoms; ++a) {
        const int o = c.map[a];
        ASSERT_TRUE(o >= 0 && o < c.orbits) << what;
        if (first[o] < 0) {
          EXPECT_TRUE(o == 0 || first[o - 1] >= 0) << what;
          first[o] = a;
        }
        EXPECT_EQ(z[a], z[first[o]]) << what;
      }
      const int n = c.dim(), N = 3 * c.natoms;

      // Columns of all blocks together are orthonormal.
      const std::vector<double> B = dense_b(c);
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          double s = 0;
          for (int r = 0; r < N; ++r) s += B[r * n + i] * B[r * n + j];
          EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << what << " " << i << "," << j;
        }
      }

      // Symmetrised coordinates: close to the input, mapped onto themselves
      // by every operation; unchanged for an exactly symmetric input.
      const std::vector<double> xs = symmetrised(c, c.xyz);
      double moved = 0;
      for (int a = 0; a < c.natoms; ++a) {
        moved = std::max(moved, std::sqrt((xs[3 * a] - c.xyz[3 * a]) * (xs[3 * a] - c.xyz[3 * a]) +
                                          (xs[3 * a + 1] - c.xyz[3 * a + 1]) * (xs[3 * a + 1] - c.xyz[3 * a + 1]) +
                                          (xs[3 * a + 2] - c.xyz[3 * a + 2]) * (xs[3 * a + 2] - c.xyz[3 * a + 2])));
      }
      // The frame itself is found from perturbed atoms, so far atoms may move
      // a few times the perturbation; all well below the tolerance.
      EXPECT_LT(moved, amplitude > 0 ? 10 * amplitude : 1e-12) << what;
      const std::vector<std::vector<int>> perm = permutations(c, xs, 1e-10);
      for (int op = 0; op < c.nops; ++op) {
        for (int a = 0; a < c.natoms; ++a) ASSERT_GE(perm[op][a], 0) << what << " operation " << op << " atom " << a;
      }
      const std::vector<double> xa = group_average(c, perm, xs);
      for (int r = 0; r < N; ++r) EXPECT_NEAR(xa[r], xs[r], 1e-12) << what;

      // A random gradient: its symmetric part is the group average and is
      // invariant, g'_{pi(a)} = g'_a M.
      std::vector<double> g(N);
      for (double& v : g) v = u(rng);
      const std::vector<double> gs = symmetrised(c, g), ga = group_average(c, perm, g);
      for (int r = 0; r < N; ++r) EXPECT_NEAR(gs[r], ga[r], 1e-12) << what;
      for (int op = 0; op < c.nops; ++op) {
        for (int a = 0; a < c.natoms; ++a) {
          double img[3];
          times3(img, &gs[3 * a], &c.ops[9 * op]);
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(img[k], gs[3 * perm[op][a] + k], 1e-12) << what;
        }
      }
      // symm_g then symm_x is a projector.
      const std::vector<double> gss = symmetrised(c, gs);
      for (int r = 0; r < N; ++r) EXPECT_NEAR(gss[r], gs[r], 1e-12) << what;

      // A random Hessian: symm_H against the slow reference and the dense
      // B^T H B; B Hs B^T invariant, H'_{ab} = M H'_{pi(a) pi(b)} M^T.
      std::vector<double> H(static_cast<size_t>(N) * (N + 1) / 2);
      for (double& v : H) v = u(rng);
      std::vector<double> Hs(static_cast<size_t>(n) * (n + 1) / 2, 0.0), Ht(Hs.size(), -9.0);
      symm_H(Hs.data(), H.data(), c.blocks.data(), c.map.data(), c.offsets.data(), c.natoms);
      symm_H_test(Ht.data(), H.data(), c.blocks.data(), c.map.data(), c.offsets.data(), c.natoms);
      std::vector<double> HB(static_cast<size_t>(N) * n, 0.0);
      for (int r = 0; r < N; ++r) {
        for (int j = 0; j < n; ++j) {
          double s = 0;
          for (int k = 0; k < N; ++k) s += packed(H, r, k) * B[k * n + j];
          HB[r * n + j] = s;
        }
      }
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
          double s = 0;
          for (int r = 0; r < N; ++r) s += B[r * n + i] * HB[r * n + j];
          EXPECT_NEAR(Hs[i * (i + 1) / 2 + j], s, 1e-12) << what;
          EXPECT_NEAR(Ht[i * (i + 1) / 2 + j], s, 1e-12) << what;
        }
      }
      if (c.natoms > 20) continue;  // the dense invariance check below is quartic
      std::vector<double> Hp(static_cast<size_t>(N) * N, 0.0);
      for (int r = 0; r < N; ++r) {
        for (int q = 0; q < N; ++q) {
          double s = 0;
          for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) s += B[r * n + i] * packed(Hs, i, j) * B[q * n + j];
          }
          Hp[r * N + q] = s;
        }
      }
      for (int op = 0; op < c.nops; ++op) {
        const double* M = &c.ops[9 * op];
        for (int a = 0; a < c.natoms; ++a) {
          for (int b = 0; b < c.natoms; ++b) {
            const int pa = perm[op][a], pb = perm[op][b];
            for (int i = 0; i < 3; ++i) {
              for (int j = 0; j < 3; ++j) {
                double s = 0;
                for (int k = 0; k < 3; ++k) {
                  for (int l = 0; l < 3; ++l) s += M[3 * i + k] * Hp[(3 * pa + k) * N + 3 * pb + l] * M[3 * j + l];
                }
                EXPECT_NEAR(Hp[(3 * a + i) * N + 3 * b + j], s, 1e-12) << what << " operation " << op;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(SymUnique, WaterBlocks) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(0, &xyz, &z));
  Chain c;
  run_chain(&c, xyz, z);
  ASSERT_EQ(c.orbits, 2);
  EXPECT_EQ(c.map[0], 0);
  EXPECT_EQ(c.map[1], 1);
  EXPECT_EQ(c.map[2], 1);
  // Oxygen: the unit z axis; hydrogens: two vectors of length 1/sqrt(2).
  EXPECT_EQ(c.blocks[0], 0.0);
  EXPECT_EQ(c.blocks[1], 0.0);
  EXPECT_NEAR(std::fabs(c.blocks[2]), 1.0, 1e-15);
  for (int k = 3; k < 9; ++k) EXPECT_EQ(c.blocks[k], 0.0);
  for (int a = 1; a < 3; ++a) {
    for (int t = 0; t < 2; ++t) {
      const double* v = &c.blocks[9 * a + 3 * t];
      EXPECT_NEAR(dot3(v, v), 0.5, 1e-15);
    }
    for (int k = 6; k < 9; ++k) EXPECT_EQ(c.blocks[9 * a + k], 0.0);
  }
}

// A planar Cs frame with an atom on its centroid: the point names no in-plane
// direction there, so the frame completion supplies one.
TEST_F(SymUnique, AtomAtTheOriginOfCs) {
  const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 0, 2, 0, -1, -2, 0};
  const std::vector<int32_t> z = {1, 2, 3, 4};
  Chain c;
  run_chain(&c, xyz, z);
  ASSERT_EQ(c.symbol, "Cs");
  ASSERT_EQ(c.orbits, 4);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(c.offsets[i], 2 * i);
  for (double v : c.blocks) EXPECT_TRUE(std::isfinite(v));
  const double* b = &c.blocks[0];
  EXPECT_NEAR(dot3(b, b), 1.0, 1e-15);
  EXPECT_NEAR(dot3(b + 3, b + 3), 1.0, 1e-15);
  EXPECT_NEAR(dot3(b, b + 3), 0.0, 1e-15);
  // Both directions lie in the mirror plane z = 0 of the standard frame.
  EXPECT_NEAR(b[2], 0.0, 1e-15);
  EXPECT_NEAR(b[5], 0.0, 1e-15);
  const std::vector<double> xs = symmetrised(c, c.xyz);
  for (size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], c.xyz[k], 1e-14);
}

// Operations and elements of a group for the diagnostics.
struct Ops {
  std::vector<double> ops = std::vector<double>(9 * (kSymMaxOps + 1));
  int nops = 0, ne = 0;
  int32_t nonpolar = 0;
  double elements[3 * kSymMaxOps];
  int32_t kinds[kSymMaxOps], cls[kSymMaxOps], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
};
Ops group(int letter, int order, int suffix) {
  Ops g;
  double gens[27];
  int32_t nfix;
  const int ng = symmg(gens, &nfix, &g.nonpolar, letter, order, suffix);
  g.nops = symmm(g.ops.data(), gens, ng);
  g.ne = symst(g.elements, g.ops.data(), g.kinds, g.cls, g.kind, g.size, g.images, g.nops);
  return g;
}
// Orbits of the atoms; printed (when not null) receives what symun printed.
int orbits_of(const Ops& g, std::vector<double> xyz, const std::vector<int32_t>& z, std::string* printed) {
  const int n = static_cast<int>(z.size());
  std::vector<double> blocks(9 * n);
  std::vector<int32_t> map(n), offsets(3 * n + 1);
  if (printed != nullptr) testing::internal::CaptureStdout();
  const int r = symun(blocks.data(), map.data(), offsets.data(), xyz.data(), z.data(), g.ops.data(), kTol, g.elements,
                      g.kinds, g.cls, g.images, g.nops, g.ne, g.nonpolar, n);
  if (printed != nullptr) *printed = testing::internal::GetCapturedStdout();
  return r;
}

TEST_F(SymUnique, GeometriesThatMissTheGroup) {
  std::string out;
  // C8: a point 1.2 tol from the axis is on no element, but its neighbouring
  // images lie closer than tol and merge.
  const Ops c8 = group('C', 8, 0);
  EXPECT_EQ(orbits_of(c8, {1.2 * kTol, 0, 0.5}, {1}, &out), -1);
  EXPECT_EQ(out, " nu=8,4\n");
  // C2v: a hydrogen in the plane yz whose partner is missing.
  const Ops c2v = group('C', 2, 'v');
  EXPECT_EQ(orbits_of(c2v, {0, 0, 0.2, 0, 1.4, -0.9}, {8, 1}, &out), -1);
  EXPECT_EQ(out, "ir:      1     -1\n");
  // A like atom nearer to the representative's snapped position than the
  // representative itself takes its image and leaves it without an orbit.
  EXPECT_EQ(orbits_of(c2v, {0.005, 0, 1.0, 0, 0, 1.001}, {1, 1}, &out), -1);
  EXPECT_EQ(out, "m:     -1      0\n");
  // The same pair told apart by type is fine.
  EXPECT_EQ(orbits_of(c2v, {0.005, 0, 1.0, 0, 0, 1.001}, {1, 2}, &out), 2);
  EXPECT_EQ(out, "");
  // No atoms: no orbits.
  EXPECT_EQ(orbits_of(c2v, {}, {}, &out), 0);
}

TEST_F(SymUnique, OperationCountOutOfRangeStops) {
  Ops c2v = group('C', 2, 'v');
  c2v.nops = 0;
  QV_EXPECT_STOP(orbits_of(c2v, {0, 0, 1}, {1}, nullptr), "symun: 0 operations, 1 to 120 allowed");
  c2v.nops = 121;
  QV_EXPECT_STOP(orbits_of(c2v, {0, 0, 1}, {1}, nullptr), "symun: 121 operations, 1 to 120 allowed");
}

TEST_F(SymUnique, ReferenceHessianReleasesItsWorkingRoom) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(1, &xyz, &z));
  Chain c;
  run_chain(&c, xyz, z);
  const int N = 3 * c.natoms, n = c.dim();
  std::vector<double> H(N * (N + 1) / 2, 0.25), Hs(n * (n + 1) / 2);
  void* before = memm(nullptr, 64, 1);
  arena_free(before);
  symm_H_test(Hs.data(), H.data(), c.blocks.data(), c.map.data(), c.offsets.data(), c.natoms);
  void* after = memm(nullptr, 64, 1);
  EXPECT_EQ(before, after);
  arena_free(after);
}

}  // namespace
}  // namespace qv
