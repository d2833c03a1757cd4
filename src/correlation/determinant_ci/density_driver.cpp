// Densities of CI vectors in a record: every ket block with its bra blocks of
// equal and lower level through the density kernels, the reference terms
// once (ciD0), then slot s = w (new) + a (old), D = Da + Db. The kernels run on
// cleared arrays and the old content is added after the scaling, so a state
// average passes each state through the completion exactly once. For two
// different vectors the walk runs in both orders and takes the mean, and the
// reference's own terms are weighted by the vectors' overlap: the symmetric
// transition density.
#include <algorithm>

#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/density_kernels.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// One walk: bra vector's blocks against the ket vector's; returns the overlap (master).
double walk(const CiBlockTable& t, const char* civ, int bra, int ket, double* kb, double* bb, double* Da, double* Db,
            double* D2, int Na, int Nb, int n) {
  const int64_t kbase = int64_t{ket} * t.NK, bbase = int64_t{bra} * t.NK;
  double overlap = 0;
  auto read = [&](double* buf, int64_t base, int ia, int ib) {
    if (master) disk_read(civ, 8 * (base + t.at(ia, ib)), buf, 8 * t.size(ia, ib));
  };
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      const int64_t size = t.size(ia, ib);
      if (!size) continue;
      read(kb, kbase, ia, ib);
      read(bb, bbase, ia, ib);
      if (master)
        for (int64_t k = 0; k < size; ++k) overlap += kb[k] * bb[k];
      cin_D00(bb, kb, Da, Db, D2, Na, Nb, n, ia, ib);
      struct Cls {
        int da, db;
      };
      const Cls cls[] = {{-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-2, 0}, {-1, -1}, {0, -2}};
      for (int c = 0; c < 7; ++c) {
        const int ta = ia + cls[c].da, tb = ib + cls[c].db;
        if (ta < 0 || tb < 0 || ta + tb > t.K || !t.size(ta, tb)) continue;
        read(bb, bbase, ta, tb);
        switch (c) {
          case 0: cin_Db0(bb, kb, D2, Na, Nb, n, ia, ib); break;
          case 1: cin_Da0(bb, kb, D2, Na, Nb, n, ia, ib); break;
          case 2: cin_D1a(bb, kb, Da, D2, Na, Nb, n, ia, ib); break;
          case 3: cin_D1b(bb, kb, Db, D2, Na, Nb, n, ia, ib); break;
          case 4: cin_D2aa(bb, kb, D2, Na, Nb, n, ia, ib); break;
          case 5: cin_D2ab(bb, kb, D2, Na, Nb, n, ia, ib); break;
          default: cin_D2bb(bb, kb, D2, Na, Nb, n, ia, ib); break;
        }
      }
    }
  return overlap;
}

}  // namespace

void DCInI(const char* civ, const char* da, const char* db, const char* d, const char* d2, int s, double w, double a,
           int bra, int ket, int Na, int Nb, int n, int K) {
  int32_t zero = master ? (w == 0.0) : 0;
  mpi_message(&zero, 1, kMsgInt32, 0, 'b');
  if (zero) return;
  const ci::StringListScope lists;
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  const int64_t np = ci::packed_size(n), nV = ci::pair_packed_size(n);
  double *block = nullptr, *kb = nullptr, *bb = nullptr, *D = nullptr, *Da = nullptr, *Db = nullptr, *D2 = nullptr;
  if (master) {
    block = arena_alloc<double>(2 * int64_t{t.MT} + 3 * np + nV);
    kb = block;
    bb = kb + t.MT;
    D = bb + t.MT;
    Da = D + np;
    Db = Da + np;
    D2 = Db + np;
    std::fill(D, D + 3 * np + nV, 0.0);
  }
  if (bra == ket) {
    walk(t, civ, bra, ket, kb, bb, Da, Db, D2, Na, Nb, n);
    ciD0(Da, Db, D2, Na, Nb, n, 1);
  } else {
    const double overlap = walk(t, civ, bra, ket, kb, bb, Da, Db, D2, Na, Nb, n);
    walk(t, civ, ket, bra, kb, bb, Da, Db, D2, Na, Nb, n);
    if (master)
      for (int64_t k = 0; k < 2 * np + nV; ++k) Da[k] *= 0.5;  // Da, Db, D2 are contiguous
    ciD0w(Da, Db, D2, Na, Nb, n, overlap);
  }
  if (master) {
    for (int64_t k = 0; k < 2 * np + nV; ++k) Da[k] *= w;
    if (a != 0) {
      // The old slot, through the ket buffer in chunks of MT doubles.
      auto add_old = [&](const char* rec, double* x, int64_t count, int64_t slot) {
        for (int64_t c = 0; c < count; c += t.MT) {
          const int64_t len = std::min<int64_t>(t.MT, count - c);
          disk_read(rec, 8 * (slot * count + c), kb, 8 * len);
          for (int64_t k = 0; k < len; ++k) x[c + k] += a * kb[k];
        }
      };
      add_old(da, Da, np, s);
      add_old(db, Db, np, s);
      add_old(d2, D2, nV, s);
    }
    for (int64_t k = 0; k < np; ++k) D[k] = Da[k] + Db[k];
    disk_write(da, 8 * int64_t{s} * np, Da, 8 * np);
    disk_write(db, 8 * int64_t{s} * np, Db, 8 * np);
    disk_write(d, 8 * int64_t{s} * np, D, 8 * np);
    disk_write(d2, 8 * int64_t{s} * nV, D2, 8 * nV);
    arena_free(block);
  }
  arena_free(t.base);
}

}  // namespace qv
