// MM0 sub-model h: the H0 model Hessian carried by the MM0 block (pair,
// three- and four-atom terms with per-type parameters), no energy, no
// forces. Types by atomic number.
//
// Tests: tests/models/mm/mm0/mm0_modelh_test.cpp (against the explicit H0
// model Hessian of theory H0 with the shipped parameters).
#include <cstdio>
#include <cstring>

#include "geometry/model_hessian/model_hessian_fit.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

void mm0_modelh_1p(const Mm0Request& q) {
  const int N = q.n;
  const int64_t K = 3 * int64_t{N}, P = K * (K + 1) / 2;
  *q.energy = 0;
  if (q.gradient != nullptr) std::memset(q.gradient, 0, sizeof(double) * K);
  if (q.dipole != nullptr) std::memset(q.dipole, 0, sizeof(double) * 3);
  if (q.polarisability != nullptr) std::memset(q.polarisability, 0, sizeof(double) * 6);
  if (q.dipole_x != nullptr) std::memset(q.dipole_x, 0, sizeof(double) * 9 * int64_t{N});
  if (q.hessian == nullptr) return;
  std::memset(q.hessian, 0, sizeof(double) * P);
  int32_t* t = arena_alloc<int32_t>(N > 0 ? N : 1);
  mm0_str(t, nullptr, q.z, nullptr, q.block, N);
  Mm0View view;
  mm0_view(&view, q.block);
  mm_H0r2(q.hessian, q.xyz, t, &view.data, N);
  mm_H0r3(q.hessian, q.xyz, t, &view.data, N);
  mm_H0r4(q.hessian, q.xyz, t, &view.data, N);
  if (q.print != 0) {
    std::printf("H:\n");
    prmat(q.hessian, static_cast<int>(K), 0, 8);
    double* A = arena_alloc<double>(P + K * K + K);
    double* V = A + P;
    double* e = V + K * K;
    std::memcpy(A, q.hessian, sizeof(double) * P);
    jacdiag(A, V, e, static_cast<int>(K), 0);
    std::printf(" h:\n");
    prmat(e, 1, static_cast<int>(K), 8);
    std::printf(" C:\n");
    prmat(V, static_cast<int>(K), static_cast<int>(K), 8);
    arena_free(A);
  }
  arena_free(t);
}

}  // namespace qv
