// The old CI vector carried to new active orbitals against closed forms: the
// two orbitals of one electron pair exchanged (the vector reversed), two
// electrons of one spin exchanged (the sign of the determinant); for
// rotations, the group law (carrying by R2 R1 is carrying by R1, then R2),
// the way back by the transpose, and <S^2>, which a rotation of spatial
// orbitals leaves as it is, in the complete and the level layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/casscf/state_following.hpp"
#include "correlation/casscf/state_spin.hpp"
#include "correlation/casscf/spin_fixture.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

// A random rotation of n orbitals (row-major), a product of plane rotations.
std::vector<double> rotation(int n, std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  std::vector<double> R(int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i) R[int64_t{i} * n + i] = 1.0;
  for (int p = 0; p < n; ++p)
    for (int q = p + 1; q < n; ++q) {
      const double a = u(g), c = std::cos(a), s = std::sin(a);
      for (int j = 0; j < n; ++j) {
        const double x = R[int64_t{p} * n + j], y = R[int64_t{q} * n + j];
        R[int64_t{p} * n + j] = c * x - s * y;
        R[int64_t{q} * n + j] = s * x + c * y;
      }
    }
  return R;
}

std::vector<double> product(const std::vector<double>& A, const std::vector<double>& B, int n) {
  std::vector<double> C(int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) C[int64_t{i} * n + j] += A[int64_t{i} * n + k] * B[int64_t{k} * n + j];
  return C;
}

std::vector<double> transpose(const std::vector<double>& A, int n) {
  std::vector<double> T(A.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) T[int64_t{j} * n + i] = A[int64_t{i} * n + j];
  return T;
}

std::vector<double> unit(int64_t NT, std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(NT);
  double s = 0;
  for (double& x : v) {
    x = u(g);
    s += x * x;
  }
  for (double& x : v) x /= std::sqrt(s);
  return v;
}

TEST(StateFollowing, ExchangedOrbitals) {
  // One alpha and one beta electron, I = rank(beta) 2 + rank(alpha): each
  // determinant (a, b) goes to (1 - a, 1 - b), index 3 - I.
  const std::vector<double> swap = {0, 1, 1, 0};
  const std::vector<double> c = carried_vector({0.1, 0.2, 0.3, std::sqrt(1 - 0.14)}, swap, 4, 1, 1, 2, -1, false);
  const std::vector<double> want = {std::sqrt(1 - 0.14), 0.3, 0.2, 0.1};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], want[i], 1e-14);
  // |1 0| = -|0 1|.
  EXPECT_NEAR(carried_vector({1.0}, swap, 1, 2, 0, 2, -1, false)[0], -1.0, 1e-14);
}

TEST(StateFollowing, Rotations) {
  std::mt19937_64 g(7);
  const int cases[][3] = {{2, 1, 3}, {2, 2, 4}, {3, 2, 5}};
  for (const auto& k : cases) {
    const int na = k[0], nb = k[1], no = k[2];
    const int64_t NT = int64_t{ncomb(no, na)} * ncomb(no, nb);
    const std::vector<double> v = unit(NT, g), R1 = rotation(no, g), R2 = rotation(no, g);
    const std::vector<double> once = carried_vector(v, product(R2, R1, no), NT, na, nb, no, -1, false);
    const std::vector<double> twice =
        carried_vector(carried_vector(v, R1, NT, na, nb, no, -1, false), R2, NT, na, nb, no, -1, false);
    const std::vector<double> back = carried_vector(carried_vector(v, R1, NT, na, nb, no, -1, false),
                                                    transpose(R1, no), NT, na, nb, no, -1, false);
    for (int64_t i = 0; i < NT; ++i) {
      EXPECT_NEAR(once[i], twice[i], 1e-12);
      EXPECT_NEAR(back[i], v[i], 1e-12);
    }
  }
}

class StateFollowingSpin : public CiSpinStore {};

TEST_F(StateFollowingSpin, SpinKept) {
  std::mt19937_64 g(11);
  const int na = 2, nb = 2, no = 4;
  // The triplet and singlet parts of a random vector, each kept.
  const int64_t NA = ncomb(no, na), NT = NA * NA;
  const std::vector<double> r = unit(NT, g);
  for (const double parity : {1.0, -1.0}) {
    std::vector<double> v(NT);
    for (int64_t a = 0; a < NA; ++a)
      for (int64_t b = 0; b < NA; ++b) v[b * NA + a] = r[b * NA + a] + parity * r[a * NA + b];
    const double S2 = spin(v, na, nb, no, -1, false);
    const std::vector<double> R = rotation(no, g);
    EXPECT_NEAR(spin(carried_vector(v, R, NT, na, nb, no, -1, false), na, nb, no, -1, false), S2, 1e-12);
    // The level layout of the full level holds every determinant.
    int64_t NL = 0;
    int32_t MT = 0;
    ciNT_size(na, nb, no, 4, &NL, &MT);
    ASSERT_EQ(NL, NT);
    EXPECT_NEAR(spin(carried_vector(v, R, NT, na, nb, no, 4, true), na, nb, no, 4, true),
                spin(v, na, nb, no, 4, true), 1e-12);
  }
}

}  // namespace
}  // namespace qv
