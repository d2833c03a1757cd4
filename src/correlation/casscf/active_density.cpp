// Two-particle density of a CASSCF state over the integral block record, for
// the gradient: every stored value is replaced, in one streamed pass, by the
// density element at its position (formula in active_fock.hpp). A chunk of
// the record is read, the values of its blocks are replaced and the chunk is
// written back in place before the next is read; a block that runs past the
// end of a chunk is finished at the start of the next. The old values are
// never used, so the pass cannot depend on what the record held.
// The inputs are held in shell-pair blocks with all slots of one element
// adjacent (A, B, A', B', the P^tu, the G^tu), so each position reads two
// contiguous pair vectors from the six blocks its quartet touches (mDJKmc).
// Checked against the density expanded in full and the energy it contracts
// to, the kernel alone on one block against a dense contraction (casscf
// tests), and the gradient against central differences of the CASSCF energy
// (decks).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "correlation/casscf/active_fock.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

namespace br = block_record;

// Master reads the packed matrix `at` of a record, all processes get it and
// put it into slot s of the blocked interleaved array.
void slot_in(const char* name, int64_t at, double* full, double* packed, const PairBlocks& pb, int N, int64_t stride,
             int64_t s) {
  const int64_t np = packed_size(N);
  if (master) disk_read(name, 8 * at * np, packed, 8 * np);
  mpi_message(packed, np, kMsgDouble, 0, 'b');
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) {
      const double x = packed[packed_size(m) + n];
      full[block_element(pb, m, n) * stride + s] = x;
      full[block_element(pb, n, m) * stride + s] = x;
    }
}

}  // namespace

void mDJKmc(double* g, const double* X, const int64_t* at, int ni, int nj, int nk, int nl, int64_t npair) {
  const int64_t S = 2 * npair + 4;
  const int64_t AB = at[0], CD = at[1], AC = at[2], BD = at[3], BC = at[4], AD = at[5];
  auto dot = [npair](const double* x, const double* y) {
    double s = 0;
    for (int64_t k = 0; k < npair; ++k) s += x[k] * y[k];
    return s;
  };
  int64_t e = 0;
  for (int a = 0; a < ni; ++a)
    for (int b = 0; b < nj; ++b)
      for (int c = 0; c < nk; ++c)
        for (int d = 0; d < nl; ++d, ++e) {
          const double *mn = X + (AB + a + int64_t{ni} * b) * S, *ls = X + (CD + c + int64_t{nk} * d) * S,
                       *ml = X + (AC + a + int64_t{ni} * c) * S, *ns = X + (BD + b + int64_t{nj} * d) * S,
                       *nl_ = X + (BC + b + int64_t{nj} * c) * S, *ms = X + (AD + a + int64_t{ni} * d) * S;
          double x = 0;
          for (int p = 0; p < 4; p += 2)  // (A, B), then (A', B')
            x += 4 * (mn[p] * ls[p + 1] + ls[p] * mn[p + 1]) -
                 (ml[p] * ns[p + 1] + nl_[p] * ms[p + 1] + ns[p] * ml[p + 1] + ms[p] * nl_[p + 1]);
          if (npair > 0) x += 4 * (dot(mn + 4, ls + 4 + npair) + dot(ls + 4, mn + 4 + npair));
          g[e] = x;
        }
}

void DJKmcI(const char* DA, const char* DB, const char* PG, const char* C, const char* V, int N, int Ni, int na) {
  const int64_t nn = int64_t{N} * N, np = packed_size(N), npair = packed_size(na);
  const int64_t S = 2 * npair + 4;  // slots: A, B, A', B', P^tu, G^tu
  int64_t blocks = 0, values = 0;
  int32_t largest = 0, shells = 0;
  disk_read(V, br::kBlocksAt, &blocks, 8);
  disk_read(V, br::kValuesAt, &values, 8);
  disk_read(V, br::kLargestAt, &largest, 4);
  disk_read(V, br::kShellsAt, &shells, 4);
  if (blocks < 0 || values < 0 || largest < 0 || shells <= 0 || shells > br::kMaxShells)
    stopf("\n%d: integral record '%s': bad header (%lld blocks, %lld values, %d shells)\n", Iproc, V,
          static_cast<long long>(blocks), static_cast<long long>(values), shells);
  const int64_t W = br::chunk_words(largest);
  double* base = arena_alloc<double>(S * nn + np + int64_t{N} * na + std::max<int32_t>(largest, 1) + W);
  double *full = base, *packed = full + S * nn, *Ca = packed + np, *entry = Ca + int64_t{N} * na;
  double* chunk = entry + std::max<int32_t>(largest, 1);
  int32_t* first = arena_alloc<int32_t>(int64_t{shells} + 1);
  disk_read(V, br::kTableAt, first, 4 * (int64_t{shells} + 1));
  bool sound = first[0] == 0 && first[shells] == N;
  for (int s = 0; s < shells && sound; ++s) sound = first[s + 1] > first[s];
  if (!sound) stopf("\n%d: integral record '%s' does not describe %d functions in %d shells\n", Iproc, V, N, shells);
  const PairBlocks pb = pair_blocks(first, shells);

  slot_in(DA, 0, full, packed, pb, N, S, 0);
  slot_in(DB, 0, full, packed, pb, N, S, 1);
  slot_in(DA, 1, full, packed, pb, N, S, 2);
  slot_in(DB, 1, full, packed, pb, N, S, 3);
  if (na > 0) {
    if (master) disk_read(C, 8 * int64_t{N} * Ni, Ca, 8 * int64_t{N} * na);
    mpi_message(Ca, int64_t{N} * na, kMsgDouble, 0, 'b');
    nnomat(Ca, full, pb, na, S, 4, 0);
    for (int64_t tu = 0; tu < npair; ++tu) slot_in(PG, tu, full, packed, pb, N, S, 4 + npair + tu);
  }

  int64_t left = blocks + values;             // stream words not yet read
  int64_t offset = br::header_bytes(shells);  // byte offset of the chunk held
  int64_t words = 0, pos = 0;
  auto next_chunk = [&] {
    if (words > 0) disk_write(V, offset, chunk, 8 * words);
    offset += 8 * words;
    words = std::min(left, W);
    if (words <= 0) stopf("\n%d: integral record '%s' ends early\n", Iproc, V);
    disk_read(V, offset, chunk, 8 * words);
    left -= words;
    pos = 0;
  };
  for (int64_t b = 0; b < blocks; ++b) {
    if (pos == words) next_chunk();
    uint32_t code[2];
    std::memcpy(code, chunk + pos, sizeof code);
    ++pos;
    const int k = br::code_higher(code[br::kKetCodeAt / 4]), l = br::code_lower(code[br::kKetCodeAt / 4]);
    const int i = br::code_higher(code[br::kBraCodeAt / 4]), j = br::code_lower(code[br::kBraCodeAt / 4]);
    if (i >= shells || k >= shells || j > i || l > k)
      stopf("\n%d: integral record '%s': entry %lld names shells (%d %d|%d %d) outside 0 .. %d\n", Iproc, V,
            static_cast<long long>(b), i, j, k, l, shells - 1);
    const int i0 = first[i], j0 = first[j], k0 = first[k], l0 = first[l];
    const int ni = first[i + 1] - i0, nj = first[j + 1] - j0, nk = first[k + 1] - k0, nl = first[l + 1] - l0;
    const int64_t size = int64_t{ni} * nj * nk * nl;
    if (size > largest)
      stopf("\n%d: integral record '%s': entry %lld exceeds the largest block\n", Iproc, V, static_cast<long long>(b));
    const int64_t at[6] = {block_element(pb, i0, j0), block_element(pb, k0, l0), block_element(pb, i0, k0),
                           block_element(pb, j0, l0), block_element(pb, j0, k0), block_element(pb, i0, l0)};
    mDJKmc(entry, full, at, ni, nj, nk, nl, npair);
    for (int64_t done = 0; done < size;) {
      if (pos == words) next_chunk();
      const int64_t take = std::min(size - done, words - pos);
      std::copy(entry + done, entry + done + take, chunk + pos);
      pos += take;
      done += take;
    }
  }
  if (words > 0) disk_write(V, offset, chunk, 8 * words);
  arena_free(base);
}

}  // namespace qv
