// Coulomb and exchange matrices from stored four-index integrals.
//
// Every process holds the full densities in shell-block order (one
// contiguous block per shell pair, block_index.hpp), walks its own integral
// record once in large chunks and adds each quartet's contributions with the
// terms of the quartet kernels mFJKr and mFJKu (block_kernels.cpp), here
// with Coulomb and exchange in separate arrays and the loops over the first
// two shells unrolled for the common sizes (the Fock build is the hot loop
// of the SCF); the block matrices are gathered into packed matrices (block
// + transpose), the Coulomb part scaled (4 restricted, 2 unrestricted),
// summed onto process 0 and written.
// A block that straddles two chunks is assembled in a separate area; the
// chunk holds at least 32768 words and always two more than the largest
// block, so that every block header lies inside a chunk.
// Tests: tests/scf/kernels/stored_fock_test.cpp and
// stored_fock_mpi_test.cpp (records of random symmetric integrals against
// the full contraction; chunk edges; empty records; 1 to 4 processes).
#include "scf/kernels/stored_fock.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/block_kernels.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

namespace br = hf::block_record;

constexpr int64_t kChunkWords = 32768;

struct Header {
  int64_t blocks = 0;
  int64_t values = 0;
  int32_t largest = 0;
  int32_t nsh = 0;
};

// The record's header and shell table (nsh + 1 entries in the arena,
// taken here: the first block the caller releases).
int32_t* read_header(const char* V, Header& h, int n) {
  unsigned char fixed[br::kTable];
  disk_read(V, 0, fixed, sizeof fixed);
  std::memcpy(&h.blocks, fixed + br::kBlocks, 8);
  std::memcpy(&h.values, fixed + br::kValues, 8);
  std::memcpy(&h.largest, fixed + br::kLargest, 4);
  std::memcpy(&h.nsh, fixed + br::kShells, 4);
  if (h.nsh < 0 || h.blocks < 0 || h.values < 0 || h.largest < 0)
    stopf("\n%d: integral record '%s': bad header (%lld blocks, %lld values, %d shells)\n", Iproc, V,
          static_cast<long long>(h.blocks), static_cast<long long>(h.values), h.nsh);
  int32_t* off = arena_alloc<int32_t>(h.nsh + 1);
  disk_read(V, -1, off, 4 * (int64_t{h.nsh} + 1));
  if (off[h.nsh] != n)
    stopf("\n%d: integral record '%s' holds %d functions, %d expected\n", Iproc, V, off[h.nsh], n);
  return off;
}

// Walks the B blocks of the record (header already read): kernel(i, j, k,
// l, values) for each, with s = ni nj nk nl values per plane.
template <class Kernel>
void walk(const char* V, const Header& h, const int32_t* off, int planes, Kernel kernel) {
  if (h.blocks == 0) return;
  const int64_t largest = h.largest;
  const int64_t w = largest < kChunkWords - 2 ? kChunkWords : largest + 2;
  double* assembly = arena_alloc<double>(largest + w);
  double* chunk = assembly + largest;
  int64_t remaining = h.blocks + h.values;
  int64_t pos = 0, avail = 0;
  auto refill = [&] {
    const int64_t m = std::min(remaining, w);
    if (m <= 0) stopf("\n%d: integral record '%s' ends early\n", Iproc, V);
    disk_read(V, -1, chunk, 8 * m);
    remaining -= m;
    pos = 0;
    avail = m;
  };
  for (int64_t b = 0; b < h.blocks; ++b) {
    if (avail == 0) refill();
    int32_t code[2];
    std::memcpy(code, chunk + pos, sizeof code);
    ++pos;
    --avail;
    const int i = code[0] & br::kShellMask, j = code[0] >> br::kShellBits;
    const int k = code[1] & br::kShellMask, l = code[1] >> br::kShellBits;
    if (i >= h.nsh || j >= h.nsh || k >= h.nsh || l >= h.nsh || code[0] < 0 || code[1] < 0)
      stopf("\n%d: integral record '%s': block %lld names shells outside 0 .. %d\n", Iproc, V,
            static_cast<long long>(b), h.nsh - 1);
    const int64_t s = int64_t{planes} * (off[i + 1] - off[i]) * (off[j + 1] - off[j]) * (off[k + 1] - off[k]) *
                      (off[l + 1] - off[l]);
    if (s > largest) stopf("\n%d: integral record '%s': block %lld exceeds the largest size\n", Iproc, V,
                           static_cast<long long>(b));
    const double* values = chunk + pos;
    if (s <= avail) {
      pos += s;
      avail -= s;
    } else {
      int64_t got = avail;
      copy(assembly, chunk + pos, got);
      while (got < s) {
        refill();
        const int64_t take = std::min(s - got, avail);
        copy(assembly + got, chunk, take);
        got += take;
        pos = take;
        avail -= take;
      }
      values = assembly;
    }
    kernel(i, j, k, l, values);
  }
  arena_free(assembly);
}

// Shell sizes and block offsets of a record.
struct Blocks {
  int32_t* sizes;
  int32_t* table;
};

Blocks block_tables(const int32_t* off, int nsh) {
  Blocks t;
  t.sizes = arena_alloc<int32_t>(std::max(nsh, 1));
  t.table = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1);
  nnind(t.table, t.sizes, off, nsh);
  return t;
}

// Master reads the packed density, every process gets it and puts it into
// slot t of the shell-block storage B (stride s).
void scatter_density(const char* name, double* packed, int64_t npack, double* B, const int32_t* off,
                     const Blocks& t, int slot, int stride, int nsh) {
  if (master) disk_read(name, 0, packed, 8 * npack);
  mpi_message(packed, npack, kMsgDouble, 0, 'b');
  nnmat(packed, B, off, t.table, slot, stride, 0, 1, nsh, 0, 1);
}

// The restricted contraction of one block with Coulomb and exchange held
// in two separate shell-block arrays (the same terms as mFJKr, whose result
// interleaves them): contiguous runs over shell i's functions, the loops
// over shells i and j unrolled for the common shell sizes.
template <int NI, int NJ>
void jk_block(const double* v, const double* D, double* J, double* K, int64_t ij, int64_t kl, int64_t ik, int64_t jk,
              int64_t il, int64_t jl, int ni_runtime, int nj_runtime, int nk, int nl) {
  const int ni = NI > 0 ? NI : ni_runtime;
  const int nj = NJ > 0 ? NJ : nj_runtime;
  const double* dij = D + ij;
  double* jij = J + ij;
  for (int s = 0; s < nl; ++s) {
    const double* dil = D + il + int64_t{ni} * s;
    double* kil = K + il + int64_t{ni} * s;
    const double* djl = D + jl + int64_t{nj} * s;
    double* kjl = K + jl + int64_t{nj} * s;
    for (int r = 0; r < nk; ++r) {
      const double dkl = D[kl + r + int64_t{nk} * s];
      const double* dik = D + ik + int64_t{ni} * r;
      double* kik = K + ik + int64_t{ni} * r;
      const double* djk = D + jk + int64_t{nj} * r;
      double* kjk = K + jk + int64_t{nj} * r;
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const double a = djl[q], b = djk[q];
        double sjk = 0.0, sjl = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          jij[p + ni * q] += x * dkl;
          jkl += x * dij[p + ni * q];
          kik[p] -= x * a;
          kil[p] -= x * b;
          sjk += x * dil[p];
          sjl += x * dik[p];
        }
        kjk[q] -= sjk;
        kjl[q] -= sjl;
        v += ni;
      }
      J[kl + r + int64_t{nk} * s] += jkl;
    }
  }
}

// The unrestricted twin: alpha and beta densities and exchange in separate
// arrays, the Coulomb term with their sum.
template <int NI, int NJ>
void jk_block_u(const double* v, const double* Da, const double* Db, double* J, double* Ka, double* Kb, int64_t ij,
                int64_t kl, int64_t ik, int64_t jk, int64_t il, int64_t jl, int ni_runtime, int nj_runtime, int nk,
                int nl) {
  const int ni = NI > 0 ? NI : ni_runtime;
  const int nj = NJ > 0 ? NJ : nj_runtime;
  for (int s = 0; s < nl; ++s) {
    const int64_t is = il + int64_t{ni} * s, js = jl + int64_t{nj} * s;
    for (int r = 0; r < nk; ++r) {
      const int64_t rs = kl + r + int64_t{nk} * s, ir = ik + int64_t{ni} * r, jr = jk + int64_t{nj} * r;
      const double dkl = Da[rs] + Db[rs];
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const double aa = Da[js + q], ab = Db[js + q], ba = Da[jr + q], bb = Db[jr + q];
        double sjka = 0.0, sjkb = 0.0, sjla = 0.0, sjlb = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          const int64_t pq = ij + p + int64_t{ni} * q;
          J[pq] += x * dkl;
          jkl += x * (Da[pq] + Db[pq]);
          Ka[ir + p] -= x * aa;
          Kb[ir + p] -= x * ab;
          Ka[is + p] -= x * ba;
          Kb[is + p] -= x * bb;
          sjka += x * Da[is + p];
          sjkb += x * Db[is + p];
          sjla += x * Da[ir + p];
          sjlb += x * Db[ir + p];
        }
        Ka[jr + q] -= sjka;
        Kb[jr + q] -= sjkb;
        Ka[js + q] -= sjla;
        Kb[js + q] -= sjlb;
        v += ni;
      }
      J[rs] += jkl;
    }
  }
}

using JkuKernel = void (*)(const double*, const double*, const double*, double*, double*, double*, int64_t, int64_t,
                           int64_t, int64_t, int64_t, int64_t, int, int, int, int);

JkuKernel jku_kernel(int ni, int nj) {
  auto index = [](int x) { return x == 1 ? 0 : x == 3 ? 1 : x == 5 ? 2 : 3; };
  static constexpr JkuKernel table[4][4] = {
      {jk_block_u<1, 1>, jk_block_u<1, 3>, jk_block_u<1, 5>, jk_block_u<1, 0>},
      {jk_block_u<3, 1>, jk_block_u<3, 3>, jk_block_u<3, 5>, jk_block_u<3, 0>},
      {jk_block_u<5, 1>, jk_block_u<5, 3>, jk_block_u<5, 5>, jk_block_u<5, 0>},
      {jk_block_u<0, 1>, jk_block_u<0, 3>, jk_block_u<0, 5>, jk_block_u<0, 0>}};
  return table[index(ni)][index(nj)];
}

using JkKernel = void (*)(const double*, const double*, double*, double*, int64_t, int64_t, int64_t, int64_t, int64_t,
                          int64_t, int, int, int, int);

// The kernel for shell sizes (ni, nj): unrolled for 1, 3 and 5 each.
JkKernel jk_kernel(int ni, int nj) {
  auto index = [](int x) { return x == 1 ? 0 : x == 3 ? 1 : x == 5 ? 2 : 3; };
  static constexpr JkKernel table[4][4] = {
      {jk_block<1, 1>, jk_block<1, 3>, jk_block<1, 5>, jk_block<1, 0>},
      {jk_block<3, 1>, jk_block<3, 3>, jk_block<3, 5>, jk_block<3, 0>},
      {jk_block<5, 1>, jk_block<5, 3>, jk_block<5, 5>, jk_block<5, 0>},
      {jk_block<0, 1>, jk_block<0, 3>, jk_block<0, 5>, jk_block<0, 0>}};
  return table[index(ni)][index(nj)];
}

// A record's header, shell table and block tables (the shell table is the
// first arena block taken: releasing it releases everything after it).
struct Opened {
  Header h;
  int32_t* off;
  int nsh;
  Blocks t;
};

Opened open_record(const char* V, int n) {
  Opened r;
  r.off = read_header(V, r.h, n);
  r.nsh = r.h.nsh;
  r.t = block_tables(r.off, r.nsh);
  return r;
}

enum class Batch { kPacked, kPackedU, kFull, kFullU, kExchange };

// The batched builders: N matrices (N alpha-beta pairs for the U forms,
// slots 2m and 2m + 1) read from their positions in the density records,
// one pass over the integrals with the slots interleaved, each result
// gathered (packed: block + transpose; full: as it stands), summed and
// written at its position.
void batch(Batch kind, const char* V, int n, int N, const char* Da, const char* Db, const char* Fa, const char* Fb) {
  if (N < 1) return;
  const bool full = kind == Batch::kFull || kind == Batch::kFullU || kind == Batch::kExchange;
  const bool spins = kind == Batch::kPackedU || kind == Batch::kFullU;
  const int S = spins ? 2 * N : N;
  const auto [h, off, nsh, t] = open_record(V, n);
  const int64_t nn = int64_t{n} * n, size = full ? nn : packed_size(n);
  double* dens = arena_alloc<double>(2 * S * nn + size + 1);
  double* res = dens + S * nn;
  double* buffer = res + S * nn;
  for (int slot = 0; slot < S; ++slot) {
    const int m = spins ? slot / 2 : slot;
    if (master) hf::get(spins && slot % 2 == 1 ? Db : Da, m * size, buffer, size);
    mpi_message(buffer, size, kMsgDouble, 0, 'b');
    nnmat(buffer, dens, off, t.table, slot, S, 0, 1, nsh, full ? 1 : 0, 1);
  }
  clear(res, S * nn, 0.0);

  walk(V, h, off, 1, [&](int i, int j, int k, int l, const double* v) {
    const int32_t* tb = t.table;
    const int ni = t.sizes[i], nj = t.sizes[j], nk = t.sizes[k], nl = t.sizes[l];
    auto b = [&](int x, int y) { return S * int64_t{tb[x + nsh * y]}; };
    if (!full) {
      const int64_t ij = b(i, j), kl = b(k, l), ik = b(i, k), jk = b(j, k), il = b(i, l), jl = b(j, l);
      (spins ? mFJKNu : mFJKNr)(v, dens + ij, dens + kl, dens + ik, dens + jk, dens + il, dens + jl, res + ij,
                                res + kl, res + ik, res + jk, res + il, res + jl, ni, nj, nk, nl, N);
      return;
    }
    const int64_t at[12] = {b(i, j), b(j, i), b(k, l), b(l, k), b(i, k), b(k, i),
                            b(j, k), b(k, j), b(i, l), b(l, i), b(j, l), b(l, j)};
    const double* D[12];
    double* F[12];
    const int first = kind == Batch::kExchange ? 4 : 0;
    for (int x = first; x < 12; ++x) {
      D[x - first] = dens + at[x];
      F[x - first] = res + at[x];
    }
    if (kind == Batch::kExchange)
      mFK11(v, D, F, ni, nj, nk, nl, N);
    else
      (spins ? mFJK11u : mFJK11r)(v, D, F, ni, nj, nk, nl, N);
  });

  // A new result record is made to hold the whole batch.
  if (master)
    for (const char* r : {Fa, Fb})
      if (r != nullptr && disk_inquire(r) == 0) disk_alloc(r, 8 * N * size);
  for (int slot = 0; slot < S; ++slot) {
    const int m = spins ? slot / 2 : slot;
    nnmat(buffer, res, off, t.table, slot, S, 0, 1, nsh, full ? 1 : 0, 0);
    mpi_message(buffer, size, kMsgDouble, 0, '+');
    if (master) hf::put(spins && slot % 2 == 1 ? Fb : Fa, m * size, buffer, size);
  }
  arena_free(off);
}

}  // namespace

void FJKNrI(const char* F, const char* D, const char* V, int n, int N) {
  batch(Batch::kPacked, V, n, N, D, nullptr, F, nullptr);
}

void FJKNuI(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n, int N) {
  batch(Batch::kPackedU, V, n, N, Da, Db, Fa, Fb);
}

void FJK11rI(const char* F, const char* D, const char* V, int n, int N) {
  batch(Batch::kFull, V, n, N, D, nullptr, F, nullptr);
}

void FJK11uI(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n, int N) {
  batch(Batch::kFullU, V, n, N, Da, Db, Fa, Fb);
}

void FK11I(const char* F, const char* D, const char* V, int n, int N) {
  batch(Batch::kExchange, V, n, N, D, nullptr, F, nullptr);
}

void FJKrI(const char* J, const char* K, const char* D, const char* V, int n) {
  const auto [h, off, nsh, t] = open_record(V, n);
  const int64_t nn = int64_t{n} * n, npack = packed_size(n);
  double* dens = arena_alloc<double>(3 * nn + 2 * npack + 1);
  double* jm = dens + nn;
  double* km = jm + nn;
  double* packed = km + nn;
  scatter_density(D, packed, npack, dens, off, t, 0, 1, nsh);
  clear(jm, 2 * nn, 0.0);

  walk(V, h, off, 1, [&](int i, int j, int k, int l, const double* v) {
    const int32_t* tb = t.table;
    const int64_t ij = tb[i + nsh * j], kl = tb[k + nsh * l], ik = tb[i + nsh * k], jk = tb[j + nsh * k],
                  il = tb[i + nsh * l], jl = tb[j + nsh * l];
    const int ni = t.sizes[i], nj = t.sizes[j], nk = t.sizes[k], nl = t.sizes[l];
    jk_kernel(ni, nj)(v, dens, jm, km, ij, kl, ik, jk, il, jl, ni, nj, nk, nl);
  });

  nnmat(packed, jm, off, t.table, 0, 1, 0, 1, nsh, 0, 0);
  nnmat(packed + npack, km, off, t.table, 0, 1, 0, 1, nsh, 0, 0);
  scale(packed, npack, 4.0);
  mpi_message(packed, 2 * npack, kMsgDouble, 0, '+');
  if (master) {
    if (J != nullptr) {
      disk_write(J, 0, packed, 8 * npack);
    } else {
      add(packed + npack, packed, npack, 1.0);
    }
    disk_write(K, 0, packed + npack, 8 * npack);
  }
  arena_free(off);
}

void FJKuI(const char* J, const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n) {
  const auto [h, off, nsh, t] = open_record(V, n);
  const int64_t nn = int64_t{n} * n, npack = packed_size(n);
  double* da = arena_alloc<double>(5 * nn + 3 * npack + 1);
  double* db = da + nn;
  double* res = db + nn;  // J, Ka, Kb
  double* packed = res + 3 * nn;
  scatter_density(Da, packed, npack, da, off, t, 0, 1, nsh);
  scatter_density(Db, packed, npack, db, off, t, 0, 1, nsh);
  clear(res, 3 * nn, 0.0);

  walk(V, h, off, 1, [&](int i, int j, int k, int l, const double* v) {
    const int32_t* tb = t.table;
    const int64_t ij = tb[i + nsh * j], kl = tb[k + nsh * l], ik = tb[i + nsh * k], jk = tb[j + nsh * k],
                  il = tb[i + nsh * l], jl = tb[j + nsh * l];
    const int ni = t.sizes[i], nj = t.sizes[j];
    jku_kernel(ni, nj)(v, da, db, res, res + nn, res + 2 * nn, ij, kl, ik, jk, il, jl, ni, nj, t.sizes[k],
                       t.sizes[l]);
  });

  // Coulomb, alpha exchange, beta exchange: gathered and summed in this order.
  double* jm = packed;
  double* ka = packed + npack;
  double* kb = packed + 2 * npack;
  nnmat(jm, res, off, t.table, 0, 1, 0, 1, nsh, 0, 0);
  scale(jm, npack, 2.0);
  mpi_message(jm, npack, kMsgDouble, 0, '+');
  nnmat(ka, res + nn, off, t.table, 0, 1, 0, 1, nsh, 0, 0);
  mpi_message(ka, npack, kMsgDouble, 0, '+');
  nnmat(kb, res + 2 * nn, off, t.table, 0, 1, 0, 1, nsh, 0, 0);
  mpi_message(kb, npack, kMsgDouble, 0, '+');
  if (master) {
    if (J != nullptr) {
      disk_write(J, 0, jm, 8 * npack);
    } else {
      add(ka, jm, npack, 1.0);
      add(kb, jm, npack, 1.0);
    }
    disk_write(Fa, 0, ka, 8 * npack);
    disk_write(Fb, 0, kb, 8 * npack);
  }
  arena_free(off);
}

void FhJKrI(const char* F, const char* D, const char* V, int n) {
  const auto [h, off, nsh, t] = open_record(V, n);
  const int64_t nn = int64_t{n} * n, npack = packed_size(n);
  double* dens = arena_alloc<double>(4 * nn + 3 * npack + 1);
  double* res = dens + nn;  // x, y, z interleaved
  double* packed = res + 3 * nn;
  scatter_density(D, packed, npack, dens, off, t, 0, 1, nsh);
  clear(res, 3 * nn, 0.0);

  walk(V, h, off, 6, [&](int i, int j, int k, int l, const double* v) {
    const int32_t* tb = t.table;
    const int64_t ik = tb[i + nsh * k], jk = tb[j + nsh * k], il = tb[i + nsh * l], jl = tb[j + nsh * l];
    mFhJKr(v, nullptr, nullptr, dens + ik, dens + jk, dens + il, dens + jl, nullptr, nullptr, res + 3 * ik,
           res + 3 * jk, res + 3 * il, res + 3 * jl, t.sizes[i], t.sizes[j], t.sizes[k], t.sizes[l]);
  });

  // No Coulomb part: the three antisymmetric exchange-type matrices only;
  // the gather leaves the diagonal slots alone.
  clear(packed, 3 * npack, 0.0);
  for (int c = 0; c < 3; ++c) nnmat(packed + c * npack, res, off, t.table, c, 3, 0, 1, nsh, 2, 0);
  mpi_message(packed, 3 * npack, kMsgDouble, 0, '+');
  if (master) {
    disk_write(F, 0, packed, 8 * 3 * npack);
    for (int c = 0; c < 3; ++c) {
      std::printf("F%c:\n", "xyz"[c]);
      prmat(packed + c * npack, n, 0, 0);
    }
    std::fflush(stdout);
  }
  arena_free(off);
}

}  // namespace qv
