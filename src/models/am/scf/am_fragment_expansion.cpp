// Fragment expansion of the AM reference model. Every fragment (one to four
// atoms in ascending molecule order) is an ordinary small calculation in its
// own doubled basis: core energy, kinetic plus potential matrix, four-index
// array, then the split orthogonalisation X of its overlap, H' = X^T H X and
// V' transformed on all four indices; with a functional the model grid's
// terms of second order (am_V_df_1p) enter E, H and V before the
// transformation; mode 1 shifts H' by the Fock matrix 2J - K (2J with a
// functional) of the atoms' spherical reference density D0 and E by
// -tr(F D0). Mode < 0 takes the fragments' grid terms alone, untransformed.
// The weights c(n, k) are the inclusion-exclusion coefficients of an
// expansion of order n over N atoms, exact for any sum of terms of at most
// n atoms:
//   n = 2: c1 = 2 - N, c2 = 1;  n = 3: c1 = (2-N)(3-N)/2, c2 = 3 - N, c3 = 1;
//   n = 4: c1 = (2-N)(3-N)(4-N)/6, c2 = (3-N)(4-N)/2, c3 = 4 - N, c4 = 1.
// The gradient rebuilds each fragment and runs the weights back through the
// transformation (am_Dcc, am_Dcccc) and the orthogonalisation (am_W12_1p).
//
// Tests: tests/models/am/am_fragment_expansion_test.cpp (two atoms equal the
// whole-molecule transformation, the weights' exactness for the core energy,
// scatter and gather, the gradient against central differences, with the
// grid terms in every mode) and the reference AM1 variants against the
// four-index ones.
#include "models/am/scf/am_fragment_expansion.hpp"

#include <cassert>
#include <cstdint>

#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_gradients.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_transforms.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/scf/am_four_index_contractions.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxFragment = 4;

// Weights c(order, k) for k = 1 .. 4.
void weights(double* c, int order, int N) {
  const double n = N;
  c[0] = 1.0, c[1] = c[2] = c[3] = 0.0;
  if (order == 2) c[0] = 2.0 - n, c[1] = 1.0;
  if (order == 3) c[0] = (2.0 - n) * (3.0 - n) / 2.0, c[1] = 3.0 - n, c[2] = 1.0;
  if (order == 4)
    c[0] = (2.0 - n) * (3.0 - n) * (4.0 - n) / 6.0, c[1] = (3.0 - n) * (4.0 - n) / 2.0, c[2] = 4.0 - n, c[3] = 1.0;
}

// The fragment of the listed atoms: its coordinates, element blocks and the
// molecular offsets and sizes of its 2k function groups.
struct Fragment {
  int k = 0;
  double xyz[3 * kMaxFragment];
  AmEl atoms[kMaxFragment];
  int offs[2 * kMaxFragment], sizes[2 * kMaxFragment];
};

Fragment fragment(const int* list, int k, const double* coords, const AmEl* atoms, const int* oo, const int* ov) {
  Fragment f;
  f.k = k;
  for (int p = 0; p < k; ++p) {
    const int a = list[p];
    for (int x = 0; x < 3; ++x) f.xyz[3 * p + x] = coords[3 * a + x];
    f.atoms[p] = atoms[a];
    f.offs[p] = oo[a];
    f.offs[k + p] = ov[a];
    f.sizes[p] = amd::get_i(atoms[a], amd::kNo);
    f.sizes[k + p] = amd::get_i(atoms[a], amd::kNv);
  }
  return f;
}

// Visits every fragment of sizes first .. order, level by level (the last
// atom outermost), with its weight.
template <class Visit>
void for_fragments(int N, int order, int first, const double* c, Visit visit) {
  int l[kMaxFragment];
  const int top = order < 1 ? 1 : order;
  if (first <= 1)
    for (l[0] = 0; l[0] < N; ++l[0]) visit(l, 1, c[0]);
  if (top >= 2 && first <= 2)
    for (l[1] = 1; l[1] < N; ++l[1])
      for (l[0] = 0; l[0] < l[1]; ++l[0]) visit(l, 2, c[1]);
  if (top >= 3)
    for (l[2] = 2; l[2] < N; ++l[2])
      for (l[1] = 1; l[1] < l[2]; ++l[1])
        for (l[0] = 0; l[0] < l[1]; ++l[0]) visit(l, 3, c[2]);
  if (top >= 4)
    for (l[3] = 3; l[3] < N; ++l[3])
      for (l[2] = 2; l[2] < l[3]; ++l[2])
        for (l[1] = 1; l[1] < l[2]; ++l[1])
          for (l[0] = 0; l[0] < l[1]; ++l[0]) visit(l, 4, c[3]);
}

// Molecular offsets of every atom's o and v groups.
void group_offsets(int* oo, int* ov, const AmEl* atoms, int N) {
  int at = 0;
  for (int a = 0; a < N; ++a) oo[a] = at, at += amd::get_i(atoms[a], amd::kNo);
  for (int a = 0; a < N; ++a) ov[a] = at, at += amd::get_i(atoms[a], amd::kNv);
}

// The index map of g groups (the arena block it returns holds nf ints).
int* index_map(const int* offs, const int* sizes, int g, int* nf) {
  int n = 0;
  for (int q = 0; q < g; ++q) n += sizes[q];
  int* map = arena_alloc<int>(n > 0 ? n : 1);
  int t = 0;
  for (int q = 0; q < g; ++q)
    for (int i = 0; i < sizes[q]; ++i) map[t++] = offs[q] + i;
  *nf = n;
  return map;
}

int half(const int* sizes, int k, int from) {
  int n = 0;
  for (int p = 0; p < k; ++p) n += sizes[from + p];
  return n;
}

}  // namespace

void am_D0n(double* d, const AmEl* atoms, int natom, int n) {
  clear(d, n, 0.0);
  int at = 0;
  for (int a = 0; a < natom; ++a) {
    am_d0i(d + at, atoms[a]);
    at += amd::get_i(atoms[a], amd::kNo);
  }
}

void am_d0n(double* d, const int* Z, const unsigned char* amdata, int natom) {
  int at = 0;
  for (int a = 0; a < natom; ++a) {
    const int slot = Z[a] >= 0 && Z[a] <= amd::kMaxZ ? amd::get_i(amdata, amd::kSlot + 4 * Z[a]) : -1;
    if (slot < 0 || slot >= amd::kMaxSlots) stopf(" AM reference occupations: element Z=%d is not in am_data\n", Z[a]);
    const AmEl e = amdata + amd::element(slot);
    am_d0i(d + at, e);
    const int L = amd::get_i(e, amd::kL);
    at += (L + 1) * (L + 1);
  }
}

void am_addv2(double* M, const double* Mf, const int* offs, const int* sizes, int g, double w) {
  int nf;
  int* map = index_map(offs, sizes, g, &nf);
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) M[packed_index(map[i], map[j])] += w * Mf[packed_index(i, j)];
  arena_free(map);
}

void am_movv2(const double* M, double* Mf, const int* offs, const int* sizes, int g) {
  int nf;
  int* map = index_map(offs, sizes, g, &nf);
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) Mf[packed_index(i, j)] = M[packed_index(map[i], map[j])];
  arena_free(map);
}

void am_addv4(double* V, const double* Vf, const int* offs, const int* sizes, int g, double w) {
  int nf;
  int* map = index_map(offs, sizes, g, &nf);
  int64_t run = 0;
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t e = packed_index(map[i], map[j]);
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) V[packed_index(e, packed_index(map[k], map[l]))] += w * Vf[run++];
    }
  arena_free(map);
}

void am_movv4(const double* V, double* Vf, const int* offs, const int* sizes, int g) {
  int nf;
  int* map = index_map(offs, sizes, g, &nf);
  int64_t run = 0;
  for (int i = 0; i < nf; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t e = packed_index(map[i], map[j]);
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) Vf[run++] = V[packed_index(e, packed_index(map[k], map[l]))];
    }
  arena_free(map);
}

void am_VSijkl(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
               const FunctionalDescriptor* xc, double w, double tol, const int* offs, const int* sizes, int k,
               int vmax, int mode) {
  const int no = half(sizes, k, 0), nv = half(sizes, k, k), nf = no + nv;
  const int64_t nh = packed_size(nf);
  double* p[4];
  const int64_t size[4] = {packed_size(nh), nh, nh, int64_t{nf} * nf};
  double* block = arena_carve(p, 4, [&](int q) { return size[q]; });
  double *Vf = p[0], *Hf = p[1], *Sf = p[2], *X = p[3];
  double Ef = 0.0;
  am_Uqq_1p(&Ef, coords, nullptr, atoms, k);
  am_Tnn_1p(Hf, coords, atoms, k, 1);
  am_Vnn_1p(Hf, coords, atoms, k, 1);
  am_Vnnnn_1p(Vf, coords, atoms, k, vmax);
  if (xc) am_V_df_1p(&Ef, Hf, Vf, coords, atoms, xc, tol, k);
  am_Snn_1p(Sf, coords, atoms, k, 1);
  am_S12_1p(X, Sf, no, nv);
  am_Vcc(Hf, X, nf);
  am_Vcccc(Vf, X, nf);
  if (mode > 0) {
    // The shift to the atoms' spherical reference densities: F = 2J(D0),
    // less K(D0) without a functional (the grid terms hold the exchange).
    double* q[3];
    double* shift = arena_carve(q, 3, [&](int) { return nh; });
    double *D0 = q[0], *J = q[1], *K = q[2];
    clear(D0, nh, 0.0);
    am_D0n(J, atoms, k, nf);  // J as scratch for the occupations
    for (int i = 0; i < no; ++i) D0[packed_index(i, i)] = 0.5 * J[i];
    if (xc) {
      am_FJn4_1p(J, D0, Vf, nf);
      scale(J, nh, 2.0);
    } else {
      am_FJKn4_1p(J, K, K, D0, D0, Vf, nf);  // J(2 D0), -K(D0)
      add(J, K, nh, 1.0);
    }
    add(Hf, J, nh, 1.0);
    Ef -= trace(J, D0, nf, kStorePacked, kStorePacked);
    arena_free(shift);
  }
  if (E) *E += w * Ef;
  if (H) am_addv2(H, Hf, offs, sizes, 2 * k, w);
  if (V) am_addv4(V, Vf, offs, sizes, 2 * k, w);
  arena_free(block);
}

void am_Vijkl_df(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* xc, double w, double tol, const int* offs, const int* sizes, int k) {
  const int nf = half(sizes, k, 0) + half(sizes, k, k);
  const int64_t nh = packed_size(nf);
  double* p[2];
  const int64_t size[2] = {H ? nh : 1, V ? packed_size(nh) : 1};
  double* block = arena_carve(p, 2, [&](int q) { return size[q]; });
  double Ef = 0.0;
  if (H) clear(p[0], nh, 0.0);
  if (V) clear(p[1], packed_size(nh), 0.0);
  am_V_df_1p(&Ef, H ? p[0] : nullptr, V ? p[1] : nullptr, coords, atoms, xc, tol, k);
  if (E) *E += w * Ef;
  if (H) am_addv2(H, p[0], offs, sizes, 2 * k, w);
  if (V) am_addv4(V, p[1], offs, sizes, 2 * k, w);
  arena_free(block);
}

void am_VSnnnn_1p(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                  const FunctionalDescriptor* xc, double tol, int N, int order, int vmax, int mode) {
  if (order > kMaxFragment) stopf(" AM fragment expansion: order %d is above %d\n", order, kMaxFragment);
  assert(mode >= 0 || xc != nullptr);
  int n = 0;
  for (int a = 0; a < N; ++a) n += amd::get_i(atoms[a], amd::kNo) + amd::get_i(atoms[a], amd::kNv);
  const int64_t nh = packed_size(n);
  if (mode >= 0) {
    if (E) *E = 0.0;
    if (H) clear(H, nh, 0.0);
    if (V) clear(V, packed_size(nh), 0.0);
  }
  double c[kMaxFragment];
  weights(c, order, N);
  int* oo = arena_alloc<int>(2 * int64_t{N});
  int* ov = oo + N;
  group_offsets(oo, ov, atoms, N);
  for_fragments(N, order, 1, c, [&](const int* list, int k, double w) {
    if (w == 0.0) return;  // adds nothing
    const Fragment f = fragment(list, k, coords, atoms, oo, ov);
    if (mode < 0)
      am_Vijkl_df(E, H, V, f.xyz, f.atoms, xc, w, tol, f.offs, f.sizes, k);
    else
      am_VSijkl(E, H, V, f.xyz, f.atoms, xc, w, tol, f.offs, f.sizes, k, vmax, mode);
  });
  arena_free(oo);
}

void am_VSxDijkl(const double* D2, const double* D4, double* Gf, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* xc, double tol, const int* offs, const int* sizes, int k, int vmax,
                 int mode) {
  const int no = half(sizes, k, 0), nv = half(sizes, k, k), nf = no + nv;
  const int64_t nh = packed_size(nf), nn = int64_t{nf} * nf;
  double* p[9];
  const int64_t size[9] = {packed_size(nh), packed_size(nh), nh, nh, nh, nh, nn, nn, packed_size(nh)};
  double* block = arena_carve(p, 9, [&](int q) { return size[q]; });
  double *D4f = p[0], *V4 = p[1], *D2f = p[2], *H = p[3], *S = p[4], *W = p[5], *X = p[6], *Y = p[7], *G4 = p[8];
  if (D2)
    am_movv2(D2, D2f, offs, sizes, 2 * k);
  else
    clear(D2f, nh, 0.0);
  if (D4)
    am_movv4(D4, D4f, offs, sizes, 2 * k);
  else
    clear(D4f, packed_size(nh), 0.0);
  if (mode > 0) {
    // d/dV' of tr(F(D0) (D2f - D0)), F = 2J - K, or 2J with a functional.
    double* q[2];
    double* shift = arena_carve(q, 2, [&](int) { return nh; });
    double *D0 = q[0], *T = q[1];
    clear(D0, nh, 0.0);
    am_D0n(T, atoms, k, nf);
    for (int i = 0; i < no; ++i) D0[packed_index(i, i)] = 0.5 * T[i];
    for (int64_t i = 0; i < nh; ++i) T[i] = D2f[i] - D0[i];
    if (xc) {
      scale(D0, nh, 2.0);
      scale(T, nh, 2.0);
      am_DJn4_1p(G4, D0, T, nf);
    } else {
      am_DJKn4_1p(G4, D0, D0, T, T, nf);
    }
    add(D4f, G4, packed_size(nh), 1.0);
    arena_free(shift);
  }
  am_Tnn_1p(H, coords, atoms, k, 1);
  am_Vnn_1p(H, coords, atoms, k, 1);
  am_Vnnnn_1p(V4, coords, atoms, k, vmax);
  if (xc) am_V_df_1p(nullptr, H, V4, coords, atoms, xc, tol, k);
  am_Snn_1p(S, coords, atoms, k, 1);
  am_S12_1p(X, S, no, nv);
  clear(Gf, 3 * int64_t{k}, 0.0);
  clear(Y, nn, 0.0);
  if (mode > 0) am_Uxqq_1p(Gf, nullptr, coords, nullptr, atoms, k);
  if (D2) {
    am_Dcc(D2f, H, X, Y, nf);
    am_TxDnn_1p(D2f, Gf, coords, atoms, k, 1);
    am_VxDnn_1p(D2f, Gf, coords, atoms, k, 1);
  }
  if (D4 || mode > 0) {
    am_Dcccc(D4f, V4, X, Y, nf);
    am_VxDnnnn_1p(D4f, Gf, coords, atoms, k, vmax);
  }
  // The energy took the grid terms of second order (V requested), so their
  // gradient takes the (back-transformed, possibly zero) four-index weights
  // always. A caller without D2 uses the fragments' V alone: the grid's
  // energy constant, which the gradient of the grid terms includes, is
  // taken out again (its gradient at zero weights).
  if (xc) {
    if (D2) {
      am_Vx_df_1p(D2f, D4f, Gf, coords, atoms, xc, tol, k);
    } else {
      double Ge[3 * kMaxFragment] = {};
      am_Vx_df_1p_constant(D4f, Gf, Ge, coords, atoms, xc, tol, k);
      add(Gf, Ge, 3 * int64_t{k}, -1.0);
    }
  }
  am_W12_1p(W, S, Y, no, nv);
  am_SxDnn_1p(W, Gf, coords, atoms, k, 1);
  arena_free(block);
}

void am_Vxijkl_df(const double* D2, const double* D4, double* Gf, const double* coords, const AmEl* atoms,
                  const FunctionalDescriptor* xc, double tol, const int* offs, const int* sizes, int k) {
  const int nf = half(sizes, k, 0) + half(sizes, k, k);
  const int64_t nh = packed_size(nf);
  double* p[2];
  const int64_t size[2] = {D2 ? nh : 1, D4 ? packed_size(nh) : 1};
  double* block = arena_carve(p, 2, [&](int q) { return size[q]; });
  if (D2) am_movv2(D2, p[0], offs, sizes, 2 * k);
  if (D4) am_movv4(D4, p[1], offs, sizes, 2 * k);
  clear(Gf, 3 * int64_t{k}, 0.0);
  am_Vx_df_1p(D2 ? p[0] : nullptr, D4 ? p[1] : nullptr, Gf, coords, atoms, xc, tol, k);
  arena_free(block);
}

void am_VSxDnnnn_1p(const double* D2, const double* D4, double* G, const double* coords, const AmEl* atoms,
                    const FunctionalDescriptor* xc, double tol, int N, int order, int vmax, int mode) {
  if (order > kMaxFragment) stopf(" AM fragment expansion: order %d is above %d\n", order, kMaxFragment);
  assert(mode >= 0 || xc != nullptr);
  if (order <= 1) return;
  double c[kMaxFragment];
  weights(c, order, N);
  int* oo = arena_alloc<int>(2 * int64_t{N});
  int* ov = oo + N;
  group_offsets(oo, ov, atoms, N);
  double Gf[3 * kMaxFragment];
  for_fragments(N, order, 2, c, [&](const int* list, int k, double w) {
    if (w == 0.0) return;
    const Fragment f = fragment(list, k, coords, atoms, oo, ov);
    if (mode < 0)
      am_Vxijkl_df(D2, D4, Gf, f.xyz, f.atoms, xc, tol, f.offs, f.sizes, k);
    else
      am_VSxDijkl(D2, D4, Gf, f.xyz, f.atoms, xc, tol, f.offs, f.sizes, k, vmax, mode);
    for (int p = 0; p < k; ++p)
      for (int x = 0; x < 3; ++x) G[3 * list[p] + x] += w * Gf[3 * p + x];
  });
  arena_free(oo);
}

}  // namespace qv
