// Spin-orbital CIS, CID and CCD over the fixed-level coupling blocks.
//
// CIS: A = H - E0 over the singles, built column by column from unit
// vectors, diagonalised whole. CID: G = W + H_DD T, e = (T.W + T.G) /
// (1 + T.T) the Rayleigh quotient of |0> + T, residual G - e T, update by
// the denominators until |G| < 1e-8 (64 updates at most). CCD: the same
// with the quadratic terms, whose disconnected part E_c T cancels e T at
// convergence (Bartlett and Musial, Rev. Mod. Phys. 79, 291 (2007), the
// CCD equations in spin orbitals).
// Test: tests/decks/correlation/in_memory_water_*.in (psi4, NWChem).
#include "correlation/in_memory/doubles_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/amplitude_updates.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fixed_level_blocks.hpp"
#include "correlation/in_memory/level_listing.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kResidual = 1e-8;

// Foo and Fvv are packed lower triangles, so the orbital levels are copied from their diagonals
// once and serve every amplitude update as the denominators' terms.
void diagonals(double* eo, double* ev, const double* Foo, const double* Fvv, int No, int Nv) {
  for (int i = 0; i < No; ++i) eo[i] = Foo[packed_index(i, i)];
  for (int a = 0; a < Nv; ++a) ev[a] = Fvv[packed_index(a, a)];
}

// Scratch for the quadratic terms, carved by EsCCDmem out of its own block, which it also frees. Z
// has (No Nv)^2 doubles, O No^2, Vi Nv^2 and M the square of the number of occupied pairs.
struct DoublesWork {
  double* Z;
  double* O;
  double* Vi;
  double* M;
};

// The doubles iteration of CID (work null) and CCD; returns e of the last
// iteration, leaves the amplitudes in T.
double doubles_iteration(double* T, double* G, const double* eo, const double* ev, const double* Foo, const double* Fvv,
                         const double* oooo, const double* W, const double* ovov, const double* vvvv, int No, int Nv,
                         const DoublesWork* cc, int* converged) {
  // Amplitudes are stored for distinct pairs alone: No = 4 and Nv = 6 give 6 * 15 = 90.
  const int64_t d = static_cast<int64_t>(No) * (No - 1) / 2 * (static_cast<int64_t>(Nv) * (Nv - 1) / 2);
  const double list = cc != nullptr ? 0.025 : 0.01;
  double e = 0.0;
  int done = 0;
  for (int n = 0; n < kDoublesIterations; ++n) {
    std::printf("T:\n");
    prToovv(T, No, Nv, 2, list);
    // G restarts from W in each pass because the calls below add their contractions to it.
    for (int64_t k = 0; k < d; ++k) G[k] = W[k];
    sCI22vv(G, Fvv, T, No, Nv);
    sCI22oo(G, Foo, T, No, Nv);
    sCI22oooo(G, oooo, T, No, Nv);
    sCI22ovov(G, ovov, T, No, Nv);
    sCI22vvvv(G, vvvv, T, No, Nv);
    if (cc != nullptr) {
      double ec = 0.0;
      sCC22oooo(G, W, T, cc->M, No, Nv);
      sCC22ovov(G, W, T, cc->Z, cc->O, cc->Vi, &ec, No, Nv);
      std::printf("G:\n");
      prToovv(G, No, Nv, 2, list);
    }
    const double tw = dotseq(T, W, d);
    // G already contains one W, so for CID T.W + T.G is the full numerator 2 T.W + T.H_DD T. It
    // must be formed before the next line takes e T out of G. Once G = e T, the quotient reduces
    // to e = T.W.
    e = (tw + dotseq(T, G, d)) / (1.0 + dotseq(T, T, d));
    for (int64_t k = 0; k < d; ++k) G[k] -= e * T[k];
    const double g = std::sqrt(dotseq(G, G, d));
    std::printf(" iter = %2d  E = %12.8lf  g = %10.7lf\n", n, e, g);
    std::fflush(stdout);
    // Testing ahead of the update leaves T as the amplitudes that gave e; when the limit ends the
    // loop instead, T has had one update more than e.
    if (g < kResidual) {
      done = 1;
      break;
    }
    sT2oovv(T, G, eo, ev, No, Nv);
  }
  if (converged != nullptr) *converged = done;
  return e;
}

}  // namespace

double EsCISmem(const double* E0, const double* Foo, const double* Fvv, const double* ovov, int No, int Nv, int state) {
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  double* block = arena_alloc<double>(nov * (nov + 1) / 2 + nov * nov + 2 * nov + 1);
  double* A = block;
  double* V = A + nov * (nov + 1) / 2;
  double* e = V + nov * nov;
  double* y = e + nov;
  for (int64_t p = 0; p < nov; ++p) {
    // The first nov slots of V serve as the trial vector here and as the print buffer of the
    // diagonal below; both uses must end before diagm puts the eigenvectors there.
    double* u = V;
    for (int64_t q = 0; q < nov; ++q) u[q] = q == p ? 1.0 : 0.0;
    for (int64_t q = 0; q < nov; ++q) y[q] = 0.0;
    sCI11oo(y, Foo, u, No, Nv);
    sCI11vv(y, Fvv, u, No, Nv);
    sCI11ovov(y, ovov, u, No, Nv);
    // Row p of the packed lower triangle starts at p (p + 1) / 2, so element (2, 1) lands in slot
    // 4.
    for (int64_t q = 0; q <= p; ++q) A[p * (p + 1) / 2 + q] = y[q];
  }
  std::printf("H:\n");
  prmat(A, static_cast<int>(nov), 0, 8);
  // The diagonal of that packing: p = 2 gives slot 5, the last of row 2.
  for (int64_t p = 0; p < nov; ++p) V[p] = A[p * (p + 3) / 2];
  std::printf("h:\n");
  prmat(V, Nv, No, 8);
  diagm(A, V, e, static_cast<int>(nov));
  for (int64_t k = 0; k < nov; ++k) {
    std::printf(" E = %15.8lf  dE = %11.8lf\n", *E0 + e[k], e[k]);
    prToovv(V + k * nov, No, Nv, 1, 0.01);
  }
  // States count from 1, so state 2 picks e[1]; 0 or a number beyond nov gives the reference
  // energy. e lies in the block, hence the read before the free.
  const double total = state >= 1 && state <= nov ? *E0 + e[state - 1] : *E0;
  arena_free(block);
  return total;
}

double EsCIDmem(const double* E0, const double* Foo, const double* Fvv, const double* oooo, const double* oovv,
                const double* ovov, const double* vvvv, int No, int Nv, int* converged) {
  const int64_t Poo = static_cast<int64_t>(No) * (No - 1) / 2, Pvv = static_cast<int64_t>(Nv) * (Nv - 1) / 2;
  const int64_t d = Poo * Pvv;
  double* block = arena_alloc<double>(2 * d + No + Nv + Poo + 1);
  double *T = block, *G = T + d, *eo = G + d, *ev = eo + No, *pair = ev + Nv;
  diagonals(eo, ev, Foo, Fvv, No, Nv);
  for (int64_t k = 0; k < d; ++k) T[k] = 0.0;
  // The update adds to T, so from zeros it gives the first-order amplitudes, whose product with
  // oovv is the second-order energy printed next.
  sT2oovv(T, oovv, eo, ev, No, Nv);
  std::printf("E2        = %12.8lf\n", dotseq(T, oovv, d));
  std::printf("R:\n");
  prToovv(oovv, No, Nv, 2, 0.01);
  const double e = doubles_iteration(T, G, eo, ev, Foo, Fvv, oooo, oovv, ovov, vvvv, No, Nv, nullptr, converged);
  std::printf("\n E = %15.10lf\n\n", *E0 + e);
  // Each occupied pair owns Pvv consecutive amplitudes. The pair terms sum to T.W, which matches e
  // only as far as the residual has vanished.
  for (int64_t P = 0; P < Poo; ++P) pair[P] = dotseq(oovv + P * Pvv, T + P * Pvv, Pvv);
  std::printf("E:\n");
  // Distinct pairs fill a packed triangle of order No - 1: No = 4 has 6 pairs, as many as a
  // triangle of order 3.
  prmat(pair, No - 1, 0, 8);
  arena_free(block);
  return *E0 + e;
}

double EsCCDmem(const double* E0, const double* Foo, const double* Fvv, const double* oooo, const double* oovv,
                const double* ovov, const double* vvvv, int No, int Nv, int* converged) {
  const int64_t Poo = static_cast<int64_t>(No) * (No - 1) / 2, Pvv = static_cast<int64_t>(Nv) * (Nv - 1) / 2;
  const int64_t d = Poo * Pvv;
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  double* block = arena_alloc<double>(2 * d + Poo * Poo + nov * nov + No * No + Nv * Nv + No + Nv + 1);
  double *T = block, *G = T + d;
  DoublesWork cc{};
  cc.M = G + d;
  cc.Z = cc.M + Poo * Poo;
  cc.O = cc.Z + nov * nov;
  cc.Vi = cc.O + No * No;
  double* eo = cc.Vi + Nv * Nv;
  double* ev = eo + No;
  diagonals(eo, ev, Foo, Fvv, No, Nv);
  for (int64_t k = 0; k < d; ++k) T[k] = 0.0;
  sT2oovv(T, oovv, eo, ev, No, Nv);
  std::printf("E2        = %12.8lf\n", dotseq(T, oovv, d));
  const double e = doubles_iteration(T, G, eo, ev, Foo, Fvv, oooo, oovv, ovov, vvvv, No, Nv, &cc, converged);
  // T.W with the amplitudes as the iteration left them. It meets the quotient e as the residual
  // vanishes, so the gap between the two energies printed below reflects the remaining error.
  const double total = *E0 + dotseq(T, oovv, d);
  std::printf("\n E = %15.10lf\n\n", *E0 + e);
  std::printf("\n E = %15.10lf\n\n", total);
  arena_free(block);
  return total;
}

}  // namespace qv
