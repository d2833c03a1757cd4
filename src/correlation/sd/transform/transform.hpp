// Integral transformations of the singles-and-doubles methods.
//
// The folder holds integral transformations of the singles-and-doubles methods: the Fock blocks (`rsd_FnmCmi`,
// `rsd_FmjCmi`, `rsd_Fii`), the slice kernels of the later quarters, the restricted and unrestricted "ci." blocks
// (`rsd_Rnnnn`, `usd_Rnnnn`), the two-space and two-virtual-range blocks (`rsd2_Rnnnn`, `rsd2p_Rnnnn`), the
// density-fitted blocks (`rsd_ri_Roooo` with `riQmvo`, `riRvvoo`, `riRvovo`, `riRvooo`, `riRvvvo`), the
// back-transformation and contraction kernels of the densities (`rsd_CmiPijkl` … `rsd_CmiPninj`, `rsd_RmjklPijkl` …
// `rsd_RnmnjPnnij`, `rsd_RmiklPijkl`, `rsd_CmjPijkl`, `rsd_FnjDji`, `rsd_CniDijCnj`), the active-space blocks in the
// packed forms of a CI engine (`rsd_Rikjl`, `rsd_Pikjl`, `rsd_Fij`, `rsd_Dij`). Its first quarter is the
// conventional one.
#pragma once

// rsd_FnjDji, rsd_CniDijCnj, rsd_Cm*P*, rsd_R*P*: back-transformation and contraction kernels
#include "correlation/sd/transform/back_transforms.hpp"
// rsd_ri_Roooo, riQmvo, riRvvoo, riRvovo, riRvooo, riRvvvo: the blocks from fitted integrals
#include "correlation/sd/transform/fitted_transform.hpp"
// rsd_FnmCmi, rsd_FmjCmi, rsd_Fii: Fock blocks in the orbital basis (master)
#include "correlation/sd/transform/fock_blocks.hpp"
// rsd_Rnnnn: the restricted "ci." Fock and integral blocks
#include "correlation/sd/transform/restricted_transform.hpp"
// rsd_RnmnjCmi ... rsd_RmjklCmi, usd_RmjklCmi, usd_RmiklCmj: one index of every slice to orbitals
#include "correlation/sd/transform/slice_transforms.hpp"
// rsd2_Rnnnn, rsd2p_Rnnnn: the two-space and two-virtual-range blocks
#include "correlation/sd/transform/two_space_transform.hpp"
// usd_Rnnnn: the unrestricted spin blocks
#include "correlation/sd/transform/unrestricted_transform.hpp"
// rsd_Rikjl, rsd_Pikjl, rsd_Fij, rsd_Dij: active-space blocks in the packed forms of a CI engine
#include "correlation/sd/transform/active_blocks.hpp"
