// Pair domains of the local methods: the union of the orbital domains of i
// and j for every ordered pair. Master only.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/kernels/traces.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Kvoo(const char* Kpair, const char* K, int No, int Nv) {
  if (!master) return;
  const int64_t o = No, v = Nv;
  std::vector<int32_t> k(o + o * v), p(o * o + o * o * v, 0);
  if (!k.empty()) disk_read(K, 0, k.data(), 4 * static_cast<int64_t>(k.size()));
  for (int64_t i = 0; i < o; ++i)
    for (int64_t j = 0; j < o; ++j) {
      int count = 0;
      merge_index(p.data() + o * o + (i * o + j) * v, k.data() + o + j * v, k.data() + o + i * v, &count, k[j],
                  k[i]);
      p[i * o + j] = count;
    }
  disk_write(Kpair, 0, p.data(), 4 * static_cast<int64_t>(p.size()));
  std::printf("Lvoo:\n");
  primat(p.data(), No, No, 0);
  std::printf("Kvoo:\n");
  print_index(p.data() + o * o, p.data(), Nv, No * No);
  std::fflush(stdout);
}

}  // namespace qv
