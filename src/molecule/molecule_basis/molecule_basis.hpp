// Molecule, symmetry and basis sets: the entry points of the area.
#pragma once
#include "molecule/atom_options.hpp"
#include "molecule/atomic_guess.hpp"
#include "molecule/atomic_matrices.hpp"
#include "molecule/atomic_orbitals.hpp"
#include "molecule/atomic_radial.hpp"
#include "molecule/atomic_scf.hpp"
#include "molecule/atomic_two_electron.hpp"
#include "molecule/basis_block.hpp"
#include "molecule/basis_input.hpp"
#include "molecule/basis_library.hpp"
#include "molecule/basis_queries.hpp"
#include "molecule/connectivity.hpp"
#include "molecule/ecp_input.hpp"
#include "molecule/elements.hpp"
#include "molecule/geometry_print.hpp"
#include "molecule/kinetic_grid_sets.hpp"
#include "molecule/molecule_input.hpp"
#include "molecule/molecule_parser.hpp"
#include "molecule/molecule_record.hpp"
#include "molecule/orientation.hpp"
#include "molecule/periodic.hpp"
#include "molecule/point_group.hpp"
#include "molecule/radial_integrals.hpp"
#include "molecule/symmetry_ops.hpp"
#include "molecule/symmetry_unique.hpp"
#include "molecule/zmatrix.hpp"

namespace qv {

struct MoleculeBlock;

}  // namespace qv
