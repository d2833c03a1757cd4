// Radial two-electron matrices of one atom (Coulomb integrals between its
// orbital densities and its s-type fit functions, of the fit metric and
// between pairs of orbital densities) and the one-electron matrices of the
// four-component atomic Hamiltonian per spinor block. Atomic units. Every
// member clears its outputs first.
//
// Shell pairs of one l are packed: the pair of shells m >= n (counted from 0
// within l) at m (m + 1) / 2 + n. Fit functions are the s shells of the fit
// block, u = 0 .. Nf - 1; other shells of the fit block are skipped.
// Spinor blocks: 0 for l = 0 (c1 large, c2 small), 2l - 1 for the first block
// of l >= 1 (c1, c2) and 2l for the second (c3, c4): 2 lmax + 1 pointers.
#pragma once

#include "molecule/molecule_basis/basis_block.hpp"

namespace qv {

// Coulomb metric of the s fit functions, packed Nf x Nf (u >= v at u(u+1)/2 + v).
void atVaa(const AtomicBasisBlock* fit, double* V);
// Per l (lmax + 1 pointers): Nf rows of n_l (n_l + 1) / 2, element (u, pair)
// at u n_l (n_l + 1) / 2 + pair: (fit function u | density of the pair).
void atVbba(double** V, const AtomicBasisBlock* block, const AtomicBasisBlock* fit);
// As atVbba with the scalar-relativistic small-component density added.
void atV4bba(double** V, const AtomicBasisBlock* block, const AtomicBasisBlock* fit);
// As atVbba per spinor block (2 lmax + 1 pointers).
void atV44bba(double** V, const AtomicBasisBlock* block, const AtomicBasisBlock* fit);
// Spherically averaged Coulomb integrals of pair densities: for l >= l' the
// block at V[l (l + 1) / 2 + l'], pairs of l by pairs of l', column by column
// (element (pair of l, pair of l') at row + rows x column).
void atVbbbb(double** V, const AtomicBasisBlock* block);
// Per spinor block: overlap (large plus small metric).
void atS44bb(double** V, const AtomicBasisBlock* block);
// Per spinor block: kinetic coupling with speed of light c.
void atT44bb(double** V, const AtomicBasisBlock* block, double c);
// Per spinor block: nuclear attraction, point (b = 0) or Gaussian nucleus.
void atV44bbq(double** V, const AtomicBasisBlock* block, double Z, double b);
// Per spinor block: potential of the charge density sum_k w_k exp(-alpha_k r^2).
void atV44bbp(double** V, const AtomicBasisBlock* block, const double* alpha, const double* w, int n);

}  // namespace qv
