// The configuration-list CI driver: the lists are counted (and the space
// refused before any work when it cannot run), the frozen core is folded
// into E0 and a core Fock operator, the integrals are transformed to the
// active orbitals, the lists are written, and the roots are found by the
// solver of the mode and printed with their dominant configurations.
// Records are made in one order and freed in the reverse one.
#include "correlation/configuration_ci/gci_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "correlation/configuration_ci/ci_print.hpp"
#include "correlation/configuration_ci/configuration_lists.hpp"
#include "correlation/configuration_ci/contracted_ci.hpp"
#include "correlation/configuration_ci/disk_solver.hpp"
#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/records.hpp"
#include "correlation/configuration_ci/subspace_solver.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/determinant_ci/records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/transform/active_blocks.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr char kMatrixTimer[] = "CI Matrix";
constexpr char kEnergyTimer[] = "CI Energy";
// This is the largest value of a signed 32-bit integer, 2147483647, because the class offsets NT,
// NTo and NTf are int32_t while the total is counted in 64 bits.
constexpr int64_t kLargestSpace = (int64_t{1} << 31) - 1;

}  // namespace

// The lists are passed as null pointers, so this pass yields only the total and the class offsets.
// The tests run in a fixed order: the orbital counts are known to be non-negative before they
// reach the counter, and the total is known to fit before an offset is read.
void gci_space_check(int Nc, int No, int Nf, int Na, int Nb, int N, int nroots, int level) {
  // The virtual count is what remains of N, so a negative value means that the other spaces
  // overrun the basis: N=10, Nc=2, No=3, Nf=2 leaves 3, while Nf=6 would leave -1.
  const int Nv = N - Nc - No - Nf;
  if (Nc < 0 || No < 0 || Nf < 0 || Nv < 0)
    stop_together(" $mcscf: core=%d, %d doubly occupied and %d f orbitals leave %d of the %d orbitals virtual\n", Nc,
                  No, Nf, Nv, N);
  // An f orbital takes at most one electron of each spin, so the two spins are tested separately
  // against Nf.
  if (Na < 0 || Nb < 0 || Na > Nf || Nb > Nf)
    stop_together(" $mcscf: %d alpha and %d beta electrons do not fit the %d f orbitals\n", Na, Nb, Nf);
  int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
  ExcitationClass classes[kMaxClasses];
  int nclass = 0;
  const int64_t total = gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, No, Nf, Na, Nb, Nv, level);
  if (total > kLargestSpace)
    stop_together(" $mcscf: the configuration space of %lld configurations does not fit 31 bits\n",
                  static_cast<long long>(total));
  // NT holds running offsets, so NT[1] is the size of the first class, the reference space. A
  // request for more roots than that is refused.
  if (nroots < 1 || nroots > NT[1])
    stop_together(" $control state: %d roots asked for, the reference space holds %d configurations\n", nroots, NT[1]);
}

void gsci_space_check(int Nc, int No, int Nf, int Na, int Nb, int N, int nroots) {
  const int Nv = N - Nc - No - Nf;
  if (Nc < 0 || No < 0 || Nf < 0 || Nv < 0)
    stop_together(" $mcscf: core=%d, %d doubly occupied and %d f orbitals leave %d of the %d orbitals virtual\n", Nc,
                  No, Nf, Nv, N);
  // Only the sum of the electrons is limited here, since the lists run over 2 Nf spin orbitals
  // without separating the spins. With Nf=2, Na=3 and Nb=1 pass, though gci_space_check refuses
  // them.
  if (Na < 0 || Nb < 0 || Na + Nb > 2 * Nf)
    stop_together(" $mcscf: %d alpha and %d beta electrons do not fit the %d f orbitals\n", Na, Nb, Nf);
  int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
  SpinExcitationClass classes[kMaxSpinClasses];
  int nclass = 0;
  const int64_t total =
      gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * No, 2 * Nf, Na + Nb, 2 * Nv, 2);
  // The limit is halved to 1073741823 because EGSCI stores two vectors for each root, the root
  // itself and a second one from its fit.
  if (total > kLargestSpace / 2)
    stop_together(" $mcscf: the spin-orbital space of %lld configurations does not fit 31 bits twice\n",
                  static_cast<long long>(total));
  if (nroots < 1 || nroots > NT[1])
    stop_together(" $control state: %d roots asked for, the reference space holds %d configurations\n", nroots, NT[1]);
}

void EGCI(const char* H, const char* V, const char* C, const double* enuc, const double* /*weights*/, int Nc,
          double conv, int No, int Nf, int Na, int Nb, int N, int nroots, int /*niter*/, int mode, int level,
          double* energies) {
  using namespace rec::gci;
  // La and Lb count the alpha and beta electrons outside the core, Wn is the row width of the kKo
  // and kKn lists, and Wf that of the f lists. No=3, Na=2, Nb=1 gives La=5, Lb=4, Wn=9 and Wf=7.
  const int Nm = N - Nc, Nv = Nm - No - Nf, La = No + Na, Lb = No + Nb, Wn = La + Lb, Wf = Na + Nb + 4;
  gci_space_check(Nc, No, Nf, Na, Nb, N, nroots, level);
  int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
  ExcitationClass classes[kMaxClasses];
  int nclass = 0;
  // Every process counts again, because the check keeps its offsets to itself and the solvers
  // below take them on all processes.
  gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, No, Nf, Na, Nb, Nv, level);
  // The 64-bit copies keep the products below from overflowing: 4 roots of 100000000
  // configurations need 3200000000 bytes, more than 31 bits hold.
  const int64_t nt = NT[nclass], nto = NTo[nclass], ntf = NTf[nclass];
  if (master) {
    std::printf("\n Configuration Interaction:\n\n Nc=%d No=%d Nf=%d Na=%d Nb=%d Nv=%d NTf=%d NTo=%d NT=%d\n", Nc, No,
                Nf, Na, Nb, Nv, NTf[nclass], NTo[nclass], NT[nclass]);
    for (int k = 0; k < nclass; ++k)
      std::printf(" no=%d,%d nv=%d,%d NT=%4d,%6d,%8d\n", classes[k].no_a, classes[k].no_b, classes[k].nv_a,
                  classes[k].nv_b, NTf[k + 1] - NTf[k], NTo[k + 1] - NTo[k], NT[k + 1] - NT[k]);
    std::fflush(stdout);
  }
  // M is the number of packed orbital pairs, and the two-electron record kRmm is packed once more
  // over those pairs: Nm=4 gives M=10 and 55 stored values.
  const int64_t M = packed_size(Nm);
  if (master) {
    disk_alloc(kDnn, 8 * packed_size(N));
    disk_alloc(kFnn, 8 * packed_size(N));
    disk_alloc(kFm, 8 * M);
    disk_alloc(kRmm, 8 * packed_size(M));
    disk_alloc(kE, 8 * int64_t{nroots});
    // The lower bound of 1 keeps the requested size above zero when a list is empty, and the same
    // holds for the list records that follow.
    disk_alloc(kT, 8 * std::max<int64_t>(nroots * nt, 1));
    disk_alloc(kKf, 4 * std::max<int64_t>(ntf * Wf, 1));
    disk_alloc(kKo, 4 * std::max<int64_t>(nto * Wn, 1));
    // The full lists serve only the stored-matrix mode, so their allocation, writing and freeing
    // all depend on mode == 1 and must stay in step.
    if (mode == 1) disk_alloc(kKn, 4 * std::max<int64_t>(nt * Wn, 1));
  }
  // These records are made, and later freed, on every process, unlike the master's records above.
  // Each transformation step reads the one written before it.
  rsd_alloc(kHnm, N, Nm, 0, 0, 1);
  rsd_alloc(kHmm, Nm, Nm, 0, 0, 1);
  rsd_alloc(conv_rec::kRnnnm, N, -1, N, Nm, 1);
  rsd_alloc(conv_rec::kRnnmm, N, N, Nm, Nm, 1);
  rsd_alloc(conv_rec::kRnmmm, N, Nm, Nm, Nm, 1);
  rsd_alloc(conv_rec::kRmmmm, Nm, Nm, Nm, Nm, 1);

  // The frozen core: E0 = Enuc + 2 tr(Dc H) + tr(Dc G(Dc)), Fc = H + G(Dc).
  scfDnn(kDnn, nullptr, C, N, Nc);
  FJKrI(nullptr, kFnn, kDnn, V, N);
  double E0 = 0;
  if (master) {
    double e1 = 0, e2 = 0;
    // This trace has to come before add_Xn overwrites kFnn. At this point the record holds G(Dc)
    // alone; afterwards it also contains H, and tr(Dc H) would enter E0 three times instead of
    // twice.
    tracDnn(kDnn, kFnn, &e2, 0, 1, N);
    tracDnn(kDnn, H, &e1, 0, 1, N);
    add_Xn(kFnn, kFnn, H, 0, 0, 0, 1.0, 1.0, packed_size(N));
    E0 = *enuc + 2 * e1 + e2;
    std::printf(" E0=%15.10lf\n", E0);
    std::fflush(stdout);
  }
  // The other processes still hold zero here, and the solvers take E0 on every process.
  mpi_message(&E0, 1, kMsgDouble, 0, 'b');

  // The active orbitals Nc .. N-1.
  rsd_FnmCmi(kHnm, kFnn, C, N, Nc, Nm);
  rsd_FmjCmi(kHmm, kHnm, C, N, Nc, Nm, Nm);
  // One index is transformed at a time, in four steps from the stored integrals to kRmmmm, so the
  // order of the calls is fixed by the records they hand on.
  RnnnoI(conv_rec::kRnnnm, V, C, N, Nc, Nm);
  rsd_RnmnjCmi(conv_rec::kRnnmm, conv_rec::kRnnnm, C, N, Nc, Nm, Nm);
  rsd_RnjmkCmi(conv_rec::kRnmmm, conv_rec::kRnnmm, C, N, Nc, Nm, Nm, Nm);
  rsd_RmjklCmi(conv_rec::kRmmmm, conv_rec::kRnmmm, C, N, Nc, Nm, Nm, Nm, Nm);
  if (master) rsd_Fij(kFm, kHmm, Nm);
  // Every process makes this call, although kRmm was allocated on the master only.
  rsd_Rikjl(kRmm, conv_rec::kRmmmm, Nm);

  if (master) {
    // One block holds the three lists back to back. With Wf=7, ntf=10, Wn=9 and nto=20, the second
    // list starts at 70 and the full one at 250. The extra element keeps the request above zero.
    int32_t* lists = arena_alloc<int32_t>(Wf * ntf + Wn * nto + (mode == 1 ? Wn * nt : 0) + 1);
    int32_t *f = lists, *of = f + Wf * ntf, *full = mode == 1 ? of + Wn * nto : nullptr;
    // The second pass must get the same arguments as the counting pass, since the block was sized
    // from those counts. A null full pointer leaves out the full list.
    gci_conf(full, of, f, NT, NTo, NTf, classes, &nclass, No, Nf, Na, Nb, Nv, level);
    if (ntf) disk_write(kKf, 0, f, 4 * Wf * ntf);
    if (nto) disk_write(kKo, 0, of, 4 * Wn * nto);
    if (full && nt) disk_write(kKn, 0, full, 4 * Wn * nt);
    arena_free(lists);
  }

  if (mode == 1) {
    timer(kMatrixTimer, '0');
    timer(kMatrixTimer, '-');
    gci2_HI(kHI, kFm, kRmm, kKn, kKo, NT, NTo, classes, Nm, La, Lb, Nv, nclass);
    int64_t count = 0;
    // The matrix record begins with an 8-byte count. Each process reads its own, and the sum over
    // the processes is what gets printed.
    disk_read(kHI, 0, &count, 8);
    mpi_message(&count, 1, kMsgInt64, 0, '+');
    if (master) {
      std::printf(" NH=%lld\n", static_cast<long long>(count));
      std::fflush(stdout);
    }
    timer(kMatrixTimer, '+');
    timer(kMatrixTimer, 'r');
    timer(kEnergyTimer, '0');
    timer(kEnergyTimer, '-');
    DiskCI(kHI, kT, kE, rec::ci::kCorrections, kY, kA, E0, conv, nroots, nt, NT[1]);
    timer(kEnergyTimer, '+');
    timer(kEnergyTimer, 'r');
    if (master) {
      int32_t* full = arena_alloc<int32_t>(std::max<int64_t>(nt * Wn, 1));
      double* T = arena_alloc<double>(std::max<int64_t>(nroots * nt, 1));
      double* e = arena_alloc<double>(nroots);
      // The lists are read back from the record because the block they were built in has already
      // been released.
      disk_read(kKn, 0, full, 4 * nt * Wn);
      disk_read(kT, 0, T, 8 * nroots * nt);
      disk_read(kE, 0, e, 8 * int64_t{nroots});
      gci_print(T, e, full, NT, No, Nf, 0.01, Na, Nb, Nv, nclass, nroots);
      // The narrowing to int loses nothing, as the space check has already limited the count to 31
      // bits.
      print_log10(T, static_cast<int>(nt), nroots);
      arena_free(full);
    }
  } else {
    timer(kEnergyTimer, '0');
    timer(kEnergyTimer, '-');
    // Any mode other than 0 and 1 ends in the contracted iteration.
    if (mode == 0)
      gci2_En(kFm, kRmm, kKo, kKf, kT, kE, E0, conv, rec::ci::kCorrections, kY, rec::ci::kResiduals, kA, NT, NTo, NTf,
              classes, nclass, Nm, La, Lb, No, Nf, nroots);
    else
      gci2_ECCI(kFm, kRmm, kKo, kT, kE, NTo, E0, conv, classes, Nm, La, Lb, No, Nf, nclass, nroots);
    timer(kEnergyTimer, '+');
    timer(kEnergyTimer, 'r');
    if (master) gci2_print(kT, kE, kKo, NTo, classes, No, 0.01, Nf, Na, Nb, Nv, nclass, nt, nroots);
  }
  // A null pointer skips the copy, and the arrays of the other processes are left untouched. The
  // read must stay ahead of the loop that frees kE.
  if (master && energies) disk_read(kE, 0, energies, 8 * int64_t{nroots});

  if (mode == 1) disk_free(kHI);
  for (const char* name : {conv_rec::kRmmmm, conv_rec::kRnmmm, conv_rec::kRnnmm, conv_rec::kRnnnm, kHmm, kHnm})
    disk_free(name);
  if (master) {
    if (mode == 1) disk_free(kKn);
    for (const char* name : {kKo, kKf, kT, kE, kRmm, kFm, kFnn, kDnn}) disk_free(name);
  }
}

}  // namespace qv
