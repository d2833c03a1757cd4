// The MP2 driver on stored integrals: one line per step of the method, each
// under its named timer; the master prints and owns the small records.
//
// Tests: tests/decks/mp2s_*.in (water against a peer's conventional MP2;
// 1 and 2 processes).
#include "correlation/conventional/mp2_driver.hpp"

#include <cstdint>
#include <cstdio>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/pair_energies.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/relaxed_density.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/separable_density.hpp"

namespace qv {

namespace {

void timed(const char* name, int op) { timer(name, op); }

struct Phase {
  explicit Phase(const char* n) : name(n) {
    timed(name, '0');
    timed(name, '-');
  }
  ~Phase() {
    timed(name, '+');
    timed(name, 'r');
  }
  const char* name;
};

}  // namespace

int mp2_reference_built(int restricted, int noa, int nob) { return restricted != 0 && noa == nob ? 1 : 0; }

void EMP2I(const char* integrals, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Fa,
           double threshold, const char* Fb, const char* Da, const char* Db, const char* D, const char* W, double* E,
           int nc, int noa, int nob, int N, int restricted, int gradient) {
  (void)Cb, (void)eb, (void)Fa, (void)Fb, (void)Db;
  if (mp2_reference_built(restricted, noa, nob) == 0)
    not_available("MP2 on stored integrals for an open-shell reference (E2uNNNoI, E2rNNNo)");
  const int64_t n = N, np = n * (n + 1) / 2;
  if (master) {
    std::printf("\n Second Order Correlation Energy:\n");
    std::fflush(stdout);
    disk_alloc(conv_rec::kDa0, 8 * np);
    disk_alloc(conv_rec::kWa, 8 * np);
    disk_alloc(conv_rec::kYa, 8 * n * n);
  }
  {
    Phase t("Integral Transformation");
    RnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
  }
  double R[4] = {};
  {
    Phase t("Energy and Density Matrix");
    E2cNNNoI(conv_rec::kRnnna, Ca, ea, Da, conv_rec::kYa, R, nc, noa, N);
  }
  if (master) {
    const double e0 = E[0];
    E[0] = e0 + R[0];
    std::printf(
        " E0     = %20.13lf\n E2(aa) = %20.13lf\n E2(bb) = %20.13lf\n E2(ab) = %20.13lf\n E2     = %20.13lf\n"
        " E      = %20.13lf\n",
        e0, R[1], R[2], R[3], R[0], e0 + R[0]);
    std::fflush(stdout);
  }
  {
    Phase t("Response Contributions");
    DMP2I(conv_rec::kDa0, conv_rec::kDa0, Da, Da, D, conv_rec::kWa, threshold, conv_rec::kWa, W, conv_rec::kYa,
          conv_rec::kYa, Ca, Ca, ea, ea, integrals, nc, noa, noa, N, 1);
  }
  {
    Phase t("Density Matrix Transformation");
    if (gradient != 0) {
      DJKrI(integrals, conv_rec::kDa0, Da, N);
      PnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
    }
  }
  disk_free(conv_rec::kRnnna);
  if (master) {
    disk_free(conv_rec::kYa);
    disk_free(conv_rec::kWa);
    disk_free(conv_rec::kDa0);
  }
}

}  // namespace qv
