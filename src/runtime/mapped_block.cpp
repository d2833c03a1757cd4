#include "runtime/mapped_block.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

uint64_t page_bytes() { return static_cast<uint64_t>(sysconf(_SC_PAGESIZE)); }

// Whole pages of the block and the guard page on either side; 0 when the
// sum does not fit.
uint64_t mapped_bytes(uint64_t bytes) {
  const uint64_t page = page_bytes();
  if (bytes == 0) bytes = 1;
  if (bytes > UINT64_MAX - 3 * page) return 0;
  return (bytes + page - 1) / page * page + 2 * page;
}

}  // namespace

void* map_block(uint64_t bytes) {
  const uint64_t total = mapped_bytes(bytes);
  if (total == 0 || total > static_cast<uint64_t>(SIZE_MAX / 2)) return nullptr;
  // The guards first, without access; then the block between them.
  void* base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  char* block = static_cast<char*>(base) + page_bytes();
  if (mprotect(block, total - 2 * page_bytes(), PROT_READ | PROT_WRITE) != 0) {
    munmap(base, total);
    return nullptr;
  }
  return block;
}

void unmap_block(void* block, uint64_t bytes) {
  if (block == nullptr) return;
  munmap(static_cast<char*>(block) - page_bytes(), mapped_bytes(bytes));
}

}  // namespace qv
