// The MM energy task driver. Every process reads the molecule and the
// broadcast parameter block (header first, then nd bytes, its pointers
// rebuilt after each read); the serial path computes on the master, whose
// records the other processes never read.
#include "models/mm/force_field/energy_driver.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "models/mm/force_field/distributed_energy.hpp"
#include "models/mm/force_field/parameter_block.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/mm/force_field/serial_energy.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// The parameter block of the record on every process (a collective).
MmData* read_block(const char* record) {
  // The block's size is known only from its header, so the header alone is read and broadcast
  // before room for the rest can be made.
  auto* b = static_cast<MmData*>(memm(nullptr, kMmHeaderBytes, 1));
  if (master) disk_read(record, 0, b, kMmHeaderBytes);
  mpi_message(b, kMmHeaderBytes, kMsgChar, 0, 'b');
  // Kept aside because mm_pmem sets b->nd anew from the counts; the comparison below stops a
  // record whose stored size disagrees before nd bytes are read into the block.
  const int32_t nd = b->nd;
  b = mm_pmem(b);
  if (b->nd != nd) stopf(" mm: record '%s' holds a block of %d bytes, its counts give %d\n", record, nd, b->nd);
  // This read starts at offset 0 again, so it overwrites the header together with the pointers
  // just set; that is why mm_pmem has to run a second time on the way out.
  if (master) disk_read(record, 0, b, nd);
  mpi_message(b, nd, kMsgChar, 0, 'b');
  return mm_pmem(b);
}

}  // namespace

// Treats the field as three more coordinates after the 3N atomic ones and compares analytic with
// numerical derivatives over all n = 3N + 3. One analytic run and two displaced runs per variable
// are made: 25 energies for three atoms.
void mm_test_E_1p(const double* field, MoleculeBlock* m, const MmData* b) {
  const int N = m->natom;
  const int64_t K = 3 * int64_t{N}, n = K + 3;
  // x, the analytic extended gradient and Hessian, their numerical twins,
  // two scratch gradients, the polarisability, the dipole derivatives.
  double* x = arena_alloc<double>(n + n + packed_size(n) + n + packed_size(n) + 2 * n + 6 + 9 * int64_t{N});
  double* ga = x + n;
  double* Ha = ga + n;
  double* gn = Ha + packed_size(n);
  double* Hn = gn + n;
  double* gp = Hn + packed_size(n);
  double* gm = gp + n;
  double* pol = gm + n;
  double* dx = pol + 6;
  std::memcpy(x, m->xyz, K * sizeof(double));
  for (int a = 0; a < 3; ++a) x[K + a] = field ? field[a] : 0;
  // run overwrites the molecule's coordinates on each call, so the caller's geometry is saved here
  // and put back at the end.
  double* keep = arena_alloc<double>(K);
  std::memcpy(keep, m->xyz, K * sizeof(double));
  auto run = [&](double* E, double* g, double* H, double* P, double* X) {
    std::memcpy(m->xyz, x, K * sizeof(double));
    MmResults out;
    out.energy = E;
    out.gradient = g;
    // The dipole lands right behind the coordinate gradient, so it fills the three field entries
    // of the extended gradient and is tested against the energy differences by the field.
    out.dipole = g + K;
    out.hessian = H;
    out.polarisability = P;
    out.dipole_x = X;
    mm_energy_1p(out, x + K, m, b, m->fragcharge[0], 0);
  };
  double E = 0;
  // The analytic Hessian covers coordinates only, so it gets its own packed array and is merged
  // into the larger Ha below.
  double* Hc = arena_alloc<double>(packed_size(K));
  run(&E, ga, Hc, pol, dx);
  // The extended Hessian: coordinates, then the field (dipole derivatives,
  // polarisability).
  for (int64_t r = 0; r < n; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      // packed_size(r) is also where row r starts. For three atoms (K = 9), r = 10, c = 4 takes
      // dx[13], the y dipole by coordinate 4, and r = 11, c = 9 takes pol[3], the xz element.
      double& h = Ha[packed_size(r) + c];
      if (r < K)
        h = Hc[packed_size(r) + c];
      else if (c < K)
        h = dx[3 * c + (r - K)];
      else
        h = pol[(r - K) * (r - K + 1) / 2 + (c - K)];
    }
  std::printf("\nE=%15.12f\n", E);
  for (int64_t k = 0; k < n; ++k) {
    const double x0 = x[k];
    double Ep = 0, Em = 0;
    x[k] = x0 + 1e-4;
    run(&Ep, gp, nullptr, nullptr, nullptr);
    x[k] = x0 - 1e-4;
    run(&Em, gm, nullptr, nullptr, nullptr);
    x[k] = x0;
    gn[k] = (Ep - Em) / 2e-4;
    // 5000 is 1/(2e-4), the central difference of the gradients. Only l <= k is filled, matching
    // the packed lower triangle of Ha.
    for (int64_t l = 0; l <= k; ++l) Hn[packed_size(k) + l] = (gp[l] - gm[l]) * 5000;
    std::printf(" g%c=%13.10f (%13.10f)\n", "xyz"[k % 3], ga[k], ga[k] - gn[k]);
    std::fflush(stdout);
  }
  std::printf("H:\n");
  prmat(Ha, static_cast<int>(n), 0, 6);
  double gmax = 0, hmax = 0;
  for (int64_t k = 0; k < packed_size(n); ++k) {
    // From here Hn holds the deviation from the analytic Hessian, which is what the second matrix
    // shows.
    Hn[k] -= Ha[k];
    hmax = std::fmax(hmax, std::fabs(Hn[k]));
  }
  std::printf("d:\n");
  prmat(Hn, static_cast<int>(n), 0, 6);
  for (int64_t k = 0; k < n; ++k) gmax = std::fmax(gmax, std::fabs(gn[k] - ga[k]));
  std::printf("gmax=%14.12f\n", gmax);
  std::printf("hmax=%14.12f\n", hmax);
  std::memcpy(m->xyz, keep, K * sizeof(double));
  arena_free(x);
}

void mm_refuse_field() {
  // A missing field record leaves the zeros and so counts as no field.
  double field[3] = {};
  if (disk_inquire(rec::kField)) disk_read(rec::kField, 0, field, sizeof field);
  if (field[0] != 0 || field[1] != 0 || field[2] != 0)
    stopf(" $control field=%g,%g,%g: theory MM has no field terms (theory MM_1 applies a field)\n", field[0], field[1],
          field[2]);
}

// Level below 0 is also accepted: in mode 0 it runs the energy and then the difference check. The
// molecule and the parameter block are read by all processes in both modes, so those calls must
// stay outside the master's branches.
void MMEnergy(int level, int mode) {
  if (mode != 0 && mode != 1) stopf(" MMEnergy: mode %d, only 0 (MM_1) or 1 (MM)\n", mode);
  if (mode == 1 && level > 1) stop_together(" MM: no Hessian on the distributed path; use MM_1\n");
  // A field set since the input (a finite-field task) would be left out.
  if (mode == 1 && master) mm_refuse_field();
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  MmData* b = read_block(mm_rec::kParameters);
  const int N = m->natom;
  if (mode == 1) {
    // Every process computes; the field was refused above.
    double E = 0, dipole[3] = {};
    double* g = arena_alloc<double>(3 * int64_t{N});
    // A collective call, so it must not move inside the master test; only the writing is left to
    // the master, whose outputs alone are complete.
    mm_energy(&E, dipole, g, m, b);
    if (master) {
      disk_write(rec::kEnergy, 0, &E, sizeof E);
      disk_write(rec::kDipole, 0, dipole, sizeof dipole);
      disk_write(rec::kGradient, 0, g, 3 * int64_t{N} * int64_t{sizeof(double)});
    }
    arena_free(m);
    return;
  }
  if (master) {
    double field[3] = {};
    if (disk_inquire(rec::kField)) disk_read(rec::kField, 0, field, sizeof field);
    const bool any = field[0] != 0 || field[1] != 0 || field[2] != 0;
    const int64_t K = 3 * int64_t{N};
    const bool second = level >= 2;
    double E = 0, dipole[3];
    // One array holds the gradient, the packed Hessian and the dipole derivatives in turn: 9 + 45
    // + 27 = 81 doubles for three atoms at level 2, and 9 below it.
    double* g = arena_alloc<double>(K + (second ? packed_size(K) + 9 * int64_t{N} : 0));
    MmResults out;
    out.energy = &E;
    out.dipole = dipole;
    out.gradient = g;
    // Below level 2 both pointers keep the defaults of MmResults, and the two records further down
    // are written with length 0.
    if (second) {
      out.hessian = g + K;
      out.dipole_x = g + K + packed_size(K);
    }
    // A field of three zeros is passed as null, the same as a missing record.
    mm_energy_1p(out, any ? field : nullptr, m, b, m->fragcharge[0], level <= 0 ? 1 : 0);
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kGradient, 0, g, K * sizeof(double));
    disk_write(rec::kHessian, 0, out.hessian, second ? packed_size(K) * int64_t{sizeof(double)} : 0);
    disk_write(rec::kDipoleX, 0, out.dipole_x, second ? 9 * int64_t{N} * int64_t{sizeof(double)} : 0);
    arena_free(g);
    // Runs after the results are written, so its displaced geometries do not enter the records.
    if (level < 0) mm_test_E_1p(any ? field : nullptr, m, b);
  }
  arena_free(m);
}

}  // namespace qv
