// Fit coefficients of the training molecules in the settled fit functions.
//
// mdf_do_1p: the fit d = A^-1 v moved along A^-1 s, the direction that
// changes the charge s.d at the least cost in the metric, until it carries
// exactly N electrons.
//
// Tests: tests/molbf/fit_evaluation_test.cpp (the Lagrange conditions of the
// constrained fit, the per-molecule sums against mdf_FJ_1p).
#include "molbf/fit_evaluation.hpp"

#include <cmath>
#include <vector>

#include "molbf/fit_errors.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Counts the functions of one molecule, each shell l weighted by its 2l+1 components. An atom with
// L = 1 and counts {3, 2} gives 3 + 3*2 = 9, and an element with L = -1 adds nothing. A null more
// counts as zero; otherwise it is added shell by shell, as c and o are.
int64_t functions_of(const int32_t* elements, int natoms, const int32_t* const* counts, const int32_t* L,
                     const int32_t* const* more) {
  int64_t k = 0;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    for (int l = 0; l <= L[z]; ++l) k += int64_t{2 * l + 1} * (counts[z][l] + (more != nullptr ? more[z][l] : 0));
  }
  return k;
}

}  // namespace

void mdf_eval(double* errors, double** X, const double* const* C0, double** const* C, double** const* sdf,
              const double* const* a, const double* const* v, const int32_t* const* elements, const int32_t* Nq,
              const int32_t* electrons, const int32_t* owners, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int K) {
  int64_t total = 0;
  // Four columns per molecule: the density fit and the three polarisation fits. Every molecule is
  // counted, owned or not, so the block has the same layout on all processes and can be summed as
  // one array.
  for (int i = 0; i < K; ++i) total += 4 * functions_of(elements[i], Nq[i], c, L, o);
  double* block = arena_alloc<double>(total > 0 ? total : 1);
  // Slots of molecules owned elsewhere must stay zero, or the sums below would pick up stray
  // values.
  for (int64_t j = 0; j < total; ++j) block[j] = 0.0;
  for (int i = 0; i < 2 * K; ++i) errors[i] = 0.0;
  int64_t at = 0;
  for (int i = 0; i < K; ++i) {
    X[i] = block + at;
    if (owners[i] == Iproc)
      mdf_FJ_1p(errors + 2 * i, X[i], C0, C, sdf, a[i], v[i], elements[i], L, n, c, o, Nq[i], electrons[i]);
    // The offset advances for unowned molecules too, keeping X[i] at the same place everywhere.
    at += 4 * functions_of(elements[i], Nq[i], c, L, o);
  }
  // The caller frees X[0], so X needs room for one pointer even when K is 0.
  if (K < 1) X[0] = block;
  mpi_message(errors, 2 * int64_t{K}, kMsgDouble, 0, '+');
  mpi_message(block, total, kMsgDouble, 0, '+');
}

// The blocks are overwritten with their contracted form, so a second call would read contracted
// data as primitive.
void mdf_Vo(double* const* a, double* const* w, double* const* v, double* const* s, const double* const* C0,
            double** const* C, const int32_t* const* elements, const int32_t* Nq, const int32_t* L,
            const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* owners, int K,
            int mode) {
  for (int i = 0; i < K; ++i)
    if (owners[i] == Iproc) mdf_Vo_1p(a[i], w[i], v[i], s[i], C0, C, elements[i], L, n, c, o, Nq[i], mode);
}

void mdf_do_1p(double* d, const double* A, const double* v, const double* s, int m, double N) {
  const int64_t mm = m, np = mm * (mm + 1) / 2;
  // Packed copy of A, eigenvectors, eigenvalues and t; the extra element keeps the request above
  // zero for m = 0.
  double* work = arena_alloc<double>(np + mm * mm + 2 * mm + 1);
  double* Ap = work;
  double* U = Ap + np;
  double* lam = U + mm * mm;
  double* t = lam + mm;
  for (int64_t i = 0; i < np; ++i) Ap[i] = A[i];
  diagm(Ap, U, lam, m);
  // d = A^-1 v and t = A^-1 s through the eigenpairs.
  for (int64_t i = 0; i < mm; ++i) d[i] = t[i] = 0.0;
  for (int64_t k = 0; k < mm; ++k) {
    const double* u = U + k * mm;
    double pv = 0.0, ps = 0.0;
    for (int64_t i = 0; i < mm; ++i) pv += u[i] * v[i], ps += u[i] * s[i];
    const double f = 1.0 / std::fabs(lam[k]);
    for (int64_t i = 0; i < mm; ++i) d[i] += f * pv * u[i], t[i] += f * ps * u[i];
  }
  double sd = 0.0, st = 0.0;
  for (int64_t i = 0; i < mm; ++i) sd += s[i] * d[i], st += s[i] * t[i];
  // With A the 2x2 identity, v = (1, 2), s = (1, 1) and N = 4: sd = 3, st = 2, shift = 0.5, and d
  // becomes (1.5, 2.5), which carries 4.
  const double shift = (N - sd) / st;
  for (int64_t i = 0; i < mm; ++i) d[i] += shift * t[i];
  arena_free(work);
}

void mdf_do(double** d, const double* const* a, const double* const* v, const double* const* s,
            const int32_t* const* elements, const int32_t* Nq, const int32_t* electrons, const int32_t* owners,
            const int32_t* const* counts, const int32_t* L, int K) {
  int64_t total = 0;
  // Only owned molecules take space here, since nothing is summed across processes. counts must
  // already hold all contracted functions per shell, as no second table is added.
  for (int i = 0; i < K; ++i)
    if (owners[i] == Iproc) total += functions_of(elements[i], Nq[i], counts, L, nullptr);
  double* block = arena_alloc<double>(total > 0 ? total : 1);
  int64_t at = 0;
  for (int i = 0; i < K; ++i) {
    d[i] = nullptr;
    if (owners[i] != Iproc) continue;
    const int64_t k = functions_of(elements[i], Nq[i], counts, L, nullptr);
    d[i] = block + at;
    mdf_do_1p(d[i], a[i], v[i], s[i], static_cast<int>(k), electrons[i]);
    at += k;
  }
  // d[0] is also null when molecule 0 belongs to another process: with owners {1, 0}, process 0
  // holds the block through d[1] and returns from the loop.
  if (K > 0 && d[0] == nullptr) {
    for (int i = 0; i < K; ++i)
      if (d[i] != nullptr) return;
    d[0] = block;  // nothing owned: the empty block still has a holder
  }
}

}  // namespace qv
