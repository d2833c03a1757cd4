// The rotation space's building blocks against central differences: the
// orbitals rotated by C (1 + e K), K the antisymmetric generator a rotation
// vector defines, give densities quadratic in e, so the central difference
// is their exact first derivative; the projection is half the derivative of
// tr(G P) + tr(Gs Ds) along each rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/single_process/rotation_space.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int kN = 6;
using Vec = std::vector<double>;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// An orthonormal set of kN orbitals (Gram-Schmidt of random vectors).
Vec orbitals(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(kN * kN);
  for (double& x : C) x = u(g);
  for (int k = 0; k < kN; ++k) {
    for (int j = 0; j < k; ++j) {
      double d = 0.0;
      for (int i = 0; i < kN; ++i) d += C[i + kN * k] * C[i + kN * j];
      for (int i = 0; i < kN; ++i) C[i + kN * k] -= d * C[i + kN * j];
    }
    double r = 0.0;
    for (int i = 0; i < kN; ++i) r += C[i + kN * k] * C[i + kN * k];
    for (int i = 0; i < kN; ++i) C[i + kN * k] /= std::sqrt(r);
  }
  return C;
}

Vec packed_random(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec P(kN * (kN + 1) / 2);
  for (double& x : P) x = u(g);
  return P;
}

struct Case {
  const char* name;
  int na, nb, rhf;
};

// The generators of a rotation vector, one kN x kN matrix per orbital set,
// K(u, l) = p(l, u) = -K(l, u), from the layout of the rotation space.
std::vector<Vec> generators(const Vec& p, const VoSpace& s) {
  std::vector<Vec> K(s.rhf ? 1 : 2, Vec(kN * kN, 0.0));
  auto put = [&](Vec& k, int lower0, int nl, int upper0, int nu, const double* b) {
    for (int i = 0; i < nl; ++i)
      for (int a = 0; a < nu; ++a) {
        k[(upper0 + a) + kN * (lower0 + i)] += b[i * nu + a];
        k[(lower0 + i) + kN * (upper0 + a)] -= b[i * nu + a];
      }
  };
  if (s.rhf) {
    const double* b = p.data();
    put(K[0], 0, s.nc, s.nc, s.ns, b);
    b += s.nc * s.ns;
    put(K[0], 0, s.nc, s.nc + s.ns, s.nv, b);
    b += s.nc * s.nv;
    put(K[0], s.nc, s.ns, s.nc + s.ns, s.nv, b);
  } else {
    put(K[0], 0, s.na, s.na, kN - s.na, p.data());
    put(K[1], 0, s.nb, s.nb, kN - s.nb, p.data() + s.na * (kN - s.na));
  }
  return K;
}

// Full densities P, Ds (kN x kN) of orbitals C.
void densities(const Vec& C, const VoSpace& s, Vec& P, Vec& Ds) {
  P.assign(kN * kN, 0.0), Ds.assign(kN * kN, 0.0);
  auto add = [&](const double* c, int first, int count, double wp, double ws) {
    for (int k = first; k < first + count; ++k)
      for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
          const double x = c[i + kN * k] * c[j + kN * k];
          P[i + kN * j] += wp * x, Ds[i + kN * j] += ws * x;
        }
  };
  if (s.rhf) {
    add(C.data(), 0, s.nc, 2.0, 0.0);
    add(C.data(), s.nc, s.ns, 1.0, s.na > s.nb ? 1.0 : -1.0);
  } else {
    add(C.data(), 0, s.na, 1.0, 1.0);
    add(C.data() + kN * kN, 0, s.nb, 1.0, -1.0);
  }
}

// Orbitals C (1 + e K) per set.
Vec rotated(const Vec& C, const std::vector<Vec>& K, double e) {
  Vec R = C;
  for (size_t set = 0; set < K.size(); ++set)
    for (int k = 0; k < kN; ++k)
      for (int i = 0; i < kN; ++i) {
        double x = 0.0;
        for (int u = 0; u < kN; ++u) x += C[set * kN * kN + i + kN * u] * K[set][u + kN * k];
        R[set * kN * kN + i + kN * k] += e * x;
      }
  return R;
}

double full_of(const Vec& P, int i, int j) { return i >= j ? P[i * (i + 1) / 2 + j] : P[j * (j + 1) / 2 + i]; }

const Case kCases[] = {
    {"restricted closed shell", 3, 3, 1},
    {"restricted open shell, alpha excess", 4, 2, 1},
    {"unrestricted", 4, 2, 0},
    {"unrestricted without beta electrons", 2, 0, 0},
};

TEST(QmRotationSpace, CountsOfTheForms) {
  EXPECT_EQ(qm_vo_space(6, 3, 3, 1).nrot, 9);             // nc nv
  EXPECT_EQ(qm_vo_space(6, 4, 2, 1).nrot, 2 * 2 + 2 * 2 + 2 * 2);  // sc, vc, vs
  EXPECT_EQ(qm_vo_space(6, 4, 2, 0).nrot, 4 * 2 + 2 * 4);
  const VoSpace s = qm_vo_space(6, 2, 4, 1);  // beta excess: still closed, open, virtual
  EXPECT_EQ(s.nc, 2);
  EXPECT_EQ(s.ns, 2);
  EXPECT_EQ(s.nv, 2);
}

TEST(QmRotationSpace, DensityPairIsTheDerivativeUnderRotation) {
  arena();
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, c.rhf);
    Vec C = orbitals(g);
    if (!c.rhf) {
      const Vec Cb = orbitals(g);
      C.insert(C.end(), Cb.begin(), Cb.end());
    }
    Vec p(s.nrot);
    for (double& x : p) x = u(g);
    Vec dP(kN * (kN + 1) / 2), dDs(dP.size());
    qm_vo_density(dP.data(), dDs.data(), p.data(), C.data(), s);
    const auto K = generators(p, s);
    const double e = 1e-3;
    Vec Pp, Sp, Pm, Sm;
    densities(rotated(C, K, e), s, Pp, Sp);
    densities(rotated(C, K, -e), s, Pm, Sm);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j <= i; ++j) {
        EXPECT_NEAR(full_of(dP, i, j), (Pp[i + kN * j] - Pm[i + kN * j]) / (2 * e), 1e-9);
        EXPECT_NEAR(full_of(dDs, i, j), (Sp[i + kN * j] - Sm[i + kN * j]) / (2 * e), 1e-9);
      }
  }
}

TEST(QmRotationSpace, ProjectionIsHalfTheEnergyDerivative) {
  arena();
  std::mt19937 g(11);
  for (const Case& c : kCases) {
    for (const bool spin : {true, false}) {
      SCOPED_TRACE(c.name);
      const VoSpace s = qm_vo_space(kN, c.na, c.nb, c.rhf);
      Vec C = orbitals(g);
      if (!c.rhf) {
        const Vec Cb = orbitals(g);
        C.insert(C.end(), Cb.begin(), Cb.end());
      }
      const Vec G = packed_random(g), Gs = packed_random(g);
      Vec q(s.nrot, 0.25);  // the projection adds
      qm_vo_project(q.data(), G.data(), spin ? Gs.data() : nullptr, C.data(), s);
      auto energy = [&](const Vec& R) {
        Vec P, Ds;
        densities(R, s, P, Ds);
        double E = 0.0;
        for (int i = 0; i < kN; ++i)
          for (int j = 0; j < kN; ++j)
            E += full_of(G, i, j) * P[i + kN * j] + (spin ? full_of(Gs, i, j) * Ds[i + kN * j] : 0.0);
        return E;
      };
      const double e = 1e-3;
      for (int64_t k = 0; k < s.nrot; ++k) {
        Vec p(s.nrot, 0.0);
        p[k] = 1.0;
        const auto K = generators(p, s);
        const double d = (energy(rotated(C, K, e)) - energy(rotated(C, K, -e))) / (2 * e);
        EXPECT_NEAR(q[k] - 0.25, 0.5 * d, 1e-9) << "rotation " << k;
      }
    }
  }
}

}  // namespace
}  // namespace qv
