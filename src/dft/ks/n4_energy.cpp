// The DFT_N4 driver (dfn4_Energy): one geometry, energy, gradient and (level
// 2, dfn4_Hessian) second derivatives.
//
// The SCF minimises the energy over occupied-virtual plane rotations: each
// pass builds the Coulomb, exact-exchange and exchange-correlation terms of
// the current orbitals, the energy and the Kohn-Sham matrices, the orbital
// gradient and a quasi-Newton step (BFGS updates of a diagonal orbital-
// energy preconditioner, largest element at most xmax). The Kohn-Sham
// matrices are diagonalised only on the first and the final pass, and only
// inside the occupied and the virtual spaces, which leaves the density as it
// is. One pass follows the one whose largest gradient element fell below
// the threshold: it rebuilds every term with the rotated orbitals, so the
// energy and matrices left in records belong to the final orbitals.
//
// An SCF that reaches its limit says " no convergence!" and records that it
// did not converge, so the dispatcher passes no energy on as a result.
// Tests: tests/decks/n4_*.in, tests/decks/dft/ks_gradient_differences.py,
// tests/dft/ks/n4_tight_convergence_test.cpp (the screened builds at tight
// thresholds against unscreened ones).
#include "dft/ks/n4_energy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/n4_hessian.hpp"
#include "dft/ks/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/unconverged_scf.hpp"

namespace qv {

namespace {

constexpr double kShift = 0.25;  // smallest preconditioner denominator
// The Coulomb matrix and exact exchange are built on the density change
// since the last build, with the change's own density screening, and from
// the whole density on the first pass, the final one and every
// kFullExchange-th, so that the screening's omissions do not pile up; the
// exchange of the whole density is screened on that density.
constexpr int kFullExchange = 8;
// Every build skips the terms whose bound times the density, or the change,
// they meet is below this share of $scf convergence (at most the first
// integral cut-off). The omissions of a change build are of first order in
// the change: at a fixed cut they stay as noise of ten to a few hundred cuts
// in the energy and the orbital gradient, which stalls a tight SCF; at this
// share they are a hundred times below the threshold.
constexpr double kScreenShare = 1e-4;
// Share of the free arena the kept grid values may take; the exchange keeps
// its pair lists in half of what is left, the other terms' scratch is small.
constexpr double kKeptShare = 0.5;
constexpr const char* kScfTimer = "SCF Equations";
constexpr const char* kTimers[] = {"Coulomb-type Integrals", "Two-Electron Integrals", "Numerical Integration",
                                   "C6 Potential",           "C6 density",             "C6 potential",
                                   "6D Integral"};
constexpr const char* kReported[] = {"Coulomb-type Integrals", "Two-Electron Integrals", "Numerical Integration",
                                     "C6 density",             "C6 potential",           "6D Integral"};

// Master: DJ = 2 Da (closed) or Da + Db.
void total_density(const char* DJ, const char* Da, const char* Db, int64_t np, bool closed) {
  if (!master) return;
  std::vector<double> a(np), b(np);
  disk_read(Da, 0, a.data(), 8 * np);
  if (closed) {
    for (double& x : a) x *= 2.0;
  } else {
    disk_read(Db, 0, b.data(), 8 * np);
    for (int64_t i = 0; i < np; ++i) a[i] += b[i];
  }
  disk_write(DJ, 0, a.data(), 8 * np);
}

// Master: change = D - built, then built = D.
void density_change(const char* change, const char* built, const char* D, int64_t np) {
  if (!master) return;
  std::vector<double> d(np), b(np);
  disk_read(D, 0, d.data(), 8 * np);
  disk_read(built, 0, b.data(), 8 * np);
  for (int64_t k = 0; k < np; ++k) b[k] = d[k] - b[k];
  disk_write(change, 0, b.data(), 8 * np);
  disk_write(built, 0, d.data(), 8 * np);
}

// Master: to += from.
void add_record(const char* to, const char* from, int64_t np) {
  if (!master) return;
  std::vector<double> t(np), f(np);
  disk_read(to, 0, t.data(), 8 * np);
  disk_read(from, 0, f.data(), 8 * np);
  for (int64_t k = 0; k < np; ++k) t[k] += f[k];
  disk_write(to, 0, t.data(), 8 * np);
}

void copy_record(const char* to, const char* from, int64_t np) {
  if (!master) return;
  std::vector<double> d(np);
  disk_read(from, 0, d.data(), 8 * np);
  disk_write(to, 0, d.data(), 8 * np);
}

bool unscreened = false;  // test hook

}  // namespace

void set_dfn4_unscreened(bool on) { unscreened = on; }

bool dfn4_Energy(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, double* energy,
                 const double* field, const char* save, const char* print_keys, int level, int grid_adapt,
                 int hamiltonian) {
  const int n = scf.nbf, na = scf.na, nb = scf.nb;
  const int restrict_ = scf.restricted;
  const int maxit = scf.iterations[0];
  const double cutoff = scf.cutoffs[0], threshold = scf.convergence[0];
  const double xmax = scf.xmax;
  const double screen_cut = unscreened ? 0.0 : std::min(cutoff, kScreenShare * threshold);
  const int whole_screen = unscreened ? 0 : 1;
  const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
  const bool closed = restrict_ != 0 && na == nb, rohf = restrict_ != 0 && na != nb;
  const int cl = closed ? 1 : 0;
  const char* Cbeta = restrict_ != 0 ? hf::kCa : hf::kCb;
  const int64_t np = packed_size(n);
  const int64_t R = rotation_count(n, na, nb, restrict_);
  const double fraction = functional.hf_frac;
  ExchangeAttenuation range{};
  const ExchangeAttenuation* atten = nullptr;
  if (functional.range > 0.0 && fraction != 0.0) {
    range = {1.0 / (functional.range * functional.range), 0.0, 1.0};
    atten = &range;
  }
  const char* mol = rec::kMolecule;
  const char* bas = ks::kBasis;
  // The dispersion response of the second derivatives runs on the second
  // point set, whose weights the first pass stores.
  const char* W1 = level >= 2 && functional.c6_type != 0 ? rec::kGridW1 : nullptr;

  // Set-up.
  timer(kScfTimer, '0');
  for (const char* t : kTimers) timer(t, '0');
  timer(kScfTimer, '-');
  double enn = 0.0, nuclear[9] = {};
  intSTV(cutoff, mol, ecp, bas, hf::kS, hf::kH, hf::kT, hf::kSxyz, nullptr, nullptr, nullptr, nullptr, &enn, field,
         nuclear, hamiltonian);
  if (master) {
    disk_alloc(hf::kEstimates, 8 * np);
    disk_alloc(ks::kKll, 4 * np);
    disk_alloc(ks::kDJ, 8 * np);
    disk_alloc(hf::kFJ, 8 * np);
    disk_alloc(hf::kFKa, 8 * np);
    disk_alloc(hf::kFKb, 8 * np);
    disk_alloc(hf::kScfG, 8 * 3 * R);
    disk_alloc(hf::kScfX, 8 * R);
    disk_alloc(ks::kScfH, 8 * 2 * R * maxit);
    disk_alloc(ks::kDJBuilt, 8 * np);
    disk_alloc(ks::kDJChange, 8 * np);
    disk_alloc(ks::kJBuilt, 8 * np);
    if (fraction != 0.0) {
      disk_alloc(ks::kDaBuilt, 8 * np);
      disk_alloc(ks::kDaChange, 8 * np);
      if (!closed) {
        disk_alloc(ks::kDbBuilt, 8 * np);
        disk_alloc(ks::kDbChange, 8 * np);
      }
    }
  }
  orthCnn(hf::kS, hf::kCa, n);
  if (restrict_ == 0) orthCnn(hf::kS, hf::kCb, n);
  if (master) {
    std::printf("\n SCF\n");
    std::fflush(stdout);
  }

  // The grid's basis values stay between the iterations in what the arena
  // can spare: counted on the first pass, kept on the second, read after.
  XcKept kept;
  bool done = maxit <= 1, converged = false;
  int updates = 0;
  double previous = 0.0, gmax = 0.0, xc[3] = {0.0, 0.0, 0.0}, e6 = 0.0, c6 = 0.0;
  for (int i = 0;; ++i) {
    scfDnn(hf::kDa, nullptr, hf::kCa, n, na);
    if (!closed) scfDnn(hf::kDb, nullptr, Cbeta, n, nb);
    total_density(ks::kDJ, hf::kDa, hf::kDb, np, closed);
    const bool full = unscreened || i == 0 || done || i % kFullExchange == 0;
    // Closed shells with 1/r exchange take J, or its change, from the
    // exchange quartets in the same pass (the whole J from every quartet),
    // the final build too: the Coulomb engine's J differs from it by its
    // primitive-pair cut (caffeine: 1.5e-9 Eh, an orbital gradient of 4e-8),
    // which would leave the final matrices off the converged orbitals.
    const char* joint = closed && atten == nullptr && fraction != 0.0 ? hf::kFJ : nullptr;
    if (full) {
      if (joint == nullptr) dfn4_FJ(hf::kFJ, ks::kDJ, mol, bas, 1, cutoff, screen_cut);
      copy_record(ks::kDJBuilt, ks::kDJ, np);
    } else if (joint == nullptr) {
      density_change(ks::kDJChange, ks::kDJBuilt, ks::kDJ, np);
      dfn4_FJ(hf::kFJ, ks::kDJChange, mol, bas, 1, cutoff, screen_cut);
      add_record(hf::kFJ, ks::kJBuilt, np);
    }
    if (fraction != 0.0 && full) {
      dfn4_FK(hf::kFKa, hf::kFKb, hf::kDa, hf::kDb, hf::kEstimates, ks::kKll, 1.0, cutoff, mol, bas, atten,
              i == 0 ? 1 : 0, 1, cl, 0, joint != nullptr ? 2 * whole_screen : whole_screen, joint, screen_cut);
      copy_record(ks::kDaBuilt, hf::kDa, np);
      if (!closed) copy_record(ks::kDbBuilt, hf::kDb, np);
    } else if (fraction != 0.0) {
      density_change(ks::kDaChange, ks::kDaBuilt, hf::kDa, np);
      if (!closed) density_change(ks::kDbChange, ks::kDbBuilt, hf::kDb, np);
      if (joint != nullptr) copy_record(hf::kFJ, ks::kJBuilt, np);
      dfn4_FK(hf::kFKa, hf::kFKb, ks::kDaChange, ks::kDbChange, hf::kEstimates, ks::kKll, 1.0, cutoff, mol, bas,
              atten, 0, 1, cl, 1, 1, joint, screen_cut);
    }
    copy_record(ks::kJBuilt, hf::kFJ, np);
    if (i == 1) {
      uint64_t room = 0;
      memm(&room, 0, 'm');
      kept.capacity = std::min<int64_t>(kept.need, static_cast<int64_t>(kKeptShare * static_cast<double>(room) / 8));
      if (kept.capacity > 0) kept.store = arena_alloc<double>(kept.capacity);
    }
    dfn4_FXC(hf::kFa, hf::kFb, hf::kDa, hf::kDb, mol, bas, rec::kGridRecord, rec::kGridW, W1, &functional, xc, cl,
             i == 0 && grid_adapt != 0 ? 1 : 0, i == 0 ? 1 : 0, &kept);
    // The coefficient is wanted only of the final orbitals.
    if (functional.c6_type != 0)
      dfn4_FC6(hf::kFa, hf::kFb, hf::kDa, hf::kDb, mol, bas, rec::kGridRecord, rec::kGridW, &functional, &e6,
               done ? &c6 : nullptr, cl);
    double e1 = 0.0, ej = 0.0, ek = 0.0;
    scfEnn(hf::kH, nullptr, hf::kFJ, hf::kFKa, hf::kFKb, hf::kFa, fraction, hf::kFb, hf::kDa, hf::kDb, hf::kD, &enn,
           &e1, &ej, &ek, &energy[0], n, cl);
    if (master) {
      energy[1] = e1;
      energy[2] = ej;
      energy[3] = ek + xc[0];
      energy[4] = xc[1] + xc[2];
      energy[5] = e6;
      energy[0] += xc[0] + xc[1] + xc[2] + e6;
    }
    if (i == 0 || done) {
      if (rohf) {
        diagFnn(hf::kFa, hf::kFb, hf::kCa, hf::kEa, hf::kEb, n, nb, na - nb);
      } else {
        diagFnn(hf::kFa, hf::kFa, hf::kCa, hf::kEa, nullptr, n, na, 0);
        if (!closed) diagFnn(hf::kFb, hf::kFb, hf::kCb, hf::kEb, nullptr, n, nb, 0);
      }
      scfAvo(ks::kScfH, nullptr, hf::kEa, hf::kEb, 0, n, kShift, na, nb, restrict_, 0);
      updates = 0;
    }
    scfGvo(hf::kScfG, hf::kFa, hf::kFb, hf::kCa, Cbeta, &gmax, n, 0, n, na, nb, restrict_);
    mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
    double step = xmax;
    updatHX(hf::kScfX, hf::kScfG, ks::kScfH, &step, &updates, R, i >= 1 ? 1 : 0);
    const double t = timer(kScfTimer, 't');
    if (master) {
      std::printf(" %3d%18.10lf%15.10lf%13.8lf%13.8lf%9.1lf\n", i, energy[0], i > 0 ? energy[0] - previous : 0.0,
                  gmax, step, t);
      std::fflush(stdout);
      previous = energy[0];
    }
    if (done) break;
    scfXvo(hf::kScfX, hf::kCa, Cbeta, n, 0, n, na, nb, restrict_);
    int32_t flags[2] = {0, 0};
    if (master) {
      if (threshold > gmax) {
        std::printf(" converged!\n");
        flags[0] = flags[1] = 1;
      } else if (i >= maxit - 2) {
        std::printf(" no convergence!\n");
        flags[0] = 1;
      }
      std::fflush(stdout);
    }
    mpi_message(flags, 2, kMsgInt32, 0, 'b');
    done = flags[0] != 0;
    converged = flags[1] != 0;
  }
  if (kept.store != nullptr) arena_free(kept.store);
  if (maxit <= 1 && master) {
    std::printf(" no convergence!\n");
    std::fflush(stdout);
  }

  // After the SCF.
  if (master) {
    if (fraction != 0.0) {
      if (!closed) {
        disk_free(ks::kDbChange);
        disk_free(ks::kDbBuilt);
      }
      disk_free(ks::kDaChange);
      disk_free(ks::kDaBuilt);
    }
    disk_free(ks::kJBuilt);
    disk_free(ks::kDJChange);
    disk_free(ks::kDJBuilt);
    disk_free(ks::kScfH);
    disk_free(hf::kScfX);
    disk_free(hf::kScfG);
    disk_free(hf::kFKb);
    disk_free(hf::kFKa);
    disk_free(hf::kFJ);
    disk_free(ks::kDJ);
  }
  scfWnn(hf::kW, hf::kFa, hf::kFb, hf::kCa, Cbeta, n, na, nb, restrict_);
  timer(kScfTimer, '+');
  for (const char* t : kReported) timer(t, 'r');
  timer(kScfTimer, 'r');
  if (restrict_ == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    const int d = na - nb;
    if (master) std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - 0.25 * d * (d + 2));
  }
  double et = 0.0, m[9] = {};
  tracDnn(hf::kD, hf::kT, &et, 0, 1, n);
  tracDnn(hf::kD, hf::kSxyz, m, 0, 9, n);
  if (master) {
    double dipole[9];
    for (int k = 0; k < 9; ++k) dipole[k] = nuclear[k] - m[k];
    write_double(rec::kEnergy, energy[0]);
    write_double(hf::kEscf, energy[0]);
    write_double(hf::kET, et);
    write_double(hf::kEv, energy[1] - et);
    write_double(hf::kEJ, energy[2]);
    write_double(hf::kEx, energy[3]);
    write_double(hf::kEc, energy[4]);
    const double e6r[2] = {energy[5], c6};
    disk_write(rec::kE6, 0, e6r, sizeof e6r);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    saveCnn(save, hf::kCa, restrict_ != 0 ? hf::kCa : hf::kCb, hf::kEa, restrict_ != 0 ? hf::kEa : hf::kEb, n);
    if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged ? 1 : 0);
  }
  scfprint("DFT_N4", print_keys);
  refuse_unconverged_scf();

  if (level >= 1) {
    ExSTV(mol, bas, ecp, hf::kD, hf::kW, rec::kGradient, cutoff, field, 1, 1, hamiltonian);
    dfn4_ExJ(rec::kGradient, hf::kD, mol, bas, cutoff);
    if (fraction != 0.0)
      dfn4_ExK(rec::kGradient, hf::kDa, hf::kDb, ks::kKll, mol, bas, fraction, cutoff, atten, cl);
    dfn4_ExXC(rec::kGradient, hf::kDa, hf::kDb, mol, bas, rec::kGridRecord, &functional, cl, grid_turns());
    if (functional.c6_type != 0)
      dfn4_ExC6(rec::kGradient, hf::kDa, hf::kDb, mol, bas, rec::kGridRecord, &functional, cl, grid_turns());
  }
  if (level >= 2) dfn4_Hessian(scf, functional, hamiltonian, unscreened);
  if (master) {
    disk_free(ks::kKll);
    disk_free(hf::kEstimates);
  }
  return converged;
}

}  // namespace qv
