// Routines of the orbital-coefficient tests.
// Tests: tests/models/qm/density_models/coefficient_routines_test.cpp.
#include "models/qm/density_models/coefficient_routines.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/block_transform.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {
namespace {

// Element (i, j) of a symmetric packed matrix in either index order: (1, 3) is read as (3, 1), at
// 6 + 1 = 7.
double at(const double* F, int i, int j) { return i >= j ? F[packed_size(i) + j] : F[packed_size(j) + i]; }

}  // namespace

void qm_t_Fmm_diag0(const double* F, double* e, double* C, const int32_t* g, int G) {
  // C and e advance differently: groups of 2 and 3 functions put the second block at C + 4 but its
  // eigenvalues at e + 2. An empty group takes no room in either.
  int64_t c = 0;
  for (int i = 0; i < G; ++i) {
    const int o = g[i], k = g[i + 1] - g[i];
    if (k <= 0) continue;
    std::vector<double> B(packed_size(k));
    for (int r = 0; r < k; ++r)
      for (int s = 0; s <= r; ++s) B[packed_size(r) + s] = at(F, o + r, o + s);
    jacdiag(B.data(), C + c, e + o, k, 0);
    c += int64_t{k} * k;
  }
}

// The list may be in any order, so this also permutes a matrix. S must not overlap F, because
// elements already written could be read again as input.
void qm_t_Fii(double* S, const double* F, const int32_t* idx, int m) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) S[packed_size(i) + j] = at(F, idx[i], idx[j]);
}

void qm_t_Fmm(double* S, const double* F, const int32_t* offsets, const int32_t* la, int m) {
  std::vector<int32_t> idx;
  for (int k = 0; k < m; ++k)
    for (int f = offsets[la[k]]; f < offsets[la[k] + 1]; ++f) idx.push_back(f);
  qm_t_Fii(S, F, idx.data(), static_cast<int>(idx.size()));
}

// Atoms of 4, 1 and 9 functions grouped as {0, 2} and {1} give go = 0, 13, 14.
void qm_t_nm(int32_t* go, const int32_t* offsets, const int32_t* la, const int32_t* ga, int G) {
  go[0] = 0;
  for (int g = 0; g < G; ++g) {
    go[g + 1] = go[g];
    for (int k = ga[g]; k < ga[g + 1]; ++k) go[g + 1] += offsets[la[k] + 1] - offsets[la[k]];
  }
}

// Shell l of an atom starts l^2 functions after the atom does. Offsets 0, 4, 5 give sh = 0, 1, 4,
// 5 and return 3, so sh needs one entry more than the count. An atom of 5 functions would need a
// shell from 4 to 9 and gives -1.
int qm_t_mn(int32_t* sh, const int32_t* offsets, int L) {
  int count = 0;
  for (int i = 0; i < L; ++i) {
    int start = offsets[i];
    for (int l = 0; start < offsets[i + 1]; ++l) {
      sh[count++] = start;
      start = offsets[i] + (l + 1) * (l + 1);
      if (start > offsets[i + 1]) return -1;
    }
  }
  sh[count] = offsets[L];
  return count;
}

// F is reordered by atom group, taken to the group orbitals Cg, reordered by lc into the blocks
// mc, and taken to their eigenvectors Cm. Fg and Fo alternate as source and target of the
// reorderings. The atoms of la must add up to n functions, lc must list each of the n functions
// once, and mc must end at n.
void qm_t_Cm_e(const double* F, double* Cg, double* Cm, double* e, const int32_t* offsets, const int32_t* la,
               const int32_t* ga, const int32_t* lc, const int32_t* mc, int L, int G, int M, int No, int flag) {
  const int n = offsets[L], nv = n - No;
  const int64_t np = packed_size(n);
  std::vector<int32_t> go(G + 1), ie(n), tmp(n), pos(n);
  std::vector<double> Fg(np), Fo(np), Fvo(int64_t{nv} * No);
  qm_t_nm(go.data(), offsets, la, ga, G);
  qm_t_Fmm(Fg.data(), F, offsets, la, ga[G]);
  std::printf("la:\n");
  primat(la, G, 1, 0);
  std::printf("F:\n");
  prmat(F, n, 0, 0);
  prmat(Fg.data(), n, 0, 0);
  // With flag zero Cg is an input and must already hold the blocks laid out by go. The group
  // eigenvalues in e are temporary, as the blocks of mc overwrite them.
  if (flag) {
    qm_t_Fmm_diag0(Fg.data(), e, Cg, go.data(), G);
    qm_ca_print(Cg, e, go.data(), G);
  }
  qm_t_CnmFnnCnm(Fg.data(), Fg.data(), Cg, go.data(), G);
  std::printf("Fa:\n");
  prmat(Fg.data(), n, 0, 0);
  std::printf("lc:\n");
  primat(lc, n, 1, 0);
  std::printf("mc:\n");
  primat(mc, M + 1, 1, 0);
  qm_t_Fii(Fo.data(), Fg.data(), lc, n);
  std::printf("F:\n");
  prmat(Fo.data(), n, 0, 0);
  qm_t_Fmm_diag0(Fo.data(), e, Cm, mc, M);
  qm_ca_print(Cm, e, mc, M);
  for (int k = 0; k < n; ++k) ie[k] = k;
  // Just the index list is ordered: e stays in block order, and ie[p] is the orbital of rank p.
  ivsort(e, ie.data(), tmp.data(), n);
  std::printf("e:\n");
  prmat(e, n, 1, 0);
  std::printf("ie:\n");
  primat(ie.data(), n, 1, 0);
  std::printf("eo: %12.8lf ev: %12.8lf\n", e[ie[No - 1]], e[ie[No]]);
  // The inverse of ie: ie = 2, 0, 1 gives pos = 1, 2, 0, so with No = 1 the third orbital is the
  // one marked occupied.
  for (int p = 0; p < n; ++p) pos[ie[p]] = p;
  for (int k = 0; k < n; ++k) std::printf(" %3d %12.8lf\n", pos[k] < No ? 1 : 0, e[k]);
  qm_t_CnmFnnCnm(Fo.data(), Fo.data(), Cm, mc, M);
  std::printf("Fc:\n");
  prmat(Fo.data(), n, 0, 0);
  // After this reordering the first No rows are the occupied orbitals, which the virtual-occupied
  // block below relies on.
  qm_t_Fii(Fg.data(), Fo.data(), ie.data(), n);
  std::printf("Fo:\n");
  prmat(Fg.data(), n, 0, 0);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < nv; ++i) Fvo[int64_t{j} * nv + i] = at(Fg.data(), No + i, j);
  const int64_t p = iamax(Fvo.data(), int64_t{nv} * No);
  std::printf("Fvo: max = %12.8lf\n", Fvo[p]);
  prmat(Fvo.data(), nv, No, 0);
  // Column p / nv is the occupied orbital and row p % nv the virtual one; ie turns both ranks back
  // into block-order numbers, printed from 1. With nv = 3, No = 2 and p = 4 these are ie[1] + 1
  // and ie[3] + 1.
  std::printf("io = %d, iv = %d\n", ie[p / nv] + 1, ie[No + p % nv] + 1);
}

}  // namespace qv
