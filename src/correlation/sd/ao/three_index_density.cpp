// YnnnoI: the density slices of a batch go to every process (each packed
// matrix broadcast by the owner of its slice), are doubled and laid out by
// shell triples with the batch's slots adjacent (nnnmat: the doubling and
// the halved values of coinciding shells give both orders of la si), meet
// this process's stored quartets (mVPo, no threshold) and the results are
// summed onto the master, which adds them into the columns of R. A batch of
// no slot stops the run naming the memory one slot needs.
//
// Tests: tests/correlation/sd/pair_exchange_test.cpp (water: against the
// sum over the full four-index array, adjacent ranges, accumulation, one
// slot per batch, no orbital; 1, 2, 3 and 5 processes).
#include "correlation/sd/ao/three_index_density.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void mVPo(const double* v, double* RA, double* RB, double* RC, double* RD, const double* KA, const double* KB,
          const double* KC, const double* KD, int nA, int nB, int nC, int nD, int u) {
  if (nA <= 0 || nB <= 0 || nC <= 0 || nD <= 0) return;
  const int64_t U = u;
  for (int d = 0; d < nD; ++d)
    for (int c = 0; c < nC; ++c)
      for (int b = 0; b < nB; ++b)
        for (int a = 0; a < nA; ++a) {
          const double x = v[a + int64_t{nA} * (b + int64_t{nB} * (c + int64_t{nC} * d))];
          const double* ka = KA + U * (a + int64_t{nA} * (c + int64_t{nC} * d));
          const double* kb = KB + U * (b + int64_t{nB} * (c + int64_t{nC} * d));
          const double* kc = KC + U * (c + int64_t{nC} * (a + int64_t{nA} * b));
          const double* kd = KD + U * (d + int64_t{nD} * (a + int64_t{nA} * b));
          double* ra = RA + U * a;
          double* rb = RB + U * b;
          double* rc = RC + U * c;
          double* rd = RD + U * d;
          for (int64_t t = 0; t < U; ++t) {
            rb[t] += x * ka[t];
            ra[t] += x * kb[t];
            rd[t] += x * kc[t];
            rc[t] += x * kd[t];
          }
        }
}

void YnnnoI(const char* P, const char* V, const char* R, int N, int off, int ns) {
  const int64_t n = N, npk = packed_size(n);
  RecordShells sh = read_record_shells(V, N);
  if (ns <= 0) {
    arena_free(sh.starts);
    return;
  }
  const int nsh = sh.ns;
  int32_t* sizes = arena_alloc<int32_t>(nsh);
  int64_t* T = arena_alloc<int64_t>(int64_t{nsh} * packed_size(nsh) + 1);
  nnnind(T, sizes, sh.starts, nsh);
  const int64_t W = block_record::chunk_words(sh.largest);
  double* chunk = arena_alloc<double>(W);
  const int64_t Gsz = T[int64_t{nsh} * packed_size(nsh)];

  // The master's batch, on every process.
  uint64_t free = 0;
  memm(&free, 0, 'm');
  const int64_t fixed = n * ns + std::max<int64_t>(n * ns, npk);
  int64_t u = std::min<int64_t>((static_cast<int64_t>(free / 8) - fixed) / std::max<int64_t>(Gsz, 1), ns);
  mpi_message(&u, 1, kMsgInt64, 0, 'b');
  if (u <= 0)
    stopf("\n YnnnoI: one orbital needs %lld bytes of free memory, %llu free. Raise \"memory\" in $system.\n",
          static_cast<long long>(8 * (Gsz + fixed)), static_cast<unsigned long long>(free));

  double* K = arena_alloc<double>(Gsz * u + n * u + std::max<int64_t>(n * u, npk));
  double* res = K + Gsz * u;
  double* scratch = res + n * u;
  const int32_t* start = sh.starts;
  auto block = [&](int S, int hi, int lo) { return K + u * T[(packed_size(hi) + lo) * nsh + S]; };
  for (int64_t s0 = 0; s0 < ns; s0 += u) {
    const int nb = static_cast<int>(std::min<int64_t>(u, ns - s0));
    // Slots beyond nb of the last batch stay unused.
    clear(res, n * u, 0.0);
    for (int b = 0; b < nb; ++b) {
      const int64_t s = s0 + b;
      const int owner = rsd_slice_owner(s);
      for (int nu = 0; nu < N; ++nu) {
        if (rsd_owns(s)) disk_read(P, 8 * (rsd_slice_slot(s) * n + nu) * npk, scratch, 8 * npk);
        mpi_message(scratch, npk, kMsgDouble, owner, 'b');
        scale(scratch, npk, 2.0);
        nnnmat(scratch, K, start, T, nu, b, nsh, static_cast<int>(u), 1);
      }
    }
    walk_quadruples(V, sh, sizes, chunk, W, false, [&](double* v, int i, int j, int k, int l) {
      mVPo(v, res + u * start[i], res + u * start[j], res + u * start[k], res + u * start[l], block(i, l, k),
           block(j, l, k), block(k, j, i), block(l, j, i), sizes[i], sizes[j], sizes[k], sizes[l],
           static_cast<int>(u));
    });
    nomat(scratch, res, start, nsh, static_cast<int>(u), 0);
    mpi_message(scratch, n * nb, kMsgDouble, 0, '+');
    if (master) {
      double* old = res;  // the blocked results are no longer needed
      disk_read(R, 8 * n * (off + s0), old, 8 * n * nb);
      add(old, scratch, n * nb, 1.0);
      disk_write(R, 8 * n * (off + s0), old, 8 * n * nb);
    }
  }
  arena_free(K);
  arena_free(chunk);
  arena_free(T);
  arena_free(sizes);
  arena_free(sh.starts);
}

}  // namespace qv
