// Restricted MP2 of the bench: the first-order amplitudes solve
//   sum_c (F_ac T_ij^cb + F_bc T_ij^ac) - sum_k (F_ki T_kj^ab + F_kj T_ik^ab) + R_ij^ab = 0
// with full Fock blocks, so localised orbitals give the canonical energy
// E2 = sum (2R_ij^ab - R_ij^ba) T_ij^ab; the densities are the derivatives of
// the Hylleraas functional at its stationary point by Foo, Fvv and R:
//   P = 2 (2T - T~), Doo, Dvv the doubles products of rci_D22.
// Doubles X(a,b,i,j) at a + Nv (b + Nv (i + No j)).
// Tests: tests/correlation/mo_methods/second_order_test.cpp (closed form,
// finite differences of E2 by Foo, Fvv, R, functional stationarity).
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/virtual_block_analyses.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

struct Blocks {
  double *Foo, *Fvv, *R, *T, *P, *Doo, *Dvv;
};

Blocks take(double* w, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, d = oo * vv;
  Blocks b{};
  b.Foo = w;
  b.Fvv = b.Foo + oo;
  b.R = b.Fvv + vv;
  b.T = b.R + d;
  b.P = b.T + d;
  b.Doo = b.P + d;
  b.Dvv = b.Doo + oo;
  return b;
}

void read_blocks(const Blocks& b, const char* Foo, const char* Fvv, const char* Rvvoo, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  disk_read(Foo, 0, b.Foo, 8 * oo);
  disk_read(Fvv, 0, b.Fvv, 8 * vv);
  disk_read(Rvvoo, 0, b.R, 8 * oo * vv);
}

// The exact first-order amplitudes and their energy.
double exact(const Blocks& b, int No, int Nv) {
  clear(b.T, int64_t{No} * No * Nv * Nv, 0.0);
  rci_T2it(b.T, b.R, b.Foo, b.Fvv, No, Nv);
  double e = 0.0;
  rci_S2(b.R, b.T, &e, No, Nv);
  return e;
}

void densities(const Blocks& b, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, d = oo * vv;
  clear(b.P, d, 0.0);
  clear(b.Doo, oo, 0.0);
  clear(b.Dvv, vv, 0.0);
  rci_D20(b.T, b.P, 2.0, No, Nv);
  rci_D22(b.T, b.T, b.Doo, b.Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
}

void write_densities(const Blocks& b, const char* Doo, const char* Dvv, const char* Pvvoo, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  disk_write(Doo, 0, b.Doo, 8 * oo);
  disk_write(Dvv, 0, b.Dvv, 8 * vv);
  disk_write(Pvvoo, 0, b.P, 8 * oo * vv);
}

}  // namespace

void rci_E2var(const double* Foo, const double* Fvv, const double* R, const double* T, double* E, int No, int Nv) {
  const int64_t no = No, nv = Nv;
  auto at = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return a + nv * (b + nv * (i + no * j)); };
  double e = 0.0;
  for (int64_t i = 0; i < no; ++i)
    for (int64_t j = 0; j < no; ++j)
      for (int64_t a = 0; a < nv; ++a)
        for (int64_t b = 0; b < nv; ++b) {
          double g = 2.0 * R[at(a, b, i, j)];
          for (int64_t c = 0; c < nv; ++c) g += Fvv[c + nv * a] * T[at(c, b, i, j)] + Fvv[c + nv * b] * T[at(a, c, i, j)];
          for (int64_t k = 0; k < no; ++k) g -= Foo[k + no * i] * T[at(a, b, k, j)] + Foo[k + no * j] * T[at(a, b, i, k)];
          e += (2.0 * T[at(a, b, i, j)] - T[at(b, a, i, j)]) * g;
        }
  *E = e;
}

void r_E2(const char* Foo, const char* Fvv, const char* Rvvoo, const char* Doo, const char* Dvv, const char* Pvvoo,
          double* E, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  double* w = arena_alloc<double>(2 * oo + 2 * vv + 3 * oo * vv + int64_t{No} * Nv);
  const Blocks b = take(w, No, Nv);
  read_blocks(b, Foo, Fvv, Rvvoo, No, Nv);
  *E = exact(b, No, Nv);
  std::printf(" E2=%12.8lf\n", *E);
  std::fflush(stdout);
  densities(b, No, Nv);
  write_densities(b, Doo, Dvv, Pvvoo, No, Nv);
  arena_free(w);
}

void r_E2o(const char* Foo, const char* Fvv, const char* Rvvoo, const char* Doo, const char* Dvv, const char* Pvvoo,
           double* E, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  int32_t* nv = arena_alloc<int32_t>(No > 0 ? No : 1);
  double* w = arena_alloc<double>(2 * oo + 2 * vv + 3 * oo * vv + int64_t{No} * vv + int64_t{No} * Nv);
  const Blocks b = take(w, No, Nv);
  double* Cvvo = b.Dvv + vv;
  double* evo = Cvvo + int64_t{No} * vv;
  read_blocks(b, Foo, Fvv, Rvvoo, No, Nv);
  std::printf("Foo:\n");
  prmat(b.Foo, No, No, 0);
  std::printf("Fvv:\n");
  prmat(b.Fvv, Nv, Nv, 0);
  rci_Bvvo(b.Foo, b.Fvv, b.R, Cvvo, evo, nv, 1e-5, No, Nv);
  std::printf("nv:\n");
  primat(nv, No, 1, 0);
  // The pair energies with diagonal denominators only: exact for canonical orbitals.
  clear(b.T, oo * vv, 0.0);
  rci_T2(b.T, b.R, b.Foo, b.Fvv, 0.0, No, Nv);
  double e = 0.0;
  rci_E2var(b.Foo, b.Fvv, b.R, b.T, &e, No, Nv);
  std::printf("\n E2=%12.8lf\n\n", e);
  std::fflush(stdout);
  *E = exact(b, No, Nv);
  std::printf("\n E2=%12.8lf\n\n", *E);
  std::fflush(stdout);
  densities(b, No, Nv);
  rci_Dvvo(b.T, No, Nv);
  write_densities(b, Doo, Dvv, Pvvoo, No, Nv);
  arena_free(nv);
}

}  // namespace qv
