// r_E_CC0D. The orbitals are C = B exp(kappa), B the starting orbitals and
// kappa the accumulated occupied-core, virtual-core and virtual-occupied
// rotations; each iteration rebuilds the closed-shell reference of C, its
// Fock blocks and integrals, then the orbital gradients (the Fock blocks
// F_ic, F_ac, which keep the frozen core uncoupled, and the singles residual
// at T1 = 0) and the CCD residual in these non-canonical orbitals. One DIIS
// ring takes the rotations and the doubles together; Jacobi steps divide by
// orbital-energy differences. After convergence one final pass makes the
// orbitals semicanonical within each block, turns the doubles with them and
// evaluates the energy once more.
//
// CC02 keeps the doubles at first order, -K/D of orbitals made canonical
// within each block in every iteration, and rotates the virtual-occupied
// block alone until the singles residual of those doubles vanishes. The
// rotations T act on the starting orbitals B, the residual G on the
// semicanonical ones C U; G is turned by U into the frame of T before the
// DIIS ring, and the Jacobi step is taken in the semicanonical frame. Taking
// G as it stands would mix frames: within a degenerate set (the pi orbitals
// of a linear molecule) U is arbitrary in every iteration, and the iteration
// never converges.
//
// Tests: tests/decks/correlation/cc0d_water (psi4's Brueckner doubles),
// cc02_water (the singles residual at its end).
#include "correlation/sd/methods/rotated_doubles.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/rotation_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/orbital_rotated_residuals.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

using namespace sd_rec;

struct Record {
  const char* name;
  int rows, cols, m, Ns, K;
};

// The closed-shell reference of the orbitals in C: density, Fock matrix,
// reference energy into *Eref (master).
void reference(const char* V, const char* H, const char* F, const char* C, const double* e0, double* Eref, int N,
               int nocc) {
  scfDnn(kD0nn, nullptr, C, N, nocc);
  FJKrI(kJnn, F, kD0nn, V, N);
  double e1 = 0.0, ej = 0.0, ek = 0.0;
  scfEnn(H, nullptr, kJnn, F, F, F, 1.0, F, kD0nn, kD0nn, nullptr, e0, &e1, &ej, &ek, Eref, N, 1);
}

// The doubles turned by the block rotations of the occupied and virtual
// orbitals: each index pair (a, i), then, after the pair transposition,
// (b, j).
void rotate_doubles(int No, int Nv) {
  for (int pass = 0; pass < 2; ++pass) {
    rsd_XcbijYca(kTvvoo, kTvvoo, kCcCvv, No, Nv, 1, 1.0, 0.0);
    rsd_XabkjYki(kTvvoo, kTvvoo, kCcCoo, No, Nv, 1, 1.0, 0.0);
    if (pass == 0) rsd_Xbaji(kTvvoo, No, Nv, 1);
  }
}

// The vo record X (Nv x No, master) turned by the block rotations Uo, Uv
// (records kCcCoo, kCcCvv) that make the orbitals C semicanonical, C U:
// into the frame of C U, X <- Uv^T X Uo, or back, X <- Uv X Uo^T.
void turn_vo(const char* X, int No, int Nv, bool into_semicanonical) {
  if (!master || int64_t{No} * Nv == 0) return;
  const int64_t o = No, v = Nv;
  std::vector<double> x(v * o), w(v * o), uo(o * o), uv(v * v);
  disk_read(X, 0, x.data(), 8 * v * o);
  disk_read(kCcCoo, 0, uo.data(), 8 * o * o);
  disk_read(kCcCvv, 0, uv.data(), 8 * v * v);
  const int code = into_semicanonical ? -1 : 1;
  mulmm_ld(uv.data(), Nv, code, x.data(), Nv, 1, w.data(), Nv, Nv, Nv, No, 1.0, 0.0);
  mulmm_ld(w.data(), Nv, 1, uo.data(), No, -code, x.data(), Nv, Nv, No, No, 1.0, 0.0);
  disk_write(X, 0, x.data(), 8 * v * o);
}

}  // namespace

void r_E_CC0D(const char* V, const char* H, const char* F, const char* C, const char* eps, double thr,
              const double* e0, double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit, int K) {
  if (master) {
    std::printf(" CCD\n");
    // Other programs keep a frozen core at its SCF orbitals; here it rotates (energies differ by ~1e-7 Eh).
    if (Nc > 0)
      std::printf(" the %d core orbitals rotate too, kept uncoupled by the Fock blocks F_ic and F_ac; not frozen at "
                  "the SCF orbitals\n",
                  Nc);
    std::fflush(stdout);
  }
  const std::vector<Record> records = {
      {kCcBno, N, N, 0, 0, 1},          {kCcToc, No, Nc, 0, 0, 1},      {kCcTvc, Nv, Nc, 0, 0, 1},
      {kCcGoc, No, Nc, 0, 0, 1},        {kCcGvc, Nv, Nc, 0, 0, 1},      {kGvo, Nv, No, 0, 0, 1},
      {kGvvoo, Nv, Nv, No, No, 1},      {kQoo, No, No, 0, 0, 1},        {kQvv, Nv, Nv, 0, 0, 1},
      {kQoooo, No, No, No, No, 1},      {kQvvoo, Nv, Nv, No, No, 1},    {kCcCcc, Nc, Nc, 0, 0, 1},
      {kCcCoo, No, No, 0, 0, 1},        {kCcCvv, Nv, Nv, 0, 0, 1},      {kCcXoc, No, Nc, 0, 0, K},
      {kCcYoc, No, Nc, 0, 0, K},        {kCcXvc, Nv, Nc, 0, 0, K},      {kCcYvc, Nv, Nc, 0, 0, K},
      {kCcXvo, Nv, No, 0, 0, K},        {kCcYvo, Nv, No, 0, 0, K},      {kCcXvvoo, Nv, Nv, No, No, K},
      {kCcYvvoo, Nv, Nv, No, No, K},    {kJnn, N, -1, 0, 0, 1}};
  for (const Record& r : records) rsd_alloc(r.name, r.rows, r.cols, r.m, r.Ns, r.K);
  const int64_t nn = int64_t{N} * N;
  if (master) {
    std::vector<double> c(nn);
    if (nn > 0) disk_read(C, 0, c.data(), 8 * nn);
    if (nn > 0) disk_write(kCcBno, 0, c.data(), 8 * nn);
  }
  rsd_add_vo(kCcToc, nullptr, nullptr, 0, 0, 0, 0.0, Nc, No);
  rsd_add_vo(kCcTvc, nullptr, nullptr, 0, 0, 0, 0.0, Nc, Nv);
  rsd_add_vo(kTvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  std::vector<double> B(master ? static_cast<size_t>(K) * (K + 1) / 2 + 1 : 1, 0.0), r(K + 1), q(K + 1);
  const double one = 1.0;
  int32_t stop = 0;  // set: the next iteration is the final pass
  int s = 0, L = 0;
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    const bool final_pass = stop != 0;
    reference(V, H, F, C, e0, Eref, N, Nc + No);
    if (it == 0 || final_pass) {
      diagFoo(F, C, kCcCcc, eps, N, 0, Nc);
      diagFoo(F, C, kCcCoo, eps, N, Nc, No);
      diagFoo(F, C, kCcCvv, eps, N, Nc + No, Nv);
    }
    if (master) {
      std::printf(" E0=%16.10lf\n", *Eref);
      std::fflush(stdout);
    }
    rsd_Rnnnn(V, F, C, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno, kRnnnv, kRnnoo,
              kRnono, kRnvno, kRnvnv, kRnooo, kRnvoo, kRnovo, kRnvvo, kRnvvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo,
              kRvvvv, N, Nc, No, Nv, 1, 4, 0);
    if (it == 0) {
      rsd_evvoo(kTvvoo, kRvvoo, kEo, kEv, No, Nv, 0.0, -1.0, -1);
      double e2 = 0.0;
      rsd_dot_vvoo(kTvvoo, kRvvoo, &e2, 0, 0, 1, No, Nv);
      if (master) {
        std::printf(" E2=%16.10lf\n", e2);
        std::fflush(stdout);
      }
    }
    if (final_pass) rotate_doubles(No, Nv);
    double TT = 0.0, TK = 0.0;
    rsd_dot_vvoo(kTvvoo, kTvvoo, &TT, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(kTvvoo, kRvvoo, &TK, 0, 0, 1, No, Nv);
    r_HT_CC0D(kFoo, kFvv, kFvo, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, kRvvvv, kTvvoo, kGvo, kGvvoo, kQoo, kQvv,
              kQoooo, kQvvoo, No, Nv);
    rsd_add_vo(kCcGoc, kFoc, &one, 0, 0, 1, 0.0, Nc, No);
    rsd_add_vo(kCcGvc, kFvc, &one, 0, 0, 1, 0.0, Nc, Nv);
    const double minus_ec = -TK;  // read on the master
    rsd_add_vvoo(kGvvoo, kTvvoo, &minus_ec, 0, 0, 1, 1.0, No, Nv, 0);
    double GGoc = 0.0, GGvc = 0.0, GGvo = 0.0, GG2 = 0.0;
    rsd_dot_vo(kCcGoc, kCcGoc, &GGoc, 0, 0, 1, Nc, No);
    rsd_dot_vo(kCcGvc, kCcGvc, &GGvc, 0, 0, 1, Nc, Nv);
    rsd_dot_vo(kGvo, kGvo, &GGvo, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(kGvvoo, kGvvoo, &GG2, 0, 0, 1, No, Nv);
    if (master) {
      const double g = std::sqrt(GGoc + GGvc + GGvo + GG2);
      *E = *Eref + TK;
      std::printf(" it.%3d:\n E =%16.10lf G2=%10.8lf G1=%10.8lf,%10.8lf,%10.8lf\n", it, *E, std::sqrt(GG2),
                  std::sqrt(GGvo), std::sqrt(GGvc), std::sqrt(GGoc));
      std::printf(" E0=%16.10lf\n Ec=%16.10lf\n T=%10.8lf\n", *Eref, TK, std::sqrt(TT));
      std::fflush(stdout);
      if (!final_pass) {
        converged = thr >= g;  // a NaN norm is not converged
        stop = converged || it + 2 == maxit ? 1 : 0;
      }
    }
    if (final_pass) break;
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    // One DIIS ring over the rotations and the doubles.
    rsd_add_vo(kCcXoc, kCcToc, &one, s, 0, 1, 0.0, Nc, No);
    rsd_add_vo(kCcXvc, kCcTvc, &one, s, 0, 1, 0.0, Nc, Nv);
    rsd_add_vo(kCcXvo, kTvo, &one, s, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(kCcXvvoo, kTvvoo, &one, s, 0, 1, 0.0, No, Nv, 0);
    rsd_add_vo(kCcYoc, kCcGoc, &one, s, 0, 1, 0.0, Nc, No);
    rsd_add_vo(kCcYvc, kCcGvc, &one, s, 0, 1, 0.0, Nc, Nv);
    rsd_add_vo(kCcYvo, kGvo, &one, s, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(kCcYvvoo, kGvvoo, &one, s, 0, 1, 0.0, No, Nv, 0);
    L = L + 1 < K ? L + 1 : K;
    rsd_dot_vvoo(kCcYvvoo, kCcYvvoo, r.data(), 0, s, L, No, Nv);
    rsd_dot_vo(kCcYoc, kCcYoc, q.data(), 0, s, L, Nc, No);
    if (master) add(r.data(), q.data(), L, 1.0);
    rsd_dot_vo(kCcYvc, kCcYvc, q.data(), 0, s, L, Nc, Nv);
    if (master) add(r.data(), q.data(), L, 1.0);
    rsd_dot_vo(kCcYvo, kCcYvo, q.data(), 0, s, L, No, Nv);
    if (master) {
      add(r.data(), q.data(), L, 1.0);
      sd_diis_step(B.data(), r.data(), L, s);
    }
    rsd_add_vo(kCcToc, kCcXoc, r.data(), 0, 0, L, 0.0, Nc, No);
    rsd_add_vo(kCcTvc, kCcXvc, r.data(), 0, 0, L, 0.0, Nc, Nv);
    rsd_add_vo(kTvo, kCcXvo, r.data(), 0, 0, L, 0.0, No, Nv);
    rsd_add_vvoo(kTvvoo, kCcXvvoo, r.data(), 0, 0, L, 0.0, No, Nv, 0);
    rsd_add_vo(kCcGoc, kCcYoc, r.data(), 0, 0, L, 0.0, Nc, No);
    rsd_add_vo(kCcGvc, kCcYvc, r.data(), 0, 0, L, 0.0, Nc, Nv);
    rsd_add_vo(kGvo, kCcYvo, r.data(), 0, 0, L, 0.0, No, Nv);
    rsd_add_vvoo(kGvvoo, kCcYvvoo, r.data(), 0, 0, L, 0.0, No, Nv, 0);
    s = s + 1 == K ? 0 : s + 1;
    // Jacobi steps, then the orbitals of the new rotations.
    rsd_evo(kCcToc, kCcGoc, kEc, kEo, Nc, No, 1.0, -1.0, -1);
    rsd_evo(kCcTvc, kCcGvc, kEc, kEv, Nc, Nv, 1.0, -1.0, -1);
    rsd_evo(kTvo, kGvo, kEo, kEv, No, Nv, 1.0, -1.0, -1);
    rsd_evvoo(kTvvoo, kGvvoo, kEo, kEv, No, Nv, 1.0, -1.0, -1);
    expTvo(C, kCcBno, kCcToc, kCcTvc, kTvo, N, Nc, No, Nv);
  }
  if (master && !converged) stop_at_limit("CC0D", maxit, "iterations", "iterations", "ci");
  if (master) {
    std::printf(" Total Energy   = %15.8lf\n", *E);
    std::fflush(stdout);
  }
  rsd_print_vvoo(kTvvoo, 0, No, Nv, 32, 0.1);
  for (auto x = records.rbegin(); x != records.rend(); ++x) disk_free(x->name);
}

void r_E_CC02(const char* V, const char* H, const char* F, const char* C, const char* eps, double thr,
              const double* e0, double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit, int K) {
  const std::vector<Record> records = {{kCcBno, N, N, 0, 0, 1}, {kGvo, Nv, No, 0, 0, 1},   {kGvvoo, Nv, Nv, No, No, 1},
                                       {kT1K, Nv, No, 0, 0, K}, {kG1K, Nv, No, 0, 0, K},   {kCcCoo, No, No, 0, 0, 1},
                                       {kCcCvv, Nv, Nv, 0, 0, 1}, {kJnn, N, -1, 0, 0, 1}};
  for (const Record& r : records) rsd_alloc(r.name, r.rows, r.cols, r.m, r.Ns, r.K);
  const int64_t nn = int64_t{N} * N;
  if (master && nn > 0) {
    std::vector<double> c(nn);
    disk_read(C, 0, c.data(), 8 * nn);
    disk_write(kCcBno, 0, c.data(), 8 * nn);
  }
  rsd_add_vo(kTvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  std::vector<double> B(master ? static_cast<size_t>(K) * (K + 1) / 2 + 1 : 1, 0.0), r(K + 1);
  const double one = 1.0;
  int32_t converged = 0;
  int s = 0, L = 0;
  for (int it = 0; it < maxit; ++it) {
    reference(V, H, F, C, e0, Eref, N, Nc + No);
    diagFoo(F, C, nullptr, eps, N, 0, Nc);
    diagFoo(F, C, kCcCoo, eps, N, Nc, No);
    diagFoo(F, C, kCcCvv, eps, N, Nc + No, Nv);
    if (master) {
      std::printf(" E0=%16.12lf\n", *Eref);
      std::fflush(stdout);
    }
    rsd_Rnnnn(V, F, C, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno, nullptr, kRnnoo,
              kRnono, kRnvno, nullptr, kRnooo, kRnvoo, kRnovo, kRnvvo, nullptr, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo,
              nullptr, N, Nc, No, Nv, 1, 3, 0);
    rsd_evvoo(kTvvoo, kRvvoo, kEo, kEv, No, Nv, 0.0, -1.0, -1);
    double TT = 0.0, TK = 0.0, GG = 0.0;
    rsd_dot_vvoo(kTvvoo, kTvvoo, &TT, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(kTvvoo, kRvvoo, &TK, 0, 0, 1, No, Nv);
    r_HT_CC02(kEo, kEv, kFvo, kRvooo, kRvvoo, kRvvvo, kTvvoo, kGvo, kGvvoo, No, Nv);
    rsd_dot_vo(kGvo, kGvo, &GG, 0, 0, 1, No, Nv);
    if (master) {
      *E = *Eref + TK;
      std::printf(" it.%3d: E = %15.10lf, T = %10.8lf, G = %12.10lf\n", it, TK, std::sqrt(TT), std::sqrt(GG));
      std::fflush(stdout);
      converged = thr >= std::sqrt(GG) ? 1 : 0;  // a NaN norm is not converged
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0 || it == maxit - 1) break;
    turn_vo(kGvo, No, Nv, false);
    rsd_add_vo(kT1K, kTvo, &one, s, 0, 1, 0.0, No, Nv);
    rsd_add_vo(kG1K, kGvo, &one, s, 0, 1, 0.0, No, Nv);
    L = L + 1 < K ? L + 1 : K;
    rsd_dot_vo(kG1K, kG1K, r.data(), 0, s, L, No, Nv);
    if (master) sd_diis_step(B.data(), r.data(), L, s);
    rsd_add_vo(kTvo, kT1K, r.data(), 0, 0, L, 0.0, No, Nv);
    rsd_add_vo(kGvo, kG1K, r.data(), 0, 0, L, 0.0, No, Nv);
    s = s + 1 == K ? 0 : s + 1;
    turn_vo(kTvo, No, Nv, true);
    turn_vo(kGvo, No, Nv, true);
    rsd_evo(kTvo, kGvo, kEo, kEv, No, Nv, 1.0, -1.0, -1);
    turn_vo(kTvo, No, Nv, false);
    expTvo(C, kCcBno, nullptr, nullptr, kTvo, N, Nc, No, Nv);
  }
  if (master && converged == 0) stop_at_limit("CC02", maxit, "iterations", "iterations", "ci");
  if (master) {
    std::printf(" Total Energy   = %15.8lf\n", *E);
    std::fflush(stdout);
  }
  rsd_print_vvoo(kTvvoo, 0, No, Nv, 32, 0.1);
  for (auto x = records.rbegin(); x != records.rend(); ++x) disk_free(x->name);
}

}  // namespace qv
