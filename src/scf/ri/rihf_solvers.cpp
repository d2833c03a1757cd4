// Density-fitted SCF drivers.
//
// One pass: densities of the current orbitals, the fitted Coulomb matrix of
// the total density, the half transform (f | nu o) of the occupied
// orbitals and the exchange. Passes that go on iterating need the exchange
// only on the occupied orbitals (the "no" form completed by FnoSno is exact
// on the occupied-occupied and occupied-virtual blocks, all the orbital
// gradient reads); the final pass builds the full -K so that the virtual
// orbital energies of the final diagonalisation are exact. The iteration
// is that of the stored-integral solvers: quasi-Newton plane rotations with
// a step limit of 0.25, or DIIS. A run that ends at the iteration limit
// says so after its table; its orbitals are used.
// Tests: tests/scf/ri/rihf_solver_test.cpp and the decks tests/decks/rihf_*.in.
#include "scf/ri/rihf_solvers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/rotation_solver.hpp"
#include "scf/kernels/diis_error.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fit_vector_steps.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/fitted_grid_terms.hpp"
#include "scf/ri/gradient_densities.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/ri/mo_transforms.hpp"

namespace qv {

namespace {

constexpr double kStepLimit = 0.25;  // radians
constexpr double kShift = 0.25;      // smallest preconditioner denominator
constexpr const char* kCoulomb = "Coulomb Matrix";
constexpr const char* kHalf = "Transformation (m|nn) -> (m|no)";
constexpr const char* kExchange = "Exchange Matrix";
constexpr const char* kScf = "SCF Equations";
constexpr const char* kOccupied = "Transformation (m|no) -> (m|oo)";
constexpr const char* kTimers[] = {kCoulomb, kHalf, kOccupied, kExchange, kScf};
constexpr const char* kBack = "Transformation (m|oo) -> (m|no)";
constexpr const char* kPairs = "Transformation (m|no) -> (m|nn)";
constexpr const char* kC6 = "C6";

// Where the three-index quantities come from: stored records, or recomputed.
struct Source {
  const char* index = nullptr;
  const char* values = nullptr;
  bool direct = false;
  const char *molecule = nullptr, *basis = nullptr, *fit = nullptr, *Kpr = nullptr, *Krr = nullptr;
  const char *DJ = nullptr, *dJ = nullptr;
  double cut = 0.0;
  int four = 0;
};

struct Pass {
  Source src;
  const char *S, *H, *metric, *Ca, *Cb, *ea, *eb, *Da, *Db, *Fa, *Fb, *D, *FJ, *FKnoA, *FKnoB, *VmnoA, *VmnoB;
  double *e, *e1, *ej, *ex;
  const double* enn;
  int na, nb, n, nfit, restricted;
  bool closed() const { return restricted != 0 && na == nb; }
  bool rohf() const { return restricted != 0 && na != nb; }
  const char* beta_orbitals() const { return restricted != 0 ? Ca : Cb; }
  const KohnShamTerms* ks = nullptr;  // the Kohn-Sham form, or the Hartree-Fock one
  mutable int pass = 0;
};

void total_density(const char* out, const char* Da, const char* Db, int n) {
  if (!master) return;
  const int64_t np = packed_size(n);
  double* x = arena_alloc<double>(2 * np);
  disk_read(Da, 0, x, 8 * np);
  disk_read(Db, 0, x + np, 8 * np);
  for (int64_t k = 0; k < np; ++k) x[k] += x[np + k];
  disk_write(out, 0, x, 8 * np);
  arena_free(x);
}

void half_transform(const Pass& p, const char* out, const char* C, int count) {
  if (p.src.direct)
    riVmnnCno_d(out, C, p.src.molecule, p.src.basis, p.src.fit, p.src.Kpr, p.src.cut, p.src.Krr, 0, count, 1,
                p.src.four);
  else
    riRmon(out, p.src.index, p.src.values, C, 0, count, 1);
}

// The exchange of one spin into F: full, or the occupied "no" form completed
// (from the half transform's kept values when held is not null).
void exchange(const Pass& p, const char* F, const char* noform, const char* C, const char* half, int count,
              bool full, const double* held) {
  if (full) {
    riFKnn_mon(F, half, p.metric, count, 0);
  } else {
    riFKno_mon(noform, C, half, p.metric, count, count, 0, held);
    FnoSno(F, p.S, noform, C, p.n, count);
  }
}

// Kohn-Sham form: each spin density fitted, the exchange-correlation
// potential (and the C6 potential) of the fitted densities on the grid, and
// the Coulomb matrix with the potential matrices from one contraction of the
// three-index integrals with the 2 (closed shell) or 3 coefficient vectors:
// slot 0 of FJ J, slots 1 and 2 the alpha and beta potentials, copied into
// Fa and Fb.
void coulomb_and_potential(const Pass& p) {
  const KohnShamTerms& k = *p.ks;
  const int nd = p.closed() ? 1 : 2;
  const int64_t np = packed_size(p.n);
  if (master) {
    double* x = arena_alloc<double>(np);
    disk_read(p.Da, 0, x, 8 * np);
    disk_write(k.DJ, 0, x, 8 * np);
    if (nd == 2) {
      disk_read(p.Db, 0, x, 8 * np);
      disk_write(k.DJ, 8 * np, x, 8 * np);
    }
    arena_free(x);
  }
  if (p.src.direct)
    riVmnnDnn_d(k.dJ, k.DJ, p.src.molecule, p.src.basis, p.src.fit, nd, p.src.cut, p.src.four);
  else
    riVmnnDnn(p.src.index, p.src.values, k.DJ, k.dJ, nd);
  ri_dJ(k.coulomb_metric, k.da, k.db, k.dJ, nullptr, p.nfit, nd);
  timer(kCoulomb, '+');
  const int first = p.pass == 0 ? 1 : 0;
  riVm_df(k.molecule, k.fit, k.grid, k.weights, k.da, k.db, k.fa, k.fb, k.atomic_d, *k.functional, k.xc,
          p.closed() ? 1 : 0, first != 0 && k.grid_adapt != 0 ? 1 : 0, first);
  if (k.d6 != nullptr) {
    timer(kC6, '-');
    riVm_df6(k.molecule, k.fit, k.grid, k.weights, k.d6, k.da, k.db, k.fa, k.fb, k.coulomb_metric, p.metric,
             *k.functional, k.c6, p.closed() ? 1 : 0);
    timer(kC6, '+');
  }
  timer(kCoulomb, '-');
  ri_vJ(k.coulomb_metric, k.fa, k.fb, k.dJ, k.dJ, p.nfit, nd);
  if (p.src.direct)
    riVmnnDm_d(p.FJ, k.dJ, p.src.molecule, p.src.basis, p.src.fit, nd + 1, p.src.cut, p.src.four);
  else
    riVmnnDm(p.src.index, p.src.values, p.FJ, k.dJ, nd + 1);
  if (master) {
    double* x = arena_alloc<double>(np);
    disk_read(p.FJ, 8 * np, x, 8 * np);
    disk_write(p.Fa, 0, x, 8 * np);
    if (nd == 2) {
      disk_read(p.FJ, 16 * np, x, 8 * np);
      disk_write(p.Fb, 0, x, 8 * np);
    }
    arena_free(x);
  }
}

// Orbital-density form of the stored road: the Coulomb fit of the total
// density alone (J in slot 0 of FJ, its coefficients first in dJ, half of
// them as the fitted spin densities) and the exchange-correlation matrices
// of the orbital densities on the grid straight into Fa and Fb.
void coulomb_and_orbital_potential(const Pass& p) {
  const KohnShamTerms& k = *p.ks;
  const int64_t np = packed_size(p.n), m = p.nfit;
  if (master) {
    double* x = arena_alloc<double>(2 * np);
    disk_read(p.Da, 0, x, 8 * np);
    if (p.closed())
      for (int64_t i = 0; i < np; ++i) x[i] *= 2.0;
    else {
      disk_read(p.Db, 0, x + np, 8 * np);
      for (int64_t i = 0; i < np; ++i) x[i] += x[np + i];
    }
    disk_write(k.DJ, 0, x, 8 * np);
    arena_free(x);
  }
  riVmnnDnn(p.src.index, p.src.values, k.DJ, k.dJ, 1);
  riVmmDm(k.coulomb_metric, k.dJ, k.dJ, p.nfit, 1);
  riVmnnDm(p.src.index, p.src.values, p.FJ, k.dJ, 1);
  if (master) {
    double* c = arena_alloc<double>(m);
    disk_read(k.dJ, 0, c, 8 * m);
    for (int64_t i = 0; i < m; ++i) c[i] *= 0.5;
    disk_write(k.da, 0, c, 8 * m);
    disk_write(k.db, 0, c, 8 * m);
    arena_free(c);
  }
  timer(kCoulomb, '+');
  const int first = p.pass == 0 ? 1 : 0;
  df_Fnn(p.Fa, p.Fb, p.Da, p.closed() ? p.Da : p.Db, k.molecule, k.basis, k.grid, k.weights, *k.functional, k.xc,
         p.closed() ? 1 : 0, first != 0 && k.grid_adapt != 0 ? 1 : 0, first);
  timer(kCoulomb, '-');
}

// Densities, Coulomb, exchange, energy and Fock matrices of the current orbitals.
void build(const Pass& p, bool full) {
  const char* Db = p.closed() ? p.Da : p.Db;
  scfDnn(p.Da, nullptr, p.Ca, p.n, p.na);
  if (!p.closed()) scfDnn(p.Db, nullptr, p.beta_orbitals(), p.n, p.nb);

  timer(kCoulomb, '-');
  if (p.ks != nullptr && p.ks->mode != 0) {
    coulomb_and_orbital_potential(p);
  } else if (p.ks != nullptr) {
    coulomb_and_potential(p);
  } else if (p.src.direct) {
    total_density(p.src.DJ, p.Da, Db, p.n);
    riVmnnDnn_d(p.src.dJ, p.src.DJ, p.src.molecule, p.src.basis, p.src.fit, 1, p.src.cut, p.src.four);
    riVmmDm(p.metric, p.src.dJ, p.src.dJ, p.nfit, 1);
    riVmnnDm_d(p.FJ, p.src.dJ, p.src.molecule, p.src.basis, p.src.fit, 1, p.src.cut, p.src.four);
  } else {
    riFJmnn(p.FJ, p.Da, Db, p.src.index, p.src.values, p.metric, nullptr);
  }
  timer(kCoulomb, '+');

  // One set of orbitals on the stored road: the "no" exchange takes the
  // half transform's values as it computed them rather than from the record.
  timer(kHalf, '-');
  double* held = nullptr;
  if (p.restricted != 0 && !full && !p.src.direct)
    held = riRmon_held(p.VmnoA, p.src.index, p.src.values, p.Ca, 0, p.na);
  else
    half_transform(p, p.VmnoA, p.Ca, p.na);
  if (p.restricted == 0) half_transform(p, p.VmnoB, p.Cb, p.nb);
  timer(kHalf, '+');

  // Kohn-Sham: the exchange goes to its own records, the Kohn-Sham matrices
  // hold the exchange-correlation part already.
  const char* Ka = p.ks != nullptr ? p.ks->FKa : p.Fa;
  const char* Kb = p.ks != nullptr ? p.ks->FKb : p.Fb;
  const double ax = p.ks != nullptr ? p.ks->functional->hf_frac : 1.0;
  timer(kExchange, '-');
  if (ax == 0.0) {
    // No exact exchange: scfEnn reads no exchange record at a zero share.
  } else if (p.rohf()) {
    if (full) {
      riFKnn2_mon(Ka, Kb, p.VmnoA, p.metric, p.na, p.nb, 0);
    } else {
      riFKno2_mon(p.FKnoA, p.FKnoB, p.Ca, p.VmnoA, p.metric, p.na, p.nb, held);
      FnoSno(Ka, p.S, p.FKnoA, p.Ca, p.n, p.na);
      FnoSno(Kb, p.S, p.FKnoB, p.Ca, p.n, p.na);
    }
  } else {
    exchange(p, Ka, p.FKnoA, p.Ca, p.VmnoA, p.na, full, held);
    if (p.restricted == 0) exchange(p, Kb, p.FKnoB, p.Cb, p.VmnoB, p.nb, full, nullptr);
  }
  if (held != nullptr) arena_free(held);
  timer(kExchange, '+');

  scfEnn(p.H, nullptr, p.FJ, Ka, Kb, p.Fa, ax, p.Fb, p.Da, Db, p.D, p.enn, p.e1, p.ej, p.ex, p.e, p.n,
         p.closed() ? 1 : 0);
  if (p.ks != nullptr && master) {
    const double* x = p.ks->xc;
    *p.e += x[0] + x[1] + x[2];
    if (p.ks->d6 != nullptr) *p.e += p.ks->c6[0];
  }
  ++p.pass;
}

bool has_c6(const Pass& p) { return p.ks != nullptr && p.ks->d6 != nullptr; }

void start(const Pass& p) {
  for (const char* t : kTimers) timer(t, '0');
  if (has_c6(p)) timer(kC6, '0');
  timer(kScf, '-');
  orthCnn(p.S, p.Ca, p.n);
  if (p.restricted == 0) orthCnn(p.S, p.Cb, p.n);
  if (master) {
    disk_alloc(p.FKnoA, 8 * int64_t{std::max(p.na, 1)} * p.n);
    disk_alloc(p.FKnoB, 8 * int64_t{std::max(p.na, 1)} * p.n);
  }
}

void finish(const Pass& p, const char* W) {
  scfWnn(W, p.Fa, p.Fb, p.Ca, p.beta_orbitals(), p.n, p.na, p.nb, p.restricted);
  if (p.restricted == 0) disk_free(p.VmnoB);
  disk_free(p.VmnoA);
}

void stop_timers(const Pass& p) {
  timer(kScf, '+');
  for (const char* t : kTimers) timer(t, 'r');
  if (has_c6(p)) timer(kC6, 'r');
}

// Work records of the gradient densities; null names when no gradient follows.
struct Gradient {
  bool on = false;
  const char *VmooA = nullptr, *VmooB = nullptr, *PmnoA = nullptr, *PmnoB = nullptr, *PmooA = nullptr,
             *PmooB = nullptr, *PMM = nullptr;
};

// dE/d(f|ik) into PmooA/B and dE/dV into PMM, from the (f|ik) of the final
// orbitals (created here); Coulomb first unless `coulomb` is false (the
// recomputed driver seeds PMM from its fit coefficients). Ex is recomputed.
void occupied_densities(const Pass& p, const Gradient& g, bool coulomb) {
  const bool uhf = p.restricted == 0;
  timer(kOccupied, '-');
  riRmvo(g.VmooA, p.VmnoA, p.Ca, 0, p.na, p.na);
  if (uhf) riRmvo(g.VmooB, p.VmnoB, p.Cb, 0, p.nb, p.nb);
  timer(kOccupied, '+');
  if (coulomb) {
    if (uhf)
      riEJmoou(g.VmooA, g.VmooB, p.metric, g.PmooA, g.PmooB, g.PMM, p.ej, p.na, p.nb, p.nfit);
    else
      riEJmoor(g.VmooA, p.metric, g.PmooA, g.PMM, p.ej, p.na, p.nb, p.nfit);
  }
  const int acc = coulomb ? 1 : 0;
  *p.ex = 0.0;
  if (p.closed()) {
    riEKmoo(g.VmooA, p.metric, g.PmooA, g.PMM, p.ex, acc, 2.0, 1, p.na, p.na, p.na, p.nfit);
  } else if (p.rohf()) {
    riEKmoo(g.VmooA, p.metric, g.PmooA, g.PMM, p.ex, acc, 1.0, 1, p.na, p.na, p.na, p.nfit);
    riEKmoo(g.VmooA, p.metric, g.PmooA, g.PMM, p.ex, 1, 1.0, 1, p.nb, p.nb, p.na, p.nfit);
  } else {
    riEKmoo(g.VmooA, p.metric, g.PmooA, g.PMM, p.ex, acc, 1.0, 1, p.na, p.na, p.na, p.nfit);
    riEKmoo(g.VmooB, p.metric, g.PmooB, g.PMM, p.ex, acc, 1.0, 1, p.nb, p.nb, p.nb, p.nfit);
  }
}

void free_occupied(const Pass& p, const Gradient& g) {
  if (p.restricted == 0) disk_free(g.PmooB);
  disk_free(g.PmooA);
  if (p.restricted == 0) disk_free(g.VmooB);
  disk_free(g.VmooA);
}

// The gradient densities with the final orbitals, after the solver's own
// work records are gone (the recomputed form leaves records behind, which
// the stack order of the store allows only on top). Stored integrals: the
// value record ends holding the three-index gradient density over the
// pairs it stored, so its integrals are gone. Recomputed: PMM starts from
// the last fit coefficients, and VmnoA/B are left holding the
// half-transformed gradient density for the caller, who frees them.
void gradient_densities(const Pass& p, const Gradient& g) {
  if (!g.on) return;
  const bool uhf = p.restricted == 0, direct = p.src.direct;
  for (const char* t : {kBack, kPairs}) timer(t, '0');
  if (direct) riDmDm(g.PMM, p.src.dJ, p.nfit, 1, -0.5, 0.0);
  timer(kHalf, '-');
  half_transform(p, p.VmnoA, p.Ca, p.na);
  if (uhf) half_transform(p, p.VmnoB, p.Cb, p.nb);
  timer(kHalf, '+');
  occupied_densities(p, g, !direct);
  const char* outA = direct ? p.VmnoA : g.PmnoA;
  const char* outB = direct ? p.VmnoB : g.PmnoB;
  timer(kBack, '-');
  riPmvo(g.PmooA, outA, p.VmnoA, p.Ca, 0, p.na, p.na, 0);
  if (uhf) riPmvo(g.PmooB, outB, p.VmnoB, p.Cb, 0, p.nb, p.nb, 0);
  timer(kBack, '+');
  if (!direct) {
    timer(kPairs, '-');
    riPmon(g.PmnoA, p.src.index, p.src.values, p.Ca, 0, p.na, 0);
    if (uhf) riPmon(g.PmnoB, p.src.index, p.src.values, p.Cb, 0, p.nb, 1);
    timer(kPairs, '+');
    if (uhf) disk_free(g.PmnoB);
    disk_free(g.PmnoA);
  }
  free_occupied(p, g);
  if (!direct) {
    if (uhf) disk_free(p.VmnoB);
    disk_free(p.VmnoA);
  }
  timer(kBack, 'r');
  if (!direct) timer(kPairs, 'r');
}

// Kohn-Sham form: dE/d(f|ik) of the Coulomb, exchange-correlation and
// exact-exchange terms into PmooA/B and dE/dV into PMM, from the final
// orbitals and fit vectors (c the total density coefficients, slot 0 of dJ;
// d the spin's density coefficients; f its Coulomb plus potential vector),
// then back to the half-transformed layout: VmnoA/B (recomputed) or the
// value record of the stored integrals (its integrals are gone).
void ks_gradient_densities(const Pass& p, const Gradient& g) {
  if (!g.on) return;
  const KohnShamTerms& k = *p.ks;
  const bool uhf = p.restricted == 0, direct = p.src.direct;
  const double ax = k.functional->hf_frac;
  for (const char* t : {kBack, kPairs}) timer(t, '0');
  timer(kHalf, '-');
  half_transform(p, p.VmnoA, p.Ca, p.na);
  if (uhf) half_transform(p, p.VmnoB, p.Cb, p.nb);
  timer(kHalf, '+');
  timer(kOccupied, '-');
  riRmvo(g.VmooA, p.VmnoA, p.Ca, 0, p.na, p.na);
  if (uhf) riRmvo(g.VmooB, p.VmnoB, p.Cb, 0, p.nb, p.nb);
  timer(kOccupied, '+');
  // The orbital-density form fits the total density alone: every fit
  // vector of the Coulomb term is the one in dJ.
  const bool fitted = k.mode == 0;
  const char* da = fitted ? k.da : k.dJ;
  const char* db = fitted ? k.db : k.dJ;
  const char* fa = fitted ? k.fa : k.dJ;
  const char* fb = fitted ? k.fb : k.dJ;
  if (p.closed()) {
    riDJmoo_df(g.PmooA, g.PMM, k.dJ, da, fa, p.na, 2.0, p.na, p.nfit, 0, 0);
  } else if (p.rohf()) {
    riDJmoo_df(g.PmooA, g.PMM, k.dJ, da, fa, p.na, 1.0, p.na, p.nfit, 0, 0);
    riDJmoo_df(g.PmooA, g.PMM, k.dJ, db, fb, p.nb, 1.0, p.na, p.nfit, 1, 1);
  } else {
    riDJmoo_df(g.PmooA, g.PMM, k.dJ, da, fa, p.na, 1.0, p.na, p.nfit, 0, 0);
    riDJmoo_df(g.PmooB, g.PMM, k.dJ, db, fb, p.nb, 1.0, p.nb, p.nfit, 1, 0);
  }
  // The C6 densities of the overlap metric (slot 1 of PMM) and of the
  // kernels (slots 2 to 4 of the second record, PMM itself when plain).
  const bool plain = k.second == nullptr;
  const char* second = plain ? g.PMM : k.second;
  if (fitted && k.d6 != nullptr) riDm_df6(g.PMM, second, k.d6, p.nfit);
  // Range-separated: dE/dU of the exact exchange in slot 0 of the second
  // record, which the caller turns into the metric derivatives.
  if (!plain && master) {
    const int64_t e = packed_size(p.nfit);
    double* z = arena_alloc<double>(e);
    clear(z, e, 0.0);
    disk_write(second, 0, z, 8 * e);
    arena_free(z);
  }
  const int form = plain ? 1 : 0;
  double scratch = 0.0;
  if (p.closed()) {
    riEKmoo(g.VmooA, p.metric, g.PmooA, second, &scratch, 1, 2.0 * ax, form, p.na, p.na, p.na, p.nfit);
  } else if (p.rohf()) {
    riEKmoo(g.VmooA, p.metric, g.PmooA, second, &scratch, 1, ax, form, p.na, p.na, p.na, p.nfit);
    riEKmoo(g.VmooA, p.metric, g.PmooA, second, &scratch, 1, ax, form, p.nb, p.nb, p.na, p.nfit);
  } else {
    riEKmoo(g.VmooA, p.metric, g.PmooA, second, &scratch, 1, ax, form, p.na, p.na, p.na, p.nfit);
    riEKmoo(g.VmooB, p.metric, g.PmooB, second, &scratch, 1, ax, form, p.nb, p.nb, p.nb, p.nfit);
  }
  const char* outA = direct ? p.VmnoA : g.PmnoA;
  const char* outB = direct ? p.VmnoB : g.PmnoB;
  timer(kBack, '-');
  riPmvo(g.PmooA, outA, p.VmnoA, p.Ca, 0, p.na, p.na, 0);
  if (uhf) riPmvo(g.PmooB, outB, p.VmnoB, p.Cb, 0, p.nb, p.nb, 0);
  timer(kBack, '+');
  if (!direct) {
    timer(kPairs, '-');
    riPmon(g.PmnoA, p.src.index, p.src.values, p.Ca, 0, p.na, 0);
    if (uhf) riPmon(g.PmnoB, p.src.index, p.src.values, p.Cb, 0, p.nb, 1);
    timer(kPairs, '+');
    if (uhf) disk_free(g.PmnoB);
    disk_free(g.PmnoA);
  }
  free_occupied(p, g);
  if (!direct) {
    if (uhf) disk_free(p.VmnoB);
    disk_free(p.VmnoA);
  }
  timer(kBack, 'r');
  if (!direct) timer(kPairs, 'r');
}

void rotations(const Pass& p, const Gradient& grad, const char* W, const char* scfG, const char* scfX,
               const char* scfZ, double threshold, int iterations) {
  const int64_t R = rotation_count(p.n, p.na, p.nb, p.restricted);
  start(p);
  if (master) {
    disk_alloc(scfG, 8 * 3 * R);
    disk_alloc(scfX, 8 * R);
    disk_alloc(scfZ, 8 * (2 * int64_t{std::max(iterations, 0)} + 1) * R);
    if (p.ks != nullptr)
      std::printf("\n %s: ax=%10.8lf\n it.       energy       energy change    g            x            time\n",
                  p.src.direct ? "ri-DFT" : "DFT", p.ks->functional->hf_frac);
    else
      std::printf("\n it.       energy       energy change    gradient     change       time\n");
  }
  ScfPasses run;
  run.final = iterations < 1;
  int pairs = 0;
  for (int i = 0;; ++i) {
    build(p, run.final);
    const bool reset = i == 0 || run.final;
    if (reset) {
      if (p.closed()) {
        diagFnn(p.Fa, p.Fa, p.Ca, p.ea, nullptr, p.n, p.na, 0);
      } else if (p.rohf()) {
        diagFnn(p.Fa, p.Fb, p.Ca, p.ea, p.eb, p.n, p.nb, p.na - p.nb);
      } else {
        diagFnn(p.Fa, p.Fa, p.Ca, p.ea, nullptr, p.n, p.na, 0);
        diagFnn(p.Fb, p.Fb, p.Cb, p.eb, nullptr, p.n, p.nb, 0);
      }
      scfAvo(scfZ, nullptr, p.ea, p.eb, 0, p.n, kShift, p.na, p.nb, p.restricted, 0);
      pairs = 0;
    }
    double g = 0.0;
    scfGvo(scfG, p.Fa, p.Fb, p.Ca, p.beta_orbitals(), &g, p.n, 0, p.n, p.na, p.nb, p.restricted);
    mpi_message(&g, 1, kMsgDouble, 0, 'b');
    double limit = p.ks != nullptr ? p.ks->xmax : kStepLimit;
    updatHX(scfX, scfG, scfZ, &limit, &pairs, R, reset ? (i > 0 ? 1 : 0) : 1);
    const double t = timer(kScf, 't');
    if (end_scf_pass(&run, i, *p.e, g, &limit, t, nullptr, threshold, i + 1 >= iterations)) break;
    scfXvo(scfX, p.Ca, p.beta_orbitals(), p.n, 0, p.n, p.na, p.nb, p.restricted);
  }
  finish(p, W);
  if (master) {
    disk_free(scfZ);
    disk_free(scfX);
    disk_free(scfG);
    disk_free(p.FKnoB);
    disk_free(p.FKnoA);
  }
  if (p.ks != nullptr)
    ks_gradient_densities(p, grad);
  else
    gradient_densities(p, grad);
  stop_timers(p);
}

}  // namespace

namespace {

Source stored_source(const FittedScfRecords& r) {
  Source src;
  src.index = r.index;
  src.values = r.values;
  return src;
}

Pass pass_of(const FittedScfRecords& r, const Source& src) {
  return Pass{.src = src, .S = r.S, .H = r.H, .metric = r.metric, .Ca = r.Ca, .Cb = r.Cb, .ea = r.ea, .eb = r.eb,
              .Da = r.Da, .Db = r.Db, .Fa = r.Fa, .Fb = r.Fb, .D = r.D, .FJ = r.FJ, .FKnoA = r.FKnoA,
              .FKnoB = r.FKnoB, .VmnoA = r.VmnoA, .VmnoB = r.VmnoB, .e = r.e, .e1 = r.e1, .ej = r.ej, .ex = r.ex,
              .enn = r.enn, .na = r.na, .nb = r.nb, .n = r.n, .nfit = r.nfit, .restricted = r.restricted};
}

// The stored forms keep dE/d(f|nu o) in Pmno*; the recomputed ones have none.
Gradient gradient_of(const FittedScfRecords& r, bool stored) {
  return Gradient{r.gradient != 0, r.VmooA, r.VmooB, stored ? r.PmnoA : nullptr, stored ? r.PmnoB : nullptr,
                  r.PmooA, r.PmooB, r.PMM};
}

}  // namespace

void EHFaI(const FittedScfRecords& r) {
  rotations(pass_of(r, stored_source(r)), gradient_of(r, true), r.W, r.scfG, r.scfX, r.scfZ, r.threshold,
            r.iterations);
}

void EriHF(const FittedScfRecords& r) {
  Source src;
  src.direct = true;
  src.molecule = r.molecule;
  src.basis = r.basis;
  src.fit = r.fit;
  src.Kpr = r.Kpr;
  src.Krr = r.Krr;
  src.DJ = r.DJ;
  src.dJ = r.dJ;
  src.cut = r.cut;
  src.four = r.four;
  rotations(pass_of(r, src), gradient_of(r, false), r.W, r.scfG, r.scfX, r.scfZ, r.threshold, r.iterations);
}

void EriHF_diis(const FittedScfRecords& r) {
  const Pass p = pass_of(r, stored_source(r));
  const Gradient grad = gradient_of(r, true);
  const bool uhf = r.restricted == 0, rohf = p.rohf();
  const int64_t nn = int64_t{r.n} * r.n, P = packed_size(r.n), M = r.depth;
  start(p);
  double *B = nullptr, *c = nullptr, *row = nullptr, *rowb = nullptr, *fock = nullptr;
  if (master) {
    disk_alloc(r.diisCa, 8 * nn);
    disk_alloc(r.diisCb, 8 * nn);
    disk_alloc(r.diisFa, 8 * M * P);
    disk_alloc(r.diisFb, 8 * M * P);
    disk_alloc(r.diisGa, 8 * M * P);
    disk_alloc(r.diisGb, 8 * M * P);
    B = arena_alloc<double>(M * M + 3 * M + P);
    clear(B, M * M + 3 * M, 0.0);
    c = B + M * M;
    row = c + M;
    rowb = row + M;
    fock = rowb + M;
    double* copy = arena_alloc<double>(nn);
    disk_read(r.Ca, 0, copy, 8 * nn);
    disk_write(r.diisCa, 0, copy, 8 * nn);
    if (uhf) {
      disk_read(r.Cb, 0, copy, 8 * nn);
      disk_write(r.diisCb, 0, copy, 8 * nn);
    }
    arena_free(copy);
    std::printf("\n it.       energy       energy change    gradient     time\n");
    std::fflush(stdout);
  }
  ScfPasses run;
  for (int it = 1, s = 0, m = 0;; ++it) {
    build(p, run.final);
    m = m + 1 < r.depth ? m + 1 : r.depth;
    const char* stored = rohf ? r.FJ : r.Fa;
    if (rohf) Fnn_ro(r.FJ, r.Fa, r.Fb, r.S, r.Ca, r.nb, r.na - r.nb, r.n);
    if (master) {
      disk_read(stored, 0, fock, 8 * P);
      disk_write(r.diisFa, 8 * s * P, fock, 8 * P);
      if (uhf) {
        disk_read(r.Fb, 0, fock, 8 * P);
        disk_write(r.diisFb, 8 * s * P, fock, 8 * P);
      }
    }
    double error = diis_grad_spins(r.diisGa, r.diisGb, stored, uhf ? r.Fb : nullptr, r.S, r.Ca, r.Cb, r.diisCa,
                                   r.diisCb, row, rowb, r.na, r.nb, r.n, s, m);
    if (master) {
      for (int k = 0; k < m; ++k) {
        const int64_t hi = std::max(s, k), lo = std::min(s, k);
        B[packed_size(hi) + lo] = row[k];
      }
      if (run.final) {
        clear(c, m, 0.0);
        c[s] = 1.0;
      } else {
        diiseq(B, c, m);
      }
      diispr(c, s, m);
    }
    diis_diag(r.diisFa, r.Ca, r.ea, c, rohf ? r.nb : r.na, rohf ? r.na - r.nb : 0, r.n, m);
    if (uhf) diis_diag(r.diisFb, r.Cb, r.eb, c, r.nb, 0, r.n, m);
    mpi_message(&error, 1, kMsgDouble, 0, 'b');
    const double t = timer(kScf, 't');
    if (end_scf_pass(&run, it - 1, *p.e, error, nullptr, t, nullptr, r.threshold, it >= r.iterations)) break;
    if (++s == r.depth) s = 0;
  }
  finish(p, r.W);
  if (master) {
    arena_free(B);
    disk_free(r.diisGb);
    disk_free(r.diisGa);
    disk_free(r.diisFb);
    disk_free(r.diisFa);
    disk_free(r.diisCb);
    disk_free(r.diisCa);
    disk_free(r.FKnoB);
    disk_free(r.FKnoA);
  }
  gradient_densities(p, grad);
  stop_timers(p);
}

void EriDF(const KohnShamTerms& ks, const FittedScfRecords& r) {
  Source src;
  src.direct = true;
  src.molecule = ks.molecule;
  src.basis = ks.basis;
  src.fit = ks.fit;
  src.Kpr = r.Kpr;
  src.Krr = r.Krr;
  src.DJ = ks.DJ;
  src.dJ = ks.dJ;
  src.cut = r.cut;
  src.four = r.four;
  Pass p = pass_of(r, src);
  p.ks = &ks;
  rotations(p, gradient_of(r, false), r.W, r.scfG, r.scfX, r.scfZ, r.threshold, r.iterations);
}

void EriDFI(const KohnShamTerms& ks, const FittedScfRecords& r) {
  Source src = stored_source(r);
  src.molecule = ks.molecule;
  src.basis = ks.basis;
  src.fit = ks.fit;
  src.DJ = ks.DJ;
  src.dJ = ks.dJ;
  Pass p = pass_of(r, src);
  p.ks = &ks;
  rotations(p, gradient_of(r, true), r.W, r.scfG, r.scfX, r.scfZ, r.threshold, r.iterations);
}

}  // namespace qv
