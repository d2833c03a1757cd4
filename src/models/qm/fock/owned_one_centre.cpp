// Owned one-centre J and K: the one-centre rows of the contractions over
// stored tensors, run atom by atom on a pattern holding only (i, i), so
// the indices and factors are those of qm_FJn ... qm_DKn; qm_DJ0a adds
// where qm_DJn overwrites.
// Tests: tests/models/qm/fock/owned_one_centre_test.cpp.
#include "models/qm/fock/owned_one_centre.hpp"

#include <vector>

#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The pattern of the one entry (i, i).
struct One {
  int32_t col;
  // Row offsets stay numbered by atom although one row is filled. For n = 4 and i = 1 they are 0,
  // 0, 1, 1, 1: row 1 holds entry 0 and the other rows are empty.
  std::vector<int32_t> rs;
  One(int i, int n) : col(i), rs(n + 1) {
    for (int r = 0; r <= n; ++r) rs[r] = r > i ? 1 : 0;
  }
};

// Entry (i, i) of row i, or -1.
int diagonal(const int32_t* cols, const int32_t* rs, int i) {
  // A linear scan, so the columns of a row need not be sorted.
  for (int q = rs[i]; q < rs[i + 1]; ++q)
    if (cols[q] == i) return q;
  return -1;
}

int must(const char* routine, const int32_t* cols, const int32_t* rs, int i) {
  const int q = diagonal(cols, rs, i);
  if (q < 0) stopf("%s: no block i,i=%d,%d\n", routine, i, i);
  return q;
}

}  // namespace

void qm_FJ0a(double* const* F, const double* const* D, const double* const* R, const int32_t* off0,
             const int32_t* owner, int n) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const One p(i, n);
    // F and D are indexed by atom and go in whole. The tensor table is indexed by entry and the
    // only entry is 0, so it is shifted to make its element 0 the tensor of atom i.
    qm_FJn(F, D, &R[i], off0, nullptr, &p.col, p.rs.data(), 0, n);
  }
}

void qm_FJ1a(double* const* F, const double* const* D, const double* const* R1, const int32_t* off0,
             const int32_t* off1, const int32_t* owner, int n, int direction) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const One p(i, n);
    // Direction 0 goes on as -1, since 0 in this place selects the term-0 contraction used by
    // qm_FJ0a.
    qm_FJn(F, D, &R1[i], off0, off1, &p.col, p.rs.data(), direction >= 1 ? 1 : -1, n);
  }
}

void qm_DJ0a(const double* const* D, const double* const* D2, double* const* P, const int32_t* off0,
             const int32_t* owner, int n) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const One p(i, n);
    const int ni = off0[i + 1] - off0[i];
    // Packed pairs of packed pairs: 4 functions give 10 pairs and 55 doubles. P[i] needs at least
    // this length and must hold initialised values on entry.
    std::vector<double> add(packed_size(packed_size(ni)));
    double* a = add.data();
    qm_DJn(D, D2, &a, off0, nullptr, &p.col, p.rs.data(), 0, n);
    for (size_t q = 0; q < add.size(); ++q) P[i][q] += add[q];
  }
}

void qm_FK0a(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* cols,
             const int32_t* rs, const int32_t* owner, int n) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const int q = diagonal(cols, rs, i);
    // An owned atom without a diagonal entry is passed over here, whereas qm_FK1a and qm_DK0a go
    // through must.
    if (q < 0) continue;
    const One p(i, n);
    // F and D are indexed by entry here, so they are shifted too: block q of the caller's pattern
    // becomes entry 0 of One.
    qm_FKn(&F[q], &D[q], &R[i], off0, nullptr, &p.col, &p.col, &p.col, p.rs.data(), p.rs.data(), p.rs.data(), 0, n);
  }
}

void qm_FK1a(double* const* F, const double* const* D, const double* const* R1, const int32_t* off0,
             const int32_t* off1, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n, int direction) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const int q = must("qm_FK1a", cols, rs, i);
    const One p(i, n);
    qm_FKn(&F[q], &D[q], &R1[i], off0, off1, &p.col, &p.col, &p.col, p.rs.data(), p.rs.data(), p.rs.data(),
           direction >= 1 ? 1 : -1, n);
  }
}

void qm_DK0a(const double* const* D, const double* const* D2, double* const* P, const int32_t* off0,
             const int32_t* cols, const int32_t* rs, double x, const int32_t* owner, int n) {
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    const int q = must("qm_DK0a", cols, rs, i);
    const One p(i, n);
    // A null D2 is passed on as null; shifting it by q would hide from qm_DKn that there is no
    // second density.
    qm_DKn(&D[q], D2 ? &D2[q] : nullptr, &P[i], off0, nullptr, &p.col, x, nullptr, &p.col, p.rs.data(), nullptr,
           p.rs.data(), 0, n);
  }
}

}  // namespace qv
