// Layout of the BM parameter block: the sections follow the header in a
// fixed order, so their addresses follow from K alone.
#include "models/bm/bm_data.hpp"

#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

// The factors are section entries in bytes: 416 is 50 doubles per element plus the 16 bytes of an
// n row, and 200 is the 25 doubles of ob, eb and ub. For K = 1, np = 1 and the size is 120 + 504 +
// 248 = 872.
int64_t bm_size(int64_t K) {
  const int64_t np = K * (K + 1) / 2;
  return 120 + K * (416 + 56 * np + 32 * K * K) + np * (200 + 48 * K * K);
}

void bm_pmem(BmData* b) {
  const int64_t K = b->K, np = K * (K + 1) / 2;
  const int64_t size = K >= 0 ? bm_size(K) : -1;
  if (size != b->size) stopf("nd=%d!=%lld\n", b->size, static_cast<long long>(size));
  double* p = reinterpret_cast<double*>(reinterpret_cast<char*>(b) + sizeof(BmData));
  // Each call claims the next section, so the order of the calls below is the layout and has to
  // agree with bm_size.
  auto take = [&p](int64_t count) {
    double* at = p;
    p += count;
    return at;
  };
  b->ea = take(kBmEa * K);
  b->ac = take(kBmAc * K);
  b->az = take(kBmAz * K);
  b->ua = take(kBmUa * K);
  b->oa = take(kBmOa * K);
  b->ob = take(kBmOb * np);
  b->eb = take(kBmEb * np);
  b->ub = take(kBmUb * np);
  b->ec = take(kBmEc * K * np);
  b->ey = take(kBmEy * K * K * K);
  b->ez = take(kBmEz * K * K * np);
  // The int32 rows come last, which keeps the double sections before them contiguous.
  b->n = reinterpret_cast<int32_t*>(p);
}

BmData* bm_pset(int K) {
  const int64_t size = bm_size(K);
  auto* b = static_cast<BmData*>(memm(nullptr, static_cast<uint64_t>(size), 1));
  std::memset(b, 0, static_cast<size_t>(size));
  b->K = K;
  b->size = static_cast<int32_t>(size);
  bm_pmem(b);
  return b;
}

int bm_iq(const BmData* b, int Z) {
  for (int e = 0; e < b->K; ++e)
    if (bm_nrow(b, e)[0] == Z) return e;
  return -1;
}

}  // namespace qv
