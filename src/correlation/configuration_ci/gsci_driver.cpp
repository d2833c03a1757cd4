// The spin-orbital configuration-list CI driver: the restricted driver's
// core and transformation, the active integrals spread over spin orbitals
// (the zero blocks between spins stored, so that every consumer addresses
// the array by spin-orbital pairs alone), the nine spin-orbital classes, the
// in-core solver, and for each root its contracted fit; each root's own
// energy heads both its vector and its difference vector.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "correlation/configuration_ci/ci_print.hpp"
#include "correlation/configuration_ci/configuration_lists.hpp"
#include "correlation/configuration_ci/gci_driver.hpp"
#include "correlation/configuration_ci/records.hpp"
#include "correlation/configuration_ci/slater_condon.hpp"
#include "correlation/configuration_ci/spin_fit.hpp"
#include "correlation/configuration_ci/subspace_solver.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/determinant_ci/records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/transform/active_blocks.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

// Spin orbital j stands for orbital j / 2 with spin j % 2, so an element survives only if both
// indices of a pair have the same parity. The pair (5,3) takes the orbital element (2,1), and
// (4,3) is zero.
void gsci_Hs(const char* Hname, const char* Rname, const char* Hm, const char* Rm, int m) {
  const int64_t c = packed_size(m), n = 2 * m, b = packed_size(n);
  // The result and its source share one block, the source behind the result: m=2 needs 10 values
  // for the spin orbitals and 3 for the orbitals.
  double* h = arena_alloc<double>(b + c);
  double* hm = h + b;
  disk_read(Hm, 0, hm, 8 * c);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = 0; k <= j; ++k) h[packed_size(j) + k] = (j + k) % 2 ? 0.0 : hm[packed_index(j / 2, k / 2)];
  disk_write(Hname, 0, h, 8 * b);
  arena_free(h);
  const int64_t Q = b, P = c;
  // The whole spin-orbital array is held in memory at once and grows with the fourth power of m:
  // m=50 gives 5050 pairs and 12753775 values, about 102 MB, besides the source.
  double* R = arena_alloc<double>(packed_size(Q) + packed_size(P));
  double* rm = R + packed_size(Q);
  disk_read(Rm, 0, rm, 8 * packed_size(P));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = 0; k <= j; ++k) {
      const int64_t H = packed_size(j) + k;
      // The bounds keep the second pair at or below the first, so that each element of the packed
      // array is set exactly once. For j=2, k=1 the first pair is number 4, and the last second
      // pair, l=2 with m2=1, is number 4 too.
      for (int64_t l = 0; l <= j; ++l)
        for (int64_t m2 = 0; m2 <= (l < j ? l : k); ++m2) {
          const int64_t L = packed_size(l) + m2;
          const bool zero = (j + k) % 2 || (l + m2) % 2;
          // The order of the pairs can turn round when the spins are dropped. Pair (3,1) lies
          // above (2,2), yet their orbital pairs are (1,0) and (1,1), so the outer packed_index
          // has to accept its arguments in either order.
          R[packed_size(H) + L] =
              zero ? 0.0 : rm[packed_index(packed_index(j / 2, k / 2), packed_index(l / 2, m2 / 2))];
        }
    }
  disk_write(Rname, 0, R, 8 * packed_size(Q));
  arena_free(R);
}

void EGSCI(const char* H, const char* V, const char* C, const double* enuc, const double* /*weights*/, int Nc,
           double conv, int No, int Nf, int Na, int Nb, int N, int nroots, int /*niter*/, double* energies) {
  using namespace rec::gci;
  // S counts the active spin orbitals, and Wn the electrons outside the core, one list entry each.
  // No=3, Na=2, Nb=1 gives Nfe=3, Wn=9 and Wf=5.
  const int Nm = N - Nc, Nv = Nm - No - Nf, Nfe = Na + Nb, Wn = 2 * No + Nfe, Wf = Nfe + 2, S = 2 * Nm;
  gsci_space_check(Nc, No, Nf, Na, Nb, N, nroots);
  int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
  SpinExcitationClass classes[kMaxSpinClasses];
  int nclass = 0;
  // Only the sum Nfe reaches the lists; how it divides into Na and Nb has no influence on the
  // classes or their sizes.
  gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * No, 2 * Nf, Nfe, 2 * Nv, 2);
  const int64_t nt = NT[nclass], nto = NTo[nclass], ntf = NTf[nclass], NT0 = NT[1];
  if (master) {
    std::printf("\n CI: Nc=%d No=%d Nf=%d Nv=%d Na=%d NT=%d,%d,%d\n", 2 * Nc, 2 * No, 2 * Nf, 2 * Nv, Nfe, NTf[nclass],
                NTo[nclass], NT[nclass]);
    for (int k = 0; k < nclass; ++k)
      std::printf(" no=%d nv=%d NT=%3d,%5d,%8d\n", classes[k].no, classes[k].nv, NTf[k + 1] - NTf[k],
                  NTo[k + 1] - NTo[k], NT[k + 1] - NT[k]);
    std::fflush(stdout);
  }
  const int64_t M = packed_size(Nm), Q = packed_size(S);
  if (master) {
    // Sixteen bytes make room for two doubles per root. In kT the first nroots vectors are the
    // roots, and the next nroots are filled from their fits.
    disk_alloc(kE, 16 * int64_t{nroots});
    disk_alloc(kT, 16 * std::max<int64_t>(nroots * nt, 1));
    // This record needs only the length of the reference class, NT0, for each root.
    disk_alloc(kT0, 8 * std::max<int64_t>(nroots * NT0, 1));
    disk_alloc(kKf, 4 * std::max<int64_t>(ntf * Wf, 1));
    disk_alloc(kKo, 4 * std::max<int64_t>(nto * Wn, 1));
    disk_alloc(kKn, 4 * std::max<int64_t>(nt * Wn, 1));
    disk_alloc(kHs, 8 * Q);
    disk_alloc(kRs, 8 * packed_size(Q));
    disk_alloc(kHm, 8 * M);
    disk_alloc(kRm, 8 * packed_size(M));
    disk_alloc(sd_rec::kD0nn, 8 * packed_size(N));
    disk_alloc(kF0nn, 8 * packed_size(N));
  }
  rsd_alloc(kCiHnm, N, Nm, 0, 0, 1);
  rsd_alloc(kCiHmm, Nm, Nm, 0, 0, 1);
  rsd_alloc(kCiRnnnm, N, -1, N, Nm, 1);
  rsd_alloc(kCiRnnmm, N, N, Nm, Nm, 1);
  rsd_alloc(kCiRnmmm, N, Nm, Nm, Nm, 1);
  rsd_alloc(kCiRmmmm, Nm, Nm, Nm, Nm, 1);

  scfDnn(sd_rec::kD0nn, nullptr, C, N, Nc);
  FJKrI(nullptr, kF0nn, sd_rec::kD0nn, V, N);
  double E0 = 0;
  if (master) {
    double e1 = 0, e2 = 0;
    // kF0nn still holds the two-electron part alone here, and e2 depends on that; add_Xn then
    // turns the same record into the full core Fock operator that is transformed below.
    tracDnn(sd_rec::kD0nn, kF0nn, &e2, 0, 1, N);
    tracDnn(sd_rec::kD0nn, H, &e1, 0, 1, N);
    add_Xn(kF0nn, kF0nn, H, 0, 0, 0, 1.0, 1.0, packed_size(N));
    E0 = *enuc + 2 * e1 + e2;
    std::printf(" E0=%15.10lf\n", E0);
    std::fflush(stdout);
  }
  mpi_message(&E0, 1, kMsgDouble, 0, 'b');
  rsd_FnmCmi(kCiHnm, kF0nn, C, N, Nc, Nm);
  rsd_FmjCmi(kCiHmm, kCiHnm, C, N, Nc, Nm, Nm);
  RnnnoI(kCiRnnnm, V, C, N, Nc, Nm);
  rsd_RnmnjCmi(kCiRnnmm, kCiRnnnm, C, N, Nc, Nm, Nm);
  rsd_RnjmkCmi(kCiRnmmm, kCiRnnmm, C, N, Nc, Nm, Nm, Nm);
  rsd_RmjklCmi(kCiRmmmm, kCiRnmmm, C, N, Nc, Nm, Nm, Nm, Nm);
  if (master) rsd_Fij(kHm, kCiHmm, Nm);
  rsd_Rikjl(kRm, kCiRmmmm, Nm);
  if (master) {
    // The spreading over spin orbitals must wait for both packed records, kHm and kRm, which the
    // two calls just above produce.
    gsci_Hs(kHs, kRs, kHm, kRm, Nm);
    int32_t* lists = arena_alloc<int32_t>(Wf * ntf + Wn * nto + Wn * nt + 1);
    int32_t *f = lists, *of = f + Wf * ntf, *full = of + Wn * nto;
    // The offsets are written again with the same values, as the arguments are those of the
    // counting pass that sized the block.
    gsci_conf(full, of, f, NT, NTo, NTf, classes, &nclass, 2 * No, 2 * Nf, Nfe, 2 * Nv, 2);
    if (ntf) disk_write(kKf, 0, f, 4 * Wf * ntf);
    if (nto) disk_write(kKo, 0, of, 4 * Wn * nto);
    if (nt) disk_write(kKn, 0, full, 4 * Wn * nt);
    arena_free(lists);
  }

  // The solver works purely in spin orbitals: it gets the spread integrals, the dimension S, and
  // the occupied and f spin orbitals as one number.
  gsci2_En(kHs, kRs, kKo, kT0, kT, kE, E0, conv, rec::ci::kCorrections, kY, rec::ci::kResiduals, kA, NT, NTo, classes,
           nclass, S, 2 * No + 2 * Nf, Wn, nroots);
  // The array exists on every process with zeros, but only the master fills it.
  std::vector<double> e(2 * nroots);
  if (master) {
    disk_read(kE, 0, e.data(), 8 * int64_t{nroots});
    // The second half repeats the first, so that vector nroots + r is printed with the energy of
    // root r. With three roots, entries 3 to 5 copy entries 0 to 2.
    std::copy(e.begin(), e.begin() + nroots, e.begin() + nroots);
    // Only the first nroots vectors are printed here, because the second half of kT has not been
    // filled yet.
    gsci2_print_energies(kT, e.data(), kKo, NTo, classes, nclass, 0.001, 2 * No, 2 * Nf, 2 * Nv, Nfe, nt, nroots);
    if (energies) std::copy(e.begin(), e.begin() + nroots, energies);
  }
  // Every process runs the fits. Root r is paired with slot nroots + r, so the loop leaves the
  // roots in the first half in place for the second printing.
  for (int r = 0; r < nroots; ++r)
    gsci2_XT(kT, kT0, kFitY, kX, kFitG, kFitS, kKo, NTo, classes, nclass, 2 * No + 2 * Nf, 2 * Nv, Wn, nt, r,
             nroots + r);
  // This printing covers both halves and is correct only after the last fit has been stored.
  if (master)
    gsci2_print_energies(kT, e.data(), kKo, NTo, classes, nclass, 0.001, 2 * No, 2 * Nf, 2 * Nv, Nfe, nt, 2 * nroots);

  // These records were allocated by all processes and are freed by all; those in the next loop
  // belong to the master alone.
  for (const char* name : {kCiRmmmm, kCiRnmmm, kCiRnnmm, kCiRnnnm, kCiHmm, kCiHnm}) disk_free(name);
  if (master)
    for (const char* name : {kF0nn, sd_rec::kD0nn, kRm, kHm, kRs, kHs, kKn, kKo, kKf, kT0, kT, kE}) disk_free(name);
}

}  // namespace qv
