// rCIn_Energy: the frozen core becomes a core energy E0 = Vnn + 2 tr(D0 H) +
// tr(D0 (2J - K)(D0)) and the core Fock matrix H + (2J - K)(D0) (D0 the
// core orbitals' C C^T); the active one-electron block and the (aa|aa)
// integrals come from the restricted transformation's quarter steps over
// the active columns, packed for the string CI (ECInI), whose state
// energies include E0. For the energy alone the state's density goes back
// to the AO basis as it is.
//
// Over a restricted open-shell reference the level K counts spin-orbitals
// changed from the reference determinant: alpha holes among the Na occupied
// plus beta electrons outside the Nb, at Ms = (Na - Nb)/2 (the spin-orbital
// CISD of K = 2). That space is not closed under spin flips, so a beta
// electron in a singly occupied orbital costs a level; a space that counts
// only holes in the occupied and electrons in the virtual orbitals is larger
// and lies lower. Full CI is the same either way.
//
// A CI truncated below full, or over a frozen core of canonical orbitals,
// changes with occupied-virtual and core-active rotations, so its gradient
// takes the Hartree-Fock orbital response of the singles-doubles methods:
// the state's densities in the reference's partition (r_D_CIn), the rest
// back-transformed over the active integral blocks into dE/dC (the adjoint
// chain of the forward transformation, then YnnnoI), r_D_HF for the relaxed
// and energy-weighted densities, and the AO two-particle density over the
// integral record (rsd_Pnnnn). The response is of a closed shell only.
//
// Tests: tests/decks/correlation/cin_* (CI(2) against psi4's CISD on 3
// processes, the full CI of the active space against psi4's FCI on 1 and
// 2; open-shell CI(2) and CI(3) against NWChem's spin-orbital CISD and
// CISDT, open-shell full CI against psi4's), tests/decks/
// ci_k_gradient_differences.py (gradients against central differences and
// the CISD gradient).
#include "correlation/sd/drivers/determinant_ci_driver.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/ao/three_index_density.hpp"
#include "correlation/sd/densities/determinant_ci_density.hpp"
#include "correlation/sd/densities/orbital_response.hpp"
#include "correlation/sd/drivers/records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/active_blocks.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

int rCIn_level(const char* word) {
  if (word[0] != 'C' || word[1] != 'I' || word[2] != '(') return -1;
  // A malformed level is refused, never read as another.
  int K = 0;
  const char* p = word + 3;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0 && K <= 100000; ++p) K = 10 * K + (*p - '0');
  if (p == word + 3 || K > 100000 || p[0] != ')' || p[1] != '\0')
    stop_together(" $control theory=%s: the excitation level of CI(K) is a whole number K from 0, as in CI(2)\n", word);
  return K;
}

namespace {

// The gradient's records, in creation order.
struct GradientRecord {
  const char* name;
  int rows, cols, K;
};

std::vector<GradientRecord> gradient_records(int N, int No, int Nv) {
  using namespace sd_rec::cin;  // in each function, so that the file shares unity groups
  return {{kYno, N, N, 1},   {kDoo, No, No, 1}, {kDvv, Nv, Nv, 1}, {kDocc, N, -1, 1},
          {kD1nn, N, -1, 1}, {kF1nn, N, -1, 1}, {kXvo, N, N, 2},   {kWvo, N, N, 3}};
}

// The state's relaxed AO density and energy-weighted density, and its AO
// two-particle density over the integral record.
void relaxed_gradient_densities(const char* ints, const char* dens, const char* wdens, const char* cmo,
                                const char* orben, int Nc, int No, int N, int maxit, double thr) {
  using namespace sd_rec::cin;
  const int a = N - Nc, Nv = a - No;
  if (master) {
    r_D_CIn(kD, kP, kDoo, kDvv, No, a);
    const std::vector<double> zero(int64_t{N} * N, 0.0);
    disk_write(kYno, 0, zero.data(), 8 * int64_t{N} * N);
  }
  rsd_Pikjl(kP, kRoooo, a);
  rsd_RmjklPijkl(kRoooo, kRnooo, kYno, N, Nc, a, a, a, a);
  rsd_CmiPijkl(kRoooo, kRnooo, cmo, N, Nc, a, a, a, a, 0);
  rsd_RnjmkPnijk(kRnooo, kRnnoo, kYno, N, Nc, a, a, a);
  rsd_CmiPnjik(kRnooo, kRnnoo, cmo, N, Nc, a, a, a, 0);
  rsd_RnmnjPnnij(kRnnoo, kRnnno, kYno, N, Nc, a, a);
  rsd_CmiPninj(kRnnoo, kRnnno, cmo, N, Nc, a, a, 0);
  YnnnoI(kRnnno, ints, kYno, N, Nc, a);
  r_D_HF(dens, wdens, kDoo, kDvv, orben, kXvo, thr, kWvo, kYno, cmo, kDocc, kD1nn, kF1nn, ints, N, Nc, No, Nv, 1,
         maxit);
  const unsigned n = static_cast<unsigned>(N);
  rsd_Pnnnn(ints, cmo, kDocc, kD1nn, kRnnno, nullptr, nullptr, nullptr, nullptr, nullptr, n, static_cast<unsigned>(Nc),
            static_cast<unsigned>(a), 0, 3, 0, 0);
}

}  // namespace

void rCIn_Energy(const char* ints, const char* hcore, const char* dens, const char* wdens, const char* cmo,
                 const char* orben, const double* enuc, double* E, int K, int Nc, int Na, int Nb, int N, int nstates,
                 int state, int gradient, int maxit, const double* conv) {
  using namespace sd_rec::cin;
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
  const std::vector<GradientRecord> grad =
      gradient != 0 ? gradient_records(N, Na, a - Na) : std::vector<GradientRecord>{};
  for (const GradientRecord& r : grad) rsd_alloc(r.name, r.rows, r.cols, 0, 0, r.K);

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

  if (master) disk_read(kEnergies, 0, E, 8 * int64_t{nstates});
  if (gradient != 0) {
    relaxed_gradient_densities(ints, dens, wdens, cmo, orben, Nc, Na, N, maxit, conv[0]);
  } else if (master) {
    // The state's density: core (2 D0) and active parts in the AO basis.
    rsd_Dij(kD, kHoo, a);
    rsd_CniDijCnj(dens, cmo, kHoo, N, Nc, Nc, 1.0, 0, a, a);
    add_Xn(dens, dens, kCoreDensity, 0, 0, 0, 1.0, 2.0, np);
  }

  for (auto r = grad.rbegin(); r != grad.rend(); ++r) disk_free(r->name);
  for (const char* r : {kRoooo, kRnooo, kRnnoo, kRnnno, kHoo, kHno}) disk_free(r);
  if (master)
    for (const char* r : {kEnergies, kVectors, kP, kR, kD, kDb, kDa, kH, kCoreFock, kCoreDensity}) disk_free(r);
}

}  // namespace qv
