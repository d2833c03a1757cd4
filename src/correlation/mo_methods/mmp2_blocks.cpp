// The auxiliary blocks of "MMP2J" and "MMP2C(CCD)" (block k of a record at
// k No^2 or k Nv^2 doubles).
// MMP2J: "ci_Vvv" holds two blocks; block 1 is J(a,b) = (1/No) sum_i (ab|ii),
// the Coulomb field of one electron spread evenly over the occupied
// orbitals, so that block 0 = Fvv - J is the virtual block seen by N - 1
// electrons; "ci_Voo" is Foo, as for MMP2.
// MMP2C(CCD): six blocks each. Blocks 0 are the Fock blocks and blocks 1
// zero (both enter r_FcMMP2's start with coefficient 0); "ci_Voo" block 2 is
// the unit matrix (a uniform shift of the occupied levels), block 3 the
// traceless part F_oo - (tr F_oo / No) 1 (a spread of the levels; zero for
// No = 1, where its coefficient stays 0), block 4 J_oo(k,l) = (1/No) sum_i
// (kl|ii) and block 5 K_oo(k,l) = (1/No) sum_i (ki|li), kept for fits over
// more directions; every "ci_Vvv" block past 0 is zero (no virtual part).
// Tests: tests/correlation/mo_methods/mmp2_blocks_test.cpp (J and K against
// the integrals, the blocks of both words), tests/decks/correlation/
// r_bench_water_mmp2j.in (" Hvv:" = Fvv - J against peer integrals).
#include "correlation/mo_methods/mmp2_blocks.hpp"

#include <cstdint>
#include <cstring>

#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

constexpr int kMmp2cBlocks = 6;

}  // namespace

Mmp2Blocks rci_mmp2_blocks(const char* method) {
  if (is(method, "MMP2J")) return {1, 2};
  if (is(method, "MMP2C(CCD)")) return {kMmp2cBlocks, kMmp2cBlocks};
  return {1, 1};
}

void rci_Jvv(const double* Rvovo, double* J, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int64_t b = 0; b < v; ++b)
    for (int64_t a = 0; a < v; ++a) {
      double s = 0.0;
      for (int64_t i = 0; i < o; ++i) s += Rvovo[a + v * (i + o * (b + v * i))];
      J[a + v * b] = s / No;
    }
}

void rci_JKoo(const double* Roooo, double* J, double* K, int No) {
  const int64_t o = No;
  for (int64_t l = 0; l < o; ++l)
    for (int64_t k = 0; k < o; ++k) {
      double sj = 0.0, sk = 0.0;
      for (int64_t i = 0; i < o; ++i) {
        sj += Roooo[k + o * (i + o * (l + o * i))];
        sk += Roooo[k + o * (l + o * (i + o * i))];
      }
      J[k + o * l] = sj / No;
      K[k + o * l] = sk / No;
    }
}

void rci_Vmmp2(const char* method, const char* Foo, const char* Fvv, const char* Roooo, const char* Rvovo,
               const char* Voo, const char* Vvv, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  if (is(method, "MMP2J")) {
    add_Xn(Voo, Foo, nullptr, 0, 0, 0, 1.0, 0.0, oo);
    const int64_t vo = int64_t{Nv} * No;
    double* R = arena_alloc<double>(vo * vo + vv);
    double* J = R + vo * vo;
    disk_read(Rvovo, 0, R, 8 * vo * vo);
    rci_Jvv(R, J, No, Nv);
    disk_write(Vvv, 8 * vv, J, 8 * vv);
    arena_free(R);
    add_Xn(Vvv, Fvv, Vvv, 0, 0, vv, 1.0, -1.0, vv);
  } else if (is(method, "MMP2C(CCD)")) {
    add_Xn(Voo, Foo, nullptr, 0, 0, 0, 1.0, 0.0, oo);
    add_Xn(Voo, nullptr, nullptr, oo, 0, 0, 0.0, 0.0, oo);
    double* R = arena_alloc<double>(oo * oo + 4 * oo);
    double* B = R + oo * oo;  // blocks 2 to 5
    disk_read(Roooo, 0, R, 8 * oo * oo);
    clear(B, oo, 0.0);
    for (int i = 0; i < No; ++i) B[i * (No + 1)] = 1.0;
    disk_read(Foo, 0, B + oo, 8 * oo);
    double t = 0.0;
    for (int i = 0; i < No; ++i) t += B[oo + i * (No + 1)];
    for (int i = 0; i < No; ++i) B[oo + i * (No + 1)] -= t / No;
    rci_JKoo(R, B + 2 * oo, B + 3 * oo, No);
    disk_write(Voo, 8 * 2 * oo, B, 8 * 4 * oo);
    arena_free(R);
    add_Xn(Vvv, Fvv, nullptr, 0, 0, 0, 1.0, 0.0, vv);
    add_Xn(Vvv, nullptr, nullptr, vv, 0, 0, 0.0, 0.0, (kMmp2cBlocks - 1) * vv);
  }
}

}  // namespace qv
