// Block-local arithmetic on this process's blocks of a sparse block matrix
// (table, column list, row starts over n block rows) and on block-diagonal
// stores: diagonal-block updates, updates of every stored block, row and
// column scalings and per-row dot products. A vector is indexed by global
// row or column (element r of block i at v[offsets[i] + r]). Members with a
// single offsets array need rows(b) = cols(b); "offsets 1, 2" are the column
// and the row offsets. A block row without its diagonal entry is left alone
// by every diagonal member. No messages.
#pragma once

#include <cstdint>

namespace qv {

// A_ii += x B_ii where both patterns hold the diagonal entry.
void mi_addmm0(double** tA, double** tB, const int32_t* o1, const int32_t* o2, const int32_t* clA, const int32_t* clB,
               const int32_t* rsA, const int32_t* rsB, int n, double x);
// dir > 0: store_i += x M_ii; otherwise M_ii += x store_i.
void mi_addm0m(double** table, double** store, const int32_t* o1, const int32_t* o2, const int32_t* cl,
               const int32_t* rs, double x, int n, int dir);
// dir > 0: v[o[i] + r] = x store_i[r][r]; otherwise store_i[r][r] += x v[o[i] + r].
void mi_addm0v(double** store, double* v, const int32_t* o, int n, int dir, double x);
// M_ii += x I.
void mi_addm1(double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n, double x);
// M_ii = 0.
void mi_zerm0(double** table, const int32_t* o1, const int32_t* o2, const int32_t* cl, const int32_t* rs, int n);
// M_ii = x M_ii.
void mi_scalm0(double** table, const int32_t* o1, const int32_t* o2, const int32_t* cl, const int32_t* rs, int n,
               double x);
// M_ii = (M_ii + M_ii^T) / 2.
void mi_sym1(double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
// M_ii[r][r] += x v[o[i] + r].
void mi_addmv(double** table, const double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n, double x);
// v[o[i] + r] = M_ii[r][r]; rows without a diagonal entry keep their values.
void mi_movmv(double** table, double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
// M_ik[r][c] += a y[o[i] + r] x[o[k] + c] over the stored blocks.
void mi_mulvm(double** table, const double* x, const double* y, const int32_t* o, const int32_t* cl, const int32_t* rs,
              double a, int n);
// M_ik[r][c] += a (v[o[k] + c] + v[o[i] + r]).
void mi_addvv(double** table, const double* v, const int32_t* o, const int32_t* cl, const int32_t* rs, int n, double a);
// out_ik[r][c] = in_ik[r][c] / (e_col[co[k] + c] - e_row[ro[i] + r] + x).
void mi_divvo(double** out, double** in, const double* e_col, const double* e_row, const int32_t* co, const int32_t* ro,
              double x, const int32_t* cl, const int32_t* rs, int n);
// M_ik[r][c] /= e_col[co[k] + c] - e_row[ro[i] + r], in place.
void mi_evo(double** table, const double* e_col, const double* e_row, const int32_t* co, const int32_t* ro,
            const int32_t* cl, const int32_t* rs, int n);
// out_ik[r][c] = in_ik[r][c] / (d[o[k] + c] + d[o[i] + r]).
void mi_divoo(double** out, double** in, const double* d, const int32_t* o, const int32_t* cl, const int32_t* rs,
              int n);
// M = diag(v) M (rows scaled).
void mi_mulmn(double** table, const double* v, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n);
// M = M diag(v) (columns scaled).
void mi_mulnm(double** table, const double* v, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n);
// out[ro[i] + r] += sum over the row's blocks of A_ik[r][c] B_ik[r][c]; one pattern.
void mi_dotnm(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n);
// The same over the entries both patterns hold.
void mi_dotnm2(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
               const int32_t* clB, const int32_t* rsA, const int32_t* rsB, int n);
// out[j] = sum of squares of block j.
void mi_a2m(double* out, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
            int n);
// Every row scaled to unit length over its stored blocks; a zero row stays zero.
void mi_vnorm(double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs, int n);

}  // namespace qv
