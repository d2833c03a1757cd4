// Starting orbitals of one atom in a model screening potential, the fit of
// its spherical density onto the s fit functions, and the orbitals stored in
// (and read back from) the atom's basis block.
//
// Per l arguments: lmax + 1 pointers (radial orbitals of l as runs of n_l
// coefficients). Per spinor block: 2 lmax + 1 pointers, block 0 for s,
// 2l - 1 and 2l for j = l - 1/2 and l + 1/2, each of the dimension n_l.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

// One-electron orbitals with the screening density of the element: kind 0
// non-relativistic (with ecp, may be null), 1 scalar-relativistic.
void atdiag(double* const* C, double* const* e, const AtomicBasisBlock* block, const EcpEntry* ecp, int Z, int kind,
            double b, double c);
// The same per spinor block with the Dirac one-electron matrices.
void atdiag4(double* const* C, double* const* e, const AtomicBasisBlock* block, int Z, double b, double c);
// Fit of the atomic density (occupation per component per l) onto the s
// functions of the fit block; out: one coefficient per s shell.
void atdens(double* const* C, double* const* occ, double* out, const AtomicBasisBlock* block,
            const AtomicBasisBlock* fit, int kind);
void atdens4(double* const* C, double* const* occ, double* out, const AtomicBasisBlock* block,
             const AtomicBasisBlock* fit);
// Stores the radial orbitals in the block as core, valence and virtual
// columns (each range sorted by energy). NV, NC: per l.
void atCnn(AtomicBasisBlock* block, double* const* C, double* const* e, double* const* occ, const int32_t* NV,
           const int32_t* NC);
void atC4nn(AtomicBasisBlock* block, double* const* C, double* const* e, double* const* occ, const int32_t* NV,
            const int32_t* NC);
// Reads the stored matrix back into radial orbitals per l; 0, or -1 when it
// does not decompose into radial orbitals.
int atCnl(double* const* C, const AtomicBasisBlock* block);

}  // namespace qv
