// Sparse coefficient blocks and sub-block movers: packing of orbital-major
// coefficient matrices by a list pattern (sparse_lists.hpp), gathers into
// dense sub-matrices and scatter-adds back, merges between two ascending
// lists, and packed symmetric sub-matrices over the blocks of a list.
//
// SparseCoefficientBlocks: ptr[a] points to the block of basis block a,
// nf(a) x count[a] row-major (element (f, t) at f count[a] + t); the blocks
// follow one another from ptr[0], which the caller sets before packing. The
// column-block form (sparse_Cnn) holds per row block a its nf(a) rows over
// the functions of a's listed column blocks, row-major. The compressed
// space of a list is the functions of its blocks in list order. Packing
// flags: >= 1 packs, <= 0 unpacks (the dense side is written only where the
// pattern reaches).
#pragma once
#include <cstdint>

namespace qv {

// Pack and unpack.
void sparse_Cno(double* C, double** ptr, const int32_t* off, const int32_t* list, const int32_t* count, int nA,
                int S, int flag);
void sparse_Cnn(double* C, double** ptr, const int32_t* offR, const int32_t* offC, const int32_t* list,
                const int32_t* count, int nR, int S, int flag);
// Per row r of packed F (n x n): count[r] values F(r, list entries).
void sparse_Foo(double* F, double** ptr, const int32_t* list, const int32_t* count, int n, int flag);

// dst: rows = functions of blocks[0 .. nB-1] in order, row length nT; column
// t = orbital targets[t] (ascending), zero where the block does not list it.
void move_Con(double* dst, double* const* ptr, const int32_t* off, const int32_t* list, const int32_t* count,
              const int32_t* targets, const int32_t* blocks, int nT, int nB, int S);
// The reverse, adding; orbitals a block does not list are dropped.
void add_Con(const double* dense, double* const* ptr, const int32_t* off, const int32_t* list, const int32_t* count,
             const int32_t* targets, const int32_t* blocks, int nT, int nB, int S);
// dst: rows = functions of the row blocks blocks[], columns = functions of
// the column blocks targets[]; absent column blocks give zeros.
void move_Cnn(double* dst, double* const* ptr, const int32_t* offC, const int32_t* offR, const int32_t* list,
              const int32_t* count, const int32_t* targets, const int32_t* blocks, int nT, int nB, int S);
void add_Cnn(const double* dense, double* const* ptr, const int32_t* offC, const int32_t* offR, const int32_t* list,
             const int32_t* count, const int32_t* targets, const int32_t* blocks, int nT, int nB, int S);

// Merges of two ascending lists: only common entries move data.
// dst(j, k) += x src(i, l) for listD[j] = listS[i], listD[k] = listS[l]
// (dst nD x nD, src nS x nS).
void add_Rvv(double* dst, const double* src, const int32_t* listD, const int32_t* listS, int nD, int nS, double x);
// The same on the blocks of off: square matrices over the compressed spaces.
void add_Rnn(double* dst, const double* src, const int32_t* off, const int32_t* listD, const int32_t* listS, int nD,
             double x, int nS);
// Rows of width w grouped by blocks: rows of the common blocks added.
void add_Rmn(double* dst, const double* src, const int32_t* off, const int32_t* listD, const int32_t* listS, int w,
             int nD, int nS);
// Single rows of width w: dst row i += src row j for listD[i] = listS[j].
void add_Rmv(double* dst, const double* src, const int32_t* listD, const int32_t* listS, int w, int nD, int nS);
// Copies every index of the global range inside a block of listD (table
// offD) and a block of listS (table offS) between the compressed spaces.
void move_ni(double* dst, const double* src, const int32_t* offD, const int32_t* offS, const int32_t* listD,
             const int32_t* listS, int nD, int nS);
// move_ni on every row value common to rowsD and rowsS (row strides wD, wS).
void move_Rmo(double* dst, const double* src, const int32_t* offD, const int32_t* offS, const int32_t* listD,
              const int32_t* listS, const int32_t* rowsD, const int32_t* rowsS, int nD, int nS, int nRD, int nRS,
              int wD, int wS);

// Packed symmetric sub-matrices (lists ascending).
void extract_am(const double* src, double* dst, const int32_t* off, const int32_t* list, int n);
// dst (packed over the compressed space) = the listed blocks of packed src.
void extract_Amm(const double* src, double* dst, const int32_t* off, const int32_t* list, int n);
void add_Amm(double* dst, const double* src, const int32_t* off, const int32_t* list, int n);
// dst(r, c) = src(list[r], list[c]), packed n x n.
void extract_Akk(const double* src, double* dst, const int32_t* list, int n);
// Dense dst: rows over rowList's functions, columns over colList's.
void extract_Aij(const double* src, double* dst, const int32_t* off, const int32_t* colList, const int32_t* rowList,
                 int nC, int nR);
// The reverse into packed dst; a diagonal element receives twice the dense
// value, so that blocks (I, J) and (J, I) of D build D + D^T.
void add_Aij(double* dst, const double* src, const int32_t* off, const int32_t* colList, const int32_t* rowList,
             int nC, int nR);

}  // namespace qv
