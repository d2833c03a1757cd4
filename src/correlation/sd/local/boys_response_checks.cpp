// Difference checks of the Boys localisation response, for a developer at
// the terminal: the gradient and Hessian of f_local3oo by central
// differences (step 1e-4) against H_local3oo, and the weights by
// localising displaced dipole matrices again (local3oo, steps 1e-3 and
// 1e-4). They print only.
//
// Tests: tests/correlation/sd/boys_response_test.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "correlation/sd/local/boys_response.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "scf/kernels/centroid_localisation.hpp"

namespace qv {

namespace {

constexpr double kStep = 1e-4;        // displacement of a rotation parameter or a dipole element
constexpr double kWeightStep = 1e-3;  // displacement of a dipole element in local3oo_num_test1
constexpr double kLocalise = 1e-12;   // local3oo threshold of the displaced problems

int64_t pair_count(int n) { return int64_t{n} * (n - 1) / 2; }

// U of local3oo for P with element e displaced by h (a fresh copy each time).
void displaced_rotation(const double* P, double* work, double* U, int n, int64_t e, double h) {
  const int64_t np3 = 3 * packed_size(n);
  std::copy(P, P + np3, work);
  work[e] += h;
  local3oo(work, U, nullptr, n, kLocalise);
}

void print_triple(const double* W, int n) {
  std::printf("W:\n");
  for (int c = 0; c < 3; ++c) prmat(W + c * packed_size(n), n, 0, 0);
  std::fflush(stdout);
}

}  // namespace

void local3oo_num_test(const double* P, int n) {
  const int64_t np = pair_count(n);
  if (np == 0) return;
  double* x = arena_alloc<double>(2 * np + 2 * packed_size(np));
  double* g = x + np;
  double* Hn = g + np;
  double* H = Hn + packed_size(np);
  std::fill(x, x + np, 0.0);
  const double f0 = f_local3oo(P, x, n);
  auto f2 = [&](int64_t a, double ha, int64_t b, double hb) {
    x[a] += ha;
    x[b] += hb;
    const double f = f_local3oo(P, x, n);
    x[a] -= ha;
    x[b] -= hb;
    return f;
  };
  for (int64_t a = 0; a < np; ++a) {
    const double fp = f2(a, kStep, a, 0.0), fm = f2(a, -kStep, a, 0.0);
    g[a] = (fm - fp) / (2.0 * kStep);
    Hn[packed_size(a) + a] = (fp + fm - 2.0 * f0) / (kStep * kStep);
    for (int64_t b = 0; b < a; ++b)
      Hn[packed_size(a) + b] =
          (f2(b, kStep, a, kStep) - f2(b, -kStep, a, kStep) - f2(b, kStep, a, -kStep) + f2(b, -kStep, a, -kStep)) /
          (4.0 * kStep * kStep);
  }
  H_local3oo(H, P, n);
  for (int64_t s = 0; s < packed_size(np); ++s) H[s] -= Hn[s];
  std::printf("g:\n");
  prmat(g, static_cast<int>(np), 1, 0);
  std::printf("H(num):\n");
  prmat(Hn, static_cast<int>(np), 0, 0);
  std::printf("H(diff):\n");
  prmat(H, static_cast<int>(np), 0, 0);
  std::fflush(stdout);
  arena_free(x);
}

void local3oo_num_test1(const double* P, const double* G, int n) {
  const int64_t nn = int64_t{n} * n, np3 = 3 * packed_size(n);
  double* Gf = arena_alloc<double>(3 * nn + 2 * np3);
  double* Up = Gf + nn;
  double* Um = Up + nn;
  double* work = Um + nn;
  double* W = work + np3;
  for (int64_t i = 0; i < n; ++i) {
    Gf[i + n * i] = 0.0;
    for (int64_t j = 0; j < i; ++j) {
      Gf[j + n * i] = G[packed_size(i) + j];
      Gf[i + n * j] = -G[packed_size(i) + j];
    }
  }
  for (int64_t e = 0; e < np3; ++e) {
    displaced_rotation(P, work, Up, n, e, kWeightStep);
    displaced_rotation(P, work, Um, n, e, -kWeightStep);
    double s = 0.0;
    for (int64_t x = 0; x < nn; ++x) s += (Up[x] - Um[x]) * Gf[x];
    W[e] = s / (2.0 * kWeightStep);
  }
  print_triple(W, n);
  arena_free(Gf);
}

void local3oo_num_test2(const double* P, const double* A, int n) {
  const int64_t nn = int64_t{n} * n, np3 = 3 * packed_size(n), np = pair_count(n);
  double* J = arena_alloc<double>(np * np3 + 2 * nn + 2 * np3 + 1);
  double* Up = J + np * np3;
  double* Um = Up + nn;
  double* work = Um + nn;
  double* W = work + np3;
  for (int64_t e = 0; e < np3; ++e) {
    displaced_rotation(P, work, Up, n, e, kStep);
    displaced_rotation(P, work, Um, n, e, -kStep);
    for (int64_t i = 1; i < n; ++i)
      for (int64_t j = 0; j < i; ++j) J[i * (i - 1) / 2 + j + np * e] = (Up[j + n * i] - Um[j + n * i]) / (2.0 * kStep);
  }
  std::printf("A:\n");
  prmat(J, static_cast<int>(np), static_cast<int>(np3), 0);
  for (int64_t e = 0; e < np3; ++e) {
    double s = 0.0;
    for (int64_t i = 1; i < n; ++i)
      for (int64_t j = 0; j < i; ++j) s += A[packed_size(i) + j] * J[i * (i - 1) / 2 + j + np * e];
    W[e] = s;
  }
  print_triple(W, n);
  arena_free(J);
}

}  // namespace qv
