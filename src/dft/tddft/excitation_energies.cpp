// The TDDFT driver: sizes from the SCF settings, start vectors at the
// smallest orbital-energy differences, Davidson steps on the squared
// problem (preconditioner D^2), then the leading excitations, the state
// energies and the spectrum table.
//
// Omega's eigenvalues are w^2. A negative one means the reference is not a
// minimum along that root: the root is reported as unstable (shown as
// -sqrt(-w^2) in the iteration lines) and kept out of the spectrum, and a
// chosen state that is such a root stops the run instead of giving "Energy"
// a NaN. A subspace that fills before the roots converge names every
// unconverged state with " no convergence!".
// Tests: tests/decks/dft/tddft_*.in (peer excitation energies, sum rules,
// 1 and 2 processes), tests/dft/tddft.
#include "dft/tddft/excitation_energies.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/subspace_eigen.hpp"
#include "dft/tddft/records.hpp"
#include "dft/tddft/tddft_vectors.hpp"
#include "dft/tddft/xc_response.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

namespace o = rec::scf_data;

template <typename T>
T at(const unsigned char* scf, int offset) {
  T v;
  std::memcpy(&v, scf + offset, sizeof v);
  return v;
}

constexpr const char* kTimeExcitation = "Excitation Energies";
constexpr const char* kTimeCoulomb = "Coulomb-type Integrals";
constexpr const char* kTimeGrid = "Numerical Integration";
constexpr const char* kTimeMultiply = "Matrix Multiply";

// The printed constants: eV per hartree, reciprocal centimetres per hartree.
constexpr double kEvPerHartree = 27.211652;
constexpr double kWavenumberPerHartree = 219474.6;
constexpr double kLeadingThreshold = 0.05;

// w from w^2; a negative w^2 (an unstable reference along the root) as
// -sqrt(-w^2), so that it can never pass for an excitation energy.
double root_energy(double w2) { return w2 >= 0.0 ? std::sqrt(w2) : -std::sqrt(-w2); }

void print_spectrum(const std::vector<double>& E, const std::vector<double>& R, double escf, int F) {
  for (int k = 0; k < F; ++k) {
    if (!(E[k] > 0.0)) {
      std::printf(" state %4d: the reference is unstable along this root (w^2 = %.8lf), no excitation energy\n",
                  k + 1, -E[k] * E[k]);
      continue;
    }
    std::printf(" state %4d: E = %15.8lf, DE = %9.6lf, R = %9.6lf,%9.6lf,%9.6lf\n", k + 1, escf + E[k], E[k],
                R[3 * k], R[3 * k + 1], R[3 * k + 2]);
  }
  const char* rule = " +-------+-------------------+------------+-------------+------------+";
  std::printf("\n Electronic Spectrum:\n%s\n | state | excitation energy | wavelength | transition  | oscillator |\n"
              " | no.   |    (au)     (ev)  |    (nm)    | moment (au) | strength   |\n%s",
              rule, rule);
  for (int k = 0; k < F; ++k) {
    const double w = E[k];
    if (!(w > 0.0)) continue;
    const double r2 = R[3 * k] * R[3 * k] + R[3 * k + 1] * R[3 * k + 1] + R[3 * k + 2] * R[3 * k + 2];
    std::printf("\n | %5d | %8.5lf %8.4lf | %10.5lf |  %10.6lf | %10.6lf |", k + 1, w, w * kEvPerHartree,
                1e7 / (w * kWavenumberPerHartree), std::sqrt(r2), w * 0.6666666666666666 * r2);
  }
  std::printf("\n%s\n\n", rule);
  std::fflush(stdout);
}

}  // namespace

void ETDDFa(const FittedScfRecords& r, const unsigned char* scf, const FunctionalDescriptor& functional,
            const double* energies, double* w, int nstates, int state, int four) {
  const int Na = at<int32_t>(scf, o::kNa), Nb = at<int32_t>(scf, o::kNb), N = at<int32_t>(scf, o::kNbf);
  const int closed = at<int32_t>(scf, o::kRestricted) != 0 ? 1 : 0;
  if (closed != 0 && Na != Nb)
    stopf(" theory TDDFT: a restricted reference needs as many alpha as beta electrons (Na=%d, Nb=%d); use"
          " \"$scf restrict=0\"\n",
          Na, Nb);
  const int Nva = N - Na, Nvb = N - Nb;
  const int64_t La = int64_t{Na} * Nva, Lb = int64_t{Nb} * Nvb, L64 = closed != 0 ? La : La + Lb;
  if (L64 <= 0) stopf(" theory TDDFT: no occupied-virtual pair (Na=%d, Nb=%d, N=%d)\n", Na, Nb, N);
  if (L64 > 2147483647) stopf(" theory TDDFT: %lld occupied-virtual pairs are too many\n", static_cast<long long>(L64));
  const int L = static_cast<int>(L64);
  // More states than pairs: the whole space.
  const int F = std::min(nstates, L);
  if (state < 0 || state >= F)
    stopf(" theory TDDFT: state %d asked for, but there are only %d excitations (\"$control state\")\n", state + 1, L);
  const int K0 = std::min(2 * F, L);
  const int iterations = std::max(at<int32_t>(scf, o::kIterations), 0);
  const int Kmax = static_cast<int>(std::min<int64_t>(L, K0 + int64_t{F} * (iterations + 1)));
  const int blk = std::min(F, closed != 0 ? 20 : 10);
  const int64_t t = packed_size(N);
  double thr = at<double>(scf, o::kConvergence);
  const double cut = at<double>(scf, o::kCutoffs), shift = at<double>(scf, o::kFitCutoff);
  const int invert = at<int32_t>(scf, o::kInvert);

  if (master) {
    std::printf("\n\n Time-Dependent Density Functional Theory for Excited States:\n Na = %3d, Nb = %3d, La = %7lld, Lb"
                " = %7lld, L = %7d, Kmax = %3d\n",
                Na, Nb, static_cast<long long>(closed != 0 ? L64 : La), static_cast<long long>(closed != 0 ? L64 : Lb),
                L, Kmax);
    std::fflush(stdout);
  }
  for (const char* name : {kTimeExcitation, kTimeCoulomb, kTimeGrid, kTimeMultiply}) timer(name, '0');
  timer(kTimeExcitation, '-');
  if (master) {
    disk_alloc(td::kX, 8 * int64_t{F} * L);
    disk_alloc(td::kH, 8 * packed_size(Kmax));
    disk_alloc(td::kE0, 8 * int64_t{L});
    disk_alloc(td::kXK, 8 * int64_t{Kmax} * L);
    disk_alloc(td::kYK, 8 * int64_t{Kmax} * L);
    for (const char* name : {td::kXa, td::kXb, td::kYa, td::kYb}) disk_alloc(name, 8 * blk * t);
    T0CISu(td::kXK, td::kE0, r.ea, closed != 0 ? r.ea : r.eb, 0, Na, Nb, Nva, Nvb, closed, K0, 1);
  }
  const TdOrbitals orb{r.Ca, closed != 0 ? r.Ca : r.Cb, r.ea, closed != 0 ? r.ea : r.eb};
  const XcResponseRecords xr{r.molecule, r.basis, r.fit, r.grid, r.invA, r.da, r.db, r.grid_w};
  std::vector<double> E(F, 0.0), g(F, 0.0), R(3 * int64_t{F}, 0.0);
  int K = 0, X = K0;
  bool full = false;
  for (int it = 0;; ++it) {
    for (int done = 0; done < X;) {
      const int nb = std::min(blk, X - done);
      tddfXnn(td::kXa, td::kXb, orb, td::kXK, N, Na, Nb, closed, K + done, nb);
      FD1DFa(xr, td::kYa, td::kYb, cut, shift, td::kXa, td::kXb, nullptr, nullptr, nullptr, nullptr, functional,
             invert, four, closed, nb, 1);
      tddfYnn(td::kYa, td::kYb, orb, td::kYK, td::kXK, N, Na, Nb, closed, K + done, nb);
      done += nb;
    }
    SecEq1(td::kX, td::kXK, td::kYK, td::kE0, td::kH, E.data(), g.data(), &thr, &K, &X, L, F, blk, 2, Kmax);
    if (master) {
      for (double& e : E) e = root_energy(e);
      std::printf(" iteration %2d: K = %3d\n E = ", it, K);
      for (double e : E) std::printf(" %10.7lf", e);
      std::printf("\n g = ");
      for (double v : g) std::printf(" %10.7lf", v);
      std::printf("\n");
      std::fflush(stdout);
    }
    if (X == 0) break;
    if (K + X + F > Kmax) {
      full = true;
      break;
    }
  }
  mpi_message(E.data(), F, kMsgDouble, 0, 'b');
  if (master && full)
    for (int k = 0; k < F; ++k)
      if (g[k] > thr) std::printf(" state %4d: no convergence!\n", k + 1);
  tddfTX(r.molecule, r.basis, td::kX, orb, R.data(), E.data(), Na, Nb, F, four, closed, cut);
  if (master) {
    tddfprn(td::kX, E.data(), Na, Nb, Nva, Nvb, closed, F, kLeadingThreshold);
    print_spectrum(E, R, energies[0], F);
  }
  if (!(E[state] > 0.0))
    stopf(" theory TDDFT: the Kohn-Sham reference is unstable along state %d (negative Omega eigenvalue); it has"
          " no excitation energy\n",
          state + 1);
  if (master) {
    *w = E[state];
    for (const char* name : {td::kYb, td::kYa, td::kXb, td::kXa, td::kYK, td::kXK, td::kE0, td::kH, td::kX})
      disk_free(name);
  }
  timer(kTimeExcitation, '+');
  for (const char* name : {kTimeCoulomb, kTimeGrid, kTimeMultiply, kTimeExcitation}) timer(name, 'r');
}

}  // namespace qv
