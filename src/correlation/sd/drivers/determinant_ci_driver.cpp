// rCIn_Energy: the frozen core becomes a core energy E0 = Vnn + 2 tr(D0 H) +
// tr(D0 (2J - K)(D0)) and the core Fock matrix H + (2J - K)(D0) (D0 the
// core orbitals' C C^T); the active one-electron block and the (aa|aa)
// integrals come from the restricted transformation's quarter steps over
// the active columns, packed for the string CI (ECInI), whose state
// energies include E0. The state's density goes back to the AO basis.
// The gradient would also need the orbital response of a truncated CI:
// the HF driver refuses it before the SCF.
//
// Tests: tests/decks/correlation/cin_* (CI(2) against psi4's CISD on 3
// processes, the full CI of the active space against psi4's FCI on 1 and
// 2, the refused gradient).
#include "correlation/sd/drivers/determinant_ci_driver.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/sd/drivers/records.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/transform/active_blocks.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

using namespace sd_rec::cin;

int rCIn_level(const char* word) {
  if (word[0] != 'C' || word[1] != 'I' || word[2] != '(') return -1;
  int K = 0;
  for (const char* p = word + 3; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    if (K > 100000) return -1;
    K = 10 * K + (*p - '0');
  }
  return K;
}

void rCIn_Energy(const char* ints, const char* hcore, const char* dens, const char* cmo, const double* enuc,
                 double* E, int K, int Nc, int Na, int Nb, int N, int nstates, int state, const double* conv) {
  const int a = N - Nc;
  int64_t NK = 0;
  int32_t MT = 0;
  ciNT_size(Na, Nb, a, K, &NK, &MT);
  if (master) {
    std::printf("\n CI: Nc=%d No=%d,%d Nv=%d,%d K=%d NT=%lld MT=%d NE=%d IE=%d\n", Nc, Na, Nb, a - Na, a - Nb, K,
                static_cast<long long>(NK), MT, nstates, state);
    std::fflush(stdout);
  }
  const int64_t np = packed_size(N), pa = packed_size(a), pp = packed_size(pa);
  if (master) {
    disk_alloc(kCoreDensity, 8 * np);
    disk_alloc(kCoreFock, 8 * np);
    for (const char* r : {kH, kDa, kDb, kD}) disk_alloc(r, 8 * pa);
    for (const char* r : {kR, kP}) disk_alloc(r, 8 * pp);
    disk_alloc(kVectors, 8 * nstates * NK);
    disk_alloc(kEnergies, 8 * int64_t{nstates});
  }
  rsd_alloc(kHno, N, a, 0, 0, 1);
  rsd_alloc(kHoo, a, a, 0, 0, 1);
  rsd_alloc(kRnnno, N, -1, N, a, 1);
  rsd_alloc(kRnnoo, N, N, a, a, 1);
  rsd_alloc(kRnooo, N, a, a, a, 1);
  rsd_alloc(kRoooo, a, a, a, a, 1);

  // The core: its density, field and energy.
  scfDnn(kCoreDensity, nullptr, cmo, N, Nc);
  FJKrI(nullptr, kCoreFock, kCoreDensity, ints, N);
  double E0 = 0.0;
  if (master) {
    double e1 = 0.0, e2 = 0.0;
    tracDnn(kCoreDensity, kCoreFock, &e2, 0, 1, N);
    tracDnn(kCoreDensity, hcore, &e1, 0, 1, N);
    add_Xn(kCoreFock, kCoreFock, hcore, 0, 0, 0, 1.0, 1.0, np);
    E0 = *enuc + 2.0 * e1 + e2;
    std::printf(" E0=%15.10lf\n", E0);
    std::fflush(stdout);
  }

  // The active blocks, packed for the CI.
  rsd_FnmCmi(kHno, kCoreFock, cmo, N, Nc, a);
  rsd_FmjCmi(kHoo, kHno, cmo, N, Nc, a, a);
  RnnnoI(kRnnno, ints, cmo, N, Nc, a);
  rsd_RnmnjCmi(kRnnoo, kRnnno, cmo, N, Nc, a, a);
  rsd_RnjmkCmi(kRnooo, kRnnoo, cmo, N, Nc, a, a, a);
  rsd_RmjklCmi(kRoooo, kRnooo, cmo, N, Nc, a, a, a, a);
  rsd_Rikjl(kR, kRoooo, a);
  if (master) rsd_Fij(kH, kHoo, a);

  ECInI(kH, kR, kDa, kDb, kD, kP, conv[1], kVectors, kEnergies, &E0, nullptr, Na, Nb, a, K, nstates, state, state, 0,
        1);

  // The state's density: core (2 D0) and active parts in the AO basis.
  if (master) {
    disk_read(kEnergies, 0, E, 8 * int64_t{nstates});
    rsd_Dij(kD, kHoo, a);
    rsd_CniDijCnj(dens, cmo, kHoo, N, Nc, Nc, 1.0, 0, a, a);
    add_Xn(dens, dens, kCoreDensity, 0, 0, 0, 1.0, 2.0, np);
  }

  for (const char* r : {kRoooo, kRnooo, kRnnoo, kRnnno, kHoo, kHno}) disk_free(r);
  if (master)
    for (const char* r : {kEnergies, kVectors, kP, kR, kD, kDb, kDa, kH, kCoreFock, kCoreDensity}) disk_free(r);
}

}  // namespace qv
