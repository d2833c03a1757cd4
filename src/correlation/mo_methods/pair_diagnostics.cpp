// MP2 pair diagnostics. H(Y) = S2(R, Y) + S2(R + A(Y), Y) is the Hylleraas
// value of an amplitude set (A the Fock operator on doubles), stationary
// and equal to E2 at the solution T = Solve(R).
// Tests: tests/decks/correlation/r_bench_lih_mp2_diag.in, r_bench_lih_poooo.in,
// u_bench_cation_mp2_diag.in (the MP2 energy and its spin components against
// peer values).
#include "correlation/mo_methods/pair_diagnostics.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Measures how well MP2 amplitudes survive being cut down to a few eigenvectors. Both restricted
// drivers carve one arena block with take, let mp2 fill Foo, Fvv, R and T, and then build a
// reduced amplitude set that hylleraas turns into an energy. Pairs holds only pointers into that
// block, so it is valid until the driver frees it. hylleraas overwrites W on each call, and a
// caller wanting the residual must read it before the next one. The unrestricted driver shares
// none of this: it lays out its own spin blocks and only prints.
struct Pairs {
  int No, Nv;
  int64_t L;
  double *Foo, *Fvv, *R, *T, *W;
};

// Spin-summed product, sum of (2 X_ij^ab - X_ij^ba) Y_ij^ab, which makes s2(R, T) the MP2 energy.
double s2(const Pairs& b, const double* x, const double* y) {
  double s = 0.0;
  rci_S2(x, y, &s, b.No, b.Nv);
  return s;
}

// H(Y); W = R + A(Y) on return.
double hylleraas(const Pairs& b, const double* Y) {
  // R is needed intact for the first product and for later calls, so the Fock terms are added to a
  // copy. At the exact T this W vanishes and only s2(R, T) = E2 is left.
  copy(b.W, b.R, b.L);
  rci_F2T2(b.W, Y, b.Foo, b.Fvv, 1.0, b.No, b.Nv);
  return s2(b, b.R, Y) + s2(b, b.W, Y);
}

// Reads the blocks and solves for T; prints and returns E2.
double mp2(const Pairs& b, const char* Foo, const char* Fvv, const char* Rvvoo) {
  disk_read(Foo, 0, b.Foo, 8 * int64_t{b.No} * b.No);
  disk_read(Fvv, 0, b.Fvv, 8 * int64_t{b.Nv} * b.Nv);
  disk_read(Rvvoo, 0, b.R, 8 * b.L);
  clear(b.T, b.L, 0.0);
  rci_T2it(b.T, b.R, b.Foo, b.Fvv, b.No, b.Nv);
  const double e2 = s2(b, b.R, b.T);
  std::printf("\n E2=%12.8lf\n", e2);
  std::fflush(stdout);
  return e2;
}

// Needs No^2 + Nv^2 + 3 L doubles at w; anything a driver wants beyond that starts at W + L. With
// No = 2 and Nv = 3, L is 36 and the offsets are Fvv 4, R 13, T 49, W 85, ending at 121.
Pairs take(double* w, int No, int Nv) {
  const int64_t L = int64_t{No} * No * Nv * Nv;
  Pairs b{No, Nv, L, w, w + int64_t{No} * No, nullptr, nullptr, nullptr};
  b.R = b.Fvv + int64_t{Nv} * Nv;
  b.T = b.R + L;
  b.W = b.T + L;
  return b;
}

}  // namespace

void r_E2_diag(const char* Foo, const char* Fvv, const char* Rvvoo, double* E, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv, g = int64_t{No} * Nv;
  double* w = arena_alloc<double>(oo + vv + 3 * L);
  const Pairs b = take(w, No, Nv);
  *E = mp2(b, Foo, Fvv, Rvvoo);
  double* s = arena_alloc<double>(2 * g * g + 2 * g);
  double* V = s;            // eigenvectors of T, then the kept ones scaled
  // A full square is reserved although the packed triangle is smaller: 21 of 36 elements for g =
  // 6.
  double* M = s + g * g;    // packed matrices
  double* table = M + g * g;  // s, then the integral eigenvalues
  rci_X2vovo(M, b.R, No, Nv);
  // Negating R before the diagonalisation and its eigenvalues after it reverses their order, so
  // the largest of R stand beside the most negative of T in the printed table.
  scale(M, packed_size(g), -1.0);
  diagm(M, V, table + g, static_cast<int>(g));
  scale(table + g, g, -1.0);
  rci_X2vovo(M, b.T, No, Nv);
  // Reuses M and V, so of R only the eigenvalues in the second column survive.
  diagm(M, V, table, static_cast<int>(g));
  scale(table, g, -1.0);
  std::printf("a:\n");
  prmat(table, static_cast<int>(g), 2, 0);
  int64_t kept = g;
  // Stopping at the first small value relies on s being in descending order. For s = 0.05, 0.002,
  // 0.0005 the loop stops at m = 2 and keeps two; if none is small, kept stays g.
  for (int64_t m = 0; m < g; ++m)
    if (table[m] <= 0.001) {
      kept = m;
      break;
    }
  std::printf(" M=%d\n", static_cast<int>(kept));
  // T_M = sum over the kept m of lambda_m v_m v_m^T, lambda_m = -s_m.
  clear(M, packed_size(g), 0.0);
  for (int64_t m = 0; m < kept; ++m) mulvm(M, V + g * m, V + g * m, static_cast<int>(g), static_cast<int>(g), 0,
                                           -table[m], 1.0);
  // The full T is given up here; from now on b.T holds the truncated set.
  clear(b.T, L, 0.0);
  rci_X2vvoo(b.T, M, No, Nv);
  std::printf(" E2=%12.8lf\n", hylleraas(b, b.T));
  std::fflush(stdout);
  arena_free(w);
}

void r_Poooo_diag(const char* Foo, const char* Fvv, const char* Rvvoo, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  double* w = arena_alloc<double>(oo + 2 * vv + 4 * L + packed_size(oo) + oo * oo + oo);
  const Pairs b = take(w, No, Nv);
  const double e2 = mp2(b, Foo, Fvv, Rvvoo);
  // The projected amplitudes need their own array, since T is still read in each pass and
  // hylleraas uses W.
  double* TP = b.W + L;
  double* y = TP + L;  // Nv^2
  double* P = y + vv;
  double* U = P + packed_size(oo);
  double* p = U + oo * oo;
  // P = T^T T over the pair view (Nv^2 rows, No^2 columns).
  for (int64_t k = 0; k < oo; ++k)
    for (int64_t l = 0; l <= k; ++l) P[packed_size(k) + l] = dot(b.T + vv * k, b.T + vv * l, vv);
  // P is a Gram matrix, so its eigenvalues are non-negative up to rounding and sum to the squared
  // norm of T.
  jacdiag(P, U, p, static_cast<int>(oo), 0);
  ordev(U, p, static_cast<int>(oo), static_cast<int>(oo), -1);
  std::printf("p:\n");
  prmat(p, static_cast<int>(oo), 1, 0);
  int64_t kept = 0;
  while (kept < oo && p[kept] >= 1e-5) ++kept;
  for (int64_t m = 0; m < kept; ++m) {
    std::printf("p=%10.8lf\n", p[m]);
    prmat(U + oo * m, No, No, 0);
  }
  std::printf(" M=%d\n", static_cast<int>(kept));
  clear(TP, L, 0.0);
  // Each pass adds (T u_m) u_m^T to TP, so the energy printed beside M = m belongs to m + 1
  // eigenvectors. The g column is the norm of the residual W that hylleraas has just left, which
  // is why e is computed first.
  for (int64_t m = 0; m < kept; ++m) {
    mulmv(b.T, U + oo * m, y, static_cast<int>(vv), static_cast<int>(oo), 1, 1.0, 0.0);
    mulvm(TP, y, U + oo * m, static_cast<int>(vv), static_cast<int>(oo), 1, 1.0, 1.0);
    const double e = hylleraas(b, TP);
    std::printf(" M=%3d E=%12.8lf dE=%10.8lf g=%10.8lf\n", static_cast<int>(m), e, e - e2,
                std::sqrt(s2(b, b.W, b.W)));
    std::fflush(stdout);
  }
  print_log10(p, static_cast<int>(oo), 1);
  arena_free(w);
}

void u_E2_diag(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvvooaa,
               const char* Rvvoobb, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t ooa = int64_t{Noa} * Noa, oob = int64_t{Nob} * Nob, vva = int64_t{Nva} * Nva,
                vvb = int64_t{Nvb} * Nvb;
  // g counts alpha occupied-virtual pairs only, as Taa alone is diagonalised.
  const int64_t daa = ooa * vva, dbb = oob * vvb, dab = int64_t{Noa} * Nob * Nva * Nvb, g = int64_t{Noa} * Nva;
  double* w = arena_alloc<double>(ooa + oob + vva + vvb + 2 * (daa + dbb + dab) + 2 * g * g + g);
  double* fa = w;
  double* fb = fa + ooa;
  double* va = fb + oob;
  double* vb = va + vva;
  double* Raa = vb + vvb;
  double* Rbb = Raa + daa;
  double* Rab = Rbb + dbb;
  double* Taa = Rab + dab;
  double* Tbb = Taa + daa;
  double* Tab = Tbb + dbb;
  double* M = Tab + dab;
  double* X = M + g * g;
  double* t = X + g * g;
  disk_read(Fooa, 0, fa, 8 * ooa);
  disk_read(Foob, 0, fb, 8 * oob);
  disk_read(Fvva, 0, va, 8 * vva);
  disk_read(Fvvb, 0, vb, 8 * vvb);
  disk_read(Rvvooaa, 0, Raa, 8 * daa);
  disk_read(Rvvoobb, 0, Rbb, 8 * dbb);
  disk_read(Rvvooab, 0, Rab, 8 * dab);
  // One clear covers all three amplitude blocks because Taa, Tbb and Tab are laid out back to
  // back.
  clear(Taa, daa + dbb + dab, 0.0);
  uci_T2(Taa, Tbb, Tab, Raa, Rbb, Rab, fa, fb, va, vb, 0.0, Noa, Nob, Nva, Nvb);
  // The same-spin sums run over all i, j and a, b, meeting each distinct double excitation four
  // times, hence 0.25; the mixed-spin sum meets each once.
  std::printf(" Eaa=%22.15e\n", 0.25 * dot(Taa, Raa, daa));
  std::printf(" Ebb=%22.15e\n", 0.25 * dot(Tbb, Rbb, dbb));
  std::printf(" Eab=%22.15e\n", dot(Tab, Rab, dab));
  std::fflush(stdout);
  rci_X2vovo(M, Taa, Noa, Nva);
  diagm(M, X, t, static_cast<int>(g));
  ordev(X, t, static_cast<int>(g), static_cast<int>(g), -2);
  std::printf("t:\n");
  prmat(t, static_cast<int>(g), 1, 0);
  std::printf("t:\n");
  // The same g values again, with the two print dimensions swapped.
  prmat(t, 1, static_cast<int>(g), 0);
  std::printf("X:\n");
  prmat(X, static_cast<int>(g), static_cast<int>(g), 0);
  arena_free(w);
}

}  // namespace qv
