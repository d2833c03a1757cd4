// Electronic terms of the DM model, and what every DM kernel shares below
// them: the parameter block and the sizes of the model's vectors.
//
//   dm_data.hpp   the parameter block "dmdata": layout, dm_pset, dm_pmem, dm_iq, dm_iqs, dm_rba
//   dm_num.hpp    atom numbering and vector sizes: dm_num, dm_Lo, dm_L, dm_Ls, dm_n1, dm_nt, dm_nm
//   dm_m4444.hpp  packed 4x4 block algebra: class scaling and traces (dm_m4c, dm_m4s, dm_m4sa,
//                 dm_m4t, dm_m4v0, dm_mm4v0, dm_m4_s, dm_m4_0), the trace-free embedding and its
//                 adjoint (dm_m4_2, dm_m4_1), form matrices (dm_M4444, dm_MM4444, dm_M4444_11,
//                 dm_MM4444_11, dm_MM4444x_11, dm_M9, dm_M9_c, dm_M99, dm_MM99)
//   dm_mm4.hpp    block products: dm_mm4ss0, dm_mm4sss, dm_mm4nss, dm_mm4ssn, dm_mm4sst
//   dm_qwdd11.hpp the one-centre block function dm_qwdd11 (dm_qw4d), its one-orbital form
//                 dm_qwdd00, and at b = 0 its objective (dm_fdd11, dm_fzdd11), second-derivative
//                 matrix and inverse (dm_Hdd11, dm_Add11), pieces dm_Ydd11, dm_udd11, the
//                 derivative dm_Xdd11, the adjoint dm_zdd11 and the second-order adjoint
//                 dm_zzdd11 with its pieces dm_zYudd11, dm_zuudd11, dm_zHdd11, dm_zhYdd11,
//                 dm_zhudd11
//   dm_fdda11.hpp the atomic block function with mixing angle: dm_fdda11, dm_fzdda11, dm_f1dda11,
//                 dm_Hdda11, dm_Adda11, dm_Ydda11, the solution's derivative dm_Xdda11 and
//                 adjoint dm_zdda11 (over dm_zYdda11), the second-order adjoint dm_zzdda11
//                 with its pieces dm_zHdda11, dm_zVdda11, dm_zWdda11 and dm_fz1dda11
//   dm_fdb.hpp    bond functions dm_fdb, dm_fdb1, dm_fdb1m and the bond energy Eb of a dd1 state
//                 (dm_ehb, dm_ehbx, dm_ehbxx)
//   dm_ftb1.hpp   pair radial functions: dm_ftb0, dm_ftb1, dm_ftb1m, dm_ftb1n, dm_ftb1m_0,
//                 dm_frtb0, dm_frtb1
//   dm_qcdd11.hpp one-centre rotation solvers: dm_pa4, dm_as4, dm_cs4, dm_acdd11, dm_aqcdd11,
//                 dm_qcdd11
//   dm_difference_check.hpp  the printed check of a gradient and Hessian against central
//                 differences that the check routines share: dm_print_difference_check
// Pending: the electronic energy terms.
#pragma once

#include "models/dm/electronic/dm_data.hpp"
#include "models/dm/electronic/dm_fdb.hpp"
#include "models/dm/electronic/dm_fdda11.hpp"
#include "models/dm/electronic/dm_ftb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_qcdd11.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"
