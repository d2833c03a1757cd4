// One-electron matrices of a free atom, one packed symmetric matrix per
// angular momentum l over the contracted shells of l (the shell's angular
// factor averages to 1 over the sphere, so each element is a radial integral
// times 4 pi). Atomic units.
//
// M: array of lmax + 1 pointers; matrix l holds n_l (n_l + 1) / 2 doubles,
// element (i, j), j <= i, of the i-th and j-th shell of l at i (i + 1) / 2 + j
// (a pointer may be null when n_l = 0). Builders marked "clears" zero their
// matrices first; the others add. Four-component forms use c1 (large) and c2
// (small, kinetically balanced) of the block.
#pragma once

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

// Overlap (clears).
void atSbb(double** M, const AtomicBasisBlock* block);
// Matrix of r^k (clears).
void atSbbr(double** M, const AtomicBasisBlock* block, int k);
// Kinetic energy, -1/2 nabla^2 (clears).
void atTbb(double** M, const AtomicBasisBlock* block);
// Attraction by a nucleus of charge Z: point for b = 0, else the Gaussian
// charge Z (b/pi)^(3/2) exp(-b r^2) (adds).
void atVbbq(double** M, const AtomicBasisBlock* block, double Z, double b);
// Potential of the charge density sum_k w_k exp(-alpha_k r^2), k < n (adds).
void atVbbp(double** M, const AtomicBasisBlock* block, const double* alpha, const double* w, int n);
// Effective core potential or kinetic correction (kind <= 0) of one entry;
// null adds nothing (adds).
void atECP(double** M, const AtomicBasisBlock* block, const EcpEntry* entry);
// Four-component overlap: large plus small metric (clears).
void atS4bb(double** M, const AtomicBasisBlock* block);
// Four-component matrix of r^k (clears).
void atS4bbr(double** M, const AtomicBasisBlock* block, int k);
// Four-component kinetic form with speed of light x (clears).
void atT4bb(double** M, const AtomicBasisBlock* block, double x);
// Four-component nuclear attraction, point (b = 0) or Gaussian (adds).
void atV4bbq(double** M, const AtomicBasisBlock* block, double Z, double b);
// Four-component potential of Gaussian charges (adds).
void atV4bbp(double** M, const AtomicBasisBlock* block, const double* alpha, const double* w, int n);
// Refusals shared by the atomic matrix builders (who names the caller in the
// one-line message): every exponent of the block positive and finite; a
// nuclear exponent b >= 0; Gaussian charges with positive exponents.
void atbcheck(const AtomicBasisBlock* block, const char* who);
void atncheck(double b, const char* who);
void atqcheck(const double* alpha, const double* w, int n, const char* who);
// Per-l vectors (lmax + 1 pointers to n_l doubles, cleared first): the
// integral of r^k times each shell's radial function times r^l.
void atSbr(double** v, const AtomicBasisBlock* block, int k);

}  // namespace qv
