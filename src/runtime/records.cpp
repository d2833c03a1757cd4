// Reading and writing the typed layouts of the run-wide records: the one place their bytes
// meet the record store.
#include "runtime/records.hpp"

#include "runtime/record_store.hpp"

namespace qv::rec {

ScfSettings read_scf_settings() {
  ScfSettings s;
  disk_read(kScfData, 0, &s, sizeof s);
  return s;
}

void read_scf_setting(std::size_t offset, void* value, std::size_t bytes) {
  disk_read(kScfData, static_cast<int64_t>(offset), value, static_cast<int64_t>(bytes));
}

void write_scf_settings(const ScfSettings& s) { disk_write(kScfData, 0, &s, sizeof s); }

}  // namespace qv::rec
