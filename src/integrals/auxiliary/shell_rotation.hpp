// Rotation matrices of real solid-harmonic shells of degrees 0..6, with first
// and second derivatives with respect to three parameters of the map.
//
// R as in cartesian_rotation.hpp (nb = 1, 4, 10 blocks of 9 doubles for
// nd <= 0, 1, >= 2). H[k]: nb blocks of nharm(k)^2 doubles, element (p, m)
// at p + nharm(k) m, value block H_k = C_k M_k D_k^T, so that for a rotation
// S_p(R x) = sum_m H_k(p, m) S_m(x).
#pragma once

namespace qv {

constexpr int kCllrotMaxDegree = 6;

// Overwrites every block of degrees 0..l; l < 0 writes nothing, l above 6
// stops with a message. Scratch from the arena, released before returning.
void CLLrot(double** H, const double* R, int l, int nd);

}  // namespace qv
