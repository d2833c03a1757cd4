// Cartesian-to-solid-harmonic transforms of one vector and of a pair block,
// degrees 0..9, with C_l and D_l = (C_l C_l^T)^-1 C_l of angular_index.hpp.
//
// A Cartesian vector of degree l holds ncart(l) doubles in cartlist order, a
// harmonic vector nharm(l) doubles in the order m = 0, +1, -1, ..., +l, -l.
// Pair blocks: Cartesian element (i, j) at i + ncart(la) j, harmonic element
// (m, k) at m + nharm(la) k; the first index runs fastest.
#pragma once

namespace qv {

constexpr int kSpharmMaxDegree = 9;

// mode 0: sph = C_l cart; mode 1: cart = C_l^T sph; mode -2: sph = D_l cart
// (undoes mode 1; otherwise the least-squares harmonic fit of cart). A degree
// outside 0..9 (compared unsigned) or another mode writes nothing. cart and
// sph must not overlap. Returns cart.
double* spharm(double* cart, double* sph, int l, int mode);

// mode 0: sphblock = C_la cartblock C_lb^T; mode -2: D_la cartblock C_lb^T;
// mode 1: cartblock = C_la^T sphblock C_lb. Another mode, or a degree outside
// 0..9, writes nothing. Not re-entrant (static scratch of degree 9).
void spharm2(double* cartblock, double* sphblock, int la, int lb, int mode);

}  // namespace qv
