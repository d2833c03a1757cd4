// Three-dimensional Hermite coefficient sets of one pair of Cartesian
// components, assembled from one-dimensional rows.
#pragma once
#include <cstdint>

namespace qv {

// Position table: element t + kPosStride u + kPosStride^2 v holds the place
// of the Hermite triple (t, u, v) within one output component; the callers
// pass cartpos_table() (angular_index.hpp). Indices run from 0 to 22.
constexpr int kPosMaxIndex = 22;
constexpr int kPosStride = kPosMaxIndex + 1;                     // 23
constexpr int kPosTable = kPosStride * kPosStride * kPosStride;  // 12167 entries

// Every argument E.., I.., J.., ... points at row (i, j) of a one-dimensional
// table of hermite_coefficients.hpp or derivative_tables.hpp (I = CxxI,
// J = CxxJ, II, IJ, JJ likewise); "EuI" is row (i + 1, j) of the same table
// ((x - A) times the product), "EuJ" row (i, j + 1), "IuI", "IuJ", "JuI",
// "JuJ" likewise for the I and J tables. lx = i + j of the x rows, ly, lz
// alike. Each routine clears its ncomp n doubles (component c at c n) and
// stores one value at the position of every visited triple
//   t <= lx + k, u <= ly + k, v <= lz + k, t + u + v <= lx + ly + lz + k;
// when a degree is below -k the output stays zero. Rows are read up to order
// lx + k (their trailing zeros). A, B: the centres I and J (bohr).

// k = 0, 1 component: E_x E_y E_z.
void Cxyz(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* idx, int lx, int ly, int lz,
          int n);

// k = 1, 6 components: d/dA_x, d/dA_y, d/dA_z, d/dB_x, d/dB_y, d/dB_z.
void Cxyzr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* idx, int lx, int ly,
           int lz, int n);

// k = 2, 21 components: d2/dA dA in the order xx, xy, yy, xz, yz, zz (0-5),
// the same for B (6-11), d2/dA_a dB_b at 12 + a + 3b.
void Cxyzrr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
            const double* IIy, const double* IIz, const double* JJx, const double* JJy, const double* JJz,
            const double* IJx, const double* IJy, const double* IJz, const int32_t* idx, int lx, int ly, int lz, int n);

// k = 1, 3 components: ((B - A) x r) times the product (London phase factor,
// one component per field direction).
void Cxyzh(double* out, const double* Ex, const double* Ey, const double* Ez, const double* EuIx, const double* EuIy,
           const double* EuIz, double Ax, double Ay, double Az, double Bx, double By, double Bz, const int32_t* idx,
           int lx, int ly, int lz, int n);

// k = 2, 3 components: grad_A chi_I x grad_B chi_J (one per moment direction).
void Cxyzm(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* idx, int lx, int ly,
           int lz, int n);

// k = 3, 9 components: mixed field and moment derivative with London
// orbitals, component 3k + l for field direction k and moment direction l.
void Cxyzmh(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* EuIx,
            const double* EuIy, const double* EuIz, const double* EuJx, const double* EuJy, const double* EuJz,
            const double* IuIx, const double* IuIy, const double* IuIz, const double* IuJx, const double* IuJy,
            const double* IuJz, const double* JuIx, const double* JuIy, const double* JuIz, const double* JuJx,
            const double* JuJy, const double* JuJz, double Ax, double Ay, double Az, double Bx, double By, double Bz,
            const int32_t* idx, int lx, int ly, int lz, int n);

}  // namespace qv
