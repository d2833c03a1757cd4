// CISPT2 driver (cispt2_driver.hpp): the chain (nn|n m) -> (n m|n m),
// (nn|m m) -> (n m|m m) -> (m m|m m) over the orbitals after the core, the
// slices gathered into the master's supermatrix; records freed in the
// reverse order of creation.
#include "correlation/conventional/cispt2_driver.hpp"

#include <cstdint>

#include "correlation/conventional/core_fock.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/range_transforms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/determinant_ci/cispt2.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void ECISPT2(const char* H, const char* ints, const char* C, const double* enuc, double* energy, int Nc, int na,
             int nb, int N, int S) {
  using namespace conv_rec;
  const int M = N - Nc;
  const int64_t P = packed_size(N), h = packed_size(M);
  double E0 = master ? *enuc : 0.0;
  if (master) {
    disk_alloc(kMcDc, 8 * P);
    disk_alloc(kMcFc, 8 * P);
    disk_alloc(kMcHm, 8 * h);
    disk_alloc(kMcRmm, 8 * packed_size(h));
  }
  mcHooI(kMcHm, kMcFc, kMcDc, C, H, ints, &E0, N, Nc, M);
  RnnnoI(kRnnnm, ints, C, N, Nc, M);
  RnnooI(kRnmnm, kRnnmm, kRnnnm, C, N, Nc, M);
  RnoooI(kRnmmm, kRnnmm, C, N, Nc, M);
  RooooI(kRmmmm, kRnmmm, C, N, Nc, M);
  RooooI1(kMcRmm, kRmmmm, M);
  ECISPT2M(kMcHm, kMcRmm, &E0, na, nb, M, S, master ? energy + 1 : nullptr);
  for (const char* r : {kRmmmm, kRnmmm, kRnnmm, kRnmnm, kRnnnm}) disk_free(r);
  if (master)
    for (const char* r : {kMcRmm, kMcHm, kMcFc, kMcDc}) disk_free(r);
}

}  // namespace qv
