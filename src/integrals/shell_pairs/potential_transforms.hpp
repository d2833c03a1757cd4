// Pair potential transforms: the Hermite potentials of every record of an
// atom pair's list (ijbbset order A, B) into matrix blocks over the two
// atoms' contracted functions.
//
// Potential of density or right-hand side k: block k of h3(L) in the
// record's potential array (ijVbbx with nvalue > 0: nvalue + 1 blocks per k,
// the first the potential of the derivative components). Term (t, u, v) is
// exp(-ab R^2/p) times the integral of the potential against the Hermite
// Gaussian of that order; a constant c is c prefactor/(2 pi) in term 0.
// Output V: ndens K matrices of nfA x nfB (element (mu, nu) at mu + nfA nu),
// matrix k K + q, cleared first:
//   ijVbb   K = 1: the potential (plus shift[k] times the overlap when shift
//           is given; the list is not changed)
//   ijVbbx  K = 6 + nvalue: q = 0..5 the potential with the product
//           differentiated by Ax, Ay, Az, Bx, By, Bz; 6 + r: potential block
//           1 + r with the plain product
//   ijVbbh  K = 3: the potential times 1/2 ((B - A) x r)_q
//   ijVbbm  K = 3: the potential with (grad_A phi_a x grad_B phi_b)_q
//   ijVbbmh K = 9: the mixed moment and field operator, 3 i + j (field i,
//           moment j), of Cxyzmh
//   ijV4bb  K = kinds (1, 2 or 5), one potential block per density: q = 0
//           the potential with the first coefficient sets; q = 1 grad mu .
//           V grad nu, q = 2, 3, 4 the z, x, y components of grad mu x V
//           grad nu, with the second (small-component) sets when small != 0,
//           the first otherwise; constants as shift, on all
//   ijV4bbx K = 12: q = 2 d + s, the derivative by coordinate d (Ax, Ay,
//           Az, Bx, By, Bz) of the ijV4bb matrix s (s = 0 the product, 1
//           grad mu . V grad nu, coefficient sets as ijV4bb); no constants
// Lists need lextra 0, 1, 1, 2, 3, 2 and 3 respectively; shells l <= 9.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

void ijVbb(const PrimitivePair* list, const double* shift, const double* A, const double* B,
           const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, double* V, int count, int ndens);
void ijVbbx(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens, int nvalue);
void ijVbbh(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens);
void ijVbbm(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens);
void ijVbbmh(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int count, int ndens);
void ijV4bb(const PrimitivePair* list, const double* constants, const double* A, const double* B,
            const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, double* V, int count, int kinds, int sets,
            int small);
void ijV4bbx(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int count, int sets, int small);
// The two-spinor form (lists with lextra 2, one potential block per
// right-hand side): per right-hand side k two complex matrices of 2nfA x
// 2nfB (element (mu, nu) at mu + 2nfA nu; an atom's spinors follow its
// shells, 4l + 2 per shell, j = l - 1/2 first), the large-large block
// (sets 1, 3) and the small-small block (W0 plus the spin-dependent parts,
// sets 2, 4), at 2k (2nfA)(2nfB) complex numbers; cleared first.
void ijV44bb(const PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int ndens);

}  // namespace qv
