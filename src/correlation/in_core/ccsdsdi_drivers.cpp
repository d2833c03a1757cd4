// CCSDSD(I) over spin orbitals: per pass g = the CISD(I) blocks on x plus
// the amplitude terms HI1T12(T1, x2), HI1T21(tau, x1), HI2T12(T1, x2),
// HI2T21(tau, x1), HI2T22(T2, x2) and -1/3 HI2T22(T1^T1, T1 x1), tau = T2 -
// T1^T1; E = <x|g>/<x|x>, r = g - E x (weights 1, 1/2); DIIS over the last
// five (x, r), then x += r / D.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (two electrons:
// the exact cation), tests/decks/correlation/s_bench_water_ccsdsdi.in.
#include "correlation/in_core/ccsdsdi_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/ionised/hole_dressed_terms.hpp"
#include "correlation/ionised/ionised_blocks.hpp"
#include "correlation/ionised/ionised_products.hpp"
#include "correlation/ionised/ionised_vectors.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kConverged = 1e-6;
constexpr int kPasses = 32;
constexpr int kDiis = 5;

}  // namespace

void s_ECCSDSDI(const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv, int NE) {
  const char* driver = "s_ECCSDSDI";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, N2 = v * oo, D = o + N2;
  std::printf("\n CCSDSD(I):\n");
  std::printf(" N1=%2lld, N2=%4lld\n", static_cast<long long>(Ns), static_cast<long long>(Nd));
  std::printf(" M1=%2lld, M2=%4lld\n", static_cast<long long>(o), static_cast<long long>(N2));
  std::fflush(stdout);
  // The nine inputs, T1, T2; x, g, tau (then P), z2, the copy of x.
  const int64_t size[16] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Nd, D, D, Nd, N2, D};
  double* p[16];
  double* wb = arena_carve(p, 16, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  disk_read(Tvo, 0, p[9], 8 * Ns);
  disk_read(Tvvoo, 0, p[10], 8 * Nd);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *T1 = p[9], *T2 = p[10];
  double *x = p[11], *g = p[12], *tau = p[13], *z2 = p[14], *xb = p[15];
  const int64_t gs[3] = {packed_size(o), oo, o};
  double* q[3];
  double* wg = arena_carve(q, 3, [&](int k) { return gs[k]; });
  sci_HI11(q[0], Foo, No);
  jacdiag(q[0], q[1], q[2], No, 0);
  std::printf(" E1:\n");
  prmat(q[2], 1, NE - 1, 0);
  std::printf(" T1:\n");
  prmat(q[1], No, NE - 1, 0);
  std::fflush(stdout);
  const int64_t ds[4] = {kDiis * D, kDiis * D, packed_size(kDiis), kDiis};
  double* d[4];
  double* wd = arena_carve(d, 4, [&](int k) { return ds[k]; });
  double *Xs = d[0], *Rs = d[1], *B = d[2], *w = d[3];
  auto product = [&](const double* a, const double* b) { return dot(a, b, o) + 0.5 * dot(a + o, b + o, N2); };
  for (int s = 1; s < NE; ++s) {
    std::printf(" State %2d:\n", s);
    copy(x, q[1] + o * (s - 1), o);
    clear(x + o, N2, 0.0);
    int slot = 0, n = 0;
    bool converged = false;
    double E = 0.0;
    for (int pass = 0; pass < kPasses; ++pass) {
      copy(xb, x, D);
      copy(tau, T2, Nd);
      sci_S2T11(tau, T1, T1, -1.0, No, Nv);
      double *g1 = g, *g2 = g + o;
      const double *x1 = xb, *x2 = xb + o;
      clear(g, D, 0.0);
      sci_HI1T1(g1, x1, Foo, No);
      sci_HI1T2(g1, x2, Fvo, Rvooo, No, Nv);
      sci_HI2T1(g2, x1, Fvo, Rvooo, No, Nv);
      sci_HI2T2(g2, x2, Foo, Fvv, Roooo, Rvovo, No, Nv);
      sci_HI1T12(g1, T1, x2, Rvvoo, No, Nv, 1.0);
      sci_HI1T21(g1, tau, x1, Rvvoo, No, Nv, 1.0);
      sci_HI2T12(g2, T1, x2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
      sci_HI2T21(g2, tau, x1, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
      sci_HI2T22(g2, T2, x2, Rvvoo, No, Nv, 1.0);
      double* P = tau;
      clear(P, Nd, 0.0);
      sci_S2T11(P, T1, T1, 1.0, No, Nv);
      clear(z2, N2, 0.0);
      sci_T1TI1(z2, T1, x1, No, Nv, 1.0);
      sci_HI2T22(g2, P, z2, Rvvoo, No, Nv, -1.0 / 3.0);
      E = ic_finite(driver, product(xb, g) / product(xb, xb));
      add(g, xb, D, -E);
      const double rho = std::sqrt(product(g, g));
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", pass, E, rho);
      std::fflush(stdout);
      converged = rho <= kConverged;
      if (converged) break;
      copy(Xs + D * slot, x, D);
      copy(Rs + D * slot, g, D);
      if (n < kDiis) ++n;
      for (int j = 0; j < n; ++j)
        for (int k = 0; k <= j; ++k) B[packed_size(j) + k] = product(Rs + D * k, Rs + D * j);
      diiseq(B, w, n);
      std::printf("w:\n");
      prmat(w, 1, n, 0);
      clear(x, D, 0.0);
      clear(g, D, 0.0);
      for (int j = 0; j < n; ++j) {
        add(x, Xs + D * j, D, w[j]);
        add(g, Rs + D * j, D, w[j]);
      }
      sci_TI1(x, g, Foo, No, 0.0);
      sci_TI2(x + o, g + o, Foo, Fvv, No, Nv, 0.0);
      slot = (slot + 1) % kDiis;
    }
    if (!converged) ic_not_converged(driver);
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", s, E, std::sqrt(dot(x, x, o)),
                std::sqrt(0.5 * dot(x + o, x + o, N2)));
    std::fflush(stdout);
  }
  arena_free(wd);
  arena_free(wg);
  arena_free(wb);
}

}  // namespace qv
