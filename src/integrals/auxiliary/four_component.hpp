// Hermite coefficient sets of the kinetically balanced (four-component)
// operators for one pair of Cartesian components of a primitive shell pair.
#pragma once
#include <cstdint>

namespace qv {

// Tables, position table idx, layout and visited triples as in
// cartesian_assembly.hpp (component c at c n; t <= lx + k, u <= ly + k,
// v <= lz + k, t + u + v <= lx + ly + lz + k; all zero when a degree is below
// -k). E, I, J, II, IJ, JJ, IIJ, IJJ, IIIJ, IIJJ, IJJJ are rows of the tables
// differentiated by the centres I and J as many times as the letters say
// (derivative_tables.hpp), each given as its x, y and z row. The five base
// sets, in this order:
//   S0 = E_x E_y E_z, S1 = grad_I . grad_J,
//   S2, S3, S4 = the z, x, y components of grad_I x grad_J.

// k = 2, components S0 .. S4.
void C4xyz(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IJx,
           const double* IJy, const double* IJz, int lx, int ly, int lz, const int32_t* idx, int n);

// k = 3, 30 components: 6c + r = d S_c / d r, r = 0, 1, 2 the x, y, z of
// centre I, r = 3, 4, 5 those of centre J. With IIx null (reduced mode) only
// components 0 .. 11 are formed and II, JJ are not read.
void C4xyzr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
            const double* IIy, const double* IIz, const double* IJx, const double* IJy, const double* IJz,
            const double* JJx, const double* JJy, const double* JJz, const double* IIJx, const double* IIJy,
            const double* IIJz, const double* IJJx, const double* IJJy, const double* IJJz, int lx, int ly, int lz,
            const int32_t* idx, int n);

// k = 4, 42 components: second derivatives of S0 (0 .. 20) and of S1
// (21 .. 41), each block of 21 in the order of Cxyzrr: I I (xx, xy, yy, xz,
// yz, zz), J J alike, then I_a J_b at 12 + a + 3b.
void C4xyzrr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
             const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
             const double* IIy, const double* IIz, const double* IJx, const double* IJy, const double* IJz,
             const double* JJx, const double* JJy, const double* JJz, const double* IIJx, const double* IIJy,
             const double* IIJz, const double* IJJx, const double* IJJy, const double* IJJz, const double* IIIJx,
             const double* IIIJy, const double* IIIJz, const double* IIJJx, const double* IIJJy,
             const double* IIJJz, const double* IJJJx, const double* IJJJy, const double* IJJJz, int lx, int ly,
             int lz, const int32_t* idx, int n);

}  // namespace qv
