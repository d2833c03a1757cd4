// The SCF result block of the Hartree-Fock drivers, plain and fitted.
// Tests: the decks tests/decks/hf_*.in and rihf_*.in.
#include "scf/hartree_fock/scf_report.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"

namespace qv {

namespace {

// The dipole and quadrupole lines of the moments mu (nuclear minus electronic).
void print_moments(const double* mu) {
  // The value in parentheses is the length of the dipole vector: components 0, 3 and 4 give 5.
  std::printf(" Dipole  Moment = {%9.5lf,%9.5lf,%9.5lf} (%9.5lf)\n", mu[0], mu[1], mu[2],
              std::sqrt(mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2]));
  // Stored xx, yy, zz, xy, xz, yz; printed as the lower triangle xx; xy, yy; xz, yz, zz.
  std::printf(
      " Quadrupole Moment = {%10.5lf;\n                      %10.5lf,%10.5lf;\n"
      "                      %10.5lf,%10.5lf,%10.5lf}\n",
      mu[3], mu[6], mu[4], mu[7], mu[8], mu[5]);
  std::fflush(stdout);
}

// Kinetic energy t and moments mu (nuclear minus electronic) of "D" (master).
void moments(const double nuclear[9], int n, double* t, double* mu) {
  double traces[hf::kDipoleValues] = {};
  tracDnn(hf::kD, hf::kT, t, 0, 1, n);
  // Fills all the moments in one call, dipole first and then the quadrupole in its stored order.
  // The subtraction below pairs them with nuclear by index, so both must keep that same order.
  tracDnn(hf::kD, hf::kSxyz, traces, 0, hf::kDipoleValues, n);
  for (int k = 0; k < hf::kDipoleValues; ++k) mu[k] = nuclear[k] - traces[k];
}

}  // namespace

void density_report(const double nuclear[9], int n) {
  double t = 0.0, mu[hf::kDipoleValues];
  // Every process takes part in moments; the return after it leaves the printing and the record
  // writes to the master.
  moments(nuclear, n, &t, mu);
  if (!master) return;
  std::printf(" Kinetic Energy = %15.8lf\n", t);
  print_moments(mu);
  disk_write(hf::kET, 0, &t, sizeof t);
  disk_write(rec::kDipole, 0, mu, sizeof mu);
}

// The potential energy here is the one-electron energy less the kinetic part, without Coulomb,
// exchange or nuclear repulsion: e1 = -120 and t = 75 give -195.
void scf_report(double escf, double e1, double ej, double ex, const double nuclear[9], int n, int fitted) {
  double t = 0.0, mu[hf::kDipoleValues];
  moments(nuclear, n, &t, mu);
  if (!master) return;
  if (fitted != 0) {
    std::printf(" Total   Energy = %15.8lf\n", escf);
    std::printf(" Kinetic Energy = %15.8lf\n", t);
  } else {
    std::printf(" SCF Total Energy = %17.10lf\n", escf);
    std::printf(" Kinetic   Energy = %15.8lf\n", t);
    std::printf(" Potential Energy = %15.8lf\n", e1 - t);
  }
  print_moments(mu);
  // Computed outside the branch above because the record is written for the fitted driver too,
  // which prints no such line.
  const double v = e1 - t;
  disk_write(hf::kEscf, 0, &escf, sizeof escf);
  // The total energy is kept under two record names, which must be written together to agree.
  disk_write(rec::kEnergy, 0, &escf, sizeof escf);
  disk_write(hf::kET, 0, &t, sizeof t);
  disk_write(hf::kEv, 0, &v, sizeof v);
  disk_write(hf::kEJ, 0, &ej, sizeof ej);
  disk_write(hf::kEx, 0, &ex, sizeof ex);
  disk_write(rec::kDipole, 0, mu, sizeof mu);
}

void correlated_density_report(const double nuclear[9], int n, int closed) {
  double t = 0.0, mu[hf::kDipoleValues], count = 0.0, e1 = 0.0;
  moments(nuclear, n, &t, mu);
  if (master) {
    // The trace of density times overlap counts the electrons, so a density for ten electrons
    // should print 10 up to rounding.
    tracDnn(hf::kD, hf::kS, &count, 0, 1, n);
    tracDnn(hf::kD, hf::kH, &e1, 0, 1, n);
    const double v = e1 - t;
    std::printf(" n = %15.11lf\n", count);
    std::printf(" Kinetic   Energy = %15.8lf\n", t);
    std::printf(" Potential Energy = %15.8lf\n", v);
    print_moments(mu);
    disk_write(hf::kET, 0, &t, sizeof t);
    disk_write(hf::kEv, 0, &v, sizeof v);
    disk_write(rec::kDipole, 0, mu, sizeof mu);
    if (closed != 0) {
      const int64_t np = packed_size(n);
      // The weights 0.5 and 0.0 make each spin density half of the total: an element of 1.8
      // becomes 0.9 in both. This holds only for equal spin densities, so with closed == 0 both
      // records are left as they were.
      add_Xn(hf::kDa, hf::kD, hf::kD, 0, 0, 0, 0.5, 0.0, np);
      add_Xn(hf::kDb, hf::kD, hf::kD, 0, 0, 0, 0.5, 0.0, np);
    }
  }
}

void natural_orbitals(const char* X, const char* orbitals, const char* occupations, int nc, int no, int n) {
  // Runs on every process, before the others return, and fills the two records that the master
  // lists and saves below.
  diagDnn(hf::kD, nullptr, hf::kS, X, orbitals, occupations, n);
  if (!master) return;
  std::printf(" occupation numbers:\n");
  // The three counts add up to n: nc = 2, no = 5 and n = 20 give groups of 2, 3 and 15.
  print_on(occupations, nc, no - nc, n - no);
  char path[rec::kNameBytes] = {};
  disk_read(rec::kNoSave, 0, path, sizeof path);
  path[sizeof path - 1] = '\0';
  // One set of orbitals and occupations is passed twice, since the total density has no separate
  // alpha and beta sets.
  saveCnn(path, orbitals, orbitals, occupations, occupations, n);
}

}  // namespace qv
