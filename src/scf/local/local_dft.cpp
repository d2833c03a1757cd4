// The local fitted-density Kohn-Sham SCF le_EDF and its integral-direct
// metric kernels (local_dft.hpp).
//
// Energy: E = E1[D] + d V d / 2 + E_xc[d_a, d_b] + Enn with d_s = C^T D_s
// and d = d_a + d_b; so F_s = H + C (V d) + C f_s, f_s = dE_xc/dd_s. The
// fit is local and carries no inverse metric: its error is first order in
// the pair-fit error (as for the plain pair-fit HF). The orbitals move by
// quasi-Newton plane rotations (step limit 0.25), made canonical in the first
// pass and in the last. At the end dE/dC = sum_s g_s D_s, g_s = f_s + V d +
// w, goes over the pair-fit block record for the three-index gradient.
// Tests: tests/decks/scf/local_ledft_*.in (against RIDFT on the same fit
// set, one atom and water; the gradient against central differences).
#include "scf/local/local_dft.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_nuclear.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/local/pair_fit_blocks.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fitted_grid_terms.hpp"

namespace qv {

namespace {

namespace r = local_dft;

constexpr double kStepLimit = 0.25;  // radians
constexpr double kShift = 0.25;      // smallest preconditioner denominator
constexpr const char* kScf = "SCF Equations";
constexpr const char* kCoulombGradient = "Coulomb-type Gradient";
constexpr const char* kTimers[] = {"Coulomb-type Integrals", "Transformation (m|nn) -> (m|no)",
                                   "Transformation (m|no) -> (m|oo)", "Exchange Matrix", "Numerical Integration"};
constexpr const char* kIntegration = "Numerical Integration";
constexpr const char* kCoulomb = "Coulomb-type Integrals";

std::vector<double> get(const char* name, int64_t offset, int64_t count) {
  std::vector<double> v(static_cast<size_t>(std::max<int64_t>(count, 1)));
  disk_read(name, 8 * offset, v.data(), 8 * count);
  return v;
}

void put(const char* name, int64_t offset, const std::vector<double>& v, int64_t count) {
  disk_write(name, 8 * offset, v.data(), 8 * count);
}

struct Run {
  const LocalDftScf& s;
  bool closed() const { return s.same != 0 && s.na == s.nb; }
  bool two_sets() const { return s.same == 0; }
  const char* beta() const { return two_sets() ? s.Cb : s.Ca; }
  int restricted() const { return two_sets() ? 0 : 1; }
};

// One pass: densities, fits, grid potentials, J and V_xc, energy and Fock matrices.
void build(const Run& r, int pass) {
  const LocalDftScf& s = r.s;
  const int64_t np = packed_size(s.n), M = s.nfit;
  const int nd = r.closed() ? 1 : 2;
  scfDnn(s.Da, nullptr, s.Ca, s.n, s.na);
  if (!r.closed()) scfDnn(s.Db, nullptr, r.beta(), s.n, s.nb);
  if (master) {
    put(r::kDJ, 0, get(s.Da, 0, np), np);
    if (nd == 2) put(r::kDJ, np, get(s.Db, 0, np), np);
  }
  timer(kCoulomb, '-');
  le_CmnnDnn(s.pair_index, s.pair_blocks, r::kDJ, r::kdJ, nd);
  timer(kCoulomb, '+');
  if (master) {
    std::vector<double> d = get(r::kdJ, 0, nd * M);
    put(s.da, 0, d, M);
    disk_write(s.db, 0, d.data() + (nd - 1) * M, 8 * M);
    for (int64_t m = 0; m < M; ++m) d[m] = nd == 1 ? 2.0 * d[m] : d[m] + d[M + m];
    put(r::kdJ, 0, d, M);
  }
  double x[3] = {0.0, 0.0, 0.0};
  timer(kIntegration, '-');
  riVm_df(s.molecule, s.fit, s.grid, s.weights, s.da, s.db, s.fa, s.fb, s.atomic_d, *s.functional, x,
          r.closed() ? 1 : 0, pass == 0 && s.adapt != 0 ? 1 : 0, pass == 0 ? 1 : 0);
  timer(kIntegration, '+');
  if (master) {
    put(r::kdJ, M, get(s.fa, 0, M), M);
    put(r::kdJ, 2 * M, get(s.fb, 0, M), M);
  }
  timer(kCoulomb, '-');
  le_VmmDm_dir(s.molecule, s.fit, r::kdJ, r::kdJ);
  le_CmnnDm(s.pair_index, s.pair_blocks, r::kFJ, r::kdJ, nd + 1);
  timer(kCoulomb, '+');
  if (master) {
    put(s.Fa, 0, get(r::kFJ, np, np), np);
    if (nd == 2) put(s.Fb, 0, get(r::kFJ, 2 * np, np), np);
  }
  // Exchange share 0: the exchange records are not read; the Fock records
  // keep the exchange-correlation matrices and take H + J on top.
  double e1 = 0.0, ej = 0.0, ek = 0.0, escf = 0.0;
  scfEnn(s.H, nullptr, r::kFJ, r::kFJ, r::kFJ, s.Fa, 0.0, s.Fb, s.Da, r.closed() ? s.Da : s.Db, s.D, s.enn, &e1,
         &ej, &ek, &escf, s.n, r.closed() ? 1 : 0);
  if (master) {
    s.e[0] = escf + x[0] + x[1] + x[2];
    s.e[1] = e1;
    s.e[2] = ej;
    s.e[3] = ek + x[0];
    s.e[4] = x[1] + x[2];
  }
}

void canonical(const Run& r) {
  const LocalDftScf& s = r.s;
  if (r.closed()) {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
  } else if (!r.two_sets()) {
    diagFnn(s.Fa, s.Fb, s.Ca, s.ea, nullptr, s.n, s.nb, s.na - s.nb);
  } else {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
    diagFnn(s.Fb, s.Fb, s.Cb, s.eb, nullptr, s.n, s.nb, 0);
  }
}

// dE/dC over the pair-fit block record: vector k = f_k + V d (+ w), twice
// that for a closed shell, whose one density is D_a.
void gradient_density(const Run& r) {
  const LocalDftScf& s = r.s;
  const int64_t M = s.nfit;
  const int nd = r.closed() ? 1 : 2;
  if (master) {
    std::vector<double> g = get(r::kdJ, 0, M);  // V d of the last pass
    std::vector<double> w(static_cast<size_t>(M), 0.0);
    if (s.external != nullptr) w = get(s.external, 0, M);
    const std::vector<double> fa = get(s.fa, 0, M), fb = get(s.fb, 0, M);
    std::vector<double> out(static_cast<size_t>(2 * M));
    for (int64_t m = 0; m < M; ++m) {
      if (nd == 1) {
        out[m] = 2.0 * (fa[m] + g[m]) + 2.0 * w[m];
      } else {
        out[m] = fa[m] + g[m] + w[m];
        out[M + m] = fb[m] + g[m] + w[m];
      }
    }
    put(r::kdJ, 0, out, nd * M);
  }
  le_DmDnn(s.pair_index, s.pair_blocks, r::kDJ, r::kdJ, nd);
}

}  // namespace

void le_VmmDm_dir(const char* molecule, const char* fit, const char* out, const char* in) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* F = rdbas(1, fit, mol);
  const int64_t M = F->nbf;
  std::vector<double> d(static_cast<size_t>(std::max<int64_t>(M, 1)), 0.0), y(d.size(), 0.0);
  if (master) disk_read(in, 0, d.data(), 8 * M);
  VbbDN(F, d.data(), y.data(), 1);
  if (master) disk_write(out, 0, y.data(), 8 * M);
  arena_free(F);
  arena_free(mol);
}

double le_VxDmDm_dir(const char* molecule, const char* fit, const char* vector, const char* second,
                     const char* gradient) {
  timer(kCoulombGradient, '0');
  timer(kCoulombGradient, '-');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* F = rdbas(1, fit, mol);
  const int64_t M = F->nbf, G3 = 3 * int64_t{mol->natom};
  std::vector<double> d(static_cast<size_t>(std::max<int64_t>(M, 1)), 0.0), half(d.size(), 0.0);
  std::vector<double> G(static_cast<size_t>(std::max<int64_t>(G3, 1)), 0.0);
  if (master) {
    disk_read(vector, 0, d.data(), 8 * M);
    disk_read(gradient, 0, G.data(), 8 * G3);
    for (int64_t m = 0; m < M; ++m) half[m] = 0.5 * d[m];
  }
  VbbxDDN(G.data(), d.data(), half.data(), F, 1, 0.0);
  if (second != nullptr) {
    if (master) disk_read(second, 0, d.data(), 8 * M);
    VbqxDN(mol, F, d.data(), G.data());
  }
  if (master) disk_write(gradient, 0, G.data(), 8 * G3);
  arena_free(F);
  arena_free(mol);
  timer(kCoulombGradient, '+');
  return timer(kCoulombGradient, 'r');
}

double le_EDF(const LocalDftScf& s) {
  const Run r{s};
  for (const char* t : kTimers) timer(t, '0');
  timer(kScf, '0');
  timer(kScf, '-');
  const int64_t np = packed_size(s.n), M = s.nfit;
  const int64_t P = std::max<int64_t>(rotation_count(s.n, s.na, s.nb, r.restricted()), 1);
  if (master) {
    std::printf("\n le-DFT:\n it.       energy       energy change    g            x            time\n");
    std::fflush(stdout);
  }
  orthCnn(s.S, s.Ca, s.n);
  if (r.two_sets()) orthCnn(s.S, s.Cb, s.n);
  if (master) {
    disk_alloc(r::kDJ, 8 * 2 * np);
    disk_alloc(r::kFJ, 8 * 3 * np);
    disk_alloc(r::kdJ, 8 * 3 * M);
    disk_alloc(r::kScfG, 8 * 3 * P);
    disk_alloc(r::kScfX, 8 * P);
    disk_alloc(r::kScfH, 8 * (2 * int64_t{std::max(s.iterations, 0)} + 1) * P);
  }
  // H' = H0 + C w; without w the H record stays as it is.
  if (s.external != nullptr) {
    le_CmnnDm(s.pair_index, s.pair_blocks, s.H, s.external, 1);
    if (master) {
      std::vector<double> h = get(s.H, 0, np);
      const std::vector<double> h0 = get(s.H0, 0, np);
      for (int64_t k = 0; k < np; ++k) h[k] += h0[k];
      put(s.H, 0, h, np);
    }
  }
  int32_t last = 0, converged = 0;
  int pairs = 0;
  double previous = 0.0, g = 0.0;
  for (int pass = 0;; ++pass) {
    build(r, pass);
    if (pass == 0 || last != 0) {
      canonical(r);
      scfAvo(r::kScfH, nullptr, s.ea, s.eb, 0, s.n, kShift, s.na, s.nb, r.restricted(), 0);
      pairs = 0;
    }
    scfGvo(r::kScfG, s.Fa, s.Fb, s.Ca, r.beta(), &g, s.n, 0, s.n, s.na, s.nb, r.restricted());
    mpi_message(&g, 1, kMsgDouble, 0, 'b');
    double x = kStepLimit;
    updatHX(r::kScfX, r::kScfG, r::kScfH, &x, &pairs, P, pass > 0 ? 1 : 0);
    const double t = timer(kScf, 't');
    if (master) {
      std::printf(" %3d%18.10lf%15.10lf%13.8lf%13.8lf%9.1lf\n", pass, s.e[0], pass == 0 ? 0.0 : s.e[0] - previous,
                  g, x, t);
      std::fflush(stdout);
      previous = s.e[0];
    }
    if (last != 0) break;
    scfXvo(r::kScfX, s.Ca, r.beta(), s.n, 0, s.n, s.na, s.nb, r.restricted());
    if (master) {
      if (s.threshold > g) {
        std::printf(" converged!\n");
        last = converged = 1;
      }
      if (pass + 2 >= s.iterations) last = 1;
    }
    mpi_message(&last, 1, kMsgInt32, 0, 'b');
  }
  mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  if (master && converged == 0) {
    // The run goes on with the last orbitals; the caller decides on a gradient.
    std::printf(" le-DFT not converged in %d iterations\n", std::max(s.iterations, 2));
    std::fflush(stdout);
  }
  *s.converged = converged;
  *s.gmax = g;
  scfWnn(s.W, s.Fa, s.Fb, s.Ca, r.beta(), s.n, s.na, s.nb, r.restricted());
  gradient_density(r);
  if (master) {
    disk_free(r::kScfH);
    disk_free(r::kScfX);
    disk_free(r::kScfG);
    disk_free(r::kdJ);
    disk_free(r::kFJ);
    disk_free(r::kDJ);
  }
  timer(kScf, '+');
  for (const char* t : kTimers) timer(t, 'r');
  return timer(kScf, 'r');
}

}  // namespace qv
