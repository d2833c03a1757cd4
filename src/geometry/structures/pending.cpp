// Entry points of the frozen-fragment model energy that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/structures/structures.hpp"

namespace qv {

void frep_en(const char*, const char*, const char*, const char*, const char*, int) { not_available("theory FREP"); }
void frep_inp(const char*, const char*, const char*) { not_available("theory FREP"); }

}  // namespace qv
