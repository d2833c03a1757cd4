// Valence model Hessian for the path drivers: a spring on every atom pair
// closer than 10 bohr and a bending spring on every angle whose two arms are
// shorter than 10 bohr (the two components of a linear bend when the angle
// is within asin(0.1) of straight), each k b b^T with k the element-pair
// force constant hbond and b the first derivatives of the coordinate, plus
// 0.001 on the diagonal. No torsions, no non-bonded terms.
// Tested by tests/geometry/drivers/model_hessian_guess_test.cpp.
#include <cmath>
#include <cstdint>

#include "geometry/coordinates/internal_coordinates.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kReach = 10.0;     // bohr
constexpr double kFloor = 0.001;    // hartree/bohr^2 on the diagonal
constexpr double kNearlyLinear = 0.1;  // sin of the angle

int64_t at(int64_t p, int64_t q) { return packed_size(p) + q; }

// k b b^T over the atoms of one coordinate (derivatives 3 per atom).
void add_term(double* H, const int* atoms, const double* const* b, int count, double k) {
  for (int i = 0; i < count; ++i)
    for (int j = 0; j <= i; ++j) {
      if (atoms[i] >= atoms[j])
        addH3i3j(H, b[j], b[i], atoms[j], atoms[i], k);
      else
        addH3i3j(H, b[i], b[j], atoms[i], atoms[j], k);
    }
}

}  // namespace

void addH3i3j(double* H, const double* u, const double* v, int a, int b, double k) {
  if (a == b) {
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q <= p; ++q) H[at(3 * a + p, 3 * a + q)] += k * u[p] * u[q];
    return;
  }
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  // Element (3 hi + q, 3 lo + p) receives k u_p v_q for a < b; the block of a
  // later atom a with an earlier b is k u v^T as it stands.
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      if (a < b)
        H[at(3 * hi + q, 3 * lo + p)] += k * u[p] * v[q];
      else
        H[at(3 * hi + p, 3 * lo + q)] += k * u[p] * v[q];
    }
}

void HGuess(double* H, const double* X, const int32_t* Z, int N) {
  const int64_t n = 3 * static_cast<int64_t>(N);
  clear(H, packed_size(n), 0.0);
  for (int64_t i = 0; i < n; ++i) H[at(i, i)] = kFloor;
  double g[4][3];
  const double* b[4] = {g[0], g[1], g[2], g[3]};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < i; ++j) {
      const double r = coord1(X + 3 * i, X + 3 * j);
      if (r > kReach) continue;
      const double k = hbond(Z[j], Z[i], 0, 0, 1, r, 0.0, 0.0);
      coord1x(X + 3 * j, X + 3 * i, g[0], g[1]);
      const int atoms[2] = {j, i};
      add_term(H, atoms, b, 2, k);
    }
  }
  for (int c = 0; c < N; ++c) {
    for (int i = 0; i < N; ++i) {
      if (i == c) continue;
      for (int j = 0; j < i; ++j) {
        if (j == c) continue;
        const double rj = coord1(X + 3 * j, X + 3 * c);
        const double ri = coord1(X + 3 * c, X + 3 * i);
        if (rj > kReach || ri > kReach) continue;
        const double k = hbond(Z[j], Z[c], Z[i], 0, 2, rj, ri, 0.0);
        const double angle = coord2x(X + 3 * j, X + 3 * c, X + 3 * i, g[0], g[1], g[2]);
        const int atoms[3] = {j, c, i};
        if (std::sin(angle) > kNearlyLinear) {
          add_term(H, atoms, b, 3, k);
          continue;
        }
        // Linear: the two components over j-c-i with the axis reference.
        coord4x(X + 3 * j, X + 3 * j, X + 3 * c, X + 3 * i, g[3], g[0], g[1], g[2]);
        add_term(H, atoms, b, 3, k);
        coord5x(X + 3 * j, X + 3 * j, X + 3 * c, X + 3 * i, g[3], g[0], g[1], g[2]);
        add_term(H, atoms, b, 3, k);
      }
    }
  }
}

}  // namespace qv
