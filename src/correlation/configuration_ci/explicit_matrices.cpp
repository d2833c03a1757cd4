// Dense Hamiltonian matrices over a prefix of a configuration list: row i is
// computed by the process i mod Nproc, each element by the Slater-Condon rule
// table with the later configuration's lists, and the rows are summed on the
// master. Quadratic in n: meant for the reference space and the first class.
// Proved against an explicit CI over bit patterns in
// tests/correlation/configuration_ci/configuration_matrix_test.cpp.
#include "correlation/configuration_ci/explicit_matrices.hpp"

#include <algorithm>

#include "correlation/configuration_ci/record_broadcast.hpp"
#include "correlation/configuration_ci/slater_condon.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

template <class Element>
void dense(const char* out, const char* one, const char* two, const char* conf, int mo, int W, int n, Element element) {
  if (n <= 0) return;
  const int64_t M = int64_t{mo} * (mo + 1) / 2, T = int64_t{n} * (n + 1) / 2;
  int32_t* list = arena_alloc<int32_t>(int64_t{n + 2} * W);
  double* H = arena_alloc<double>(T + M + M * (M + 1) / 2);
  double *h = H + T, *R = h + M;
  gci_broadcast(conf, list, int64_t{n} * W);
  gci_broadcast(one, h, M);
  gci_broadcast(two, R, M * (M + 1) / 2);
  std::fill(H, H + T, 0.0);
  for (int64_t i = Iproc; i < n; i += Nproc)
    for (int64_t j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = element(h, R, list + j * W, list + i * W);
  mpi_message(H, T, kMsgDouble, 0, '+');
  if (master) disk_write(out, 0, H, 8 * T);
  arena_free(list);
}

}  // namespace

void gci_Hnn(const char* out, const char* one, const char* two, const char* conf, int mo, int La, int Lb, int n) {
  dense(out, one, two, conf, mo, La + Lb, n, [&](const double* h, const double* R, const int32_t* X, const int32_t* Y) {
    return gci_element(h, R, X, Y, La, Lb);
  });
}

void gsci_Hnn(const char* out, const char* one, const char* two, const char* conf, int mo, int ne, int n) {
  dense(out, one, two, conf, mo, ne, n, [&](const double* h, const double* R, const int32_t* X, const int32_t* Y) {
    return gsci_element(h, R, X, Y, ne);
  });
}

}  // namespace qv
