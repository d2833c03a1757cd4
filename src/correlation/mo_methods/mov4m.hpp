// Four-index block copy with optional antisymmetrisation, the assembly step
// of the MO integral records.
#pragma once
#include <cstdint>

namespace qv {

// dst[(d1+i1) + D1((d2+i2) + D2((d3+i3) + D3 (d4+i4)))] over i_k < n_k
// receives + src(o1+i1, o2+i2, o3+i3, o4+i4) when sign >= 0 and
// - src(o2+i2, o1+i1, o3+i3, o4+i4) when sign <= 0 (sign 0: both); src is an
// L^4 array, first index fastest. The block is added: clear dst first.
void mov4m(double* dst, const double* src, int o1, int o2, int o3, int o4, int n1, int n2, int n3, int n4, int d1,
           int d2, int d3, int d4, int D1, int D2, int D3, int L, int sign);

}  // namespace qv
