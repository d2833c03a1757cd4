// Spin-orbital CC02 terms with a core class (sn_cc02c_terms.hpp). Every MO
// block is named by its classes in row-major storage order and comes from one
// transformation with the coefficient blocks passed last index first:
// coov [c][i][j][a] = <ci||ja> from (Cv, Co, Co, Cc); read backwards it is the
// first-index-fastest V_vooc the kernels take as it stands. One-electron
// blocks likewise: h_co [c][i] from (Co, Cc). The core enters the Fock
// operator but not the doubles; without a core every routine gives the
// numbers of sn_cc02_terms. Scratch: one arena block per call.
// Tests: tests/correlation/orbital_optimised/sn_cc02c_terms_test.cpp (the
// AO-Fock form against the MO-block form and against the terms without a
// core, the Jacobian against central differences over rotated orbitals and
// its transpose, the right-hand sides against differences of the energy,
// the densities contracted to the functional).
#include "correlation/orbital_optimised/sn_cc02c_terms.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/arena.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/cc02/sci_d_cc02_c.hpp"
#include "correlation/cc02/sci_g_cc02_c.hpp"
#include "correlation/cc02/sci_gx_cc02_c.hpp"
#include "correlation/cc02/sci_y_cc02_c.hpp"
#include "correlation/cc02/sci_yx_cc02_c.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using I = int64_t;

// The three orbital classes: coefficient block and count of each.
struct Classes {
  int n;
  const double* C[3];
  int count[3];
  Classes(const double* Cs, int N, int Nc, int No)
      : n(N), C{Cs, Cs + I{N} * Nc, Cs + I{N} * (Nc + No)}, count{Nc, No, N - Nc - No} {}
  static int of(char k) { return k == 'c' ? 0 : k == 'o' ? 1 : 2; }
  I size(const char* name) const {
    I s = 1;
    for (const char* k = name; *k != '\0'; ++k) s *= count[of(*k)];
    return s;
  }
};

// The kernels' counts and names: a storage name read backwards.
Cc02Counts counts_of(const Classes& k) { return {k.count[0], k.count[1], k.count[2]}; }
std::string kernel_name(const char* name) {
  std::string x = name;
  return {x.rbegin(), x.rend()};
}

// The named MO blocks of one call in one arena block, built in the order named.
struct MoBlocks {
  double* base = nullptr;
  double* at[32] = {};
  Cc02MoBlocks<const double> mo{};
  MoBlocks(const Classes& k, const double* H, const double* V, std::initializer_list<const char*> names) {
    I total = 1;
    for (const char* b : names) total += k.size(b);
    base = arena_alloc<double>(total);
    double* next = base;
    int m = 0;
    for (const char* b : names) {
      double* x = next;
      next += k.size(b);
      at[m++] = x;
      cc02_set<const double>(mo, kernel_name(b), x, counts_of(k));
      const int p = Classes::of(b[0]), q = Classes::of(b[1]);
      if (b[2] == '\0') {
        rnci_Fij(x, H, k.C[q], k.C[p], k.n, k.count[q], k.count[p], 0);
      } else {
        const int r = Classes::of(b[2]), s = Classes::of(b[3]);
        rnci_Rijkl(x, V, k.C[s], k.C[r], k.C[q], k.C[p], k.n, k.count[s], k.count[r], k.count[q], k.count[p],
                   kAntisymmetrise, 0);
      }
    }
  }
  ~MoBlocks() { arena_free(base); }
};

}  // namespace

void sn_G_CC02c(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                int Nc, int No) {
  const Classes k(C, N, Nc, No);
  const I n2 = I{N} * N, o = No, v = k.count[2];
  const int Nv = k.count[2];
  const double *Cc = k.C[0], *Co = k.C[1], *Cv = k.C[2];
  double* D = arena_alloc<double>(2 * n2 + o * v + 1);
  double* F = D + n2;
  double* Fov = F + n2;
  // D0 = Cc Cc^T + Co Co^T; F = H + J(D0) - K(D0).
  mulmm(Cc, Cc, D, N, Nc, N, 1.0, 0.0, 1, -1, 1);
  mulmm(Co, Co, D, N, No, N, 1.0, 1.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) F[x] = H[x];
  rnci_FJ(F, D, V, N, 1.0);
  rnci_FK(F, D, V, N, 1.0);
  double e0 = 0.0;
  for (I x = 0; x < n2; ++x) e0 += 0.5 * D[x] * (H[x] + F[x]);
  *E0 = e0;
  rnci_Fij(Fcc, F, Cc, Cc, N, Nc, Nc, 0);
  rnci_Fij(Foo, F, Co, Co, N, No, No, 0);
  rnci_Fij(Fvv, F, Cv, Cv, N, Nv, Nv, 0);
  rnci_Fij(g_co, F, Co, Cc, N, No, Nc, 0);
  rnci_Fij(g_cv, F, Cv, Cc, N, Nv, Nc, 0);
  rnci_Fij(Fov, F, Cv, Co, N, Nv, No, 0);
  {
    const MoBlocks b(k, H, V, {"ooov", "oovv", "ovvv"});
    const double *ooov = b.at[0], *oovv = b.at[1], *ovvv = b.at[2];
    double e2 = 0.0;
    for (I x = 0; x < o * o * v * v; ++x) e2 += 0.25 * oovv[x] * T2[x];
    *E2 = e2;
    for (I x = 0; x < o * v; ++x) g_ov[x] = Fov[x];
    sci_H1T2(g_ov, T2, Fov, ooov, ovvv, No, Nv);
    for (I x = 0; x < o * o * v * v; ++x) R2[x] = oovv[x];
    sci_F2T2(R2, T2, Foo, Fvv, No, Nv);
  }
  arena_free(D);
}

void sn_G_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                  double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                  int Nc, int No) {
  const Classes k(C, N, Nc, No);
  const MoBlocks b(k, H, V,
                   {"cc", "co", "cv", "oo", "ov", "vv", "cccc", "ccco", "cccv", "coco", "cocv", "cvcv", "cooo", "coov",
                    "oooo", "ooov", "ovov", "oovv", "ovvv"});
  const Cc02Counts n = counts_of(k);
  const Cc02Fock<double> F{{Fcc, cc02_size("cc", n)}, {Foo, cc02_size("oo", n)}, {Fvv, cc02_size("vv", n)}, {}, {}, {}};
  sci_G_CC02_c(E0, E2, cc02_vector(g_co, g_cv, g_ov, R2, n), F, {T2, cc02_size("vvoo", n)}, b.mo, n);
}

void sn_Y_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
                  double* b_ov, double* b2, int N, int Nc, int No) {
  const Classes k(C, N, Nc, No);
  const MoBlocks b(k, H, V, {"cv", "ov", "cccv", "cocv", "coov", "cvoo", "covv", "ooov", "oovv", "ovvv"});
  const Cc02Counts n = counts_of(k);
  sci_Y_CC02_c(cc02_vector(b_co, b_cv, b_ov, b2, n), {T2, cc02_size("vvoo", n)}, b.mo, n);
}

void sn_GX_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* out_co, double* out_cv,
                   double* out_ov, double* out2, const double* u_co, const double* u_cv, const double* u_ov,
                   const double* u2, int N, int Nc, int No, int transpose) {
  const Classes k(C, N, Nc, No);
  const I o = No, v = k.count[2];
  // The kernels add into their outputs.
  double* outs[4] = {out_co, out_cv, out_ov, out2};
  const I sizes[4] = {I{Nc} * o, I{Nc} * v, o * v, o * o * v * v};
  for (int t = 0; t < 4; ++t)
    for (I x = 0; x < sizes[t]; ++x) outs[t][x] = 0.0;
  const MoBlocks b(k, H, V, {"cc",   "co",   "cv",   "oo",   "ov",   "vv",   "cccc", "ccco", "cccv",
                             "coco", "ccoo", "cocv", "ccov", "cvcv", "ccvv", "cooo", "coov", "cvoo",
                             "cvov", "covv", "cvvv", "oooo", "ooov", "ovov", "oovv", "ovvv", "vvvv"});
  const Cc02Counts n = counts_of(k);
  auto* kernel = transpose != 0 ? sci_YX_CC02_c : sci_GX_CC02_c;
  kernel(cc02_vector(out_co, out_cv, out_ov, out2, n), {T2, cc02_size("vvoo", n)}, cc02_vector(u_co, u_cv, u_ov, u2, n),
         b.mo, n);
}

void sn_D_CC02c_v(double* D, double* P, const double* C, const double* T2, const double* y_co, const double* y_cv,
                  const double* y_ov, const double* y2, int N, int Nc, int No) {
  const Classes k(C, N, Nc, No);
  const char* const names[19] = {"cc",   "co",   "cv",   "oo",   "ov",   "vv",   "cccc", "ccco", "cccv", "coco",
                                 "cocv", "cvcv", "cooo", "coov", "oooo", "ooov", "ovov", "oovv", "ovvv"};
  I total = 1;
  for (const char* b : names) total += k.size(b);
  double* base = arena_alloc<double>(total);
  for (I x = 0; x < total; ++x) base[x] = 0.0;
  double* m[19];
  double* at = base;
  for (int t = 0; t < 19; ++t) {
    m[t] = at;
    at += k.size(names[t]);
  }
  const Cc02Counts count = counts_of(k);
  Cc02MoBlocks<double> out{};
  for (int t = 0; t < 19; ++t) cc02_set(out, kernel_name(names[t]), m[t], count);
  sci_D_CC02_c(out, {T2, cc02_size("vvoo", count)}, cc02_vector(y_co, y_cv, y_ov, y2, count), count);
  const I n = N;
  for (I x = 0; x < n * n; ++x) D[x] = 0.0;
  // The diagonal blocks first, then the mixed ones, as the blocks were built.
  const int one_order[6] = {0, 3, 5, 1, 2, 4};
  for (int t : one_order) {
    const int p = Classes::of(names[t][0]), q = Classes::of(names[t][1]);
    rnci_Dij(m[t], D, k.C[q], k.C[p], N, k.count[q], k.count[p]);
  }
  tposm(D, D, N, 0.5, 0.5);
  for (I x = 0; x < n * n * n * n; ++x) P[x] = 0.0;
  for (int t = 6; t < 19; ++t) {
    const int p = Classes::of(names[t][0]), q = Classes::of(names[t][1]), r = Classes::of(names[t][2]),
              s = Classes::of(names[t][3]);
    rnci_Pijkl(m[t], P, k.C[s], k.C[r], k.C[q], k.C[p], N, k.count[s], k.count[r], k.count[q], k.count[p],
               kAntisymmetrise);
  }
  arena_free(base);
}

}  // namespace qv
