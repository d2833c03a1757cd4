// Density optimisation of the DM model: the entry points of the folder.
//
//   dm_caddb1.hpp    the per-atom sums of the DDb1 pair contributions dm_caDDb1
//   dm_db11.hpp      the DDb1 pair factor blocks dm_db01, dm_db11 (density between two atoms)
//   dm_ddb01.hpp     the DDb1 pair block of a one-orbital and a four-orbital atom dm_ddb01 and its forms
//   dm_ddb11.hpp     the DDb1 pair block of two four-orbital atoms dm_ddb11, its split dm_cddb11,
//                    the pi vector's sign choice dm_zdb11 and start value dm_t1db11, the block's
//                    variable, coordinate and line forms (dm_dxb11, dm_dgb11, dm_dyb11, ...) with
//                    the check dm_ddb11h_test
//   dm_ddtb11.hpp    the DDb1 updated pair blocks dm_ddtb00, dm_ddtb01, dm_ddtb11 and their
//                    derivatives along the reduced blocks (dm_ddtxb00, ...), with the checks
//                    dm_ddtxb11_test, dm_ddtxb11_test2
//   dm_ehddb1.hpp    the one-centre energy Eha of the DDb1 state dm_ehDDb1 with its coordinate and
//                    directional forms and checks
//   dm_efddb1.hpp    the one-centre energy Eda of the DDb1 state: the inner layer dm_efDDb1 over free
//                    block variables and the outer one dm_ef0DDb1 through the projected blocks,
//                    with their coordinate and directional forms
//   dm_f2ddb1.hpp    the DDb1 line terms dm_f2DDb1 (blocks), dm_f4bb1 (bond term) and start values
//                    dm_t1DDb1, dm_t1DDba1
//   dm_fbb1.hpp      the bond and hybridisation term dm_fbb1 with its variable, bond-value and
//                    coordinate forms and checks
//   dm_fd0b1.hpp     the block-part terms: the correction dm_fD0b1 with its forms, the energy dm_f00b1
//                    and its Hessian product dm_fx00b1
//   dm_fdd1_opt.hpp  the dd1 fixed-point solver dm_fdd1_opt and the response solver dm_fdd1_inv1,
//                    with the checks of the fixed point's response dm_tadd1x_test2, dm_tadd1h2_test
//   dm_fddb1.hpp     the one-centre blocks of the DDb1 state dm_fDDb1 with their variable and coordinate
//                    forms and checks (dm_fxDDb1, dm_gDDb1, dm_yDDb1, dm_yxDDb1, ...)
//   dm_fddba1.hpp    the per-pair-angle form: blocks dm_fDDba1 and their forms, the bond term dm_fbba1,
//                    dm_gbba1 and the angle function dm_fs2
//   dm_ff4ddb1.hpp   the DDb1 line models: the quartic dm_ff4DDb1 (dm_ff4DD), the Gauss-Newton
//                    quadratic dm_ffo2DDb1 (dm_ffo2tDDb1) and the check dm_ff4DDb1_test
//   dm_ffddb1.hpp    the DDb1 functional dm_ffDDb1 with its Hessian product dm_fgDDb1, third
//                    derivative dm_fhDDb1 and coordinate forms (dm_ffDDb1g, dm_ffDDb1h,
//                    dm_ffDDb1x, dm_fgDDb1x), the per-pair-angle dm_ffDDba1, dm_fgDDba1, the
//                    one-centre term dm_ffDD, dm_fgDD and the doubling dm_wD0
//   dm_ffddb1_opt.hpp the DDb1 update-map optimisers dm_ffDDb1_opt (quartic line model),
//                    dm_ffoDDb1_opt (Gauss-Newton) and the quartic step dm_q4step
//   dm_ffddb1_opt1.hpp the DDb1 conjugate-direction and Newton optimisers dm_ffDDb1_opt1,
//                    dm_ffDDb1_opt2, the response solvers dm_ffDDb1_inv1, dm_ffDDb1_inv2 and the check
//                    dm_ffDDb1_test
//   dm_sddb11.hpp    the trace of the pi block dm_sddb11 and its forms
//   dm_tcddb1.hpp    the projected blocks dm_qwDDb1, dm_tcDDb1 and the block product dm_fdDDb1
//   dm_tddb1.hpp     the DDb1 update maps: angles dm_taDDb1, dm_tdDDb1 (dm_acDDb1, dm_adDDb1), pair
//                    values dm_tbDDb1, dm_tDDb1, the sign fix dm_sDDb1 and the refined start dm_t0DDb1
//   dm_tdb11.hpp     the DDb1 pair transforms dm_tdb00, dm_tdb01, dm_tdb11 (pair values fitted to
//                    reduced blocks)
// Pending: nothing of this folder; the DDb1 variant drivers are in models/dm/drivers.
#pragma once

#include "models/dm/density_optimisation/dm_caddb1.hpp"
#include "models/dm/density_optimisation/dm_db11.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_ddtb11.hpp"
#include "models/dm/density_optimisation/dm_ehddb1.hpp"
#include "models/dm/density_optimisation/dm_efddb1.hpp"
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"
#include "models/dm/density_optimisation/dm_fbb1.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/density_optimisation/dm_ff4ddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt1.hpp"
#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/density_optimisation/dm_tdb11.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
