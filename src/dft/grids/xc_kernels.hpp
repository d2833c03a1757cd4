// The functional's derivatives at one point applied to changes of the point
// density. A change is a density block of 8 doubles (value, x, y, z; entries
// 4-7 neither read nor written), arrays of blocks with a stride of 8; V1a/V1b,
// V2aa/V2ab/V2bb and V3* are GGA's blocks. g = 0: only entry 0 of every block
// takes part and only entry 0 of every output block is written. n <= 0 writes
// nothing. Pure: no scratch, no output, no failure.
#pragma once

namespace qv {

// out_k = V2 . du_k (both spins) for n changes; outb null: the alpha changes
// alone (a closed shell's beta ones are the same).
void vxc1(double* outa, double* outb, const double* dua, const double* dub, const double* V2aa, const double* V2ab,
          const double* V2bb, int g, int n);
// One density: out_k = S du_k, S the symmetric matrix of the 10 values of V2.
void vxc1a(double* out, const double* du, const double* V2, int g, int n);
// out_k = (V3 . du_k) . du_k, no factor 1/2.
void vxc2(const double* V3aaa, const double* V3aab, const double* V3abb, const double* V3bbb, const double* dua,
          const double* dub, double* outa, double* outb, int g, int n);
// Expansion about the reference density for the change du: order 1 gives
// e = V1.du, v = V1; any other order e = V1.du + du.V2.du / 2, v = V1 + V2.du.
void vd2xc(double* e, double* va, double* vb, const double* V1a, const double* V1b, const double* V2aa,
           const double* V2ab, const double* V2bb, const double* dua, const double* dub, int g, int order);
// One order further: order 1: e = V1.du, v = V1, w = V1 + V2.du; otherwise
// e = V1.du + (V2.du).du / 2, v = V1 + V2.du, w = v + ((V3.du).du) / 2.
void v1d2xc(double* e, double* va, double* vb, double* wa, double* wb, const double* V1a, const double* V1b,
            const double* V2aa, const double* V2ab, const double* V2bb, const double* V3aaa, const double* V3aab,
            const double* V3abb, const double* V3bbb, const double* dua, const double* dub, int g, int order);
// acc += V1.x + (V2.y).y / 4.
void e2xc(double* acc, const double* V1a, const double* V1b, const double* V2aa, const double* V2ab, const double* V2bb,
          const double* xa, const double* xb, const double* ya, const double* yb, int g);
// out[k] = d/dlambda_k of V1.x + (V2.y).y / 4 (f itself left out) with
// du/dlambda_k = d1_k, dx = d2_k, dy = d3_k: V1.d1 + (V2.x).d1 +
// ((V3.y).y).d1 / 4 + V1.d2 + (V2.y).d3 / 2.
void e2xc1(double* out, const double* V1a, const double* V1b, const double* V2aa, const double* V2ab,
           const double* V2bb, const double* V3aaa, const double* V3aab, const double* V3abb, const double* V3bbb,
           const double* xa, const double* xb, const double* ya, const double* yb, const double* d1a,
           const double* d1b, const double* d2a, const double* d2b, const double* d3a, const double* d3b, int g, int n);

// Energy-density derivatives by the chain rule for n parameters: E1[i] =
// V1.du_i; E2[i n + k] = V1.d2u_ik + du_k.(V2.du_i) for k <= i (blocks of d2u
// row-major, n x n; the upper triangle of E2 is not touched).
void exc1(double* E1, const double* dua, const double* dub, const double* V1a, const double* V1b, int n, int g);
void exc2(double* E1, double* E2, const double* dua, const double* dub, const double* d2ua, const double* d2ub,
          const double* V1a, const double* V1b, const double* V2aa, const double* V2ab, const double* V2bb, int n,
          int g);
// One density, V1 of 4 values and V2 of 10 (same-spin order).
void exc2a(double* E1, double* E2, const double* du, const double* d2u, const double* V1, const double* V2, int n,
           int g);

}  // namespace qv
