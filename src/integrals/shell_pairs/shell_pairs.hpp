// Shell-pair integral kernels: the entry points of the folder.
#pragma once

#include "integrals/shell_pairs/density_transforms.hpp"    // ijDbb, ijDbbx, ijDbbxy: density blocks to Hermite pair densities
#include "integrals/shell_pairs/hessian_blocks.hpp"        // ijhxy, ijkhxy: two- and three-centre terms into the packed Hessian
#include "integrals/shell_pairs/monomial_tables.hpp"       // initLxyz, nlxyz, klxyz, ilxyz, Wxyz001, mulWkk, movWkk: monomial tables, 1/r cube
#include "integrals/shell_pairs/one_centre_hermite.hpp"    // prodbL, prodL, prodbk, prodb, prodqii: one-centre Hermite data
#include "integrals/shell_pairs/overlap_kinetic.hpp"       // Sbbij, Tbbij and kin: overlap, kinetic, moment and field blocks (bohr, hartree)
#include "integrals/shell_pairs/pair_expansion.hpp"        // daaij .. d44aaxij: Hermite expansion of spherical pair products
#include "integrals/shell_pairs/pair_hermite.hpp"          // prod*, qaaij, prodbb: normalised Hermite data of pair lists
#include "integrals/shell_pairs/pair_lists.hpp"            // ijbbset, setdbbij, setdbbLL, setdLL, setdccij, setdbL, setdL, setdbk
#include "integrals/shell_pairs/point_charges.hpp"         // Vijq, Vqij, Vqxij, DijVn, V0kDij: point-charge contractions
#include "integrals/shell_pairs/potential_transforms.hpp"  // ijVbb, ijVbbx, ijVbbh, ijVbbm, ijVbbmh: Hermite potentials to blocks
#include "integrals/shell_pairs/primitive_pair.hpp"        // PrimitivePair, PairPrefactor, h3, the kernels' limits

namespace qv {

struct AtomicBasisBlock;
// Fit coefficients of the products of an atom's basis functions over its own
// fit functions: result (fit x basis x basis doubles); values below threshold neglected.
void Cabbii(const double* xyz, const AtomicBasisBlock* basis, const AtomicBasisBlock* fit, double* result,
            double threshold);
// The same for products of a function of atom i and one of j over the fit
// functions of both: result ((fit i + fit j) x basis i x basis j doubles).
void Cabbij(const double* xyz_i, const double* xyz_j, const AtomicBasisBlock* basis_i,
            const AtomicBasisBlock* basis_j, const AtomicBasisBlock* fit_i, const AtomicBasisBlock* fit_j,
            double* result, double threshold);

}  // namespace qv
