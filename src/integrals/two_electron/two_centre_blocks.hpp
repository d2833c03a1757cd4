// Two-centre Coulomb blocks between the functions of two atoms and the
// movers that place kernel-order blocks into matrices. Matrices are full,
// column-major (element (row, column) of an m x n matrix at column m + row);
// derivative sets are consecutive matrices. Functions of an atom run by
// degree, shell, component, so the s shells of degree l take s (2l + 1)
// consecutive rows or columns.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// out (nf_A x nf_B) = (a | b), hartree: rows the functions of A, columns
// those of B. data and counts: the per-degree one-centre lists of
// setdbL/prodbL of each atom. Operator by (mode, omega2): omega2 <= 0 1/r;
// omega2 > 0 and mode < 0 erfc(sqrt(omega2) r)/r; omega2 > 0 and mode >= 0
// the damped inverse power of that mode. B without shells: out zero.
void add_Vff(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, PrimitivePair* const* data_A,
             PrimitivePair* const* data_B, const int32_t* counts_A, double omega2, const int32_t* counts_B, int mode);
// out (3 matrices nf_A x nf_B) = d(a | b)/dA_x, _y, _z (A's centre); the
// derivatives by B's centre are their negatives.
void add_Vffx(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, PrimitivePair* const* data_A,
              PrimitivePair* const* data_B, const int32_t* counts_A, double omega2, const int32_t* counts_B, int mode);

// Kernel block: per column shell (outer), per row shell, first + count
// blocks, each the column components with their row components
// contiguous. Block first + k becomes matrix k of dst (rows x columns); the
// element lands at row row0 + row shell rc + row component, column col0 +
// column shell cc + column component.
void mov_VLL(double* dst, const double* src, int rows, int columns, int row0, int col0, int rc, int cc, int rs,
             int cs, int first, int count);
// height runs of width values from src to dst + offset + (col0 + i) stride.
void mov_vij(double* dst, const double* src, int64_t stride, int64_t offset, int col0, int width, int height);
// Kernel block: per column shell (outer), per row shell, per column
// component, the row components contiguous. Element (row shell r, row
// component m, column shell c, column component k) goes to dst[base +
// stride (row0 + r rc + m) + lead stride (col0 + c cc + k)]: one point slot
// of a matrix whose elements hold stride point values (columns: the
// matrix's column count, for the caller's bounds).
void mov_V0LL(double* dst, const double* src, int stride, int lead, int columns, int64_t base, int row0, int col0,
              int rc, int cc, int rs, int cs);
// One shell pair of mov_V0LL: height column components of width row
// components.
void mov_v0ij(double* dst, const double* src, int stride, int lead, int64_t offset, int row0, int columns, int col0,
              int width, int height);

}  // namespace qv
