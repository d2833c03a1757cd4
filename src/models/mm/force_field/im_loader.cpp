// Loader of the IM parameters: the IM model reads and normalises its block,
// this file only moves it and the fragment library into the record store.
#include "models/mm/force_field/im_loader.hpp"

#include <cstdio>

#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/im/im_text.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void inpim(const char* path, const char* record, const char* fragment_record) {
  if (!master) return;
  // Opened as the deck is: a FIFO or a device is refused, not waited on.
  int error = 0;
  FILE* file = path[0] ? fopen_regular(path, &error) : stdin;
  if (!file) stopf("\nfile '%s'?\n", path);
  std::printf("\n IM: '%s'\n", path);
  std::fflush(stdout);
  auto* block = static_cast<ImData*>(memm(nullptr, sizeof(ImData), 1));
  im_input(file, "imdata", block);
  if (block->count < 0) {
    // The reader has printed what it read; the last line shows where it broke.
    if (file != stdin) std::fclose(file);
    stop();
  }
  im_set(block);
  disk_write(record, 0, block, sizeof(ImData));
  arena_free(block);
  auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  mm_inpfrag(file, "mmfrag", lib);
  std::printf(" fragm: %d\n", lib->count);
  if (lib->count < 0) {
    if (file != stdin) std::fclose(file);
    stop();
  }
  disk_write(fragment_record, 0, lib, kFragLibBytes);
  arena_free(lib);
  if (file != stdin) std::fclose(file);
}

}  // namespace qv
