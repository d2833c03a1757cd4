// Ionised and amplitude-dressed blocks of the in-core methods.
//   sci_/rci_/uci_ HI11, HI1T1, HI1T2, HI2T1, HI2T2   hole and 2h1p blocks of H   ionised_blocks.hpp
//   sci_/rci_/uci_ TI1, TI2, rci_SI1, rci_SI2, rci_DI11, rci_DI12, rci_DI22
//                                   updates, closed-shell products, densities   ionised_vectors.hpp
//   sci_HI3T1, HI1T3, HI3T2, HI2T3, HI3T3, TI3   the 3h2p blocks of H and update   ionised_triples.hpp
//   sci_HI4T2, HI2T4, HI4T3, HI3T4, HI4T4, TI4   the 4h3p blocks of H and update   ionised_quadruples.hpp
//   sci_/rci_/uci_ HI1T12, HI1T21, sci_HI1T21_n5, sci_HI2T21, uci_HI2T21,
//   sci_HI2T12, uci_HI2T12, rci_HI2T12, sci_HI2T22, uci_HI2T22
//                                   the hole and 2h1p residuals dressed by the amplitudes   hole_dressed_terms.hpp
//   sci_T1TI1, uci_T1TI1, sci_T1TI2, sci_TI1T2, sci_T2TI2   T1, T2 times ionised vectors   ionised_products.hpp
#pragma once

#include "correlation/ionised/hole_dressed_terms.hpp"
#include "correlation/ionised/ionised_blocks.hpp"
#include "correlation/ionised/ionised_products.hpp"
#include "correlation/ionised/ionised_quadruples.hpp"
#include "correlation/ionised/ionised_triples.hpp"
#include "correlation/ionised/ionised_vectors.hpp"
