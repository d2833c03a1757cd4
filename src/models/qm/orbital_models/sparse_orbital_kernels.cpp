// Sparse-orbital kernels. Jacobi angle of an occupied-virtual pair with
// coupling f: (s, c) = sincos12(-f, -(e_i - e_j) / 2); localisation angle of
// a pair: a quarter of atan2(a, b) of the pair quantities of loc4n over the
// atom segments (none when a^2 + b^2 < 2^-96).
// Tests: tests/models/qm/orbital_models/sparse_orbital_kernels_test.cpp.
#include "models/qm/orbital_models/sparse_orbital_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kNoAngle = 0x1p-96;
constexpr int kPasses = 8;

// The angle zeroes the rotated coupling and gives the lower level to orbital i. For f = 0.1, ei =
// -0.5, ej = 0.5 the doubled angle has tangent -0.1 / 0.5, so s is about -0.0985.
void jacobi(double* s, double* c, double f, double ei, double ej) { sincos12(s, c, -f, -0.5 * (ei - ej)); }

// The localisation angle of orbitals u (earlier) and v; false when none.
bool loc_angle(double* s, double* c, const double* u, const double* v, const int32_t* offsets, int natoms) {
  double a = 0.0, b = 0.0;
  loc4n(&a, &b, u, v, offsets, natoms);
  if (a * a + b * b < kNoAngle) return false;
  double s1 = 0.0, c1 = 0.0;
  // Each sincos12 call halves an angle, so two calls make the quarter: a = 1, b = 0 is 90 degrees,
  // then 45, then 22.5.
  sincos12(&s1, &c1, a, b);
  sincos12(s, c, s1, c1);
  return true;
}

// Drop and normalise the m orbitals (master).
void tidy(double* C, const int32_t* offsets, int n, int m, double zc) {
  // Dropping comes first, because removed segments shorten an orbital and the scaling then
  // restores its norm.
  qm_t_zerCnN(C, offsets, n, m, zc);
  qm_t_normCNN(C, n, m);
}

}  // namespace

int qm_t_rotFvo(double* C, double* A, int n, int No, double thr) {
  int count = 0;
  for (int i = 0; i < No; ++i)
    for (int j = No; j < n; ++j) {
      const double f = A[packed_index(j, i)];
      if (std::fabs(f) < thr) continue;
      double s = 0.0, c = 0.0;
      jacobi(&s, &c, f, A[packed_index(i, i)], A[packed_index(j, j)]);
      // A and C turn together, so the next pair reads the couplings and energies of the current
      // orbitals. Later rotations can refill an element already zeroed, so one sweep need not be
      // enough; a result of 0 means no coupling reached thr.
      rot2x2m(A, i, j, n, s, c);
      rot2x2(C + int64_t{n} * i, C + int64_t{n} * j, n, s, c);
      ++count;
    }
  return count;
}

int qm_t_xrotFvo(double* X, const double* A, int n, int No, double thr, double smax) {
  const int Nv = n - No;
  int count = 0;
  for (int i = 0; i < No; ++i)
    for (int j = No; j < n; ++j) {
      const double f = A[packed_index(j, i)];
      double& x = X[int64_t{i} * Nv + (j - No)];
      x = 0.0;
      if (std::fabs(f) < thr) continue;
      double s = 0.0, c = 0.0;
      jacobi(&s, &c, f, A[packed_index(i, i)], A[packed_index(j, j)]);
      // A is not changed, so the sines do not depend on the order of the pairs. With smax = 0.1 a
      // sine of -0.3 is stored as -0.1.
      x = std::clamp(s, -smax, smax);
      ++count;
    }
  return count;
}

int qm_t_rotGvo(double* C, const double* G, const double* e, const int32_t* offsets, int n, int No, double thr,
                double zc) {
  if (No <= 0) return 0;
  const int Nv = n - No;
  int count = 0;
  for (int i = 0; i < No; ++i)
    for (int j = No; j < n; ++j) {
      const double l = G[int64_t{i} * Nv + (j - No)];
      if (std::fabs(l) < thr) continue;
      double s = 0.0, c = 0.0;
      // Unlike in qm_t_rotFvo, the coupling and energies stay those of the input while the
      // orbitals turn. Norm lost by dropping is not restored here.
      jacobi(&s, &c, l, e[i], e[j]);
      rot2x2(C + int64_t{n} * i, C + int64_t{n} * j, n, s, c);
      qm_t_zerCn(C + int64_t{n} * i, offsets, n, zc);
      qm_t_zerCn(C + int64_t{n} * j, offsets, n, zc);
      ++count;
    }
  return count;
}

int qm_t_loc4C(double* C, const int32_t* offsets, int natoms, int m, double thr, double zc) {
  if (m <= 1) return 0;
  const int n = offsets[natoms];
  int count = 0;
  for (int j = 1; j < m; ++j)
    for (int i = 0; i < j; ++i) {
      double* vi = C + int64_t{n} * i;
      double* vj = C + int64_t{n} * j;
      double s = 0.0, c = 0.0;
      // The angle comes from the orbitals as earlier pairs of the sweep left them. loc_angle must
      // be tested first, since it sets s only when it returns true.
      if (!loc_angle(&s, &c, vi, vj, offsets, natoms) || std::fabs(s) < thr) continue;
      rot2x2(vi, vj, n, s, c);
      qm_t_zerCn(vj, offsets, n, zc);
      qm_t_zerCn(vi, offsets, n, zc);
      ++count;
    }
  return count;
}

int qm_t_xloc4C(double* X, const double* C, const int32_t* offsets, int natoms, int m, double thr, double smax) {
  const int n = offsets[natoms];
  int count = 0;
  for (int i = 0; i < m; ++i) X[int64_t{i} * m + i] = 0.0;
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) {
      double s = 0.0, c = 0.0;
      if (loc_angle(&s, &c, C + int64_t{n} * j, C + int64_t{n} * i, offsets, natoms) && std::fabs(s) >= thr) {
        s = std::clamp(s, -smax, smax);
        // X stays antisymmetric after the clamp. Pairs without a usable angle are written as zeros
        // below, so no old content of X survives.
        X[int64_t{i} * m + j] = -s;
        X[int64_t{j} * m + i] = s;
        ++count;
      } else {
        X[int64_t{i} * m + j] = -0.0;
        X[int64_t{j} * m + i] = 0.0;
      }
    }
  return count;
}

void qm_t_zerCn(double* c, const int32_t* offsets, int n, double zc) {
  // The loop ends on the offset equal to n, so offsets must hold that closing entry.
  for (int a = 0; offsets[a] < n; ++a) {
    const int d = offsets[a + 1] - offsets[a];
    // For zc = 0.01 the segment (0.006, 0.006) has 7.2e-5 < 1e-4 and is dropped. The test is
    // strict, so zc = 0 drops nothing.
    if (dot(c + offsets[a], c + offsets[a], d) < zc * zc) clear(c + offsets[a], d, 0.0);
  }
}

void qm_t_zerCnN(double* C, const int32_t* offsets, int n, int m, double zc) {
  for (int k = 0; k < m; ++k) qm_t_zerCn(C + int64_t{n} * k, offsets, n, zc);
}

void qm_t_normCNN(double* C, int n, int m) {
  for (int k = 0; k < m; ++k) {
    double* c = C + int64_t{n} * k;
    const double q = dot(c, c, n);
    if (q > 0.0) scale(c, n, std::sqrt(1.0 / q));
  }
}

void qm_t_CnNN(double* P, const double* C, const int32_t* offsets, int natoms, int m) {
  const int n = offsets[natoms];
  for (int k = 0; k < m; ++k)
    for (int a = 0; a < natoms; ++a) {
      const double* c = C + int64_t{n} * k + offsets[a];
      P[int64_t{k} * natoms + a] = std::sqrt(dot(c, c, offsets[a + 1] - offsets[a]));
    }
}

int qm_t_orthSoo1(double* C, const double* S, const int32_t* offsets, int n, int m, double thr, double zc) {
  if (m <= 1) return 0;
  int count = 0;
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) {
      const double f = S[packed_index(i, j)];
      if (std::fabs(f) < thr) continue;
      double* vi = C + int64_t{n} * i;
      double* vj = C + int64_t{n} * j;
      add(vj, vi, n, -0.5 * f);
      // vj is already corrected here. For unit orbitals with overlap f the pair ends at 3 f^3 / 8,
      // so 0.1 falls to 0.000375 before dropping. S is not updated between pairs, so overlaps with
      // third orbitals are treated to first order.
      add(vi, vj, n, -0.5 * f);
      qm_t_zerCn(vi, offsets, n, zc);
      qm_t_zerCn(vj, offsets, n, zc);
      ++count;
    }
  return count;
}

int qm_t_orthSov1(double* C1, double* C2, const double* S, const int32_t* offsets, int n, int m1, double thr,
                  double zc, int m2) {
  int count = 0;
  for (int i = 0; i < m1; ++i)
    for (int j = 0; j < m2; ++j) {
      const double f = S[int64_t{i} * m2 + j];
      if (std::fabs(f) < thr) continue;
      // The whole correction falls on C1, while C2 can lose small segments. Removing f times the
      // C2 orbital assumes that it has unit norm.
      add(C1 + int64_t{n} * i, C2 + int64_t{n} * j, n, -f);
      qm_t_zerCn(C1 + int64_t{n} * i, offsets, n, zc);
      qm_t_zerCn(C2 + int64_t{n} * j, offsets, n, zc);
      ++count;
    }
  return count;
}

void qm_t_orthSooNN(double* C, const int32_t* offsets, int n, int m, double thr, double zc) {
  const bool m0 = master != 0;
  std::vector<double> S(m0 ? packed_size(m) : 0), T(m0 ? int64_t{n} * m : 0);
  if (m0) tidy(C, offsets, n, m, zc);
  for (int32_t it = 0; it < kPasses; ++it) {
    multiply(C, C, S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (m0) {
      add1m(S.data(), 0, m, -1.0);
      const double sm = absmax(S.data(), static_cast<int>(S.size()));
      std::printf("it=%2d: sm=%5.0e\n", it, sm);
      std::fflush(stdout);
      // ~it is negative even for it = 0, so one broadcast integer carries both the pass and the
      // stop signal, and the processes leave the loop together.
      if (sm <= thr) it = ~it;
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it < 0) break;
    // The product is added into C, so its left factor has to be a separate copy.
    if (m0) copy(T.data(), C, int64_t{n} * m);
    // C (1 - (S - 1) / 2) approximates C S^(-1/2): an overlap error e becomes about -3 e^2 / 4, so
    // 0.01 shrinks to 7.5e-5. tidy then changes the orbitals again, hence the new overlap in the
    // next pass.
    multiply(T.data(), S.data(), C, n, m, m, -0.5, 1.0, kStoreFull, kStorePacked, kStoreFull);
    if (m0) tidy(C, offsets, n, m, zc);
  }
}

void qm_t_orthSovNN(double* Cv, const double* Co, const int32_t* offsets, int n, int mv, int mo, double thr,
                    double zc) {
  const bool m0 = master != 0;
  std::vector<double> S(m0 ? int64_t{mo} * mv : 0);
  if (m0) tidy(Cv, offsets, n, mv, zc);
  for (int32_t it = 0; it < kPasses; ++it) {
    multiply(Co, Cv, S.data(), mo, n, mv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    if (m0) {
      const double sm = absmax(S.data(), static_cast<int>(S.size()));
      std::printf("it=%2d: sm=%5.0e\n", it, sm);
      std::fflush(stdout);
      if (sm <= thr) it = ~it;
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it < 0) break;
    // For orthonormal Co one subtraction removes the overlap; further passes deal with what tidy
    // brings back. Orthogonality among the Cv orbitals is not restored here.
    multiply(Co, S.data(), Cv, n, mo, mv, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
    if (m0) tidy(Cv, offsets, n, mv, zc);
  }
}

}  // namespace qv
