// Contraction kernels of the singles-and-doubles methods.
//
// The folder holds their contraction kernels over sliced records, one file per kernel: ladders and pair-pair
// products, particle-hole rings, pair exchanges, traces and domains, three-operand and AO-pair transformations,
// doubles-by-singles and doubles-by-doubles products, three-index intermediates, the ionised-state kernels, the CIS
// diagonal and products (`rsd_E11`, `rsd_H11T`), the orbital-rotation exponential (`expTvo`, `test_expT`), the pair
// energies (`rsd_Eoo`).
#pragma once

// KernelTimers, batch_slices, slice and block movers shared by the kernels
#include "correlation/sd/kernels/kernel_support.hpp"
// rsd_Xbaji, usd_Xbaji: pair symmetrisation, transposition, antisymmetrisation
#include "correlation/sd/kernels/pair_exchange.hpp"
// rsd_/usd_ XacikYcbkj, XacikYckZbj, XcakiYcbkj, XalikYbkjl, XabckYckij ...: rings and mixed classes
#include "correlation/sd/kernels/particle_hole.hpp"
// rsd_/usd_ XabcdYcdij, XabijYcdij, XijklYabkl, XklijYabkl, XabklYabij: ladders
#include "correlation/sd/kernels/pair_pair.hpp"
// rsd_/usd_ Xajij, Xilkl, Xlilk, Xaibi, Xaiaj, Xaiai, Xaaii, Xii, Xji, Kvo, Kvoo, acomp: traces and domains
#include "correlation/sd/kernels/traces.hpp"
// rsd_/usd_ XaiYbjZabkl, ZijklXakYbl, CnaCnbXabij, CnaCnbXnnij, XnbijYabij: three operands, AO pairs
#include "correlation/sd/kernels/three_operand.hpp"
// rsd_/usd_ XabcjYci ... XacYbi: doubles by singles and singles by singles into four indices
#include "correlation/sd/kernels/singles_products.hpp"
// rsd_/usd_ XabijYbj ... XaiYbi: two-index results of doubles and singles products
#include "correlation/sd/kernels/two_index.hpp"
// rsd_/usd_ XbcajYbcij ... XacijYbcij: doubles by doubles into two-index results
#include "correlation/sd/kernels/doubles_doubles.hpp"
// rsd_/usd_ XbcakYbcij, XbiklYbajl, XbjklYabil, XbilkYbalj, XbiklYablj, XbjlkYabil, XabjkYcijk: intermediates
#include "correlation/sd/kernels/intermediates.hpp"
// rsd_XaijYai ... rsd_XaikYbjk: the ionised-state (three-index) kernels
#include "correlation/sd/kernels/ionised.hpp"
// rsd_E11, rsd_H11T: the closed-shell CIS diagonal and products
#include "correlation/sd/kernels/cis_products.hpp"
// expTvo, test_expT: orbital rotation by an antisymmetric exponential
#include "correlation/sd/kernels/orbital_rotation.hpp"
// rsd_Eoo: closed-shell pair energies
#include "correlation/sd/kernels/pair_energies.hpp"
