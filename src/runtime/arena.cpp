// Memory arena: one block per process, handed out in stack order.
//
// Layout: a chain of blocks, each a 64-byte header followed by its data (a
// multiple of 64 bytes, possibly 0). The last header, the top, has no data and
// marks where the free space begins. Header words: previous header, next
// header (0 for the top), ~previous, ~next, four zeros; the last six are check
// values verified by the chain print. A block is named by its data address,
// header + 64.
//
// memm(pointer, bytes, op), S = bytes rounded up to a multiple of 64:
//   0    create the arena of S bytes (a second call gives the first one back)
//   1    pointer null: allocate S bytes on top; pointer = last block: re-lay it
//        with size S in place
//  -1    release the block and every block after it
//   2    resize any block to S, moving the later ones; S = 0 drops the block
//        with its header, so the address then holds the following block
//   3    data address of the following block (of the top for the last block)
//  'u'   store the high-water mark (bytes) at the pointer; 'v' reset it first
//  'm'   store the largest size one more allocation can take
//  'z'   print the chain; 'Z' with hex dumps (bytes limits the data dumped)
// Any misuse prints one line and stops; nothing is returned as a failure.
#include "runtime/arena.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/mapped_block.hpp"
#include "runtime/process.hpp"

namespace qv {

MemFn memm = memfunc;

namespace {

constexpr uint64_t kHeader = 64;  // header bytes; also the size granule
constexpr int kPrev = 0;
constexpr int kNext = 1;
constexpr int kNotPrev = 2;
constexpr int kNotNext = 3;
constexpr int kZero = 4;  // words 4..7 hold zero
constexpr int kHeaderWords = 8;
constexpr int kMaxPrinted = 1024;   // last entry number the chain print shows
constexpr uint64_t kDumpLine = 32;  // bytes per memdump line
constexpr uint64_t kDumpGroup = 8;  // bytes per memdump group

void* raw = nullptr;    // from the system (mapped_block.hpp)
uint64_t raw_bytes = 0;
char* first = nullptr;  // first header
char* top = nullptr;    // top header
char* arena_end = nullptr;
uint64_t high = 0;  // largest top - first + 64 reached

uint64_t* words(char* h) { return reinterpret_cast<uint64_t*>(h); }
char* link_of(char* h, int word) { return reinterpret_cast<char*>(words(h)[word]); }
uint64_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Saturates instead of wrapping, so that an absurd request is refused as too
// large rather than granted as a tiny block.
uint64_t round_up(uint64_t bytes) {
  if (bytes > UINT64_MAX - (kHeader - 1)) return UINT64_MAX & ~(kHeader - 1);
  return (bytes + kHeader - 1) & ~(kHeader - 1);
}

void set_header(char* h, char* prev, char* next) {
  uint64_t* w = words(h);
  w[kPrev] = address(prev);
  w[kNext] = address(next);
  w[kNotPrev] = ~w[kPrev];
  w[kNotNext] = ~w[kNext];
  for (int i = kZero; i < kHeaderWords; ++i) w[i] = 0;
}

uint64_t in_use() { return top ? static_cast<uint64_t>(top - first) : 0; }

void raise_high() {
  const uint64_t use = static_cast<uint64_t>(top - first) + kHeader;
  if (use > high) high = use;
}

// Bytes between the top header's start and the arena's end.
uint64_t room() { return top ? static_cast<uint64_t>(arena_end - top) : 0; }

[[noreturn]] void need(uint64_t used, uint64_t asked) {
  std::printf("\n need %lu + %lu = %lu bytes. Raise \"memory\" in $system.\n", used, asked, used + asked);
  stop();
}

// Header of the block whose data address is p, walking down from `from`.
char* find_block(char* from, const void* p) {
  for (char* h = from; h; h = link_of(h, kPrev))
    if (address(h) + kHeader == address(p)) return h;
  return nullptr;
}

char create_failure[96];

}  // namespace

const char* arena_open(uint64_t bytes) {
  unmap_block(raw, raw_bytes);
  raw = nullptr;
  raw_bytes = 0;
  first = top = arena_end = nullptr;
  high = 0;
  // Room for the top header at least, so that even an empty arena is a chain.
  const uint64_t size = bytes < kHeader ? kHeader : round_up(bytes);
  raw = map_block(size);
  raw_bytes = size;
  if (!raw) {
    std::snprintf(create_failure, sizeof create_failure, "\n malloc(%lu) failed. Lower \"memory\" in $system.\n", size);
    return create_failure;
  }
  first = static_cast<char*>(raw);
  arena_end = first + size;
  top = first;
  set_header(top, nullptr, nullptr);
  return nullptr;
}

namespace {

// Lays a block of size bytes at header t (the top, or the last block's header
// when it is re-laid) and a new top after it.
void* lay_block(char* t, uint64_t size) {
  const uint64_t avail = t ? static_cast<uint64_t>(arena_end - t) : 0;
  if (avail < 2 * kHeader || size > avail - 2 * kHeader)
    need(t ? static_cast<uint64_t>(t - first) : 0, size + 2 * kHeader);
  char* next = t + kHeader + size;
  set_header(t, link_of(t, kPrev), next);
  set_header(next, t, nullptr);
  top = next;
  raise_high();
  return t + kHeader;
}

// Moves every header from `from` up to the top, with its data, by delta bytes
// and relinks them; `below` becomes the previous header of the first one.
void move_chain(char* from, int64_t delta, char* below) {
  std::memmove(from + delta, from, static_cast<size_t>(top + kHeader - from));
  char* h = from + delta;
  char* prev = below;
  for (;;) {
    char* next = link_of(h, kNext);
    char* moved = next ? next + delta : nullptr;
    set_header(h, prev, moved);
    if (!moved) break;
    prev = h;
    h = moved;
  }
  top = h;
}

void resize_inner(void* pointer, uint64_t bytes) {
  char* h = top ? find_block(link_of(top, kPrev), pointer) : nullptr;
  if (!h) {
    std::printf("\n move mem %p (%lu)\n", pointer, bytes);
    stop();
  }
  const uint64_t size = round_up(bytes);
  char* next = link_of(h, kNext);
  const uint64_t old = static_cast<uint64_t>(next - h) - kHeader;
  if (size == 0) {
    // Dropped with its header, also when it was empty: the caller's address
    // then holds the following block's data, as for any other drop.
    move_chain(next, -static_cast<int64_t>(old + kHeader), link_of(h, kPrev));
  } else if (size < old) {
    set_header(h, link_of(h, kPrev), h + kHeader + size);
    move_chain(next, -static_cast<int64_t>(old - size), h);
  } else if (size > old) {
    const uint64_t grow = size - old;
    if (grow > room() - kHeader) need(in_use(), grow + kHeader);
    set_header(h, link_of(h, kPrev), next + grow);
    move_chain(next, static_cast<int64_t>(grow), h);
    raise_high();
  }
}

void* next_block(void* pointer) {
  for (char* h = top; h && link_of(h, kPrev); h = link_of(h, kPrev))
    if (address(link_of(h, kPrev)) + kHeader == address(pointer)) return h + kHeader;
  std::printf("\n next mem %p\n", pointer);
  stop();
}

// Why a header fails the chain print's checks: '?' for a broken back link,
// '!' for a bad check value or a next link outside the arena, 0 when sound.
char header_fault(char* h, char* visited) {
  uint64_t* w = words(h);
  if (link_of(h, kPrev) != visited) return '?';
  const uint64_t zeros = w[4] + w[5] + w[6] + w[7];
  if (w[kNotPrev] != ~address(visited) || w[kNotNext] != ~w[kNext] || zeros != 0) return '!';
  char* next = link_of(h, kNext);
  if (next && (next <= h || next > arena_end - kHeader)) return '!';
  return 0;
}

void print_chain(bool dump, uint64_t limit) {
  std::printf("---------------------------\n");
  if (!first) {
    if (dump) std::printf("\n");
    return;
  }
  char* visited = nullptr;
  char* h = first;
  for (int entry = 0;; ++entry) {
    if (dump) std::printf("\n");
    const char fault = header_fault(h, visited);
    if (fault) {
      std::printf("%p %c\n", static_cast<void*>(h), fault);
      break;
    }
    char* next = link_of(h, kNext);
    const int64_t size = next ? next - h - static_cast<int64_t>(kHeader) : 0;
    if (dump) {
      std::printf("%5d\n%p %12" PRId64 "\n\n", entry, static_cast<void*>(h), size);
      memdump(h, kHeader);
      if (size > 0) {
        const uint64_t whole = static_cast<uint64_t>(size);
        std::printf("\n");
        memdump(h + kHeader, limit == 0 || limit > whole ? whole : limit);
        if (limit != 0 && whole > limit) std::printf(" *\n");
      }
    } else {
      std::printf("%5d %p %12" PRId64 "\n", entry, static_cast<void*>(h), size);
    }
    if (entry == kMaxPrinted) {
      std::printf("!\n");
      break;
    }
    if (!next) break;
    visited = h;
    h = next;
  }
  if (dump) std::printf("\n");
}

}  // namespace

void memdump(const void* start, uint64_t count) {
  if (count == 0) return;
  const auto* bytes = static_cast<const unsigned char*>(start);
  const uint64_t a = address(start);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t x = a + i;
    if (i == 0 || x % kDumpLine == 0) {
      if (i != 0) std::printf("\n");
      std::printf("  %12lX", x & ~(kDumpLine - 1));
      if (i == 0)
        for (uint64_t j = 0; j < a % kDumpLine; ++j) std::printf(j % kDumpGroup == 0 ? "    " : "   ");
    }
    std::printf(x % kDumpGroup == 0 ? "  %02X" : " %02X", bytes[i]);
  }
  std::printf("\n");
}

void* memfunc(void* pointer, uint64_t bytes, int op) {
  switch (op) {
    case 0:
      if (const char* why = arena_open(bytes)) {
        std::printf("%s", why);
        stop();
      }
      return nullptr;
    case 1:
      if (!pointer) return lay_block(top, round_up(bytes));
      if (!top || !link_of(top, kPrev) || address(link_of(top, kPrev)) + kHeader != address(pointer)) {
        std::printf("\n new mem %p\n", pointer);
        stop();
      }
      return lay_block(link_of(top, kPrev), round_up(bytes));
    case -1: {
      char* h = find_block(top, pointer);
      if (!h) {
        std::printf("\n free mem %p\n", pointer);
        stop();
      }
      set_header(h, link_of(h, kPrev), nullptr);
      top = h;
      return nullptr;
    }
    case 2:
      resize_inner(pointer, bytes);
      return pointer;
    case 3:
      return next_block(pointer);
    case 'u':
    case 'v':
    case 'm': {
      auto* out = static_cast<uint64_t*>(pointer);
      if (op == 'v') high = top ? in_use() + kHeader : 0;
      if (op == 'm') {
        // Rounded down to the granule so that the figure itself fits.
        const uint64_t left = room();
        *out = left > 2 * kHeader ? (left - 2 * kHeader) & ~(kHeader - 1) : 0;
      } else {
        *out = high;
      }
      return pointer;
    }
    case 'z':
    case 'Z':
      print_chain(op == 'Z', bytes);
      return pointer;
    default:
      std::printf("mem?\n");
      stop();
  }
}

}  // namespace qv
