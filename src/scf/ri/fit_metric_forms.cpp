// Metric combinations of the fitted Kohn-Sham models. riUmm mixes an
// attenuated metric A with the inverse metric B into B - beta B A B (the
// caller passes b = -beta, c = 1); riU1mm leaves the pieces its derivative
// needs. riXVinv is the first-order change of f(V) = 1/phi(V) for a
// symmetric perturbation X in the eigenbasis of V: the divided differences
// of 1/phi on the pairs of eigenvalues (Daleckii-Krein).
// Tests: tests/scf/ri/fit_vector_steps_test.cpp.
#include "scf/ri/fit_metric_forms.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv {

namespace {

// The products of riUmm and riU1mm on the master alone: B A B with the
// inverse metric (entries up to 1e4 and more) cancels strongly, and a sum
// split over the processes would move the energies by 1e-8 from one count
// of processes to another. n^3 once per geometry.
void master_product(const double* A, const double* B, double* C, int n, double alpha, int codeA, int codeB,
                    int codeC) {
  if (master) mulmm(A, B, C, n, n, n, alpha, 0.0, codeA, codeB, codeC);
}

}  // namespace

void riUmm(const char* A, const char* B, int n, double b, double c) {
  const int64_t e = packed_size(n), nn = int64_t{n} * n;
  // B as the inverse it stands for, formed where the record holds the factor.
  const std::vector<double> inverse = fit::packed_inverse(fit::read_metric(B, n, 0, false), false);
  double* a = arena_alloc<double>(3 * e + nn + 1);
  double* v = a + e;
  double* z = v + e;
  double* y = z + e;
  if (master) {
    disk_read(A, 0, a, 8 * e);
    std::copy_n(inverse.data(), e, v);
    disk_write(A, 8 * e, a, 8 * e);
  }
  master_product(a, v, y, n, 1.0, kStorePacked, kStorePacked, kStoreFull);
  master_product(v, y, z, n, b, kStorePacked, kStoreFull, kStorePacked);
  if (master) {
    for (int64_t k = 0; k < e; ++k) z[k] += c * v[k];
    disk_write(A, 0, z, 8 * e);
  }
  arena_free(a);
}

void riU1mm(const char* A, const char* Q, const char* P, const char* B, int n, double b, double c) {
  const int64_t e = packed_size(n), nn = int64_t{n} * n;
  // B as the inverse it stands for, formed where the record holds the factor.
  const std::vector<double> inverse = fit::packed_inverse(fit::read_metric(B, n, 0, false), false);
  double* a = arena_alloc<double>(3 * e + nn + 1);
  double* v = a + e;
  double* z = v + e;
  double* y = z + e;
  if (master) {
    disk_read(A, 0, a, 8 * e);
    std::copy_n(inverse.data(), e, v);
  }
  master_product(a, v, y, n, 1.0, kStorePacked, kStorePacked, kStoreFull);
  master_product(v, y, z, n, b, kStorePacked, kStoreFull, kStorePacked);
  if (master) {
    disk_write(A, 0, z, 8 * e);
    // a becomes P' and z the old Q.
    disk_read(P, 0, a, 8 * e);
    for (int64_t k = 0; k < e; ++k) a[k] -= 0.5 * c * v[k];
    disk_read(Q, 0, z, 8 * e);
  }
  // Y^T P' = (P' Y)^T, P' being symmetric.
  double* full = arena_alloc<double>(nn + 1);
  master_product(a, y, full, n, 1.0, kStorePacked, kStoreFull, kStoreFull);
  if (master) {
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) z[packed_size(i) + j] -= full[j * n + i] + full[i * n + j];
    disk_write(Q, 0, z, 8 * e);
  }
  arena_free(full);
  arena_free(a);
}

double riXVinv(const char* X, const char* eigen, int n, double x) {
  const char* t = "Inversion of V-Matrix";
  timer(t, '0');
  timer(t, '-');
  const int64_t e = packed_size(n), nn = int64_t{n} * n;
  double* p = arena_alloc<double>(e + 2 * nn + n + 1);
  double* q = p + e;
  double* r = q + nn;
  double* l = r + nn;
  if (master) {
    disk_read(X, 0, p, 8 * e);
    disk_read(eigen, 8 * e, l, 8 * int64_t{n});
    disk_read(eigen, 8 * (e + n), q, 8 * nn);
  }
  multiply(p, q, r, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(q, r, p, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) riXnn(p, l, n, 1.0 / x);
  multiply(q, p, r, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(r, q, p, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) disk_write(X, 0, p, 8 * e);
  arena_free(p);
  timer(t, '+');
  return timer(t, 'r');
}

}  // namespace qv
