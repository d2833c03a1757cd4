// CISDTQ: the vector c0, c1 ... c4 with the metric x0 y0 + x1.y1 + x2.y2/4 +
// x3.y3/36 + x4.y4/576 (each distinct excitation once), its sigma vector
// G = (H - E_ref) c block by block, corrections by the orbital-energy
// diagonals of each level; residual norms (not squares) against 1e-6.
// CI12345 carries a quintuples block c5 (weight 1/14400) that no term and
// no correction reaches: it stays zero, and the states are CISDTQ's.
// The iteration is CISDT's one level up (spin_ci_levels); here the size
// limits and the title.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (four electrons:
// the full CI), tests/decks/correlation/s_bench_lih_cisdtq.in.
#include "correlation/in_core/cisdtq_drivers.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/in_core/spin_ci_levels.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

void spin_cisdtq(bool five, const char* const in[9], int No, int Nv, int NE) {
  const char* driver = five ? "s_ECI12345" : "s_ECISDTQ";
  const int64_t o = No, v = Nv, N1 = o * v, N2 = N1 * N1, N3 = N2 * N1, N4 = N2 * N2;
  const int64_t N5 = five ? N4 * N1 : 0, L = 1 + N1 + N2 + N3 + N4 + N5;
  // The kernels index the quadruples, the vectors their elements, in 32 bits.
  if (N4 >= (int64_t{1} << 31))
    stop_together(" %s: (No Nv)^4 = %lld quadruples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N4), No, Nv);
  if (N5 >= (int64_t{1} << 31))
    stop_together(" %s: (No Nv)^5 = %lld quintuples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N5), No, Nv);
  if (five)
    std::printf("\n CI12345: N=%lld\n", static_cast<long long>(L));
  else
    std::printf("\n CISDTQ: N1=%lld N2=%lld N3=%lld N4=%lld\n", static_cast<long long>(N1),
                static_cast<long long>(N2), static_cast<long long>(N3), static_cast<long long>(N4));
  std::fflush(stdout);
  spin_ci_levels({driver, 4, five, 1e-6, 1e-7, true, 4 * NE, false}, in, No, Nv, NE);
}

}  // namespace

void s_ECISDTQ(const char* const in[9], int No, int Nv, int NE) { spin_cisdtq(false, in, No, Nv, NE); }
void s_ECI12345(const char* const in[9], int No, int Nv, int NE) { spin_cisdtq(true, in, No, Nv, NE); }

}  // namespace qv
