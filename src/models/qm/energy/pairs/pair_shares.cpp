// Pair shares and block sizes. Both owners of a cross pair walk the same
// pairs in the same order (rows, then columns, ascending), so a counter per
// other process numbers their common pairs alike on both sides without a
// message: the even ones go to the higher process, the odd ones to the
// lower.
// Tests: tests/models/qm/energy/pair_shares_test.cpp.
#include "models/qm/energy/pairs/pair_shares.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSmallestRadius = 0.5;

int count(const int32_t* o, int i) { return o ? o[i + 1] - o[i] : 0; }

// Stores the running start in P[k] and returns the new total.
int64_t place(double** P, int k, int64_t at, int64_t size) {
  if (P) P[k] = P[0] + at;
  return at + size;
}

int checked(int64_t total, const char* routine) {
  if (total > INT32_MAX) stopf("%s: %lld doubles exceed 31 bits\n", routine, static_cast<long long>(total));
  return static_cast<int>(total);
}

}  // namespace

int qm_r0n(double* R, const int32_t* Z, const char* qmdata, int n) {
  for (int i = 0; i < n; ++i) {
    const int t = qmp::type_of(qmdata, Z[i]);
    if (t < 0) stopf("qm_r0n: element Z = %d has no type in the parameter set\n", Z[i]);
    R[i] = qmp::getd(qmp::getp(qmdata, qmp::kind::r0), 8 * t);
    if (R[i] < kSmallestRadius) return -1;
  }
  return 0;
}

void qm_r0n_stop(const char* word, const int32_t* Z, const char* qmdata, int n) {
  for (int i = 0; i < n; ++i) {
    const double r = qmp::getd(qmp::getp(qmdata, qmp::kind::r0), 8 * qmp::type_of(qmdata, Z[i]));
    if (r < kSmallestRadius)
      stopf("%s: element Z = %d has radius r0 = %g bohr, below %g\n", word, Z[i], r, kSmallestRadius);
  }
  stopf("%s: an atom radius is below %g bohr\n", word, kSmallestRadius);
}

int qm_kvrrp(int32_t* cols, int32_t* rows, const int32_t* owner, const int32_t* near_cols, const int32_t* near_proc,
             const int32_t* near_rows, int n, int m, int p) {
  std::vector<int32_t> counter(m > 0 ? m : 1, 0), mark(n > 0 ? n : 1, -1);
  int total = 0;
  for (int i = 0; i < n; ++i) {
    rows[i] = total;
    if (near_cols)
      for (int e = near_rows[i]; e < near_rows[i + 1]; ++e) mark[near_cols[e]] = near_proc ? near_proc[e] : m;
    for (int j = 0; j <= i; ++j) {
      bool take = false;
      if (mark[j] >= 0) {
        take = mark[j] == p;
      } else if (owner[i] == p && owner[j] == p) {
        take = true;
      } else if (owner[i] == p || owner[j] == p) {
        const int q = owner[i] == p ? owner[j] : owner[i];
        const int c = counter[q]++;
        take = ((c & 1) != 0) == (p < q);
      }
      if (take) {
        if (cols) cols[total] = j;
        ++total;
      }
    }
    if (near_cols)
      for (int e = near_rows[i]; e < near_rows[i + 1]; ++e) mark[near_cols[e]] = -1;
  }
  rows[n] = total;
  return total;
}

int qm_bnn(double** P, const int32_t* A, const int32_t* B, const int32_t* cols, const int32_t* rows, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i)
    for (int k = rows[i]; k < rows[i + 1]; ++k) {
      const int j = cols[k];
      const int64_t ti = packed_size(count(A, i)), tj = packed_size(count(A, j));
      int64_t size;
      if (!B)
        size = j == i ? packed_size(ti) : ti * tj;
      else if (j == i)
        size = ti * count(A, i) * count(B, i);
      else
        size = ti * count(A, j) * count(B, j) + tj * count(A, i) * count(B, i);
      at = place(P, k, at, size);
    }
  return checked(at, "qm_bnn");
}

int qm_b0nn(double** P, const int32_t* A, const int32_t* B, const int32_t* owner, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t t = packed_size(count(A, i));
    const int64_t size = owner[i] != Iproc ? 0 : B ? t * count(A, i) * count(B, i) : packed_size(t);
    at = place(P, i, at, size);
  }
  return checked(at, "qm_b0nn");
}

}  // namespace qv
