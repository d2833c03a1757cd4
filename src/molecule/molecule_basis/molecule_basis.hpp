// Molecule, symmetry and basis sets: the entry points of the folder.
#pragma once
#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/connectivity.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/periodic.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "molecule/molecule_basis/symmetry_unique.hpp"
#include "molecule/molecule_basis/zmatrix.hpp"

namespace qv {

// Pulls the folder's public headers into one include, so a source file that needs several of them
// can name just this one, at the price of being rebuilt when any of them changes. It adds no code
// or data of its own. The forward declaration repeats the one in geometry_print.hpp, which C++
// allows even after the full definition, and is enough for pointer parameters such as that of
// przmat, while reading members needs the definition.
struct MoleculeBlock;

}  // namespace qv
