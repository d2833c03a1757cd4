// The second derivatives of the DFT_N4 model (dfn4_Hessian).
//
// The extended Hessian over the 3N nuclear coordinates and the field is the
// sum of the explicit terms at fixed orbitals (one-electron, Coulomb,
// exchange, exchange-correlation and dispersion second derivatives), the
// overlap-derivative products and the response term: the coupled-perturbed
// Kohn-Sham equations A U = -Y of all 3N + 3 perturbations are solved at once
// by the preconditioned subspace solver, every step sending all new trial
// densities through each builder in one call. The right-hand sides carry the
// derivative Kohn-Sham matrices at fixed density and the response of the
// Kohn-Sham matrix to the overlap-derivative density.
// A solver that runs out of subspace says " no convergence!" and the Hessian
// is formed from the solution at hand.
// Tests: tests/decks/dft/n4_hessian_*.in, tests/decks/dft/n4_hessian_differences.py,
// tests/dft/ks/n4_tight_hessian_test.cpp (the screened response at tight
// thresholds against unscreened builds).
#include "dft/ks/n4_hessian.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "correlation/kernels/linear_subspace.hpp"
#include "dft/grids/records.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_dispersion_derivatives.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/response_kernels.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

constexpr double kResponseShift = 0.25;  // smallest preconditioner denominator
// The response Coulomb builds skip the couplings whose bound times the trial
// density is below this share of $scf convergence (at most the integral
// cut-off), as the SCF builds do: at the fixed cut their omissions leave
// ~1e-10 in the dipole derivatives and polarisability, above what a tight
// SCF asks.
constexpr double kScreenShare = 1e-4;
constexpr const char* kHessianTimer = "SCF 2nd Derivatives";
constexpr const char* kHessianReported[] = {"Coulomb-type Integrals", "Two-Electron Integrals",
                                            "Numerical Integration", "C6 Response"};

// The first count matrices (np each) of a stack: to = from, or to *= 2.
void copy_matrices(const char* to, const char* from, int64_t np, int count) {
  if (!master) return;
  std::vector<double> d(np * count);
  disk_read(from, 0, d.data(), 8 * np * count);
  disk_write(to, 0, d.data(), 8 * np * count);
}
void double_matrices(const char* name, int64_t np, int count) {
  if (!master) return;
  std::vector<double> d(np * count);
  disk_read(name, 0, d.data(), 8 * np * count);
  for (double& x : d) x *= 2.0;
  disk_write(name, 0, d.data(), 8 * np * count);
}
// to = a + b over the first count matrices.
void sum_matrices(const char* to, const char* a, const char* b, int64_t np, int count) {
  if (!master) return;
  std::vector<double> x(np * count), y(np * count);
  disk_read(a, 0, x.data(), 8 * np * count);
  disk_read(b, 0, y.data(), 8 * np * count);
  for (size_t k = 0; k < x.size(); ++k) x[k] += y[k];
  disk_write(to, 0, x.data(), 8 * np * count);
}

struct N4Response {
  const char* mol = rec::kMolecule;
  const char* bas = ks::kBasis;
  const FunctionalDescriptor* f = nullptr;
  const ExchangeAttenuation* atten = nullptr;
  double cutoff = 0.0, screen_cut = 0.0, fraction = 0.0;
  int64_t np = 0;
  int closed = 1;
};

// Fax (and Fbx) = the Kohn-Sham response to the count first-order densities
// in Dax (and Dbx): Coulomb of the total, exact exchange, exchange-
// correlation and dispersion.
void response_matrices(const N4Response& r, int count) {
  if (r.closed != 0) {
    dfn4_FJ(ks::kFax, ks::kDax, r.mol, r.bas, count, r.cutoff, r.screen_cut);
    double_matrices(ks::kFax, r.np, count);
  } else {
    sum_matrices(ks::kFbx, ks::kDax, ks::kDbx, r.np, count);
    dfn4_FJ(ks::kFax, ks::kFbx, r.mol, r.bas, count, r.cutoff, r.screen_cut);
    copy_matrices(ks::kFbx, ks::kFax, r.np, count);
  }
  if (r.fraction != 0.0)
    dfn4_FK(ks::kFax, ks::kFbx, ks::kDax, ks::kDbx, hf::kEstimates, ks::kKll, r.fraction, r.cutoff, r.mol, r.bas,
            r.atten, 0, count, r.closed, 1);
  dfn4_F1XC(ks::kFax, ks::kFbx, ks::kDax, ks::kDbx, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, rec::kGridW, r.f,
            count, r.closed);
  // The C6 response on the first point set, as its Hessian terms: on the
  // second, coarser one it leaves a gap that does not shrink with the step.
  if (r.f->c6_type != 0)
    dfn4_F1C6(ks::kFax, ks::kFbx, ks::kDax, ks::kDbx, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, rec::kGridW,
              r.f, count, r.closed, 1);
}

double norm(const double* v, int count) {
  double s = 0.0;
  for (int k = 0; k < count; ++k) s += v[k] * v[k];
  return std::sqrt(s);
}

}  // namespace

bool dfn4_Hessian(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int hamiltonian,
                  bool unscreened) {
  const int n = scf.nbf, na = scf.na, nb = scf.nb;
  const int restrict_ = scf.restricted;
  const int maxresp = scf.iterations[1];
  const double threshold = scf.convergence[1];
  const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
  const bool closed = restrict_ != 0 && na == nb;
  // The caller refuses a restricted open shell before the SCF.
  if (restrict_ != 0 && !closed) stop();
  N4Response r;
  r.f = &functional;
  r.cutoff = scf.cutoffs[0];
  r.screen_cut = unscreened ? 0.0 : std::min(r.cutoff, kScreenShare * scf.convergence[0]);
  r.fraction = functional.hf_frac;
  r.np = packed_size(n);
  r.closed = closed ? 1 : 0;
  ExchangeAttenuation range{};
  if (functional.range > 0.0 && r.fraction != 0.0) {
    range = {1.0 / (functional.range * functional.range), 0.0, 1.0};
    r.atten = &range;
  }
  const char* Cb = closed ? hf::kCa : hf::kCb;
  const char* eb = closed ? hf::kEa : hf::kEb;
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int natom = mol->natom;
  arena_free(mol);
  const int ncoord = 3 * natom, npert = ncoord + 3;
  const int64_t np = r.np;
  const int64_t nva = int64_t{n - na} * na;
  const int64_t NVO = nva + (closed ? 0 : int64_t{n - nb} * nb);
  const int64_t NOO = packed_size(na) + (closed ? 0 : packed_size(nb));
  const int64_t maxsub = int64_t{npert} * (maxresp + 1);
  const double f = closed ? 2.0 : 1.0;

  timer(kHessianTimer, '0');
  timer(kHessianTimer, '-');
  if (master) {
    std::printf("\n ----------------------------------------\n ANALYTIC SECOND DERIVATIVES OF DFT_N4 ENERGY\n"
                " ----------------------------------------\n");
    std::fflush(stdout);
    const std::vector<double> zero(packed_size(npert), 0.0);
    disk_write(rec::kHessian, 0, zero.data(), 8 * int64_t(zero.size()));
  }
  // Explicit terms at fixed density.
  ExySTV(r.mol, r.bas, ecp, hf::kD, hf::kW, rec::kHessian, r.cutoff, hamiltonian);
  dfn4_ExyJ(rec::kHessian, hf::kD, r.mol, r.bas, r.cutoff);
  if (r.fraction != 0.0)
    dfn4_ExyK(rec::kHessian, hf::kDa, hf::kDb, ks::kKll, r.mol, r.bas, r.fraction, r.cutoff, r.atten, r.closed);
  dfn4_ExyXC(rec::kHessian, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, &functional, r.closed, grid_turns());
  if (functional.c6_type != 0)
    dfn4_ExyC6(rec::kHessian, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, &functional, r.closed, 1,
               grid_turns());

  if (master) {
    disk_alloc(ks::kYx, 8 * NVO * npert);
    disk_alloc(ks::kXx, 8 * NVO * npert);
    disk_alloc(ks::kWx, 8 * NOO * npert);
    disk_alloc(hf::kSx, 8 * NOO * npert);
    disk_alloc(ks::kFax, 8 * np * npert);
    disk_alloc(ks::kDax, 8 * np * npert);
    if (!closed) {
      disk_alloc(ks::kFbx, 8 * np * npert);
      disk_alloc(ks::kDbx, 8 * np * npert);
    }
    disk_alloc(ks::kScfH, 8 * NVO);
    disk_alloc(hf::kScfG, 8 * NVO * maxsub);
    disk_alloc(hf::kScfX, 8 * NVO * maxsub);
    disk_alloc(ks::kScfXAX, 8 * packed_size(maxsub));
    disk_alloc(ks::kScfXY, 8 * maxsub * npert);
  }
  // Derivative Kohn-Sham matrices at fixed density.
  FxSTV(r.mol, r.bas, ecp, ks::kDax, ks::kFax, hamiltonian, r.cutoff, 1);
  dfn4_FxJ(ks::kFax, hf::kD, r.mol, r.bas, r.cutoff);
  if (!closed) copy_matrices(ks::kFbx, ks::kFax, np, npert);
  if (r.fraction != 0.0)
    dfn4_FxK(ks::kFax, ks::kFbx, hf::kDa, hf::kDb, ks::kKll, r.mol, r.fraction, r.cutoff, r.bas, r.atten, r.closed);
  dfn4_FxXC(ks::kFax, ks::kFbx, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, &functional, r.closed,
            grid_turns());
  if (functional.c6_type != 0)
    dfn4_FxC6(ks::kFax, ks::kFbx, hf::kDa, hf::kDb, r.mol, r.bas, rec::kGridRecord, &functional, r.closed, 1,
              grid_turns());
  scfF0nnx(ks::kYx, ks::kWx, hf::kSx, ks::kFax, ks::kDax, hf::kCa, hf::kEa, 0, 0, NVO, NOO, n, na, npert);
  if (!closed)
    scfF0nnx(ks::kYx, ks::kWx, hf::kSx, ks::kFbx, ks::kDax, hf::kCb, hf::kEb, nva, packed_size(na), NVO, NOO, n, nb,
             npert);

  // The response to the overlap-derivative densities of the nuclear moves.
  scfS0nnx(ks::kDax, hf::kCa, hf::kSx, 0, NOO, n, na, ncoord);
  if (!closed) scfS0nnx(ks::kDbx, hf::kCb, hf::kSx, packed_size(na), NOO, n, nb, ncoord);
  for (const char* t : kHessianReported) timer(t, '0');
  response_matrices(r, ncoord);
  for (const char* t : kHessianReported) timer(t, 'r');
  scfF1nnx(ks::kYx, ks::kWx, ks::kFax, hf::kCa, 0, 0, NVO, NOO, n, na, ncoord);
  if (!closed) scfF1nnx(ks::kYx, ks::kWx, ks::kFbx, hf::kCb, nva, packed_size(na), NVO, NOO, n, nb, ncoord);
  scfSooxWooy(rec::kHessian, hf::kSx, ks::kWx, 0, NOO, na, f, npert);
  if (!closed) scfSooxWooy(rec::kHessian, hf::kSx, ks::kWx, packed_size(na), NOO, nb, 1.0, npert);

  // The coupled-perturbed equations of all perturbations together.
  scfAvo(ks::kScfH, nullptr, hf::kEa, eb, 0, n, kResponseShift, na, nb, restrict_, 0);
  std::vector<double> residual(npert, 0.0);
  int K = 0, nnew = 0;
  LinEq1(ks::kXx, ks::kYx, hf::kScfX, hf::kScfG, ks::kScfH, ks::kScfXAX, ks::kScfXY, nullptr, residual.data(),
         &threshold, nullptr, &K, &nnew, npert, static_cast<int>(NVO));
  for (int c = 0; npert + K + nnew < maxsub && nnew > 0; ++c) {
    scfDnnx(ks::kDax, hf::kCa, hf::kScfX, K * NVO, NVO, n, na, nnew);
    if (!closed) scfDnnx(ks::kDbx, Cb, hf::kScfX, nva + K * NVO, NVO, n, nb, nnew);
    response_matrices(r, nnew);
    scfFnnx(hf::kScfG, hf::kScfX, ks::kFax, hf::kCa, hf::kEa, K * NVO, NVO, n, na, nnew);
    if (!closed) scfFnnx(hf::kScfG, hf::kScfX, ks::kFbx, Cb, eb, nva + K * NVO, NVO, n, nb, nnew);
    LinEq1(ks::kXx, ks::kYx, hf::kScfX, hf::kScfG, ks::kScfH, ks::kScfXAX, ks::kScfXY, nullptr, residual.data(),
           &threshold, nullptr, &K, &nnew, npert, static_cast<int>(NVO));
    if (master) {
      std::printf(" It=%2d: K=%4d g=%10.8lf,%10.8lf\n", c, K, norm(residual.data(), ncoord),
                  norm(residual.data() + ncoord, 3));
      if (nnew == 0) std::printf(" converged!\n");
      std::fflush(stdout);
    }
  }
  const bool converged = nnew == 0;
  if (!converged && master) {
    std::printf(" no convergence!\n");
    stop_at_limit("Hessian response", K, "vectors", nullptr, nullptr);
  }
  scfDvoxFvoy(rec::kHessian, ks::kXx, ks::kYx, 0, NVO, n - na, f, na, npert);
  if (!closed) scfDvoxFvoy(rec::kHessian, ks::kXx, ks::kYx, nva, NVO, n - nb, 1.0, nb, npert);
  if (master) {
    disk_free(ks::kScfXY);
    disk_free(ks::kScfXAX);
    disk_free(hf::kScfX);
    disk_free(hf::kScfG);
    disk_free(ks::kScfH);
    if (!closed) {
      disk_free(ks::kDbx);
      disk_free(ks::kFbx);
    }
    disk_free(ks::kDax);
    disk_free(ks::kFax);
    disk_free(hf::kSx);
    disk_free(ks::kWx);
    disk_free(ks::kXx);
    disk_free(ks::kYx);
  }
  timer(kHessianTimer, '+');
  for (const char* t : kHessianReported) timer(t, 'r');
  timer(kHessianTimer, 'r');

  // The field rows: dipole derivatives and the field-field block. No
  // Hessian that is not finite goes on (a grid point's term overflowing,
  // say): the first such element stops the run by name.
  if (master) {
    std::vector<double> all(packed_size(npert));
    disk_read(rec::kHessian, 0, all.data(), 8 * int64_t(all.size()));
    for (int i = 0, k = 0; i < npert; ++i)
      for (int j = 0; j <= i; ++j, ++k)
        if (!std::isfinite(all[k]))
          stopf(" DFT_N4 Hessian: element (%d,%d) is %g, not finite (rows 1 to %d the nuclear coordinates, %d to %d"
                " the field)\n",
                i + 1, j + 1, all[k], ncoord, ncoord + 1, npert);
    auto h = [&](int i, int j) { return all[packed_size(i) + j]; };
    const double a[6] = {h(ncoord, ncoord),     h(ncoord + 1, ncoord),     h(ncoord + 1, ncoord + 1),
                         h(ncoord + 2, ncoord), h(ncoord + 2, ncoord + 1), h(ncoord + 2, ncoord + 2)};
    std::vector<double> dx(3 * int64_t{ncoord});
    for (int k = 0; k < ncoord; ++k)
      for (int d = 0; d < 3; ++d) dx[3 * int64_t{k} + d] = h(ncoord + d, k);
    disk_write(rec::kPolarizability, 0, a, sizeof a);
    disk_write(rec::kDipoleX, 0, dx.data(), 8 * int64_t(dx.size()));
  }
  return converged;
}

}  // namespace qv
