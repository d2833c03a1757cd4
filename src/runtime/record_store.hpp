// Record store: named, contiguous byte ranges of one process, in memory or in
// temporary files of 1 GiB. Every misuse is fatal and names the record.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kRecordNameBytes = 16;  // names are cut after 16 characters
constexpr int kMaxRecords = 4095;
constexpr int64_t kStoreFileBytes = int64_t{1} << 30;

// disk <= 0: in memory, -disk MB; disk > 0: that many files under path
// (a ':'-separated list gives process i its i-th element; the ':' ending it
// is overwritten).
void disk_open(char* path, int64_t disk);
// disk_open that does not stop: null when the store is open, else the
// one-line reason (static text) with nothing of the store left behind.
const char* disk_try_open(char* path, int64_t disk);
// Closes and deletes the store files; the record count becomes 0.
void disk_close();
void disk_alloc(const char* name, int64_t bytes);
// Whether disk_alloc(name, bytes) would succeed, for a caller that can say
// what else would avoid the space (nothing changes).
bool disk_fits(const char* name, int64_t bytes);
// offset < 0 continues at the record's position; an unknown name creates
// the record (offset must be 0).
void disk_write(const char* name, int64_t offset, const void* buffer, int64_t bytes);
void disk_read(const char* name, int64_t offset, void* buffer, int64_t bytes);
// disk_read without the copy: where the store is in memory and byte offset of
// the record lies on a multiple of align, the address of its bytes offset ..
// offset + bytes - 1, counted and positioned as a read; else null, and nothing
// happens (read with disk_read then). The bytes stay valid while the record
// exists; a later write to the record shows through.
const void* disk_view(const char* name, int64_t offset, int64_t bytes, int64_t align);
void disk_seek(const char* name, int64_t offset, int64_t delta);
int disk_inquire(const char* name);
// Whether name is the newest record, the one disk_alloc may resize and
// disk_free may free.
bool disk_last(const char* name);
void disk_free(const char* name);
void disk_copy(const char* destination, const char* source, int64_t destination_offset,
               int64_t source_offset, int64_t bytes);
// Usage lines of the final report; collective.
void diskused();
// The single general entry: op 'a','c','f','i','o','r','s','u','w'.
void DiskIO(const char* name, int64_t offset, void* buffer, int64_t bytes, int op);
// One 32-bit integer at offset 0 of a record: the form of most control records.
inline void disk_write_int32(const char* name, int32_t value) { disk_write(name, 0, &value, sizeof value); }
inline int32_t disk_read_int32(const char* name) {
  int32_t value = 0;
  disk_read(name, 0, &value, sizeof value);
  return value;
}
// Store files are unlinked as soon as they are made; this unlinks one still
// being made and touches nothing else: async-signal-safe, for the fatal stop
// and the signal handler.
void disk_remove_files();

}  // namespace qv
