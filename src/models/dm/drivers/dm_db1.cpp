// The density of a DDb1 state. Each pair block X is a factor of the pair's
// contributions (X^T X to the column atom, X X^T to the row atom), so with
// zero diagonal blocks the diagonal blocks of D D are the one-centre blocks
// of the state. Tested by tests/models/dm/ddb1_density_test.cpp.
#include "models/dm/drivers/dm_db1.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/density_optimisation/dm_db11.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

int64_t at(int64_t r, int64_t c) { return r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r; }

// The pairs j < i in row order with their values v (six for an 11 pair,
// two for a mixed pair: amplitude and the four-orbital atom's angle, one for
// a 00 pair) in either layout.
template <class F>
void pairs(const double* t, const int32_t* o, int n, int form, F&& f) {
  const int n1 = dm_n1(o, n);
  int h = form ? 0 : n1;
  for (int i = 1, ki = o[0] ? 1 : 0; i < n; ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, kj = 0; j < i; kj += o[j] ? 1 : 0, ++j) {
      double v[6];
      if (o[i] && o[j]) {
        if (form) {
          for (int c = 0; c < 6; ++c) v[c] = t[h + c];
          h += 6;
        } else {
          v[0] = t[h], v[1] = t[kj], v[2] = t[ki];
          for (int c = 0; c < 3; ++c) v[3 + c] = t[h + 1 + c];
          h += 4;
        }
      } else if (o[i] || o[j]) {
        v[0] = t[h];
        v[1] = form ? t[h + 1] : t[o[i] ? ki : kj];
        h += form ? 2 : 1;
      } else {
        v[0] = t[h];
        h += 1;
      }
      f(i, j, v);
    }
}

}  // namespace

void dm_Db1(double* D, const double* t, const double* B, const double* X, const int32_t* o, int n, int form,
            int blocks) {
  if (n < 1) return;
  int64_t norb = 0;
  for (int a = 0; a < n; ++a) norb += o[a] ? 4 : 1;
  for (int64_t k = 0; k < norb * (norb + 1) / 2; ++k) D[k] = 0;
  std::vector<int64_t> first(n + 1, 0);
  for (int a = 0; a < n; ++a) first[a + 1] = first[a] + (o[a] ? 4 : 1);
  pairs(t, o, n, form, [&](int i, int j, const double* v) {
    const int64_t ri = first[i], cj = first[j];
    if (o[i] && o[j]) {
      double Xb[16];
      dm_db11(Xb, v, X + 3 * j, X + 3 * i);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) D[at(ri + r, cj + c)] = Xb[4 * r + c];
    } else if (o[i] || o[j]) {
      const int s = o[i] ? j : i, f = o[i] ? i : j;
      double Xb[4];
      dm_db01(Xb, v, X + 3 * s, X + 3 * f);
      for (int r = 0; r < 4; ++r) D[o[i] ? at(ri + r, cj) : at(ri, cj + r)] = Xb[r];
    } else {
      D[at(ri, cj)] = std::fabs(v[0]);
    }
  });
  if (!blocks) return;
  for (int a = 0, off = 0; a < n; off += o[a] ? 10 : 1, ++a) {
    if (!o[a]) {
      D[at(first[a], first[a])] = B[off];
      continue;
    }
    for (int r = 0, k = 0; r < 4; ++r)
      for (int c = 0; c <= r; ++c, ++k) D[at(first[a] + r, first[a] + c)] = B[off + k];
  }
}

void dm_ob1(double* b, const double* t, const double* X, const int32_t* o, int n, int form) {
  if (n <= 1) return;
  int k = 0;
  pairs(t, o, n, form, [&](int i, int j, const double* v) {
    double s = v[0] * v[0];
    if (o[i] && o[j]) {
      double S;
      dm_sddb11(&S, v + 3, X + 3 * j, X + 3 * i);
      s += S;
    }
    b[k++] = s;
  });
}

void dm_Db1_test(const double* w, const double* t, const double* X, const int32_t* o, int norb, int n, int form,
                 int flags) {
  const int n1 = dm_n1(o, n), m = dm_nt(n, n1, form), N = n + 9 * n1;
  const int64_t P = int64_t{norb} * (norb + 1) / 2;
  double* D = arena_alloc<double>(2 * P + N + 1);
  double *Q = D + P, *Bk = Q + P;
  dm_Db1(D, t, t + m, X, o, n, form, flags);
  for (int64_t r = 0; r < norb; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double s = 0;
      for (int64_t k = 0; k < norb; ++k) s += D[at(r, k)] * D[at(k, c)];
      Q[at(r, c)] = s - (flags ? 2 * D[at(r, c)] : 0);
    }
  std::printf("D:\n");
  prmat(D, norb, 0, 0);
  std::printf("DD:\n");
  prmat(Q, norb, 0, 0);
  (form ? dm_fDDba1 : dm_fDDb1)(Bk, t, X, o, n);
  dm_fD0b1(Bk, t + m, w, o, n, flags);
  for (int a = 0, off = 0; a < n; off += o[a] ? 10 : 1, ++a) prmat(Bk + off, o[a] ? 4 : 1, 0, 0);
  arena_free(D);
}

}  // namespace qv
