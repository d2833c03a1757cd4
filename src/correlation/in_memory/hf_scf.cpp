// Hartree-Fock SCF over the in-memory integral list.
//
// Every Fock matrix is diagonalised in one fixed orthonormal basis X, the
// start orbitals orthonormalised in the metric S. DIIS (Pulay, Chem. Phys.
// Lett. 73, 393 (1980)) over the four newest Fock matrices with the error
// e = X^T (F D S - S D F) X = A B^T - B A^T, A = X^T F C(occ),
// B = X^T S C(occ), kept as its lower triangle with the diagonal. Open shell:
// the same coefficients for both spins from the summed error overlaps.
// Energies: closed 2 tr(H D) + tr(J D) + tr(K D) with J of 2D and K minus
// the exchange of D; open tr(H DA) + tr(H DB) + (tr(J DA) + tr(J DB) +
// tr(KA DA) + tr(KB DB)) / 2. Hartree; packed lower triangles.
// Test: tests/decks/correlation (water and NH2 against psi4).
#include "correlation/in_memory/hf_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fitted_builds.hpp"
#include "correlation/in_memory/fock_builds.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kDiis = 4;
constexpr double kGradient = 1e-6;
// The fitted path's MP2 is not stationary in the orbitals: at the plain
// path's 1e-6 its energy carried 1e-8 Eh of the SCF's rest.
constexpr double kFittedGradient = 1e-9;

// A tighter "$scf convergence" is honoured: the doubles methods without
// singles (CID, CCD) carry the SCF's rest at first order, 4e-9 Eh at 1e-6.
double tighter(double fixed, double convergence) { return convergence > 0.0 ? std::min(fixed, convergence) : fixed; }
constexpr const char* kTimer = "SCF Equations";

struct Spin {
  double* C;
  double* e;
  int occ;
  double* D;
  double* F[kDiis];    // newest first
  double* Err[kDiis];  // newest first
};

void rotate_slots(double** x) {
  double* last = x[kDiis - 1];
  for (int s = kDiis - 1; s > 0; --s) x[s] = x[s - 1];
  x[0] = last;
}

// Error vector of one spin into s.Err[0]; A and B are n x occ scratch.
void error_vector(Spin& s, const double* S, const double* X, double* A, double* B, double* y, int n) {
  for (int i = 0; i < s.occ; ++i) {
    const double* c = s.C + static_cast<int64_t>(i) * n;
    im_symv(y, s.F[0], c, n);
    for (int p = 0; p < n; ++p) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += X[static_cast<int64_t>(p) * n + k] * y[k];
      A[static_cast<int64_t>(i) * n + p] = t;
    }
    im_symv(y, S, c, n);
    for (int p = 0; p < n; ++p) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += X[static_cast<int64_t>(p) * n + k] * y[k];
      B[static_cast<int64_t>(i) * n + p] = t;
    }
  }
  double* e = s.Err[0];
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      double t = 0.0;
      for (int i = 0; i < s.occ; ++i) {
        const int64_t o = static_cast<int64_t>(i) * n;
        t += A[o + p] * B[o + q] - B[o + p] * A[o + q];
      }
      e[packed_index(p, q)] = t;
    }
}

// Orbitals of the extrapolated Fock matrix in the basis X.
void new_orbitals(Spin& s, const double* c, int m, const double* X, double* G, double* U, double* y, int n) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  double* Fx = s.D;  // the density is rebuilt before its next use
  for (int64_t k = 0; k < a; ++k) {
    double t = 0.0;
    for (int j = 0; j < m; ++j) t += c[j] * s.F[j][k];
    Fx[k] = t;
  }
  im_congruence(G, Fx, X, y, n, n);
  diagm(G, U, s.e, n);
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < n; ++p) {
      double t = 0.0;
      for (int q = 0; q < n; ++q) t += X[static_cast<int64_t>(q) * n + p] * U[static_cast<int64_t>(k) * n + q];
      s.C[static_cast<int64_t>(k) * n + p] = t;
    }
}

}  // namespace

namespace {

// The SCF over a two-electron build: build(J, KA, KB, DA, DB, CA, CB) fills
// J and KA (closed shell) or J, KA, KB (open shell). coulomb_line prints
// "EJ=" before every iteration line; a DIIS gradient below threshold ends it.
template <class Build>
int scf(const double* S, const double* H, Build build, double* Ca, double* Cb, double* ea, double* eb, double* E, int n,
        int Na, int Nb, int closed, bool coulomb_line, double threshold) {
  timer(kTimer, '0');
  timer(kTimer, '-');
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  const int64_t nn = static_cast<int64_t>(n) * n;
  const int nspin = closed ? 1 : 2;
  const int64_t occ = Na > 0 ? Na : 1;

  // D (per spin), J, Fock (4 per spin), errors (4 per spin), X, two n x n,
  // two n x Na, the packed 4 x 4 DIIS matrix, its coefficients.
  const int64_t total = nspin * a + a + 2 * kDiis * nspin * a + 3 * nn + 2 * n * occ + 10 + 4 + n;
  double* block = arena_alloc<double>(total);
  double* at = block;
  auto take = [&at](int64_t count) {
    double* p = at;
    at += count;
    return p;
  };
  Spin spin[2] = {};
  spin[0] = {Ca, ea, Na, nullptr, {}, {}};
  spin[1] = {Cb, eb, Nb, nullptr, {}, {}};
  for (int s = 0; s < nspin; ++s) spin[s].D = take(a);
  double* J = take(a);
  for (int s = 0; s < nspin; ++s)
    for (int k = 0; k < kDiis; ++k) spin[s].F[k] = take(a);
  for (int s = 0; s < nspin; ++s)
    for (int k = 0; k < kDiis; ++k) spin[s].Err[k] = take(a);
  double* X = take(nn);
  double* G = take(nn);
  double* U = take(nn);
  double* A = take(n * occ);
  double* B = take(n * occ);
  double* Bd = take(10);
  double* c = take(4);
  double* y = take(n);

  for (int s = 0; s < nspin; ++s) orthv(S, spin[s].C, n, n, 0.0);
  for (int64_t k = 0; k < nn; ++k) X[k] = Ca[k];

  std::printf("\n it.       energy       energy change    gradient     time\n");
  *E = 0.0;
  double previous = 0.0;
  int converged = 0;
  int m = 0;
  for (int it = 0; it < kHfMemIterations; ++it) {
    if (m < kDiis) ++m;
    for (int s = 0; s < nspin; ++s) {
      rotate_slots(spin[s].F);
      rotate_slots(spin[s].Err);
      im_density(spin[s].D, spin[s].C, n, spin[s].occ);
    }
    double energy = 0.0;
    if (closed) {
      Spin& r = spin[0];
      build(J, r.F[0], nullptr, r.D, nullptr, r.C, nullptr);
      if (coulomb_line) std::printf("EJ=%12.8lf\n", im_trace(J, r.D, n));
      energy = 2.0 * im_trace(H, r.D, n) + im_trace(J, r.D, n) + im_trace(r.F[0], r.D, n);
      for (int64_t k = 0; k < a; ++k) r.F[0][k] += H[k] + J[k];
    } else {
      build(J, spin[0].F[0], spin[1].F[0], spin[0].D, spin[1].D, spin[0].C, spin[1].C);
      if (coulomb_line) std::printf("EJ=%12.8lf\n", 0.5 * (im_trace(J, spin[0].D, n) + im_trace(J, spin[1].D, n)));
      for (int s = 0; s < 2; ++s) {
        energy +=
            im_trace(H, spin[s].D, n) + 0.5 * im_trace(J, spin[s].D, n) + 0.5 * im_trace(spin[s].F[0], spin[s].D, n);
        for (int64_t k = 0; k < a; ++k) spin[s].F[0][k] += H[k] + J[k];
      }
    }
    for (int s = 0; s < nspin; ++s) error_vector(spin[s], S, X, A, B, y, n);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) {
        double t = 0.0;
        for (int s = 0; s < nspin; ++s)
          for (int64_t k = 0; k < a; ++k) t += spin[s].Err[i][k] * spin[s].Err[j][k];
        Bd[packed_index(i, j)] = t;
      }
    const double g = std::sqrt(Bd[0]);
    std::printf(" %3d%18.10lf%15.10lf%13.8lf%9.1lf\n", it, energy, it == 0 ? 0.0 : energy - previous, g,
                timer(kTimer, 't'));
    std::fflush(stdout);
    *E = energy;
    previous = energy;
    diiseq(Bd, c, m);
    if (g < threshold && it > 0) {
      converged = 1;
      break;
    }
    for (int s = 0; s < nspin; ++s) new_orbitals(spin[s], c, m, X, G, U, y, n);
  }
  arena_free(block);
  timer(kTimer, '+');
  timer(kTimer, 'r');
  return converged;
}

}  // namespace

int EHFmem(const double* S, const double* H, const double* ERI, double* Ca, double* Cb, double* ea, double* eb,
           double* E, int n, int Na, int Nb, int closed, double convergence) {
  im_one_process("the in-memory SCF");
  auto build = [ERI, n, closed](double* J, double* KA, double* KB, const double* DA, const double* DB, const double*,
                                const double*) {
    if (closed)
      FJKrM(J, KA, DA, ERI, n);
    else
      FJKuM(J, KA, KB, DA, DB, ERI, n);
  };
  return scf(S, H, build, Ca, Cb, ea, eb, E, n, Na, Nb, closed, false, tighter(kGradient, convergence));
}

int EHFAmem(const double* S, const double* H, const double* B, double* Ca, double* Cb, double* ea, double* eb,
            double* E, int n, int Na, int Nb, int closed, int c, double convergence) {
  im_one_process("the in-memory fitted SCF");
  auto build = [B, n, Na, Nb, c, closed](double* J, double* KA, double* KB, const double*, const double*,
                                         const double* CA, const double* CB) {
    if (closed)
      riFJKrM(J, KA, CA, B, n, Na, c);
    else
      riFJKuM(J, KA, KB, CA, CB, B, n, Na, Nb, c);
  };
  return scf(S, H, build, Ca, Cb, ea, eb, E, n, Na, Nb, closed, true, tighter(kFittedGradient, convergence));
}

}  // namespace qv
