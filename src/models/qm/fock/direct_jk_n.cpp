// Direct J and K: each entry's tensor is computed into one work array,
// contracted by the kernel the stored form uses and dropped, so the
// direct and stored results agree to the last bit of the contraction.
// Tests: tests/models/qm/fock/direct_sparse_jk_test.cpp.
#include "models/qm/fock/direct_jk_n.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/fock/entry_kernels.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds Fock matrices and energy gradients without storing repulsion tensors, handling one atom
// pair at a time. Walk holds the function offsets and the buffers that successive entries reuse.
// The Fock routines fill a tensor with tensor_entry and contract it at once with fj_entry or
// fk_entry. The gradient routines go the other way: dj_entry or dk_entry forms the density
// product, and gradient_entry contracts it with the tensor derivatives into G.
struct Walk {
  std::vector<int32_t> off0, off1;
  std::vector<double> T, P, W;
  Walk(const int32_t* Z, const char* qmdata, int n, const char* routine) : off0(n + 1), off1(n + 1) {
    qmk::function_offsets(off0.data(), off1.data(), Z, qmdata, n, routine);
  }
  int n0(int a) const { return off0[a + 1] - off0[a]; }
  int m1(int a) const { return off1[a + 1] - off1[a]; }
  double* tensor(const int32_t* Z, const char* qmdata, int i, int j, int term) {
    // The buffer is resized, not cleared, so values of an earlier entry can remain until
    // tensor_entry writes. The pointer holds only until the next call, which may reallocate; the
    // minimum of one double keeps it non-null for an empty entry.
    T.resize(static_cast<size_t>(std::max<int64_t>(1, qmk::entry_doubles(Z, qmdata, i, j, term))));
    return T.data();
  }
  double* product(const int32_t* Z, const char* qmdata, int i, int j, int term) {
    // Unlike tensor, this zeroes the whole buffer for each entry, so no product carries over from
    // the previous pair.
    P.assign(static_cast<size_t>(std::max<int64_t>(1, qmk::entry_doubles(Z, qmdata, i, j, term))), 0.0);
    return P.data();
  }
};

// Called by the K routines alone; the J routines look only at whether mode is zero and at its
// sign.
void check_mode(const char* routine, int mode) {
  if (mode < -1 || mode > 1) stopf("%s: mode %d (0, 1 or -1)\n", routine, mode);
}

}  // namespace

void qm_FJnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int mode,
             int n) {
  if (n <= 0) return;
  Walk w(Z, qmdata, n, "qm_FJnd");
  const int term = mode == 0 ? 0 : 1;
  for (int i = 0; i < n; ++i)
    for (int e = rs[i]; e < rs[i + 1]; ++e) {
      const int j = cols[e];
      double* T = w.tensor(Z, qmdata, i, j, term);
      qmk::tensor_entry(T, X, Z, qmdata, near_cols, near_rs, i, j, term, 1);
      // The kernel updates the blocks of both atoms, F[i] and F[j], from one entry, hence tables
      // indexed by atom. A pattern listing both (i, j) and (j, i) would count the pair twice.
      qmk::fj_entry(F, D, T, w.off0.data(), w.off1.data(), i, j, mode, w.W);
    }
}

void qm_FKnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int mode,
             int n) {
  // An empty system returns before the mode is checked, so a bad mode goes unreported here.
  if (n <= 0) return;
  check_mode("qm_FKnd", mode);
  Walk w(Z, qmdata, n, "qm_FKnd");
  const int term = mode == 0 ? 0 : 1;
  for (int i = 0; i < n; ++i)
    for (int e = rs[i]; e < rs[i + 1]; ++e) {
      const int j = cols[e];
      double* T = w.tensor(Z, qmdata, i, j, term);
      qmk::tensor_entry(T, X, Z, qmdata, near_cols, near_rs, i, j, term, 1);
      // A mixed entry stores the (i, j) block, set 0 of i by set 1 of j, and then the (j, i)
      // block. With n0(i) = 4 and m1(j) = 9 the second starts at double 36.
      const int64_t second = int64_t{w.n0(i)} * w.m1(j);
      // Only the mixed side has a second block: F when mode > 0, D when mode < 0. The other side
      // is a plain set-0 block, and (i, i) has one block, so the pointer stays null there.
      double* Fji = mode > 0 && i != j ? F[e] + second : nullptr;
      const double* Dji = mode < 0 && i != j ? D[e] + second : nullptr;
      qmk::fk_entry(F[e], Fji, D[e], Dji, T, w.off0.data(), w.off1.data(), i, j, mode, w.W);
    }
}

void qm_RxJnd(double* G, const double* const* D, const double* const* M, const double* X, const int32_t* Z,
              const char* qmdata, const int32_t* cols, const int32_t* rs, const int32_t* near_cols,
              const int32_t* near_rs, int mode, int n) {
  if (n <= 0) return;
  Walk w(Z, qmdata, n, "qm_RxJnd");
  const int term = mode == 0 ? 0 : 1;
  for (int i = 0; i < n; ++i)
    for (int e = rs[i]; e < rs[i + 1]; ++e) {
      const int j = cols[e];
      // Term 1 adds no gradient from (i, i). Term 0 keeps that entry because its one-centre tensor
      // depends on the neighbour pattern.
      if (term == 1 && j == i) continue;
      double* P = w.product(Z, qmdata, i, j, term);
      // Term 0 passes null to select the single-density product, which dj_entry weighs 1/2 for (i,
      // i) and 1 for a pair; M is not read then and may be null.
      qmk::dj_entry(D, term == 0 ? nullptr : M, P, w.off0.data(), w.off1.data(), i, j, mode, w.W);
      qmk::gradient_entry(G, P, X, Z, qmdata, near_cols, near_rs, i, j, term, 1);
    }
}

void qm_RxKnd(double* G, const double* const* D, const double* const* M, const double* X, const int32_t* Z,
              const char* qmdata, double x, const int32_t* cols, const int32_t* rs, const int32_t* near_cols,
              const int32_t* near_rs, int mode, int n) {
  if (n <= 0) return;
  check_mode("qm_RxKnd", mode);
  Walk w(Z, qmdata, n, "qm_RxKnd");
  const int term = mode == 0 ? 0 : 1;
  for (int i = 0; i < n; ++i)
    for (int e = rs[i]; e < rs[i + 1]; ++e) {
      const int j = cols[e];
      if (term == 1 && j == i) continue;
      double* P = w.product(Z, qmdata, i, j, term);
      const double* Mij = term == 1 ? M[e] : nullptr;
      // No test for i == j is needed, since term 1 has already skipped that entry and the second
      // block therefore exists.
      const double* Mji = term == 1 ? M[e] + int64_t{w.n0(i)} * w.m1(j) : nullptr;
      // The factor x enters only here, through the density product; gradient_entry is called just
      // as for J.
      qmk::dk_entry(D[e], nullptr, Mij, Mji, P, w.off0.data(), w.off1.data(), i, j, mode, x, w.W);
      qmk::gradient_entry(G, P, X, Z, qmdata, near_cols, near_rs, i, j, term, 1);
    }
}

}  // namespace qv
