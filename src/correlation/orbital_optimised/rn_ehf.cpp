// Restricted Hartree-Fock by orbital rotation (rn_ehf.hpp). The energy of a
// determinant of the occupied orbitals Co with the one-spin density
// D = Co Co^T is E = sum (H + F) D + enn, F = H + 2 J(D) - K(D); its
// derivative with respect to the angle between co_i and cv_a is 4 Fvo[i][a],
// and 4 (Fvv[a][a] - Foo[i][i]) stands for the second derivative, so the
// step is a Newton step with the diagonal Hessian of canonical orbitals.
// The rotations keep the orbitals orthonormal; the canonicalisation does
// not change the energy or the norm of Fvo. Tests:
// tests/decks/correlation/ao_bench_hf_* (the energy of the SCF it starts from,
// and from orbitals one step away from it).
#include "correlation/orbital_optimised/rn_ehf.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

constexpr int kIterations = 64;
constexpr double kGradient = 1e-9;

// The n orbitals at C made the eigenvectors of their block Fblock = C^T F C
// (eigenvalues ascending into e, largest coefficient of each positive).
void canonical(double* C, double* e, const double* F, double* Fblock, double* packed, int N, int n) {
  if (n <= 0) return;
  rnci_Fij(Fblock, F, C, C, N, n, n, 0);
  submat(packed, Fblock, n, n, 0, 0, 0, n, n, 0);
  jacdiag(packed, C, e, n, N);
}

}  // namespace

void rn_EHF(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, double* E,
            double enn, int N, int Nd) {
  const int64_t n = N, n2 = n * n;
  const int Nv = N - Nd;
  double *s, *h, *v, *D, *F, *packed, *C, *e, *Foo, *Fvv, *Fvo, *T;
  double** parts[] = {&s, &h, &v, &D, &F, &packed, &C, &e, &Foo, &Fvv, &Fvo, &T};
  const int64_t sizes[] = {n2, n2, n2 * n2, n2, n2, n2, n2, n, int64_t{Nd} * Nd, int64_t{Nv} * Nv,
                           int64_t{Nd} * Nv, int64_t{Nd} * Nv};
  double* p[12];
  double* block = arena_carve(p, 12, [&](int k) { return sizes[k] > 0 ? sizes[k] : 1; });
  for (int k = 0; k < 12; ++k) *parts[k] = p[k];
  read_doubles(S, 0, s, n2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  submat(packed, s, N, N, 0, 0, 0, N, N, 0);
  if (orthv(packed, C, N, N, 0.0) < N) stopf(" RN_HF: the starting orbitals of '%s' are linearly dependent\n", orbitals);
  double* Co = C;
  double* Cv = C + int64_t{Nd} * n;

  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    mulmm(Co, Co, D, N, Nd, N, 1.0, 0.0, 1, -1, 1);
    for (int64_t x = 0; x < n2; ++x) F[x] = h[x];
    rnci_FJ(F, D, v, N, 2.0);
    rnci_FK(F, D, v, N, 1.0);
    double energy = enn;
    for (int64_t x = 0; x < n2; ++x) energy += (h[x] + F[x]) * D[x];
    *E = energy;
    canonical(Co, e, F, Foo, packed, N, Nd);
    canonical(Cv, e + Nd, F, Fvv, packed, N, Nv);
    for (int64_t x = 0; x < n; ++x) e[x] *= 0.5;
    rnci_Fij(Foo, F, Co, Co, N, Nd, Nd, 0);
    rnci_Fij(Fvv, F, Cv, Cv, N, Nv, Nv, 0);
    rnci_Fij(Fvo, F, Cv, Co, N, Nv, Nd, 0);
    double g = 0.0;
    for (int64_t x = 0; x < int64_t{Nd} * Nv; ++x) g += Fvo[x] * Fvo[x];
    g = std::sqrt(g);
    std::printf(" It=%2d: E=%17.12lf g=%12.10lf\n", it, energy, g);
    std::fflush(stdout);
    if (g < kGradient) {
      converged = true;
      break;
    }
    for (int64_t x = 0; x < int64_t{Nd} * Nv; ++x) T[x] = 0.0;
    rci_T1(T, Fvo, Foo, Fvv, 0.0, Nd, Nv);
    rn_rotvo(Co, Cv, T, N, Nd, Nv);
  }
  if (!converged) stop_at_limit("RN_HF orbital rotation", kIterations, "iterations", nullptr, nullptr);
  write_doubles(orbitals, 0, C, n2);
  write_doubles(energies, 0, e, n);
  arena_free(block);
}

}  // namespace qv
