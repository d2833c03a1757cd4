// The restricted CC02 terms through MO blocks (rn_cc02_v.hpp). The
// kernels name a block by its classes with the first index fastest
// (V_vccc), the bench's transformations by them in storage order (cccv,
// [p][q][r][s] = <pq|rs>): a kernel name read forwards is the order of the
// coefficient blocks the four-index transformation and its adjoint take,
// so each block is built straight from its kernel name.
// Tests: tests/correlation/orbital_optimised/restricted_terms_test.cpp (each
// routine against its AO-Fock twin on the same orbitals and amplitudes).
#include "correlation/orbital_optimised/rn_cc02_v.hpp"

#include <cstdint>
#include <initializer_list>

#include "correlation/cc02/rci_d_cc02.hpp"
#include "correlation/cc02/rci_g_cc02.hpp"
#include "correlation/cc02/rci_gx_cc02.hpp"
#include "correlation/cc02/rci_y_cc02.hpp"
#include "correlation/cc02/rci_yx_cc02.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using I = int64_t;

// The orbital classes c, o, v of C and the blocks of one call in one arena
// block (freed with the object).
struct Classes {
  const double* C[3];
  I n[3];
  int N;
  double* base = nullptr;
  double* at = nullptr;
  Classes(const double* Cm, int N_, int Nc, int No) : N(N_) {
    n[0] = Nc;
    n[1] = No;
    n[2] = I{N_} - Nc - No;
    C[0] = Cm;
    C[1] = Cm + I{N_} * Nc;
    C[2] = C[1] + I{N_} * No;
  }
  ~Classes() {
    if (base != nullptr) arena_free(base);
  }
  static int of(char x) { return x == 'c' ? 0 : x == 'o' ? 1 : 2; }
  Cc02Counts counts() const { return {int(n[0]), int(n[1]), int(n[2])}; }
  I size(const char* name, int k) const {
    I s = 1;
    for (int t = 0; t < k; ++t) s *= n[of(name[t])];
    return s;
  }
  // One arena block for the named blocks (two- and four-letter names).
  void reserve(std::initializer_list<const char*> names) {
    I total = 1;
    for (const char* x : names) total += size(x, x[2] == 0 ? 2 : 4);
    base = at = arena_alloc<double>(total);
  }
  double* take(const char* name, int k) {
    double* p = at;
    at += size(name, k);
    return p;
  }
  // h_xy: [y][x] = C_y^T H C_x.
  double* h(const char* name, const double* H) {
    double* out = take(name, 2);
    const int a = of(name[0]), b = of(name[1]);
    rnci_Fij(out, H, C[a], C[b], N, int(n[a]), int(n[b]), 0);
    return out;
  }
  // V_xyzw: [w][z][y][x] = <wz|yx>.
  double* v(const char* name, const double* V) {
    double* out = take(name, 4);
    const int a = of(name[0]), b = of(name[1]), c = of(name[2]), d = of(name[3]);
    rnci_Rijkl(out, V, C[a], C[b], C[c], C[d], N, int(n[a]), int(n[b]), int(n[c]), int(n[d]), 0, 0);
    return out;
  }
  double* zero(const char* name, int k) {
    double* out = take(name, k);
    for (I x = 0; x < size(name, k); ++x) out[x] = 0.0;
    return out;
  }
};

constexpr const char* kOne[] = {"cc", "oc", "vc", "oo", "vo", "vv"};
// The two-electron blocks of the energy and the densities, in the kernels' order.
constexpr const char* kTwo[] = {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc",
                                "oooc", "vooc", "ovoc", "oooo", "vooo", "vovo", "vvoo", "vvvo"};

}  // namespace

void rn_G_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                 double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                 int Nc, int No) {
  Classes k(C, N, Nc, No);
  k.reserve({"cc",   "oc",   "vc",   "oo",   "vo",   "vv",   "cccc", "occc", "vccc", "ococ", "oocc", "vcoc",
             "vocc", "vcvc", "vvcc", "oooc", "vooc", "ovoc", "oooo", "vooo", "vovo", "vvoo", "vvvo"});
  const Cc02Counts n = k.counts();
  Cc02MoBlocks<const double> mo{};
  for (const char* x : kOne) cc02_set<const double>(mo, x, k.h(x, H), n);
  for (const char* x : kTwo) cc02_set<const double>(mo, x, k.v(x, V), n);
  const Cc02Fock<double> F{{Fcc, cc02_size("cc", n)}, {Foo, cc02_size("oo", n)}, {Fvv, cc02_size("vv", n)}, {}, {}, {}};
  rci_G_CC02(E0, E2, cc02_vector(g_co, g_cv, g_ov, R2, n), F, {T2, cc02_size("vvoo", n)}, mo, n);
}

void rn_Y_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
                 double* b_ov, double* b2, int N, int Nc, int No) {
  Classes k(C, N, Nc, No);
  k.reserve({"vc", "vo", "vccc", "vcoc", "vocc", "vooc", "ovoc", "vvoc", "vooo", "vvoo", "vvvo"});
  const Cc02Counts n = k.counts();
  Cc02MoBlocks<const double> mo{};
  for (const char* x : {"vc", "vo"}) cc02_set<const double>(mo, x, k.h(x, H), n);
  for (const char* x : {"vccc", "vcoc", "vocc", "vooc", "ovoc", "vvoc", "vooo", "vvoo", "vvvo"})
    cc02_set<const double>(mo, x, k.v(x, V), n);
  rci_Y_CC02(cc02_vector(b_co, b_cv, b_ov, b2, n), {T2, cc02_size("vvoo", n)}, mo, n);
}

void rn_GX_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                  double* r_ov, double* r2, const double* s_co, const double* s_cv, const double* s_ov,
                  const double* s2, int N, int Nc, int No, int transpose) {
  Classes k(C, N, Nc, No);
  k.reserve({"cc",   "oc",   "vc",   "oo",   "vo",   "vv",   "cccc", "occc", "vccc",
             "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc", "ovoc",
             "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"});
  const Cc02Counts n = k.counts();
  Cc02MoBlocks<const double> mo{};
  for (const char* x : kOne) cc02_set<const double>(mo, x, k.h(x, H), n);
  for (const char* x : {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc",
                        "ovoc", "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"})
    cc02_set<const double>(mo, x, k.v(x, V), n);
  auto* kernel = transpose != 0 ? rci_YX_CC02 : rci_GX_CC02;
  kernel(cc02_vector(r_co, r_cv, r_ov, r2, n), {T2, cc02_size("vvoo", n)}, cc02_vector(s_co, s_cv, s_ov, s2, n), mo, n);
}

void rn_D_CC02_v(double* D, double* P, const double* C, const double* T2, const double* y_co, const double* y_cv,
                 const double* y_ov, const double* y2, int N, int Nc, int No) {
  Classes k(C, N, Nc, No);
  k.reserve({"cc",   "oc",   "vc",   "oo",   "vo",   "vv",   "cccc", "occc", "vccc", "ococ", "oocc", "vcoc",
             "vocc", "vcvc", "vvcc", "oooc", "vooc", "ovoc", "oooo", "vooo", "vovo", "vvoo", "vvvo"});
  double* d[6];
  for (int t = 0; t < 6; ++t) d[t] = k.zero(kOne[t], 2);
  double* p[17];
  for (int t = 0; t < 17; ++t) p[t] = k.zero(kTwo[t], 4);
  const Cc02Counts n = k.counts();
  Cc02MoBlocks<double> out{};
  for (int t = 0; t < 6; ++t) cc02_set(out, kOne[t], d[t], n);
  for (int t = 0; t < 17; ++t) cc02_set(out, kTwo[t], p[t], n);
  rci_D_CC02(out, {T2, cc02_size("vvoo", n)}, cc02_vector(y_co, y_cv, y_ov, y2, n), n);
  const I n2 = I{N} * N;
  for (I x = 0; x < n2; ++x) D[x] = 0.0;
  // cc, oo, vv, co, cv, ov in storage order.
  for (int t : {0, 3, 5, 1, 2, 4}) {
    const int a = Classes::of(kOne[t][0]), b = Classes::of(kOne[t][1]);
    rnci_Dij(d[t], D, k.C[a], k.C[b], N, int(k.n[a]), int(k.n[b]));
  }
  tposm(D, D, N, 1.0, 1.0);
  for (I x = 0; x < n2 * n2; ++x) P[x] = 0.0;
  for (int t = 0; t < 17; ++t) {
    const char* x = kTwo[t];
    const int a = Classes::of(x[0]), b = Classes::of(x[1]), c = Classes::of(x[2]), e = Classes::of(x[3]);
    rnci_Pijkl(p[t], P, k.C[a], k.C[b], k.C[c], k.C[e], N, int(k.n[a]), int(k.n[b]), int(k.n[c]), int(k.n[e]), 0);
  }
}

}  // namespace qv
