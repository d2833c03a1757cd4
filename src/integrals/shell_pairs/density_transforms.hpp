// Pair density transforms: density blocks of an atom pair into the Hermite
// pair densities of every record of its list (ijbbset order A, B).
//
// D: ndens blocks of nfA x nfB doubles, element (mu, nu) at mu + nfA nu (A's
// functions fastest). Density n owns K blocks of h3(L) in the record's
// density array from n K h3(L): ijDbb K = 1 (value); ijDbbx K = 7 (value,
// d/dAx, d/dAy, d/dAz, d/dBx, d/dBy, d/dBz) or 6 without the value;
// ijDbbxy K = 28 (value, 6 first, 21 second derivatives) or 21 (second
// only; A-A packed xx xy yy xz yz zz, B-B packed, then AxBx AyBx AzBx AxBy
// AyBy AzBy AxBz AyBz AzBz). No prefactor is applied. Each record's
// density_max becomes the largest |value| written. charge (or null):
// ijDbb adds (prefactor/2 pi) times the first term of density n to
// charge[n]; ijDbbx without the value adds it per derivative block to
// charge[6n + c]. ijD4bbx: per set two blocks, the product block and the
// block of grad mu . grad nu (with the second, small-component, coefficient
// sets when small != 0, else the first), into the six derivative slots of
// their sum (no value, no charge); ijD4bbxy likewise into the 21 second-
// derivative slots (ijDbbxy's order). Lists need lextra 0, 1, 2, 3, 4
// respectively; shells l <= 9.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

void ijDbb(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
           const AtomicBasisBlock* basB, const double* D, int count, int ndens);
void ijDbbx(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const double* D, int count, int ndens, int with_value);
void ijDbbxy(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int count, int ndens, int with_value);
// The four-component value: ncomp (1, 2 or 5) blocks per density n (block
// n ncomp + c: c = 0 the product with the first sets, c > 0 the small
// components, grad mu . grad nu and the z, x, y of grad mu x grad nu, with
// the second sets) into one slot of their sum per density; charge as ijDbb.
// Lists need lextra 2.
void ijD4bb(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const double* D, int count, int ncomp, int ndens);
void ijD4bbx(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int count, int sets, int small);
void ijD4bbxy(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, const double* D, int count, int sets, int small);
// The two-spinor forms (lists with lextra 2 and 3): D per density n two
// complex matrices of 2nfA x 2nfB (element (mu, nu) at mu + 2nfA nu, an
// atom's spinors following its shells, 4l + 2 per shell, j = l - 1/2
// first), the large-large block (sets 1, 3) and the small-small block (sets
// 2, 4), from 2n (2nfA)(2nfB) complex numbers. Each is reduced to the five
// real components of ijD4bb (spin-free large, spin-free small, the sigma_z,
// sigma_x, sigma_y parts of the small) and their sum written: ijD44bb one
// slot per density, ijD44bbx the six centre derivatives (Ax .. Bz). The
// adjoint of ijV44bb under Re sum conj(V) D. No charge.
void ijD44bb(PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int ndens);
void ijD44bbx(PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, const double* D, int ndens);

}  // namespace qv
