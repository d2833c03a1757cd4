// The DM parameter block: its size, creation, relocation and the lookups of
// elements and types by key. The addresses of a copy are rebuilt from the
// counts of its header alone, so a byte copy of the block anywhere (a
// record, a broadcast) becomes usable by one call of dm_pmem; a header whose
// size disagrees with its counts is refused, since every section address
// would then point into the wrong bytes.
#include "models/dm/electronic/dm_data.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

int64_t dm_psize(int64_t N, int64_t T, int64_t K, int64_t L) {
  if (N < 0 || T < 0 || K < 0 || L < 0) return -1;
  const int64_t P = N * (N + 1) / 2;
  return 256 + 56 * T + 96 * T * T + 464 * N + 248 * N * N + 112 * P + 20 * K + 4 * L;
}

DmData* dm_pset(int nelem, int ntype, int npat, int ncode) {
  const int64_t nd = dm_psize(nelem, ntype, npat, ncode);
  if (nd < 0 || nd > INT32_MAX)
    stopf(" DM: no parameter block for %d elements, %d types, %d patterns, %d codes\n", nelem, ntype, npat, ncode);
  auto* b = static_cast<DmData*>(memm(nullptr, static_cast<uint64_t>(nd), 1));
  std::memset(b, 0, static_cast<size_t>(nd));
  b->nelem = nelem;
  b->ntype = ntype;
  b->npat = npat;
  b->ncode = ncode;
  b->nd = static_cast<int32_t>(nd);
  dm_pmem(b);
  return b;
}

void dm_pmem(DmData* b) {
  const int64_t N = b->nelem, T = b->ntype, K = b->npat, L = b->ncode, P = N * (N + 1) / 2;
  const int64_t size = dm_psize(N, T, K, L);
  if (size != b->nd) {
    std::printf("nd=%d!=%lld\n", b->nd, static_cast<long long>(size));
    stop();
  }
  char* at = reinterpret_cast<char*>(b) + sizeof(DmData);
  auto take = [&at](int64_t bytes) {
    char* p = at;
    at += bytes;
    return p;
  };
  constexpr int64_t d = sizeof(double);
  b->un = reinterpret_cast<double*>(take(kDmUn * d * T));
  b->oa = reinterpret_cast<double*>(take(kDmOa * d * N));
  b->sa = reinterpret_cast<double*>(take(kDmSa * d * N));
  b->ea = reinterpret_cast<double*>(take(kDmEa * d * N));
  b->ua = reinterpret_cast<double*>(take(kDmUa * d * N));
  b->va = reinterpret_cast<double*>(take(kDmVa * d * N));
  b->qa = reinterpret_cast<double*>(take(kDmQa * d * N));
  b->za = reinterpret_cast<double*>(take(kDmZa * d * N));
  b->ub = reinterpret_cast<double*>(take(kDmUb * d * N * N));
  b->qb = reinterpret_cast<double*>(take(kDmQb * d * N * N));
  b->vb = reinterpret_cast<double*>(take(kDmVb * d * N * N));
  b->ob = reinterpret_cast<double*>(take(kDmOb * d * P));
  b->eb = reinterpret_cast<double*>(take(kDmEb * d * P));
  b->zb = reinterpret_cast<double*>(take(kDmZb * d * T * T));
  b->ra = reinterpret_cast<double*>(take(d * N));
  b->rb = reinterpret_cast<double*>(take(d * P));
  b->n = reinterpret_cast<DmElement*>(take(static_cast<int64_t>(sizeof(DmElement)) * N));
  b->t = reinterpret_cast<DmType*>(take(static_cast<int64_t>(sizeof(DmType)) * T));
  b->k = reinterpret_cast<TypePattern*>(take(static_cast<int64_t>(sizeof(TypePattern)) * K));
  auto* pool = reinterpret_cast<int32_t*>(at);
  // The patterns lie in the pool in entry order, count + 1 ints each.
  int64_t used = 0;
  for (int64_t i = 0; i < K; ++i) {
    TypePattern& p = b->k[i];
    if (p.count < 0 || used + p.count + 1 > K + L) {
      std::printf(" DM: typing pattern %lld of %d codes does not fit the pool of %lld\n", static_cast<long long>(i + 1),
                  p.count, static_cast<long long>(K + L));
      stop();
    }
    p.codes = pool + used;
    used += p.count + 1;
  }
}

int dm_iq(const DmData* b, int z) {
  for (int e = 0; e < b->nelem; ++e)
    if (b->n[e].z == z) return e;
  return -1;
}

int dm_iqs(const DmData* b, const char* name, int z) {
  for (int t = 0; t < b->ntype; ++t)
    if (std::strncmp(b->t[t].name, name, kDmTypeName - 1) == 0 && (z <= 0 || b->t[t].z == z)) return t;
  return -1;
}

void dm_rba(double* rb, const double* ra, int nelem) {
  for (int i = 0; i < nelem; ++i)
    for (int j = 0; j <= i; ++j) {
      double& r = rb[dm_pair(i, j)];
      if (r < 0 || std::isnan(r)) r = ra[i] > 0 && ra[j] > 0 ? (ra[j] + ra[i]) * 0.5 : 0;
    }
}

}  // namespace qv
