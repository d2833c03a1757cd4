// QM_N3 dense kernels. Block orbitals: C V with V the eigenvectors of
// C^T F C. Second order in the set-0/set-1 coupling F1 with T = F1 / d:
// E2 = tr(X P), X = -1/2 (T^T F1 + F1^T T); Y = 1/2 dE2/dF1 carries it to the
// set-1 Coulomb and exchange terms and the gradient. The damped form scales
// T by u = 1 / (1 + <sum_a T_ia^2>) (shell means <.>), whose own change with
// F1 gives the last term of Y.
//
// Tests: tests/models/qm/energy/n3_kernels_mpi_test.cpp.
#include "models/qm/energy/n3/n3_kernels.hpp"

#include "models/qm/single_process/f11_coupling.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// X = -1/2 (T^T F1 + F1^T T) over set 0, packed.
void second_order_fock(double* X, const double* T, const double* F1, int N, int N1) {
  multiply(T, F1, X, N, N1, N, -0.5, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(F1, T, X, N, N1, N, -0.5, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
}

}  // namespace

void qm_n3_eo(const double* F, double* C, double* e, int N, int m) {
  if (m <= 0 || N <= 0) return;
  double* W = nullptr;
  double* V = nullptr;
  double* R = nullptr;
  double* store = nullptr;
  if (master) {
    store = arena_alloc<double>(int64_t{N} * m + int64_t{m} * m + packed_size(m));
    W = store;
    V = W + int64_t{N} * m;
    R = V + int64_t{m} * m;
  }
  multiply(F, C, W, N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, W, R, m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(R, V, e, m);
  multiply(C, V, W, N, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    copy(C, W, int64_t{N} * m);
    arena_free(store);
  }
}

void qm_n3_F2(double* X, double* Y, const double* F1, const double* P, const double* w, int N, int N1) {
  if (N <= 0) return;
  if (N1 <= 0) {
    if (master) clear(X, packed_size(N), 0.0);
    return;
  }
  double* T = nullptr;
  if (master) {
    T = arena_alloc<double>(int64_t{N} * N1);
    divvo(T, F1, w, w + N, N, N1, 0.0);
  }
  second_order_fock(X, T, F1, N, N1);
  multiply(F1, P, Y, N1, N, N, -0.5, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (master) divvo(Y, Y, w, w + N, N, N1, 0.0);
  multiply(T, P, Y, N1, N, N, -0.5, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (master) arena_free(T);
}

void qm_n3_F2w(double* X, double* Y, const double* F1, const double* P, const double* w, const int32_t* shells, int N,
               int N1) {
  if (N <= 0) return;
  if (N1 <= 0) {
    if (master) clear(X, packed_size(N), 0.0);
    return;
  }
  double* T = nullptr;
  double* u = nullptr;
  double* v = nullptr;
  double* store = nullptr;
  if (master) {
    store = arena_alloc<double>(int64_t{N} * N1 + 2 * int64_t{N});
    T = store;
    u = T + int64_t{N} * N1;
    v = u + N;
    divvo(T, F1, w, w + N, N, N1, 0.0);
    clear(u, N, 0.0);
    dotnm(u, T, T, N1, N);
    qm_sm(u, u, shells);
    qm_w1(u, nullptr, N);
    mulmn(T, nullptr, u, N1, N);
  }
  second_order_fock(X, T, F1, N, N1);
  multiply(F1, P, Y, N1, N, N, -0.5, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (master) {
    divvo(Y, Y, w, w + N, N, N1, 0.0);
    mulmn(Y, nullptr, u, N1, N);
    clear(v, N, 0.0);
    dotnm(v, F1, Y, N1, N);
    qm_sm(v, v, shells);
  }
  multiply(T, P, Y, N1, N, N, -0.5, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (master) {
    // The change of the shell weights with F1: T is now u F1 / d^2.
    divvo(T, T, w, w + N, N, N1, 0.0);
    mulmn(T, nullptr, v, N1, N);
    add(Y, T, int64_t{N} * N1, -2.0);
    arena_free(store);
  }
}

}  // namespace qv
