// Entry points of the properties area that are not built yet.
#include "control/runtime/process.hpp"
#include "properties/analysis/analysis.hpp"

namespace qv {

void DFunc() { not_available("task FUNCTIONAL"); }
void IsoGrid() { not_available("task ISOGRID"); }
void Numeric() { not_available("task NUMERIC"); }
void test_v_lineq(const char*, const char*) { not_available("task TEST_V"); }
void test_Vinv(const char*, const char*, int) { not_available("task TEST_VINV"); }

}  // namespace qv
