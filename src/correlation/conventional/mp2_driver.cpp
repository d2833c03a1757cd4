// The MP2 driver on stored integrals: one line per step of the method, each
// under its named timer; the master prints and owns the small records.
//
// Tests: tests/decks/mp2s_*.in (water, its cation and H2 against a peer's
// conventional MP2, energies and gradients, on 1 to 3 processes).
#include "correlation/conventional/mp2_driver.hpp"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/open_shell_densities.hpp"
#include "correlation/conventional/open_shell_energies.hpp"
#include "correlation/conventional/open_shell_relaxed_density.hpp"
#include "correlation/conventional/pair_energies.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/relaxed_density.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

void timed(const char* name, int op) { timer(name, op); }

// Scope guard for one timer: the constructor issues '0' and '-', the destructor '+' and 'r', so a
// step is closed when its block ends. The pointer is kept, not the text, so the name must outlive
// the block, as the literals used here do.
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

// Data passes between the steps through records: the partly transformed integrals kRnnna and
// kRnnnb feed the energy step, which shares kYa and kYb with the response step, and the gradient
// block comes last because it replaces the integrals. The kernels are called outside the master's
// branches, so all processes must enter with the same switches.
void EMP2I(const char* integrals, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Fa,
           double threshold, const char* Fb, const char* Da, const char* Db, const char* D, const char* W, double* E,
           int nc, int noa, int nob, int N, int restricted, int gradient) {
  // Closed shell, unrestricted, or restricted open shell (more alpha than beta).
  const bool closed = restricted != 0 && noa == nob;
  // The two flags give three cases: restricted with 5 and 5 is closed, restricted with 5 and 4 is
  // open, and unrestricted sets neither flag even at 5 and 5. So !closed means separate beta
  // records, while !closed && !open means a separate beta orbital set.
  const bool open = restricted != 0 && noa != nob;
  // Widened before any product: 8 * n * n for N = 20000 is 3.2e9 bytes, beyond a 32-bit int.
  const int64_t n = N, np = packed_size(n);
  if (master) {
    std::printf("\n Second Order Correlation Energy:\n");
    // Open-shell MP2 comes in several partitions that differ by 1e-4 to 1e-3 Eh; say which one this is.
    if (open) std::printf(" restricted open shell: the ZAPT2 partition (not the semicanonical ROHF-MBPT2)\n");
    std::fflush(stdout);
    // The master alone creates and frees these records, so each test on closed here must agree
    // with the lists freed at the end.
    disk_alloc(conv_rec::kDa0, 8 * np);
    if (!closed) disk_alloc(conv_rec::kDb0, 8 * np);
    disk_alloc(conv_rec::kWa, 8 * np);
    if (!closed) disk_alloc(conv_rec::kWb, 8 * np);
    disk_alloc(conv_rec::kYa, 8 * n * n);
    if (!closed) {
      disk_alloc(conv_rec::kYb, 8 * n * n);
      disk_alloc(conv_rec::kLzab, 8 * n);
    }
  }
  // R[0] is the total and the classes start at R[1]; the closed and unrestricted printout reads
  // R[1] to R[3], the restricted open one R[1] to R[7].
  double R[1 + kOpenShellClasses] = {};
  {
    // What an energy alone costs; the response after it serves the relaxed
    // density that every run reports.
    Phase stage("MP2 Energy Stage");
    {
      Phase t("Integral Transformation");
      RnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
      // A restricted open shell is handled in the one orbital set Ca, so no beta record is made
      // for it.
      if (!closed && !open) RnnnoI(conv_rec::kRnnnb, integrals, Cb, N, nc, nob);
    }
    // Declared after stage and so destroyed before it: the inner timer stops first.
    Phase t("Energy and Density Matrix");
    if (open)
      E2rNNNo(conv_rec::kRnnna, Fa, Fb, Ca, ea, D, conv_rec::kYa, conv_rec::kLzab, R, nc, noa, nob, N);
    else if (closed)
      E2cNNNoI(conv_rec::kRnnna, Ca, ea, Da, conv_rec::kYa, R, nc, noa, N);
    else
      E2uNNNoI(conv_rec::kRnnna, conv_rec::kRnnnb, Ca, Cb, ea, eb, Da, Db, conv_rec::kYa, conv_rec::kYb, R, nc, noa,
               nob, N);
  }
  if (master && open) {
    // Saved before E[0] is overwritten, since both values are printed: e0 = -76.0 and R[0] = -0.2
    // leave -76.2 in E[0].
    const double e0 = E[0];
    E[0] = e0 + R[0];
    std::printf(
        " E0            = %20.13lf\n E2 (i  -> a ) = %20.13lf\n E2 (ij -> ab) = %20.13lf\n"
        " E2 (it -> sb) = %20.13lf\n E2 (it -> ab) = %20.13lf\n E2 (ij -> sb) = %20.13lf\n"
        " E2 (ij -> st) = %20.13lf\n E2 (st -> ab) = %20.13lf\n E2            = %20.13lf\n"
        " E             = %20.13lf\n",
        e0, R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[0], e0 + R[0]);
    std::fflush(stdout);
  } else if (master) {
    const double e0 = E[0];
    E[0] = e0 + R[0];
    std::printf(
        " E0     = %20.13lf\n E2(aa) = %20.13lf\n E2(bb) = %20.13lf\n E2(ab) = %20.13lf\n E2     = %20.13lf\n"
        " E      = %20.13lf\n",
        e0, R[1], R[2], R[3], R[0], e0 + R[0]);
    std::fflush(stdout);
  }
  {
    // Not conditional on gradient. It reads the integral record, so it has to come before the
    // block that writes the two-particle density there. The closed shell passes its alpha records
    // in both spin places.
    Phase t("Response Contributions");
    if (open)
      DMP2rI(conv_rec::kDa0, conv_rec::kDb0, Da, Db, D, W, threshold, Ca, ea, Fa, Fb, conv_rec::kYa, conv_rec::kLzab,
             integrals, nc, noa, nob, N);
    else if (closed)
      DMP2I(conv_rec::kDa0, conv_rec::kDa0, Da, Da, D, conv_rec::kWa, threshold, conv_rec::kWa, W, conv_rec::kYa,
            conv_rec::kYa, Ca, Ca, ea, ea, integrals, nc, noa, noa, N, 1);
    else
      DMP2I(conv_rec::kDa0, conv_rec::kDb0, Da, Db, D, conv_rec::kWa, threshold, conv_rec::kWb, W, conv_rec::kYa,
            conv_rec::kYb, Ca, Cb, ea, eb, integrals, nc, noa, nob, N, 0);
  }
  {
    Phase t("Density Matrix Transformation");
    // The integral record is overwritten in this block; a step that needs the original integrals
    // must stay above it. The kRnnn records are used once more here, which is why they are freed
    // later.
    if (gradient != 0 && closed) {
      DJKrI(integrals, conv_rec::kDa0, Da, N);
      PnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
    } else if (gradient != 0) {
      DJKuI(integrals, conv_rec::kDa0, conv_rec::kDb0, Da, Db, N);
      PnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
      if (!open) PnnnoI(conv_rec::kRnnnb, integrals, Cb, N, nc, nob);
    }
  }
  // Called by every process, unlike the frees below, and under the same condition that made the
  // record.
  if (!closed && !open) disk_free(conv_rec::kRnnnb);
  disk_free(conv_rec::kRnnna);
  if (master && closed) {
    for (const char* r : {conv_rec::kYa, conv_rec::kWa, conv_rec::kDa0}) disk_free(r);
  } else if (master) {
    for (const char* r :
         {conv_rec::kLzab, conv_rec::kYb, conv_rec::kYa, conv_rec::kWb, conv_rec::kWa, conv_rec::kDb0, conv_rec::kDa0})
      disk_free(r);
  }
}

}  // namespace qv
