// Orbital domains of the local methods: the pair-energy estimate
// E_ai = X_ai^2 / (ev_a - eo_i) per virtual a and occupied i, a kept for i
// unless the threshold exceeds it (so a NaN, from ev_a = eo_i with X_ai = 0,
// is kept, as is the infinite quotient). Master only.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/kernels/traces.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Kvo(const char* X, const char* eo, const char* ev, const char* K, int No, int Nv, double threshold) {
  if (!master) return;
  const int64_t o = No, v = Nv;
  std::vector<double> E(v * o), e_o(o), e_v(v);
  if (v * o > 0) disk_read(X, 0, E.data(), 8 * v * o);
  if (o > 0) disk_read(eo, 0, e_o.data(), 8 * o);
  if (v > 0) disk_read(ev, 0, e_v.data(), 8 * v);
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      double& x = E[a + v * i];
      x = x * x / (e_v[a] - e_o[i]);
    }
  std::printf("Evo:\n");
  prmat(E.data(), Nv, No, 0);
  std::vector<int32_t> k(o + o * v, 0);
  for (int64_t i = 0; i < o; ++i) {
    int32_t* list = k.data() + o + i * v;
    int32_t count = 0;
    for (int64_t a = 0; a < v; ++a)
      if (!(threshold > E[a + v * i])) list[count++] = static_cast<int32_t>(a);
    if (count < v) list[count] = -1;
    k[i] = count;
  }
  disk_write(K, 0, k.data(), 4 * static_cast<int64_t>(k.size()));
  std::printf("Lv:\n");
  primat(k.data(), No, 1, 0);
  std::printf("Kvo:\n");
  print_index(k.data() + o, k.data(), Nv, No);
  std::fflush(stdout);
}

}  // namespace qv
