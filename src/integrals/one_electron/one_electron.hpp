// One-electron integrals: the entry points of the folder.
#pragma once

namespace qv {

void test_V44bba();  // check of the four-component integrals (task TEST_V44BBA)

}  // namespace qv
