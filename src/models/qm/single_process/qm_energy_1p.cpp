// The single-process driver of the QM model: counts the functions and
// electrons of the geometry, takes the SCF limits from the "scf" controls,
// clears the caller's results and selects the procedure of the model kind.
// The procedures of the SCF kinds (1, 2, 3) come with the single-process
// SCF; every other kind stops with one line naming it.
//
// Tests: tests/models/qm/single_process/qm_energy_1p_test.cpp (the limits
// and their clamps, the electron counts, the refused kinds).
#include "models/qm/single_process/qm_energy_1p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"

namespace qv {

Qm1pLimits qm_limits_1p(const char* ctrl) {
  if (!ctrl) return {0x1p-40, 0x1p-20, 80, 12};
  double conv[2];
  int32_t iter[2];
  std::memcpy(conv, ctrl + qmc::kConvergence, sizeof conv);
  std::memcpy(iter, ctrl + qmc::kIterations, sizeof iter);
  return {std::clamp(conv[0], 0x1p-40, 0x1p-16), std::clamp(conv[1], 0x1p-40, 0x1p-10), std::clamp(iter[0], 4, 64),
          std::clamp(iter[1], 4, 25)};
}

void qm_occupations(int* nalpha, int* nbeta, int Ne, int charge, int mult) {
  *nbeta = (Ne - charge - mult + 1) / 2;  // C++ division truncates towards zero
  *nalpha = *nbeta + mult - 1;
}

namespace {

void clear_results(const Qm1pCall& c) {
  const int64_t n3 = 3 * int64_t{c.natm};
  if (c.Gout) std::fill_n(c.Gout, n3, 0.0);
  if (c.Mout) std::fill_n(c.Mout, 3, 0.0);
  if (c.Hout) std::fill_n(c.Hout, n3 * (n3 + 1) / 2, 0.0);
  if (c.MXout) std::fill_n(c.MXout, 3 * n3, 0.0);
  if (c.Aout) std::fill_n(c.Aout, 6, 0.0);
}

bool all_zero(const double* a, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (a[i] != 0.0) return false;
  return true;
}

}  // namespace

void qm_energy_1p(const Qm1pCall& call) {
  Qm1pCall c = call;
  const int natm = c.natm;
  int32_t* offsets = arena_alloc<int32_t>(6 * int64_t{natm} + 2);
  int32_t T0 = 0, T1 = 0;
  qm_num(offsets, nullptr, nullptr, nullptr, &T0, &T1, nullptr, c.Zat, c.qd, natm);
  const int n = T0, m = T1;
  const int Ne = qm_Ne0(c.Zat, c.qd, natm);
  int nalpha = 0, nbeta = 0;
  qm_occupations(&nalpha, &nbeta, Ne, c.charge, c.mult);
  if (c.iprint != 0) std::printf(" Ne=%d,%d N=%d,%d\n", nalpha, nbeta, n, m);
  if (c.Cstart && all_zero(c.Cstart, int64_t{n} * n)) c.Cstart = nullptr, c.wpen = 0.0;
  clear_results(c);
  if (c.notconv) *c.notconv = 0;

  const int kind = qmp::geti(c.qd, qmp::kModelKind);
  switch (kind) {
    case 1:
    case 2:
    case 3:
      not_available("the QM model's SCF (model kind %d)", kind);
    default:
      stopf(" QM: model kind %d is not available on one process\n", kind);
  }
  arena_free(offsets);
}

}  // namespace qv
