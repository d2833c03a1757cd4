// Local Fock blocks and virtual domains (local_domains.hpp).
// Tests: tests/decks/scf/rilmp2_*.in (with ecut at 0 every virtual is in
// every domain and the energy is the canonical RI-MP2 one).
#include "scf/local/local_domains.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void localFoo(const char* out, const char* fock, const char* coefficients, int N, int first, int count) {
  std::vector<double> F, C, P, O;
  if (master) {
    F.assign(packed_size(N) + 1, 0.0);
    disk_read(fock, 0, F.data(), 8 * packed_size(N));
    C.assign(int64_t{N} * count + 1, 0.0);
    if (count > 0) disk_read(coefficients, 8 * int64_t{first} * N, C.data(), 8 * int64_t{N} * count);
    P.assign(int64_t{N} * count + 1, 0.0);
    O.assign(packed_size(count) + 1, 0.0);
  }
  multiply(master ? F.data() : nullptr, master ? C.data() : nullptr, master ? P.data() : nullptr, N, N, count, 1.0,
           0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(master ? C.data() : nullptr, master ? P.data() : nullptr, master ? O.data() : nullptr, count, N, count,
           1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master && count > 0) disk_write(out, 0, O.data(), 8 * packed_size(count));
}

void localKvo(const char* rvo, const char* foo, const char* fvv, const char* kvo, int no, int nv, double ecut) {
  if (!master) return;
  std::vector<double> K(int64_t{no} * nv + 1, 0.0), fo(packed_size(no) + 1, 0.0), fv(packed_size(nv) + 1, 0.0);
  if (int64_t{no} * nv > 0) disk_read(rvo, 0, K.data(), 8 * int64_t{no} * nv);
  if (no > 0) disk_read(foo, 0, fo.data(), 8 * packed_size(no));
  if (nv > 0) disk_read(fvv, 0, fv.data(), 8 * packed_size(nv));
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      double& k = K[int64_t{i} * nv + a];
      k = k * k / (fv[packed_index(a, a)] - fo[packed_index(i, i)]);
    }
  std::printf("Evo:\n");
  prmat(K.data(), nv, no, 0);
  std::vector<int32_t> words(no + int64_t{no} * nv + 1, 0);
  int32_t* count = words.data();
  int32_t* list = words.data() + no;
  for (int i = 0; i < no; ++i) {
    int c = 0;
    for (int a = 0; a < nv; ++a)
      if (!(ecut > K[int64_t{i} * nv + a])) list[int64_t{i} * nv + c++] = a;
    if (c < nv) list[int64_t{i} * nv + c] = -1;
    count[i] = c;
  }
  disk_write(kvo, 0, words.data(), 4 * (no + int64_t{no} * nv));
  std::printf("Lv:\n");
  primat(count, no, 1, 4);
  std::printf("Kvo:\n");
  print_index(list, count, nv, no);
  std::fflush(stdout);
}

}  // namespace qv
