// Products of basis-set matrices with the molecular basis functions of one
// molecule, and their gradients with respect to the per-row, per-l
// coefficient blocks.
//
// C (N x M) is block diagonal by atom and l: the block of atom a and l is the
// row's square block C_{row,l} (function j at offset j n_l) restricted to its
// first c + o (+ v) functions, times the unit matrix over the 2l + 1
// components. Basis order: atoms, l, radial function, component innermost.
// MBF order: all core functions, then all occupied, then all virtual, each
// group by atom, l, function, component. "c0" is the basis vector holding a
// row's l = 0 vector on the s functions of each atom and zeros elsewhere.
// Full operands are stored column after column (N x a, M x a), packed ones
// as lower triangles by rows. Gradients with respect to C add into the
// blocks of the atom's row, so atoms of one element share a block. The
// kernels trust their operands' sizes. Master only; nothing survives a call.
#pragma once
#include <cstdint>

namespace qv {

// The descriptors of a product: rows (the atom's row of the tables, or null:
// atom i uses row i), L and n per row, the MBF counts c, o and v (v null: no
// virtual functions) and the atom count.
struct MbfProductSets {
  const int32_t* rows = nullptr;
  const int32_t* L = nullptr;
  const int32_t* const* n = nullptr;
  const int32_t* const* c = nullptr;
  const int32_t* const* o = nullptr;
  const int32_t* const* v = nullptr;
  int natoms = 0;
};

// out (n(2l+1) x k(2l+1), by columns, cleared) = block (x) unit: out at
// (j(2l+1) + m) n(2l+1) + i(2l+1) + m is block[j n + i].
void mbf_Cll(double* out, const double* block, int n, int k, int l);
// The adjoint: block[j n + i] += sum_m comp((i(2l+1) + m), (j(2l+1) + m)).
void mbf_Yll(const double* comp, double* block, int n, int k, int l);

// out (M x a) = C^T F, F (N x a).
void mbf_CnoFn(double* out, const double* F, double** const* C, const MbfProductSets& s, int a);
// G += d/dC tr(D^T C^T F), D (M x a), F (N x a).
void mbf_FnDo(const double* D, const double* F, double** const* G, double** const* C, const MbfProductSets& s, int a);
// *out = c0^T f, f an N vector.
void mbf_Cn0Fn(double* out, const double* f, double* const* c0, const MbfProductSets& s);
// g0_row += x f(s functions of the atom), every atom.
void mbf_FnD0(const double* x, const double* f, double* const* g0, const MbfProductSets& s);
// out (N) = c0.
void mbf_Cn0(double* out, double* const* c0, const MbfProductSets& s);
// out (M packed) = C^T F C; with C2: C^T F C2 + C2^T F C. F packed.
void mbf_CnoFnnCno(double* out, const double* F, double** const* C, double** const* C2, const MbfProductSets& s);
// G += x d/dC sum_pq D_pq (C^T F C)_pq = x 2 F C D (blockwise), D packed.
void mbf_FnnCnoDoo(const double* D, const double* F, double** const* G, double** const* C, const MbfProductSets& s,
                   double x);
// out (M) = C^T F c0; with C2: C^T F c02 + C2^T F c0.
void mbf_CnoFnnCn0(double* out, const double* F, double** const* C, double** const* C2, double* const* c0,
                   double* const* c02, const MbfProductSets& s);
// G += d/dC d^T C^T F c0, d an M vector.
void mbf_FnnCn0Do(const double* d, const double* F, double* const* c0, double** const* G, double** const* C,
                  const MbfProductSets& s);
// g0_row += the s-function rows of F C d, every atom (d/dc0 of d^T C^T F c0).
void mbf_FnnCnoDo(const double* d, const double* F, double* const* g0, double** const* C, const MbfProductSets& s);
// *out = c0^T F c0.
void mbf_Cn0FnnCn0(double* out, const double* F, double* const* c0, const MbfProductSets& s);
// g0_row(b) += x sum_a F(s of b, s of a) c0_row(a), every atom b.
void mbf_FnnCn0D00(const double* x, const double* F, double* const* c0, double* const* g0, const MbfProductSets& s);

}  // namespace qv
