// Exponent triples of Cartesian components and their offsets in a cube of
// derivatives. Order of the components: degree after degree, within a degree
// the angular order of integrals/auxiliary/angular_index.hpp (patterns
// j >= k >= m, j and then k descending; each pattern's distinct permutations
// (j,k,m), (j,m,k), (k,j,m), (m,j,k), (k,m,j), (m,k,j)). ncomp(n) =
// (n+1)(n+2)(n+3)/6 components of degrees 0 .. n.
#pragma once
#include <cstdint>

namespace qv {

// T: three int32 (t, u, v) per component of degrees 0 .. n; nothing for n < 0.
void nlxyz(int32_t* T, int n);
// K[c] = t_c + e u_c + e^2 v_c: the component's offset in a cube of edge e.
void klxyz(int32_t* K, const int32_t* T, int e, int n);
// I (e^3 int32): -1 everywhere, then I[t + e u + e^2 v] = c for each component.
void ilxyz(int32_t* I, const int32_t* T, int e, int n);

}  // namespace qv
