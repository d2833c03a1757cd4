// The integral block record: one per process, in that process's record
// store. The four-index writers (VbbbbI, Vbbbb2I, VffffI, VffffI_L1) write
// it; the Coulomb and exchange builders from stored integrals and the
// stored-block gradient (VbbbbxDI, VbbbbDI) read it. This header is the one
// statement of the format; writers and readers share its names.
//
// Layout (little-endian as in memory):
//   header   int64  B      blocks stored by this process
//            int64  V      values stored (sum of the block lengths)
//            int32  E      largest possible block in values, (2 Lmax + 1)^4
//                          (times the planes per block of a multi-plane form)
//            int32  S      shells of the basis (at most 65536)
//            int32 x (S+1) first function of every shell (the last: N)
//   entries  B of them, no gaps, from byte 28 + 4 S on (not 8-byte aligned
//            when S is even: decode with memcpy); an entry is one 8-byte
//            code word and K doubles:
//            uint32 ket code, then uint32 bra code (one pair code each)
//            K = nf(i) nf(j) nf(k) nf(l) values (per plane)
// A pair code holds the pair's higher shell in its high 16 bits and the
// lower in its low 16: bra (i, j), i >= j, is j + (i << 16); ket (k, l),
// k >= l, is l + (k << 16). Values run [i][j][k][l], the ket's lower shell
// fastest (block_value_index). Readers take the stream length from B and V
// (B + V words after the header), never from the record's size: writers
// size the record from a plan and may leave it longer.
//
// Integral records: each value is the integral times the coincidence factor
// (1/2 for i = j, 1/2 for k = l, 1/2 for (k, l) = (i, j); Vbbbb2I a further
// 1/2), so that adding a value under all eight index permutations counts
// every distinct integral once.
// Two-particle density records (same layout, written over an integral
// record): each value is Gamma itself, without the coincidence factor; the
// gradient readers multiply by it again. For a restricted density D of one
// spin, Gamma = 16 D_ij D_kl - 4 D_ik D_jl - 4 D_il D_jk gives
// sum f Gamma (ij|kl) = the two-electron energy.
//
// Tests: tests/integrals/two_electron/block_record_test.cpp.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

namespace block_record {

// Byte offsets of the header fields.
inline constexpr int64_t kBlocksAt = 0;    // int64 B
inline constexpr int64_t kValuesAt = 8;    // int64 V
inline constexpr int64_t kLargestAt = 16;  // int32 E
inline constexpr int64_t kShellsAt = 20;   // int32 S
inline constexpr int64_t kTableAt = 24;    // int32 x (S + 1)
inline constexpr int64_t header_bytes(int64_t shells) { return kTableAt + 4 * (shells + 1); }

// Byte offsets inside an entry's code word.
inline constexpr int kKetCodeAt = 0;
inline constexpr int kBraCodeAt = 4;

// Pair codes: 16 bits per shell.
inline constexpr int kShellBits = 16;
inline constexpr uint32_t kShellMask = 0xffffu;
inline constexpr int64_t kMaxShells = int64_t{1} << kShellBits;

inline constexpr uint32_t pair_code(int higher, int lower) {
  return static_cast<uint32_t>(lower) | (static_cast<uint32_t>(higher) << kShellBits);
}
inline constexpr int code_higher(uint32_t code) { return static_cast<int>(code >> kShellBits); }
inline constexpr int code_lower(uint32_t code) { return static_cast<int>(code & kShellMask); }

// Position of (fi, fj, fk, fl) in a block of shells with nj, nk, nl functions.
inline constexpr int64_t block_value_index(int fi, int fj, int fk, int fl, int nj, int nk, int nl) {
  return ((int64_t{fi} * nj + fj) * nk + fk) * nl + fl;
}

// The coincidence factor of a stored quartet (bra i >= j, ket k >= l).
inline constexpr double coincidence_factor(int i, int j, int k, int l) {
  double f = 1.0;
  if (i == j) f *= 0.5;
  if (k == l) f *= 0.5;
  if (k == i && l == j) f *= 0.5;
  return f;
}

// E of a basis: (2 Lmax + 1)^4.
int64_t largest_block(const BasisBlock* basis);
// Words of a writer's buffer or a reader's chunk: 32768, or E + 2 when E
// reaches 32766, so that every code word lies inside a chunk.
int64_t chunk_words(int64_t largest);
// Test hook: with words > 0 the writers and readers use max(words, E + 2)
// instead; 0 restores the default.
void set_chunk_words(int64_t words);

// The writer's state: the entry slot (code word, then the E-word block
// area, so that codes and values are one entry of K + 1 words), the buffer
// of W words, and the record's size.
struct BlockWriter {
  const char* name;
  double* entry;    // entry[0] the code word, entry + 1 the block
  double* buffer;   // W words
  int64_t words;    // W
  int64_t used;     // words in the buffer
  int64_t end;      // byte offset of the next buffer write
  int64_t size;     // bytes of the record now
  int64_t blocks;   // entries appended
  int64_t values;   // values appended
};

// Takes the scratch (one arena block, released by block_writer_close),
// sizes the record to 8 (planned blocks + planned values + S + 5) bytes and
// writes the header with the planned counts.
BlockWriter block_writer_open(const char* name, const BasisBlock* basis, int64_t planned_blocks,
                              int64_t planned_values, int64_t largest);
// Appends the entry held in the slot (values at entry + 1) with the codes
// of ket (k, l) and bra (i, j); K values.
void block_writer_append(BlockWriter& w, uint32_t ket, uint32_t bra, int64_t K);
// Writes what the buffer holds, rewrites the header counts with what was
// appended and releases the scratch.
void block_writer_close(BlockWriter& w);

// One entry as a reader decodes it.
struct BlockEntry {
  int i, j, k, l;  // bra (i >= j), ket (k >= l)
  int64_t size;    // values (all planes)
};

// A reader's state: the header and the chunk.
struct BlockReader {
  const char* name;
  int64_t blocks, values, largest;
  int32_t shells;
  const int32_t* first;  // first function of every shell (S + 1), in the scratch
  int planes;
  double* assembly;      // E words for an entry cut by a chunk's end
  double* chunk;         // W words
  int64_t words;         // W
  int64_t left;          // stream words not yet read
  int64_t offset;        // byte offset of the next chunk
  int64_t at, avail;     // position and words left in the chunk
  int64_t done;          // entries decoded
  int64_t seen;          // values decoded
};

// Reads the header of this process's record and takes the scratch (one
// arena block, released by block_reader_close). With a basis the header
// must describe it (S, E and every shell's first function), else the run
// stops naming the record; planes: values per function quartet.
BlockReader block_reader_open(const char* name, const BasisBlock* basis, int planes);
// The next entry: false after the last. The values (entry.size of them)
// lie in the chunk or, for an entry cut by a chunk's end, in the assembly
// area; they stay valid until the next call. Decoded shells outside the
// record's range, a bra or ket in the wrong order or a block larger than E
// stop the run.
bool block_reader_next(BlockReader& r, BlockEntry& entry, const double** values);
// Checks that the stream held exactly V values and releases the scratch.
void block_reader_close(BlockReader& r);

}  // namespace block_record
}  // namespace qv
