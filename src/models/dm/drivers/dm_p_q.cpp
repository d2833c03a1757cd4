// The per-atom table of charges and multipoles.
#include "models/dm/drivers/dm_p_q.hpp"

#include <cmath>
#include <cstdio>

namespace qv {

// Prints one line per atom, leaving out the u column or the multipoles when their pointer is null.
// mk runs through m across all atoms, 2l+1 values per order, so L must match the packing of m: an
// atom with L = 2 takes 3 + 5 = 8 values.
void dm_p_q(const double* u, const double* q, const double* v, const double* m, const int32_t* L, const int32_t* elem,
            const int32_t* types, const DmData* b, int n) {
  const double* mk = m;
  for (int a = 0; a < n; ++a) {
    const char* name = types[a] >= 0 ? b->t[types[a]].name : "";
    std::printf(" %3d %*s", b->n[elem[a]].z, b->nwidth, name);
    if (u != nullptr) std::printf(" %6.4lf", u[a]);
    std::printf(" %8.4lf %9.6lf", q[a], v[a]);
    if (m != nullptr)
      for (int l = 1; l <= L[a]; ++l) {
        double s = 0;
        for (int c = 0; c < 2 * l + 1; ++c) s += mk[c] * mk[c];
        std::printf(" |%7.5lf|", std::sqrt(s));
        for (int c = 0; c < 2 * l + 1; ++c) std::printf(" %8.5lf", mk[c]);
        mk += 2 * l + 1;
      }
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace qv
