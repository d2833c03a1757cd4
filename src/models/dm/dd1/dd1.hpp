// DD1 terms of the DM model: the entry points of the folder.
//
//   dm_dd1_vectors.hpp  layouts of the dd1 state vectors and their lengths (dm_dd1_sizes)
//   dm_t0x.hpp          start values and pair axis vectors: dm_t0x, dm_c0a, dm_x0ij, dm_x0b1,
//                       dm_x1ij, dm_x1b1, dm_t0b1
//   dm_cdd.hpp          one pair's contribution to the pair sums: dm_cdd01, dm_cydd01, dm_cdd01x,
//                       dm_cydd01x, dm_cdd01g, dm_cdd01h, dm_cddb01; dm_cdd11 with the same forms
//   dm_dd01.hpp         one pair's density blocks with the angles: dm_dd01, dm_dx01, dm_dy01, dm_dyx01,
//                       dm_dd01x, dm_dy01x, dm_dd01g, dm_dd01h; dm_dd11 with the same forms
//   dm_cadd1.hpp        per-atom pair sums: dm_cadd1, dm_caydd1, dm_cadd1x, dm_caydd1x, dm_cadd1g,
//                       dm_cadd1h (checks dm_cadd1x_test, dm_caydd1x_test); the atomic diagonal
//                       quantities dm_f0dd1, dm_f0dx1; dm_2dd1
//   dm_add1.hpp         the atomic stage: the solve dm_add1 with its forward and adjoint products
//                       dm_axdd1, dm_aydd1, dm_ayxdd1 (check dm_ayxdd1_test); the derived blocks
//                       dm_ddc1, dm_ddcx1, dm_ddcy1, dm_ddcyx1
//   dm_td01.hpp         the 00 and 01 pair kernels: dm_td00, dm_td01 with their forms (tx, ty, tyx, b,
//                       p, pb, txp, tyb; for 01 also x, g, px, h and tyd01x)
//   dm_td11.hpp         the 11 pair kernel dm_td11 with its forms (tx, ty, tyx, b, p, pb, txp, tyb,
//                       x, g, h, px and tyd11x)
//   dm_fdd1.hpp         one-centre density blocks: the derived blocks dm_fdd1 with dm_fdx1, dm_fdy1,
//                       dm_fdyx1, dm_fdd1x, dm_fdy1x, dm_fdd1g, dm_fdd1h; the blocks dm_ddd1 with
//                       dm_dxdd1, dm_dydd1, dm_dyxdd1; dm_csa
//   dm_tdd1.hpp         the pair update dm_tdd1 with dm_txdd1, dm_tydd1, dm_tyxdd1, dm_tdd1b, dm_tdd1p, dm_tdd1pb,
//                       dm_txdd1p, dm_tydd1b and the coordinate forms dm_tdd1x, dm_tydd1x, dm_tdd1g, dm_tdd1h, dm_tdd1px (checks dm_tydd1_test, dm_tyxdd1_test,
//                       dm_tydd1b_test, dm_tdd1x_test, dm_tydd1x_test, dm_tdd1h_test, dm_tdd1px_test)
//   dm_tadd1.hpp        the dd1 map dm_tadd1, its atomic stage dm_atdd1, the forward and adjoint
//                       products dm_taxdd1, dm_taydd1, the coordinate forms dm_tadd1x, dm_tadd1g, the bond-value
//                       gradient dm_tadd1p, the atomic stage's forms dm_atxdd1, dm_atydd1, dm_atdd1x,
//                       dm_atdd1g; the map on given blocks dm_tbdd1 with dm_txbdd1, dm_tbdd1x; the
//                       second-order forms dm_tayxdd1, dm_taydd1x, dm_tadd1h, dm_tadd1px, dm_atdd1h
//   dm_fdd1_inv2.hpp    the direct response solver dm_fdd1_inv2 (checks on small molecules) and the
//                       check routines of the map: dm_atxdd1_test, dm_atdd1x_test, dm_atdd1g_test,
//                       dm_atdd1h_test, dm_tadd1g_test, dm_tayxdd1_test, dm_txbdd1_test,
//                       dm_tadd1x_test, dm_tadd1h_test, dm_taydd1x_test, dm_tadd1px_test
//   dm_dtdd1.hpp        density blocks of the solved state: dm_dtdd1, dm_dtxdd1, dm_dtydd1, dm_dtdd1x,
//                       dm_dtdd1g
//   dm_efdd1.hpp        the one-centre energies Eha and Eda of the solved state: dm_efdd1, dm_efdd1g,
//                       dm_efdd1h, dm_efdd1x, dm_efxdd1 and, with a further fixed block gradient,
//                       dm_efgdd1
//   dm_odd1.hpp         per-atom squared pair blocks: dm_odd1 with dm_odx1, dm_ody1, dm_odyx1 and the
//                       coordinate forms dm_odd1x, dm_ody1x, dm_odd1g, dm_odd1h (checks dm_odyx1_test,
//                       dm_odd1g_test, dm_odd1h_test)
//   dm_eodd1.hpp        the Eoa term: dm_eoa (dm_eoaxx) on the squared blocks, dm_eodd1 with the
//                       gradient over d, dm_eodd1g, dm_eoxdd1, dm_eodd1x, dm_eodd1h (checks dm_eodd1_test,
//                       dm_eodd1h_test, dm_odd1x_test)
//   dm_d1.hpp           the density matrix dm_D1 with its pair blocks dm_d01, dm_d11; the pair table dm_o1
//   dm_cmdd1.hpp        one-centre multipoles: dm_qmd11, dm_umd11, dm_qma, dm_uma, dm_cmdd1 with its
//                       adjoint dm_cmydd1, coordinate gradient dm_cmdd1g and the forms dm_cmxdd1,
//                       dm_cmdd1x, dm_cmyxdd1, dm_cmydd1x, dm_cmdd1h (checks dm_cmydd1_test, dm_cmdd1g_test)
// Pending: the other forms of the pair update, of the dd1 map, of the energy terms, of the
// squared pair blocks and of the multipoles (their second-order forms).
#pragma once

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/dd1/dm_cmdd1.hpp"
#include "models/dm/dd1/dm_d1.hpp"
#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_dtdd1.hpp"
#include "models/dm/dd1/dm_efdd1.hpp"
#include "models/dm/dd1/dm_eodd1.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_fdd1_inv2.hpp"
#include "models/dm/dd1/dm_odd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dd1/dm_td01.hpp"
#include "models/dm/dd1/dm_td11.hpp"
#include "models/dm/dd1/dm_tdd1.hpp"
