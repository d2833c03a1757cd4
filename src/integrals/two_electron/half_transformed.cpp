// Half-transformed integrals from shell quartets. For a shell pair (l, m)
// of an owned atom pair every quartet (l n|m p) is contracted at once over
// p with the occupied coefficients (mVonnn), then over n (mVonon); the
// four-index integrals are never stored. Entries are buffered and written
// whole; the record grows before a write would pass its planned end.
//
// Tests: tests/integrals/two_electron/half_transformed_test.cpp.
#include "integrals/two_electron/half_transformed.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::pair_index;
using two_electron::shell_size;
using two_electron::tri;

// Shell and orbital indices are packed two to a 32-bit code, 16 bits each, so the highest index
// that fits is 65535 and a count of 65536 is still accepted.
constexpr int64_t kCodeLimit = int64_t{1} << 16;
// Smallest size of the write buffer, in 8-byte words; VboboI takes more when one entry could be
// longer.
constexpr int64_t kBufferWords = 65536;

// The shell-pair lists of atom `fixed` with every atom q (pairs (q, fixed)).
struct AtomLists {
  std::vector<PrimitivePair**> table;
  std::vector<int32_t*> counts;
};

// Both arrays are indexed by the partner atom q. In each list the shell of q is the first of the
// pair and the shell of the fixed atom the second, which sets how VboboI computes its list
// indices.
void build(AtomLists& L, const BasisBlock* B, int fixed, double eps) {
  L.table.assign(B->natom, nullptr);
  L.counts.assign(B->natom, nullptr);
  for (int q = 0; q < B->natom; ++q) {
    setdbbij(&L.table[q], &L.counts[q], atom_block(B, q), atom_block(B, fixed), centre(B, q), centre(B, fixed), eps, 0,
             1);
    prodbbij(L.table[q], atom_block(B, q), atom_block(B, fixed), centre(B, q), centre(B, fixed));
  }
}

// Frees the tables in the reverse of the order build took them. The counts get no release of their
// own.
void release(AtomLists& L) {
  for (int q = static_cast<int>(L.table.size()) - 1; q >= 0; --q) arena_free(L.table[q]);
}

// The record writer: a word buffer written whole, the record grown first
// when a write would pass its size.
struct Writer {
  const char* name;
  int64_t size, end;
  std::vector<uint64_t> buffer;
  int64_t used = 0;
  // Writes the used words at end and moves end past them. An empty buffer returns early, so the
  // final call in VboboI is harmless when nothing was kept.
  void flush() {
    if (used == 0) return;
    const int64_t bytes = 8 * used;
    if (end + bytes > size) {
      size = end + bytes;
      disk_alloc(name, size);
    }
    disk_write(name, end, buffer.data(), bytes);
    end += bytes;
    used = 0;
  }
  // An entry is one code word and n values, and it is never split. The buffer must hold at least n
  // + 1 words, since after a flush the entry is copied without another test.
  void append(uint32_t shell, uint32_t orbital, const double* v, int64_t n) {
    if (used + n + 1 > static_cast<int64_t>(buffer.size())) flush();
    const uint64_t codes = uint64_t{shell} | (uint64_t{orbital} << 32);
    buffer[used++] = codes;
    std::memcpy(buffer.data() + used, v, 8 * n);
    used += n;
  }
};

// Bytes before the first entry: two counts, two int32, the shell table and two int32 per occupied
// pair. For S = 3 and O = 2 this is 24 + 16 + 32 = 72.
int64_t header_bytes(int S, int O) { return 8 + 8 + 4 + 4 + 4 * (int64_t{S} + 1) + 8 * int64_t{O} * O; }

void write_header(const char* name, const BasisBlock* B, int64_t nb, int64_t nv, int32_t g2,
                  const std::vector<int32_t>& cb, const std::vector<int32_t>& cv) {
  const int S = B->nshell;
  int32_t head[2] = {g2, S};
  int64_t counts[2] = {nb, nv};
  disk_write(name, 0, counts, 16);
  disk_write(name, 16, head, 8);
  disk_write(name, 24, B->fshell, 4 * (int64_t{S} + 1));
  const int64_t o2 = static_cast<int64_t>(cb.size());
  if (o2 > 0) {
    disk_write(name, 24 + 4 * (int64_t{S} + 1), cb.data(), 4 * o2);
    disk_write(name, 24 + 4 * (int64_t{S} + 1) + 4 * o2, cv.data(), 4 * o2);
  }
}

}  // namespace

// Adds to T, so the caller clears it first. The block has nu outside mu while T has mu outside nu;
// this puts the O values of successive nu side by side for mVonon.
void mVonnn(double* T, const double* block, const double* C, int ns, int nmu, int nnu, int nl, int O) {
  if (ns <= 0 || nmu <= 0 || nnu <= 0 || nl <= 0 || O <= 0) return;
  for (int l = 0; l < nl; ++l)
    for (int nu = 0; nu < nnu; ++nu)
      for (int mu = 0; mu < nmu; ++mu) {
        const double* b = block + ((int64_t{l} * nnu + nu) * nmu + mu) * ns;
        double* t = T + ((int64_t{l} * nmu + mu) * nnu + nu) * O;
        for (int s = 0; s < ns; ++s)
          if (b[s] != 0.0) add(t, C + int64_t{s} * O, O, b[s]);
      }
}

// Also adds: VboboI calls it once per shell n into the same S2, and the sum over all these calls
// completes the sum over nu.
void mVonon(double* S2, const double* T, const double* C, int nmu, int nnu, int nl, int O) {
  if (nmu <= 0 || nnu <= 0 || nl <= 0 || O <= 0) return;
  for (int l = 0; l < nl; ++l)
    for (int mu = 0; mu < nmu; ++mu)
      for (int nu = 0; nu < nnu; ++nu) {
        const double* t = T + ((int64_t{l} * nmu + mu) * nnu + nu) * O;
        for (int x = 0; x < O; ++x) {
          const double c = C[int64_t{nu} * O + x];
          if (c != 0.0) add(S2 + ((int64_t{l} * nmu + mu) * O + x) * O, t, O, c);
        }
      }
}

// For each owned shell pair (l, m), T gathers the sum over p for every function n, S2 then takes
// the sum over n, and the blocks above tau go to the writer. Only this process's elements of
// blocks and values are read or changed.
void VboboI(const char* name, const BasisBlock* B, const double* C, const double* Q, const int32_t* table,
            int64_t* blocks, int64_t* values, double tau, int O) {
  const int S = B->nshell, N = B->nbf, A = B->natom;
  if (S > kCodeLimit) two_electron::stop_together("\n VboboI: %d shells, but codes name at most 65536\n", S);
  if (O > kCodeLimit) two_electron::stop_together("\n VboboI: %d occupied orbitals, but codes name at most 65536\n", O);
  int G = 0;
  for (int s = 0; s < S; ++s) G = std::max(G, shell_size(B, s));
  const int32_t g2 = G * G;
  const int64_t o2 = int64_t{std::max(O, 0)} * std::max(O, 0);
  std::vector<int32_t> cb(o2, 0), cv(o2, 0);
  // The planned counts size the record here and must be read before they are reset to zero below.
  Writer w{name, header_bytes(S, O) + 8 * (blocks[Iproc] + values[Iproc]), header_bytes(S, O), {}, 0};
  // The longest entry is g2 values and a code word, so g2 + 2 words always hold a whole one.
  w.buffer.assign(std::max<int64_t>(int64_t{g2} + 2, kBufferWords), 0);
  if (disk_inquire(name) == 0) disk_alloc(name, w.size);
  blocks[Iproc] = values[Iproc] = 0;
  write_header(name, B, 0, 0, g2, cb, cv);
  const double cmax = O > 0 && N > 0 ? absmax(C, N * O) : 0.0;
  const double qmax = S > 0 ? absmax(Q, static_cast<int>(tri(S))) : 0.0;
  // No occupied weight or no estimate: nothing to compute (and no division by zero).
  if (!(cmax > 0.0) || !(qmax > 0.0)) return;
  // The pair cutoff tightens as the coefficients or estimates grow: tau = 1e-10, cmax = 1 and qmax
  // = 2 give 6.25e-12.
  const double eps = tau / (cmax * 8.0 * qmax);
  double* T = arena_alloc<double>(std::max<int64_t>(int64_t{N} * O * g2, 1));
  double* S2 = arena_alloc<double>(std::max<int64_t>(2 * o2 * g2, 1));
  double* St = S2 + o2 * g2;
  double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{g2} * g2, 1));
  const int32_t* f = B->fshell;
  for (int a = 0; a < A; ++a) {
    AtomLists La;
    build(La, B, a, eps);
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] != Iproc) continue;
      AtomLists Lb;
      build(Lb, B, b, eps);
      const int na = B->satom[a + 1] - B->satom[a], nbs = B->satom[b + 1] - B->satom[b];
      for (int li = 0; li < na; ++li)
        for (int mi = 0; mi < nbs; ++mi) {
          const int l = B->satom[a] + li, m = B->satom[b] + mi;
          // Within one atom (a = b) both shell orders come up; only l >= m is kept, as the shell
          // code requires.
          if (m > l) continue;
          const int nl = shell_size(B, l), nm = shell_size(B, m);
          const int64_t v = int64_t{nl} * nm;
          // T covers all N functions of n, shell n starting at f[n] O v. With O = 2 and v = 9, a
          // shell of 3 functions at f[n] = 4 fills 72 to 125, and the next starts at 126.
          clear(T, v * O * N, 0.0);
          // n and p run over all shells independently, with no index symmetry used, so no quartet
          // needs a weight.
          for (int q = 0; q < A; ++q)
            for (int s = 0; s < A; ++s) {
              const int nq = B->satom[q + 1] - B->satom[q], ns = B->satom[s + 1] - B->satom[s];
              for (int ni = 0; ni < nq; ++ni) {
                // List (l, n): shell ni of q first, shell li of a second.
                const int kln = li * nq + ni;
                const int32_t cln = La.counts[q][kln];
                if (cln == 0) continue;
                const int n = B->satom[q] + ni, nn = shell_size(B, n);
                for (int pi = 0; pi < ns; ++pi) {
                  const int kmp = mi * ns + pi;
                  const int32_t cmp = Lb.counts[s][kmp];
                  if (cmp == 0) continue;
                  const int p = B->satom[s] + pi, np = shell_size(B, p);
                  // Skips the quartet when the product of its two pair estimates does not exceed
                  // tau.
                  if (Q[pair_index(m, p)] * Q[pair_index(l, n)] <= tau) continue;
                  Vaijakl(blk, Lb.table[s][kmp], La.table[q][kln], cmp, cln, nm * np, Threshold(tau), nl * nn);
                  mVonnn(T + int64_t{f[n]} * O * v, blk, C + int64_t{f[p]} * O, np, nm, nn, nl, O);
                }
              }
            }
          clear(S2, v * o2, 0.0);
          // Has to wait until the loops over q and s are done, because each T element collects
          // contributions from all p.
          for (int n = 0; n < S; ++n)
            mVonon(S2, T + int64_t{f[n]} * O * v, C + int64_t{f[n]} * O, nm, shell_size(B, n), nl, O);
          // (x, y) major, lambda, mu minor.
          for (int64_t e = 0; e < v; ++e)
            for (int64_t xy = 0; xy < o2; ++xy) St[xy * v + e] = S2[e * o2 + xy];
          // x and y both run over all orbitals, since exchanging them alone gives a different
          // integral when l and m differ.
          for (int x = 0; x < O; ++x)
            for (int y = 0; y < O; ++y) {
              const double* vals = St + (int64_t{x} * O + y) * v;
              if (absmax(vals, static_cast<int>(v)) <= tau) continue;
              // The higher shell goes in the upper half: l = 3, m = 1 gives 3 * 65536 + 1 =
              // 196609.
              w.append(static_cast<uint32_t>(m) | (static_cast<uint32_t>(l) << 16),
                       static_cast<uint32_t>(y) | (static_cast<uint32_t>(x) << 16), vals, v);
              ++cb[int64_t{x} * O + y];
              cv[int64_t{x} * O + y] += static_cast<int32_t>(v);
              ++blocks[Iproc];
              values[Iproc] += v;
            }
        }
      release(Lb);
    }
    release(La);
  }
  // The last entries must be written before the header, whose counts announce them.
  w.flush();
  write_header(name, B, blocks[Iproc], values[Iproc], g2, cb, cv);
  // The only release for T, S2 and blk, made after the pair lists taken later have been freed.
  arena_free(T);
}

}  // namespace qv
