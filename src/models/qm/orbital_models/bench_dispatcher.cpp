// The bench dispatcher: "print" p of the control record against the ranges
// of the test drivers, first match, both bounds inclusive. A selected test
// needs 0 < No < N; a driver not built yet stops with one line naming it.
// Tests: tests/decks/model_energies (the FMTEST decks), tests/decks/model_energies/orbital_bench_rows.py
// (the values of "print" that select nothing and every built range).
#include "models/qm/orbital_models/bench_dispatcher.hpp"

#include <cstdio>
#include <cstring>

#include "models/qm/density_models/density_test_driver.hpp"
#include "models/qm/orbital_models/block_density_functional.hpp"
#include "models/qm/orbital_models/bond_orbital_test.hpp"
#include "models/qm/orbital_models/c1_test.hpp"
#include "models/qm/orbital_models/c_test.hpp"
#include "models/qm/orbital_models/cm_test.hpp"
#include "models/qm/orbital_models/cz_test.hpp"
#include "models/qm/orbital_models/f_test.hpp"
#include "models/qm/orbital_models/far_pair_density.hpp"
#include "models/qm/orbital_models/fock_powers.hpp"
#include "models/qm/orbital_models/fragment_energy.hpp"
#include "models/qm/orbital_models/purification_test.hpp"
#include "models/qm/orbital_models/window_functional.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// One row of the range table. The value of first also serves as the case label in qm_n3_test, so
// changing it in a row means changing the label there; driver and what are texts for messages and
// do not call anything.
struct BenchRange {
  int first, last;
  const char* driver;  // null: no test in the range
  const char* what;
};

// Keep the rows ascending and free of overlap: lookups take the first match, and qm_n3_test_ranges
// joins neighbours only when one row starts right after the previous one ends. Values in the gaps,
// such as 1400 or 1600, select nothing, just like the row without a driver.
constexpr BenchRange kRanges[] = {
    {100, 199, "qm_t_Dtest", "the D test and canonical purification"},
    {200, 299, nullptr, nullptr},
    {300, 399, "qm_t_C0test", "the C0 window test"},
    {400, 499, "qm_t_C1test", "the C1 test"},
    {500, 599, "qm_t_C2test", "the C2 test"},
    {600, 699, "qm_t_Ctest", "the orbital-centre test"},
    {700, 799, "qm_t_D0Ctest", "the far-pair density test"},
    {800, 899, "qm_t_Cb_test", "the bond-orbital test"},
    {900, 999, "qm_t_Ftest", "the F test"},
    {1000, 1199, "qm_t_Da_test", "the density-matrix test"},
    {1200, 1299, "qm_t_Cz_test", "the Cz test"},
    {1300, 1399, "qm_t_Dn_test", "the masked Fock-power test"},
    {1500, 1599, "qm_t_Emm", "the fragment energy test"},
    {2000, 2099, "qm_t_Cm_test", "the Cm test"},
    {2100, 2499, "qm_t_Do_test", "the Do test"},
};

}  // namespace

bool qm_n3_test_selects(int print) {
  for (const BenchRange& r : kRanges)
    if (print >= r.first && print <= r.last) return r.driver != nullptr;
  return false;
}

const char* qm_n3_test_ranges() {
  // Built on the first call and kept for later ones; the caller gets a pointer to this static
  // buffer and must not free it.
  static char text[256] = {};
  if (text[0] != '\0') return text;
  int first = -1, last = -1;
  size_t used = 0;
  // Writes the pending run, if there is one, and puts a comma before it unless it is the first. A
  // first of -1 means that no run has been opened yet.
  auto flush = [&] {
    if (first < 0) return;
    used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, "%s%d to %d", used > 0 ? ", " : "",
                                              first, last));
  };
  // Adjacent ranges with drivers read as one.
  for (const BenchRange& r : kRanges) {
    // A row without a driver needs no flush of its own: the next row starts at 300, not at 199 +
    // 1, so the run breaks by itself. The table gives "100 to 199, 300 to 1399, 1500 to 1599, 2000
    // to 2499".
    if (r.driver == nullptr) continue;
    if (first >= 0 && r.first == last + 1) {
      last = r.last;
      continue;
    }
    flush();
    first = r.first;
    last = r.last;
  }
  // The last run is still pending when the loop ends.
  flush();
  return text;
}

void qm_n3_test(const double* F, const double* xyz, const int32_t* Z, const int32_t* frag, const int32_t* offsets,
                const qm_rec::QmControl& ctrl, int No, int natoms) {
  const int32_t p = ctrl.print;
  for (const BenchRange& r : kRanges) {
    if (p < r.first || p > r.last) continue;
    // Returning before the occupation check lets an unused value of print pass even when No would
    // not suit a test.
    if (!r.driver) return;
    // Without atoms N is 0 and offsets is not read; the check below then stops for whatever No is
    // given.
    const int N = natoms > 0 ? offsets[natoms] : 0;
    if (No <= 0 || No >= N)
      stop_together(" QM bench: $scf print = %d needs 0 < occupied < functions: %d occupied of %d\n", p, No, N);
    const double* w = ctrl.penalty;
    const double* d = ctrl.distance;
    // The drivers differ in what they receive: most get print less the start of their range as a
    // sub-option, the C0 and C2 tests get the full value, and the C1 test gets none.
    switch (r.first) {
      case 100:
        qm_t_Dtest(F, xyz, offsets, No, natoms, p - 100, d[0], d[1], w[0], w[1]);
        return;
      case 300:
        qm_t_C0test(F, xyz, offsets, No, natoms, p, d[0], d[1], w[0]);
        return;
      case 400:
        qm_t_C1test(F, xyz, offsets, d, No, natoms, w[0], w[1]);
        return;
      case 500:
        qm_t_C2test(F, N, frag, natoms, offsets, p, No, natoms);
        return;
      case 600:
        qm_t_Ctest(F, xyz, Z, offsets, d, w, No, natoms, p - 600);
        return;
      case 700:
        qm_t_D0Ctest(F, xyz, offsets, No, natoms, p - 700, d[0]);
        return;
      case 800:
        qm_t_Cb_test(F, offsets, w, No, natoms, p - 800);
        return;
      case 900: {
        const double* c = ctrl.convergence;
        qm_t_Ftest(F, offsets, No, natoms, p - 900, w[0], w[1], c[1]);
        return;
      }
      case 1000:
        qm_t_Da_test(F, xyz, offsets, w, d, No, natoms, p - 1000);
        return;
      case 1200:
        qm_t_Cz_test(F, xyz, offsets, w, d, No, natoms, p - 1200);
        return;
      case 1300:
        qm_t_Dn_test(F, xyz, offsets, w, d, No, natoms, p - 1300);
        return;
      case 1500:
        qm_t_Emm(F, offsets, frag, No, natoms, p - 1500);
        return;
      case 2000:
        qm_t_Cm_test(F, xyz, offsets, w, d, No, natoms, p - 2000);
        return;
      case 2100:
        // The offset is 2400, not the start of the range. So 2400 passes 0, which makes
        // qm_t_Do_test run the optimisation, while 2100 passes -300 and, like other nonzero
        // values, leads to its derivative test.
        qm_t_Do_test(F, offsets, w, No, natoms, p - 2400);
        return;
      // A row that names a driver but has no case above falls through to the message after the
      // switch.
      default:
        break;
    }
    not_available("QM bench: $scf print = %d, %s (%s)", p, r.what, r.driver);
  }
}

}  // namespace qv
