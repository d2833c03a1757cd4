// Shell-pair integral kernels: the entry points of the folder.
//
// The folder holds primitive-pair lists and Hermite data, one-electron blocks, electron-repulsion quartets and
// blocks with derivatives and estimates, three-index, two-centre, point and one-centre kernels; the scalar
// four-component pair transforms, one-electron blocks (`S4bbij` family) shell quartets (`V4LLLL`, `V4xLLLLD`) and
// three-index blocks (`add_V4LLL`, `add_V4LLLxD`, `add_V04LL`), the two-spinor kernels: overlap and kinetic blocks
// with their derivatives (`S44bbij`, `T44bbij`, `S44bbxij`, `T44bbxij`), pair transforms (`ijV44bb`, `ijD44bb`,
// `ijD44bbx`), shell quartets (`V5aiajakal`, `V5aiajakaxlD`, `V44aiajakal`, `V44aiajakaxlD`, `V44LLLL`, `V44xLLLLD`)
// and three-index blocks (`V5akaiaj`, `V44akaiaj`, `add_V44LLL`).
#pragma once

#include "integrals/shell_pairs/coulomb_quartet.hpp"       // Vaiajakal, Vaiajakaxl, VaiajakaxlD, VaiajakaxylD, Vhaiajakal: one primitive quartet
#include "integrals/shell_pairs/coulomb_types.hpp"         // Threshold, Omega2, CoulombAttenuation, QuartetGradient, QuartetHessian
#include "integrals/shell_pairs/density_transforms.hpp"    // ijDbb, ijDbbx, ijDbbxy, ijD4bb, ijD4bbx, ijD4bbxy, ijD44bb, ijD44bbx: density blocks to Hermite pair densities
#include "integrals/shell_pairs/explicit_shells.hpp"       // Sccij, Sccrrij, Tccij, Sobij, Sobxij, Sobxyij, S0bi, Sbri, Sari: explicit shells, s-Gaussian overlaps, integrals over space
#include "integrals/shell_pairs/fit_coulomb.hpp"           // VkDij, VijDk, VkDijx, VDkDij: fitted Coulomb with the far-field cut
#include "integrals/shell_pairs/fit_transforms.hpp"        // kDb, kVb: fit coefficients to one-centre Hermite lists and back
#include "integrals/shell_pairs/four_component_one_electron.hpp"  // S4bbij, S4bbxij, S4bbxyij, S4bbrij, S4bbxrij: scalar four-component overlap and kinetic blocks
#include "integrals/shell_pairs/four_component_quartets.hpp"  // V4aiajakal, V4aiajakaxlD, V4LLLL, V4xLLLLD: scalar four-component shell quartets
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"  // V5aiajakal, V5aiajakaxlD, V44aiajakal, V44aiajakaxlD, add44ij, add44kl, V44LLLL, V44xLLLLD: two-spinor shell quartets
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"  // S44bbij, T44bbij, S44bbxij, T44bbxij: spin-dependent four-component overlap and kinetic blocks
#include "integrals/shell_pairs/four_component_three_index.hpp"  // add_V4LLL, add_V4LLLxD, add_V04LL and cores: scalar four-component (fit | shell pair)
#include "integrals/shell_pairs/hessian_blocks.hpp"        // ijhxy, ijkhxy: two- and three-centre terms into the packed Hessian
#include "integrals/shell_pairs/monomial_tables.hpp"       // initLxyz, nlxyz, klxyz, ilxyz, Wxyz001, mulWkk, movWkk: monomial tables, 1/r cube
#include "integrals/shell_pairs/multipole_interaction.hpp"  // Czijkl: Coulomb interaction of two one-centre expansions by total degree
#include "integrals/shell_pairs/one_centre_coulomb.hpp"    // Vbibj, Vbibxyj, Vbib1jD, Vbiqj, Vbiqxj, Vbqij, Vbqxij: whole fit atoms
#include "integrals/shell_pairs/one_centre_hermite.hpp"    // prodbL, prodL, prodbk, prodb, prodqii: one-centre Hermite data
#include "integrals/shell_pairs/one_centre_moments.hpp"       // Sari, Sbri: integrals over space and first moments of one atom's functions
#include "integrals/shell_pairs/overlap_kinetic.hpp"       // Sbbij, Tbbij and kin: overlap, kinetic, moment and field blocks (bohr, hartree)
#include "integrals/shell_pairs/pair_expansion.hpp"        // daaij .. d44aaxij: Hermite expansion of spherical pair products
#include "integrals/shell_pairs/pair_hermite.hpp"          // prod*, qaaij, prodbb: normalised Hermite data of pair lists
#include "integrals/shell_pairs/pair_list_coulomb.hpp"     // Vaijakl, Vaijaxkl, VaijaxklD, Vaijaklx, Vakahij, Vaijq, Vaxijq: contracted lists
#include "integrals/shell_pairs/pair_density_coulomb.hpp"  // VijDkl, VaaijDkl, VaaxijDkl, VaaxDijDkl, VaaxyDijDkl: Coulomb between two lists' pair densities
#include "integrals/shell_pairs/pair_lists.hpp"            // ijbbset, setdbbij, setdbbLL, setdLL, setdccij, setdbL, setdL, setdbk
#include "integrals/shell_pairs/point_charges.hpp"         // Vijq, Vqij, Vqxij, DijVn, V0kDij: point-charge contractions
#include "integrals/shell_pairs/point_potentials.hpp"      // add_VqLL, add_V0LL, add_VqLLx and cores: unit charge over shell pairs
#include "integrals/shell_pairs/potential_transforms.hpp"  // ijVbb, ijVbbx, ijVbbh, ijVbbm, ijVbbmh, ijV4bb, ijV4bbx, ijV44bb: Hermite potentials to blocks
#include "integrals/shell_pairs/primitive_pair.hpp"        // PrimitivePair, PairPrefactor, h3, the kernels' limits
#include "integrals/shell_pairs/quartet_blocks.hpp"        // VLLLL, VhLLLL, VxLLLL, VxLLLLD, VxyLLLLD, add_QLL: shell quartets (hartree)
#include "integrals/shell_pairs/three_function_overlaps.hpp"  // Saaaij, Sbbbij, Cabbii, Cabbij: <f1|f2 f3> and the overlap-fit check
#include "integrals/shell_pairs/three_index.hpp"           // add_VLLL, add_VLLLx, add_VLLLxD and cores: (fit | shell pair)
#include "integrals/shell_pairs/two_centre.hpp"            // Vaiaj, add_VLL: (shell | shell) with separation derivatives
#include "integrals/shell_pairs/whole_atom_three_index.hpp"  // Vakbbij, Va1kbbijD: (fit atom | atom pair) blocks and fit-basis derivatives
