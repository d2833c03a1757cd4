// One value of the SCF settings record (rec::scf_data layout) by byte offset:
// the record is packed, so its fields are copied, not cast.
#pragma once

#include <cstring>

namespace qv::ks4 {

template <class T>
T field(const unsigned char* scf, int offset) {
  T v;
  std::memcpy(&v, scf + offset, sizeof v);
  return v;
}

}  // namespace qv::ks4
