// String counts, colex address table and block layout of the determinant CI.
// An alpha string of level k has k holes among orbitals 0 .. Na-1 and k
// particles among Na .. n-1 (particle p is orbital Na + p); a set's address is
// the sum over its ascending members c_j of C(c_j, j+1). Inside block (ia, ib)
// the determinant (ah, ap, bh, bp) sits at ap + Pa (bp + Pb (ah + Ha bh)).
// Counts are formed in 64 bits and a space too large for 32-bit positions is
// refused here, once, for every driver (the tests check the example spaces).
#include "correlation/determinant_ci/string_space.hpp"

#include <algorithm>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

void binom(int32_t* table, int ncols, int nrows) {
  if (ncols <= 0) return;
  for (int x = 0; x < ncols; ++x) table[x] = x;
  for (int r = 1; r < nrows; ++r)
    for (int x = 0; x < ncols; ++x)
      table[r * ncols + x] = x <= r ? 0 : static_cast<int32_t>(int64_t{table[(r - 1) * ncols + x]} * (x - r) / (r + 1));
}

bool next_colex(int* c, int k, int bound) {
  for (int j = 0; j < k; ++j) {
    const int up = j + 1 < k ? c[j + 1] : bound;
    if (c[j] + 1 < up) {
      ++c[j];
      for (int i = 0; i < j; ++i) c[i] = i;
      return true;
    }
  }
  return false;
}

int32_t ncomb(int m, int k) {
  if (k < 0) return 0;
  int64_t r = 1;
  for (int i = 0; i < k; ++i) r = r * (m - i) / (i + 1);
  return static_cast<int32_t>(r);
}

namespace {

int64_t strings(int N, int n, int k) { return int64_t{ncomb(N, k)} * ncomb(n - N, k); }

// NK and MT in 64 bits; past 2^31 only a value that says so (the sums
// would overflow even 64 bits for the spaces a user might ask for).
void sizes(int Na, int Nb, int n, int K, int64_t* NK, int64_t* MT) {
  constexpr int64_t kTooLarge = int64_t{1} << 40;
  *NK = 0;
  *MT = 1;
  for (int L = 0; L <= K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int64_t a = strings(Na, n, L - ib), b = strings(Nb, n, ib);
      const int64_t s = static_cast<double>(a) * static_cast<double>(b) >= static_cast<double>(kTooLarge) ? kTooLarge
                                                                                                       : a * b;
      *NK = std::min(*NK + s, kTooLarge);
      *MT = std::max(*MT, s);
    }
}

}  // namespace

void ciNT_size(int Na, int Nb, int n, int K, int64_t* NK, int32_t* MT) {
  if (K < 0) {
    *NK = 1;
    *MT = 1;
    return;
  }
  int64_t nk = 0, mt = 0;
  sizes(Na, Nb, n, K, &nk, &mt);
  const bool fits = nk <= INT32_MAX && mt <= INT32_MAX;
  *NK = fits ? nk : -1;
  *MT = fits ? static_cast<int32_t>(mt) : -1;
}

CiBlockTable ciNT(int Na, int Nb, int n, int K) {
  CiBlockTable t;
  t.K = std::max(K, 0);
  int64_t nk = 0, mt = 0;
  sizes(Na, Nb, n, t.K, &nk, &mt);
  if (nk > INT32_MAX || mt > INT32_MAX)
    stopf(" determinant CI: %d alpha and %d beta electrons in %d orbitals to level %d give more determinants"
          " than 32-bit positions hold\n",
          Na, Nb, n, K);
  if (Na > 64 || Nb > 64)
    stopf(" determinant CI: %d alpha and %d beta electrons, more than the 64 of either spin strings hold\n", Na, Nb);
  const int k1 = t.K + 1;
  t.base = arena_alloc<int32_t>(int64_t{k1} * k1 + 3 * (t.K + 3));
  std::fill(t.base, t.base + int64_t{k1} * k1 + 3 * (t.K + 3), 0);
  // NT[0..K], 0, 0, NTa[0..K], 0, 0, NTb[0..K], 0, 0, offsets: NTa[-2..-1] are
  // NT's two zeros, NTa[K+1..K+2] are NTb[-2..-1].
  t.NT = t.base;
  t.NTa = t.NT + t.K + 3;
  t.NTb = t.NTa + t.K + 3;
  t.blockOffset = t.NTb + t.K + 3;
  for (int k = 0; k <= t.K; ++k) {
    t.NTa[k] = static_cast<int32_t>(strings(Na, n, k));
    t.NTb[k] = static_cast<int32_t>(strings(Nb, n, k));
  }
  int64_t at = 0;
  for (int L = 0; L <= t.K; ++L) {
    int64_t level = 0;
    for (int ib = 0; ib <= L; ++ib) {
      t.blockOffset[(L - ib) + k1 * ib] = static_cast<int32_t>(at);
      const int64_t s = int64_t{t.NTa[L - ib]} * t.NTb[ib];
      at += s;
      level += s;
    }
    t.NT[L] = static_cast<int32_t>(level);
  }
  t.NK = nk;
  t.MT = static_cast<int32_t>(mt);
  return t;
}

}  // namespace qv
