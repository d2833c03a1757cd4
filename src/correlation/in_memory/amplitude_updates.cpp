// Denominator updates of the spin-orbital amplitudes (no level shift).
#include "correlation/in_memory/amplitude_updates.hpp"

#include <cstdint>

namespace qv {

void sT2oovv(double* T2, const double* R2, const double* eo, const double* ev, int No, int Nv) {
  int64_t at = 0;
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i)
      for (int b = 1; b < Nv; ++b)
        for (int a = 0; a < b; ++a, ++at) T2[at] += R2[at] / (eo[i] + eo[j] - ev[a] - ev[b]);
}

}  // namespace qv
