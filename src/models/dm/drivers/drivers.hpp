// Drivers and classical terms of the DM model.
//
//   dm_text.hpp        the "$dmdata" text: dm_input, dm_print and the entry writers
//   dm_kb.hpp          bond graph and atom typing: dm_kb, dm_cbnn, dm_ka
//   dm_energy_1p.hpp   one evaluation by the model code, the check dm_test_E_1p, the default
//                      variant dm_E_0_1p and the dd1 variant dm_EBfQ_1p (energy to Hessian)
//   dm_cmb1.hpp        pair multipoles of the dd1 state: dm_qmij, dm_d211, dm_v211, dm_c321, dm_c132,
//                      dm_q32, dm_q32x, dm_q32g, dm_q32h, the four-orbital pair kernel dm_qdd11
//                      (dm_q2dd11) with its forms x, dy, dyx, g, h, the drivers dm_cmb1, dm_cmyb1,
//                      dm_cmb1g, dm_cmb1x, dm_cmyb1x, dm_cmb1h (check dm_cmb1h_test)
//   dm_qddb11.hpp      the DDb1 pair multipole kernel dm_qddb11 (dm_q2ddb11) with its forms dxb, u,
//                      udxb, x, ux, g, h and the check dm_qddb11g_test
//   dm_qmb.hpp         the pair part of the DDb1 multipoles dm_qmb, its transpose dm_umb and their
//                      directional derivatives dm_qmxb, dm_umxb
//   dm_qmddb1.hpp      the atomic multipoles of the DDb1 state dm_qmDDb1, their transpose dm_umDDb1
//                      and their coordinate and directional forms
//   dm_p_dd1.hpp       listings of the state: dm_ptx, dm_p_d, dm_p_bb, the bond data dm_b1_p0 and
//                      the DDb1 pair vector dm_b1_pt
//   dm_db1.hpp         the density of a DDb1 state dm_Db1, its pair values dm_ob1 and the check dm_Db1_test
//   dm_dd.hpp          density post-processing: the purification step dm_DD, the block form dm_D3nn
// Pending: the DDb1 and reduced variants.
#pragma once

#include "models/dm/drivers/dm_cmb1.hpp"
#include "models/dm/drivers/dm_db1.hpp"
#include "models/dm/drivers/dm_dd.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/drivers/dm_p_dd1.hpp"
#include "models/dm/drivers/dm_qddb11.hpp"
#include "models/dm/drivers/dm_qmb.hpp"
#include "models/dm/drivers/dm_qmddb1.hpp"
#include "models/dm/drivers/dm_text.hpp"
