// The CC02 family: kernels of orbital-optimised CC02 over MO blocks (first
// index fastest; energies in hartree), spin-orbital (sci_) with and without a
// core block, restricted (rci_) and unrestricted with a core block (uci_).
// Each kernel reads h and two-electron blocks, the doubles T and a direction
// or multipliers, and writes or adds the blocks its header names; none reads
// records or prints. Offsets are formed in 64 bits: the limit is the memory.
// The arguments come in groups: counts, vectors, Fock blocks and MO blocks by
// name (cc02_blocks.hpp for sci_ and rci_, uci_blocks.hpp for uci_). The loop
// nests are generated (gen/) but those of the plain sci_D_CC02 and uci_G,
// uci_fock, which are still written by hand.
//
// The AO-basis benches of correlation/orbital_optimised drive them.
#pragma once

#include "correlation/cc02/rci_d_cc02.hpp"     // restricted densities
#include "correlation/cc02/rci_g_cc02.hpp"     // restricted E0, E2, f, G
#include "correlation/cc02/rci_gx_cc02.hpp"    // restricted J x
#include "correlation/cc02/rci_y_cc02.hpp"     // restricted Y
#include "correlation/cc02/rci_yx_cc02.hpp"    // restricted J^T z
#include "correlation/cc02/sci_d_cc02.hpp"     // relaxed densities D, P
#include "correlation/cc02/sci_d_cc02_c.hpp"   // relaxed densities with core
#include "correlation/cc02/sci_g_cc02.hpp"     // E0, E2, f, G_vo, G_vvoo
#include "correlation/cc02/sci_g_cc02_c.hpp"   // the same with core conditions G_oc, G_vc
#include "correlation/cc02/sci_gx_cc02.hpp"    // J x
#include "correlation/cc02/sci_gx_cc02_c.hpp"  // J x with core
#include "correlation/cc02/sci_y_cc02.hpp"     // Y = d(E0+E2)/d(x, t)
#include "correlation/cc02/sci_y_cc02_c.hpp"   // Y with core
#include "correlation/cc02/sci_yx_cc02.hpp"    // J^T z
#include "correlation/cc02/sci_yx_cc02_c.hpp"  // J^T z with core
#include "correlation/cc02/uci_d_cc02_c.hpp"   // unrestricted densities
#include "correlation/cc02/uci_g_cc02_c.hpp"   // unrestricted E0, E2, F, G, R2
#include "correlation/cc02/uci_gx_cc02_c.hpp"  // unrestricted J x
#include "correlation/cc02/uci_y_cc02_c.hpp"   // unrestricted Y
#include "correlation/cc02/uci_yx_cc02_c.hpp"  // unrestricted J^T z
