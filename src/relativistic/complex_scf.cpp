// Dirac-Coulomb Hartree-Fock with stored integrals (complex_scf.hpp). The
// spinors are never taken from a full diagonalisation: each iteration
// rotates occupied into virtual spinors by a quasi-Newton step on the
// orbital gradient F_vo; the Fock matrix is diagonalised inside the occupied
// and inside the virtual block only at the first and at the last iteration
// (canonical spinors, energies, a fresh preconditioner). After the gradient
// norm meets the threshold one more iteration rebuilds D, F and E for the
// rotated spinors and canonicalises them.
//   E = E_nuc + Re Tr(H D) + Re Tr(G D) / 2, G = J - K of D.
// Tests: the dirac_* decks (closed form of the model for He, the peer's
// non-relativistic limit, Kramers pairs).
#include "relativistic/complex_scf.hpp"

#include <cstdio>

#include "relativistic/fock_build.hpp"
#include "relativistic/records.hpp"
#include "relativistic/scf_kernels.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kStepBound = 0.125;  // longest rotation step, radian
constexpr double kGapShift = 0.25;    // smallest preconditioner denominator, hartree

}  // namespace

Rel4Scf rel4_scf_begin(const char* S, const char* C, int N, int O, int iterations, double convergence) {
  Rel4Scf s;
  s.N = N, s.O = O, s.iterations = iterations, s.convergence = convergence;
  s.final = iterations <= 1 ? 1 : 0;
  const int64_t K = int64_t{N - O} * O;
  if (master) {
    std::printf("\n HF: No=%d N=%d\n", O, N);
    std::fflush(stdout);
    disk_alloc(rel4::kGvo, 48 * K);
    disk_alloc(rel4::kXvo, 16 * K);
    disk_alloc(rel4::kAvo, 8 * K);
    disk_alloc(rel4::kZvo, 32 * K * iterations);
  }
  rel4_orthCno(S, C, N);
  return s;
}

bool rel4_scf_step(Rel4Scf& s, const char* F, const char* C, const char* e, double E, int it) {
  const int N = s.N, O = s.O;
  if (s.final != 0 || it == 0) {
    rel4_diagFnn(F, C, e, N, 0, O);
    rel4_diagFnn(F, C, e, N, O, N - O);
    rel4_Avo(rel4::kAvo, e, N, O, kGapShift);
    s.m = 0;
  }
  double g = 0.0, x = kStepBound;
  rel4_Gvo(rel4::kGvo, F, C, &g, N, O);
  rel4_itAX(rel4::kXvo, rel4::kGvo, rel4::kAvo, rel4::kZvo, &x, &s.m, int64_t{N - O} * O, it);
  if (master) {
    std::printf(" it=%2d: E=%20.12lf g=%10.8lf x=%10.8lf\n", it, E, g, x);
    std::fflush(stdout);
  }
  if (s.final != 0) return true;
  rel4_Xvo(C, rel4::kXvo, N, O);
  if (master) {
    if (s.iterations == it + 2) s.final = 1;
    if (s.convergence >= g) {
      s.final = 1;
      s.converged = true;
      std::printf(" converged!\n");
    }
  }
  mpi_message(&s.final, 1, kMsgInt32, 0, 'b');
  return false;
}

void rel4_scf_end(const Rel4Scf& s) {
  if (!master) return;
  // Running out of iterations gives no result: the dispatcher refuses to
  // pass the energy on (with no iteration at all E was not even computed).
  if (!s.converged) {
    std::printf(" SCF not converged\n");
    std::fflush(stdout);
  }
  if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, s.converged ? 1 : 0);
  disk_free(rel4::kZvo);
  disk_free(rel4::kAvo);
  disk_free(rel4::kXvo);
  disk_free(rel4::kGvo);
}

void rel4_EHF(const char* S, const char* H, const char* integrals, const char* C, const char* e, const char* D,
              const char* F, double* E, int N, int O, int iterations, double enn, double convergence) {
  timer("SCF Equations", '0');
  timer("SCF Equations", '-');
  timer("Fock Matrix", '0');
  Rel4Scf s = rel4_scf_begin(S, C, N, O, iterations, convergence);
  for (int it = 0; it < iterations; ++it) {
    rel4_Dnn(D, C, N, O);
    rel4_VnnnnDnn(F, D, integrals);
    double e1 = 0.0, e2 = 0.0;
    rel4_FnnDnn(H, D, &e1, 0, 0, N);
    rel4_FnnDnn(F, D, &e2, 0, 0, N);
    if (master) {
      *E = enn + e1 + 0.5 * e2;
      cadd_Xn(F, F, H, 0, 0, 0, int64_t{N} * (N + 1) / 2, 1.0, 1.0);
    }
    if (rel4_scf_step(s, F, C, e, *E, it)) break;
  }
  rel4_scf_end(s);
  timer("SCF Equations", '+');
  timer("Fock Matrix", 'r');
  timer("SCF Equations", 'r');
}

}  // namespace qv
