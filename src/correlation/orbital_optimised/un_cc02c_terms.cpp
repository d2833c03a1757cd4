// Unrestricted CC02 terms with a core class over the AO arrays
// (un_cc02c_terms.hpp). The MO blocks are listed by the names the kernels
// give them, first index fastest: A_vooc_a is the alpha block <ci||ja>
// [c][i][j][a] (one spin, antisymmetrised), I_vvoo_ab the block
// <Ji|Ba> [J][i][B][a] (p and r of the kernel's name alpha, q and s beta,
// not antisymmetrised), hoc_a the alpha h [c][i]. Each comes from one
// transformation with the coefficient blocks in the kernel's index order.
// Scratch: one arena block per call.
// Tests: tests/correlation/orbital_optimised/un_cc02c_terms_test.cpp (equal
// alpha and beta orbitals against the spin-orbital terms with a core, the
// Jacobian against central differences over rotated orbitals and its
// transpose, the right-hand sides against differences of the energy, the
// densities contracted to the functional).
#include "correlation/orbital_optimised/un_cc02c_terms.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "correlation/cc02/uci_d_cc02_c.hpp"
#include "correlation/cc02/uci_g_cc02_c.hpp"
#include "correlation/cc02/uci_gx_cc02_c.hpp"
#include "correlation/cc02/uci_y_cc02_c.hpp"
#include "correlation/cc02/uci_yx_cc02_c.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using I = int64_t;

// The column blocks of both spins: [spin][class], class c, o, v.
struct Spins {
  int n;
  const double* C[2][3];
  int count[2][3];
  Spins(const double* Ca, const double* Cb, int N, int Nc, int Noa, int Nob) : n(N) {
    const double* Cs[2] = {Ca, Cb};
    const int No[2] = {Noa, Nob};
    for (int s = 0; s < 2; ++s) {
      C[s][0] = Cs[s];
      C[s][1] = Cs[s] + I{N} * Nc;
      C[s][2] = Cs[s] + I{N} * (Nc + No[s]);
      count[s][0] = Nc;
      count[s][1] = No[s];
      count[s][2] = N - Nc - No[s];
    }
  }
};

// The counts, rotation blocks and doubles in the kernels' argument groups.
UciCounts counts_of(const Spins& sp) {
  return {sp.count[0][0], sp.count[0][1], sp.count[1][1], sp.count[0][2], sp.count[1][2]};
}
template <class T>
std::span<T> sized(T* p, I n) {
  return {p, static_cast<std::size_t>(n)};
}
template <class T>
UciDoubles<T> doubles_of(const Spins& sp, T* aa, T* bb, T* ab) {
  const I oa = sp.count[0][1], ob = sp.count[1][1], va = sp.count[0][2], vb = sp.count[1][2];
  return {sized(aa, va * va * oa * oa), sized(bb, vb * vb * ob * ob), sized(ab, va * vb * oa * ob)};
}
template <class T>
UciVector<T> vector_of(const Spins& sp, T* co_a, T* co_b, T* cv_a, T* cv_b, T* ov_a, T* ov_b, T* aa, T* bb, T* ab) {
  const I c = sp.count[0][0], oa = sp.count[0][1], ob = sp.count[1][1], va = sp.count[0][2], vb = sp.count[1][2];
  const UciDoubles<T> d = doubles_of(sp, aa, bb, ab);
  return {sized(co_a, oa * c),
          sized(co_b, ob * c),
          sized(cv_a, va * c),
          sized(cv_b, vb * c),
          sized(ov_a, va * oa),
          sized(ov_b, vb * ob),
          d.aa,
          d.bb,
          d.ab};
}

int class_of(char k) { return k == 'c' ? 0 : k == 'o' ? 1 : 2; }
int spin_of(char k) { return k == 'a' ? 0 : 1; }

// A kernel's block name: the classes first index fastest and the spin of
// each index.
struct Named {
  int k[4], s[4], rank, antisymmetrise;
};

Named parse(const char* name) {
  Named b{};
  if (name[0] == 'h') {
    b.rank = 2;
    for (int x = 0; x < 2; ++x) {
      b.k[x] = class_of(name[1 + x]);
      b.s[x] = spin_of(name[4]);
    }
    return b;
  }
  b.rank = 4;
  b.antisymmetrise = name[0] == 'A';
  const char s1 = name[7], s2 = name[8] == '\0' ? s1 : name[8];
  for (int x = 0; x < 4; ++x) {
    b.k[x] = class_of(name[2 + x]);
    b.s[x] = spin_of(x % 2 == 0 ? s1 : s2);
  }
  return b;
}

// The named blocks of one call in one arena block, built in list order.
struct MoBlocks {
  double* base = nullptr;
  double* at[96] = {};
  I size[96] = {};
  const char* const* name = nullptr;
  int count = 0;
  // With H null the blocks are cleared instead (the density blocks).
  template <int K>
  MoBlocks(const Spins& sp, const double* H, const double* V, const char* const (&names)[K]) {
    static_assert(K <= 96);
    name = names;
    count = K;
    I* sizes = size;
    I total = 1;
    for (int m = 0; m < K; ++m) {
      const Named b = parse(names[m]);
      sizes[m] = 1;
      for (int x = 0; x < b.rank; ++x) sizes[m] *= sp.count[b.s[x]][b.k[x]];
      total += sizes[m];
    }
    base = arena_alloc<double>(total);
    double* next = base;
    for (int m = 0; m < K; ++m) {
      const Named b = parse(names[m]);
      double* x = next;
      next += sizes[m];
      at[m] = x;
      auto C = [&](int t) { return sp.C[b.s[t]][b.k[t]]; };
      auto n = [&](int t) { return sp.count[b.s[t]][b.k[t]]; };
      if (H == nullptr)
        for (I e = 0; e < sizes[m]; ++e) x[e] = 0.0;
      else if (b.rank == 2)
        rnci_Fij(x, H, C(0), C(1), sp.n, n(0), n(1), 0);
      else
        rnci_Rijkl(x, V, C(0), C(1), C(2), C(3), sp.n, n(0), n(1), n(2), n(3),
                   b.antisymmetrise ? kAntisymmetrise : 0, 0);
    }
  }
  ~MoBlocks() { arena_free(base); }
  // The blocks under their names, as the kernels take them.
  template <class T>
  UciMoBlocks<T> named() const {
    UciMoBlocks<T> b{};
    for (int k = 0; k < count; ++k) *uci_block(b, name[k]) = {at[k], static_cast<std::size_t>(size[k])};
    return b;
  }
};

constexpr const char* kG[] = {
    "hcc_a", "hcc_b", "hoc_a", "hoc_b", "hvc_a", "hvc_b", "hoo_a", "hoo_b", "hvo_a", "hvo_b", "hvv_a", "hvv_b",
    "A_cccc_a", "A_cccc_b", "I_cccc_ab", "A_occc_a", "A_occc_b", "I_occc_ab", "I_occc_ba", "A_vccc_a", "A_vccc_b",
    "I_vccc_ab", "I_vccc_ba", "A_ococ_a", "A_ococ_b", "I_ococ_ab", "I_ococ_ba", "A_vcoc_a", "A_vcoc_b", "I_vcoc_ab",
    "I_vcoc_ba", "A_vcvc_a", "A_vcvc_b", "I_vcvc_ab", "I_vcvc_ba", "A_oooc_a", "A_oooc_b", "I_oooc_ab", "I_oooc_ba",
    "A_vooc_a", "A_vooc_b", "I_voco_ab", "I_voco_ba", "A_oooo_a", "A_oooo_b", "I_oooo_ab", "A_vooo_a", "A_vooo_b",
    "I_vooo_ab", "I_vooo_ba", "A_vovo_a", "A_vovo_b", "I_vovo_ab", "I_vovo_ba", "A_vvoo_a", "A_vvoo_b", "I_vvoo_ab",
    "A_vvvo_a", "A_vvvo_b", "I_vvvo_ab", "I_vvvo_ba",
};
constexpr const char* kY[] = {
    "hvc_a", "hvc_b", "hvo_a", "hvo_b", "A_vccc_a", "A_vccc_b", "I_vccc_ab", "I_vccc_ba", "A_vcoc_a", "A_vcoc_b",
    "I_vcoc_ab", "I_vcoc_ba", "A_vooc_a", "A_vooc_b", "I_voco_ab", "I_voco_ba", "A_oovc_a", "A_oovc_b", "I_oovc_ab",
    "I_oovc_ba", "A_vvoc_a", "A_vvoc_b", "I_vvoc_ab", "I_vvoc_ba", "A_vooo_a", "A_vooo_b", "I_vooo_ab", "I_vooo_ba",
    "A_vvoo_a", "A_vvoo_b", "I_vvoo_ab", "A_vvvo_a", "A_vvvo_b", "I_vvvo_ab", "I_vvvo_ba",
};
constexpr const char* kGX[] = {
    "hcc_a", "hcc_b", "hoc_a", "hoc_b", "hvc_a", "hvc_b", "hoo_a", "hoo_b", "hvo_a", "hvo_b", "hvv_a", "hvv_b",
    "A_cccc_a", "A_cccc_b", "I_cccc_ab", "A_occc_a", "A_occc_b", "I_occc_ab", "I_occc_ba", "A_vccc_a", "A_vccc_b",
    "I_vccc_ab", "I_vccc_ba", "A_ococ_a", "A_ococ_b", "I_ococ_ab", "I_ococ_ba", "A_oocc_a", "A_oocc_b", "I_oocc_ab",
    "A_vcoc_a", "A_vcoc_b", "I_vcoc_ab", "I_vcoc_ba", "I_cvoc_ab", "I_cvoc_ba", "A_vocc_a", "A_vocc_b", "I_vocc_ab",
    "I_vocc_ba", "A_vcvc_a", "A_vcvc_b", "I_vcvc_ab", "I_vcvc_ba", "A_vvcc_a", "A_vvcc_b", "I_vvcc_ab", "A_oooc_a",
    "A_oooc_b", "I_oooc_ab", "I_oooc_ba", "A_vooc_a", "A_vooc_b", "I_vooc_ab", "I_vooc_ba", "I_voco_ab", "I_voco_ba",
    "A_oovc_a", "A_oovc_b", "I_oovc_ab", "I_oovc_ba", "A_vovc_a", "A_vovc_b", "I_vovc_ab", "I_vovc_ba", "I_ovvc_ab",
    "I_ovvc_ba", "A_vvoc_a", "A_vvoc_b", "I_vvoc_ab", "I_vvoc_ba", "A_vvvc_a", "A_vvvc_b", "I_vvvc_ab", "I_vvvc_ba",
    "A_oooo_a", "A_oooo_b", "I_oooo_ab", "A_vooo_a", "A_vooo_b", "I_vooo_ab", "I_vooo_ba", "A_vovo_a", "A_vovo_b",
    "I_vovo_ab", "I_vovo_ba", "A_vvoo_a", "A_vvoo_b", "I_vvoo_ab", "A_vvvo_a", "A_vvvo_b", "I_vvvo_ab", "I_vvvo_ba",
    "A_vvvv_a", "A_vvvv_b", "I_vvvv_ab",
};

}  // namespace

void un_G_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                  const double* T2bb, const double* T2ab, double* E0, double* E2, double* g_co_a, double* g_co_b,
                  double* g_cv_a, double* g_cv_b, double* g_ov_a, double* g_ov_b, double* R2aa, double* R2bb,
                  double* R2ab, double* Fcc_a, double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a,
                  double* Fvv_b, int N, int Nc, int Noa, int Nob) {
  const Spins sp(Ca, Cb, N, Nc, Noa, Nob);
  const MoBlocks b(sp, H, V, kG);
  const I c = Nc, oa = Noa, ob = Nob, va = sp.count[0][2], vb = sp.count[1][2];
  UciFock<double> F{};  // written: cc, oo and vv
  F.cc_a = sized(Fcc_a, c * c), F.cc_b = sized(Fcc_b, c * c), F.oo_a = sized(Foo_a, oa * oa);
  F.oo_b = sized(Foo_b, ob * ob), F.vv_a = sized(Fvv_a, va * va), F.vv_b = sized(Fvv_b, vb * vb);
  uci_G_CC02_c(E0, E2, vector_of(sp, g_co_a, g_co_b, g_cv_a, g_cv_b, g_ov_a, g_ov_b, R2aa, R2bb, R2ab), F,
               doubles_of(sp, T2aa, T2bb, T2ab), b.named<const double>(), counts_of(sp));
}

void un_Y_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                  const double* T2bb, const double* T2ab, double* b_co_a, double* b_co_b, double* b_cv_a,
                  double* b_cv_b, double* b_ov_a, double* b_ov_b, double* b2aa, double* b2bb, double* b2ab, int N,
                  int Nc, int Noa, int Nob) {
  const Spins sp(Ca, Cb, N, Nc, Noa, Nob);
  const MoBlocks b(sp, H, V, kY);
  uci_Y_CC02_c(vector_of(sp, b_co_a, b_co_b, b_cv_a, b_cv_b, b_ov_a, b_ov_b, b2aa, b2bb, b2ab),
               doubles_of(sp, T2aa, T2bb, T2ab), b.named<const double>(), counts_of(sp));
}

void un_GX_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                   const double* T2bb, const double* T2ab, double* r_co_a, double* r_co_b, double* r_cv_a,
                   double* r_cv_b, double* r_ov_a, double* r_ov_b, double* r2aa, double* r2bb, double* r2ab,
                   const double* y_co_a, const double* y_co_b, const double* y_cv_a, const double* y_cv_b,
                   const double* y_ov_a, const double* y_ov_b, const double* y2aa, const double* y2bb,
                   const double* y2ab, int N, int Nc, int Noa, int Nob, int selector) {
  const Spins sp(Ca, Cb, N, Nc, Noa, Nob);
  const MoBlocks b(sp, H, V, kGX);
  auto* kernel = selector != 0 ? uci_YX_CC02_c : uci_GX_CC02_c;
  kernel(vector_of(sp, r_co_a, r_co_b, r_cv_a, r_cv_b, r_ov_a, r_ov_b, r2aa, r2bb, r2ab),
         doubles_of(sp, T2aa, T2bb, T2ab),
         vector_of(sp, y_co_a, y_co_b, y_cv_a, y_cv_b, y_ov_a, y_ov_b, y2aa, y2bb, y2ab), b.named<const double>(),
         counts_of(sp));
}

void un_D_CC02c_v(double* D, double* P, const double* Ca, const double* Cb, const double* T2aa, const double* T2bb,
                  const double* T2ab, const double* y_co_a, const double* y_co_b, const double* y_cv_a,
                  const double* y_cv_b, const double* y_ov_a, const double* y_ov_b, const double* y2aa,
                  const double* y2bb, const double* y2ab, int N, int Nc, int Noa, int Nob) {
  const Spins sp(Ca, Cb, N, Nc, Noa, Nob);
  // The density blocks have the names and layout of the energy's integral blocks.
  MoBlocks b(sp, nullptr, nullptr, kG);
  double* const* m = b.at;
  uci_D_CC02_c(b.named<double>(), doubles_of(sp, T2aa, T2bb, T2ab),
               vector_of(sp, y_co_a, y_co_b, y_cv_a, y_cv_b, y_ov_a, y_ov_b, y2aa, y2bb, y2ab), counts_of(sp));
  const I n = N, n2 = n * n;
  for (I x = 0; x < n2; ++x) D[x] = 0.0;
  for (I x = 0; x < n2 * n2; ++x) P[x] = 0.0;
  int k = 0;
  for (const char* name : kG) {
    const Named e = parse(name);
    auto C = [&](int t) { return sp.C[e.s[t]][e.k[t]]; };
    auto c = [&](int t) { return sp.count[e.s[t]][e.k[t]]; };
    if (e.rank == 2)
      rnci_Dij(m[k], D, C(0), C(1), N, c(0), c(1));
    else
      rnci_Pijkl(m[k], P, C(0), C(1), C(2), C(3), N, c(0), c(1), c(2), c(3), e.antisymmetrise ? kAntisymmetrise : 0);
    ++k;
  }
  // Printed: the average of the alpha and beta densities.
  for (I x = 0; x < n2; ++x) D[x] *= 0.5;
  std::printf("Dnn:\n");
  prmat(D, N, N, 0);
  std::fflush(stdout);
  for (I x = 0; x < n2; ++x) D[x] *= 2.0;
}

}  // namespace qv
