// The master reads the first count elements of a record and every process
// receives them: how the routines of this folder share the lists and the
// active integrals the driver keeps on the master.
#pragma once
#include <cstdint>
#include <type_traits>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

template <class T>
void gci_broadcast(const char* name, T* buffer, int64_t count) {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t>);
  if (count <= 0) return;
  if (master) disk_read(name, 0, buffer, count * int64_t{sizeof(T)});
  mpi_message(buffer, count, std::is_same_v<T, double> ? kMsgDouble : kMsgInt32, 0, 'b');
}

}  // namespace qv
