// The MO-basis benches: a correlated method over dense molecular-orbital
// blocks held as "ci_" records of the record store, one process. The theory
// words "R_" + method word run the restricted bench after a closed-shell SCF,
// "S_" and "U_" the spin-orbital and unrestricted ones after any SCF.
//   rCItest       the restricted bench (rci_test)             rci_energy.hpp
//   rCIEnergy     its dispatcher over the method words        rci_energy.hpp
//   rci_checks, polyfit1  its finite-difference checks of the density blocks, a polynomial fit   rci_checks.hpp
//   rCIInt        the restricted Fock, dipole, overlap and integral blocks   rci_int.hpp
//   sCItest, uCItest  the spin-orbital and unrestricted benches      spin_benches.hpp
//   sCIInt, uCIInt    their Fock and integral blocks                  spin_int.hpp
//   mov4m         four-index block copy, optionally antisymmetrised          mov4m.hpp
//   r_E2, r_E2o   restricted MP2 with full Fock blocks, and its analysis     second_order.hpp
//   s_E2, u_E2    spin-orbital and unrestricted MP2, diagonal denominators   second_order.hpp
//   rci_E2var     the restricted Hylleraas functional                        second_order.hpp
//   r_E2L, rci_qro  local MP2 in pair domains of projected atomic orbitals   local_mp2.hpp
//   r_HCIS, rci_xH11  the one-particle fit of the singlet CIS coupling, the rotation of its blocks   hcis.hpp
//   r_E2_diag, r_Poooo_diag, u_E2_diag  spectra of the MP2 amplitudes   pair_diagnostics.hpp
//   r_E3, r_E4DQ, r_E4SDQ  restricted MP3 and MP4 with densities             perturbation.hpp
//   s_E4_n7, s_E4_n8, u_E4, r_E4  MP4 by order and excitation level            perturbation.hpp
//   s_E4T         spin-orbital MP4 triples, factorised, and E(5)3               perturbation.hpp
//   s_f_E4T, s_g_E4T, s_gx_E4T, s_gnum_E4T  its stored-triples references   perturbation.hpp
//   r_EMMP2, r_EMMP2_g1, r_EMMP2_gx1, r_EMMP2_g2   the MMP2 occupied zeroth order, its second functional   mmp2.hpp
//   r_FMMP2, r_DMMP2_g(x), r_FMMP2_g(x), r_FMMP2_g_test  its fitted forms   mmp2.hpp
//   r_FcMMP2      the fit over a few fixed direction pairs                   mmp2.hpp
//   rci_Vmmp2, rci_mmp2_blocks, rci_Jvv, rci_JKoo  the auxiliary blocks of MMP2J and MMP2C(CCD)   mmp2_blocks.hpp
//   r_Ept4SDQ, r_Ept4SDQ_v  PT4(SDQ) with a zeroth order of its own          perturbation.hpp
#pragma once

#include "correlation/mo_methods/hcis.hpp"
#include "correlation/mo_methods/local_mp2.hpp"
#include "correlation/mo_methods/method_rows.hpp"
#include "correlation/mo_methods/mmp2.hpp"
#include "correlation/mo_methods/mmp2_blocks.hpp"
#include "correlation/mo_methods/mov4m.hpp"
#include "correlation/mo_methods/pair_diagnostics.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "correlation/mo_methods/rci_checks.hpp"
#include "correlation/mo_methods/rci_energy.hpp"
#include "correlation/mo_methods/rci_int.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "correlation/mo_methods/spin_benches.hpp"
#include "correlation/mo_methods/spin_int.hpp"
