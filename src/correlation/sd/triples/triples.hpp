// Triples corrections of the singles-and-doubles methods.
//
// The folder holds their triples corrections: the closed-shell perturbative triples energies over the sliced records
// (`rsd_E32`, `rsd_E321`) and their derivatives with respect to the amplitudes and integrals, over the unique
// occupied triples, and the kernels of one occupied triple (`rG32vvv`, `rE32vvv`, `rG31vvv`, `rE321vvv`,
// `test_rE32vvv`, the derivative kernels `rP32vvv`, `rP31vvv`) and of one unique triple through the six-permutation
// intermediate (`rX32vvv_terms`, `rX32vvv`, `rEX321vvv`, `rPX32vvv`, `rPX31vvv`); the unrestricted ones (`usd_E32`,
// `usd_E321`, with the derivatives summed back to the slices' owners) and their kernels of the aaa and aab triples
// (`uG32aaa`, `uG32aab`, `uG31aaa`, `uG31aab`, `uE32aaa`, `uE32aab`, `uE321aaa`, `uE321aab`, the derivative kernels
// `uP32aaa`, `uP32aab`, `uP31aaa`, `uP31aab`).
#pragma once

// rsd_E32, rsd_E321: the closed-shell perturbative triples energies over the
// sliced records (doubles part; doubles and singles parts), Eh, with their
// derivatives with respect to the records
#include "correlation/sd/triples/triples_drivers.hpp"
// rG32vvv, rE32vvv, rG31vvv, rE321vvv, test_rE32vvv, rP32vvv, rP31vvv: the
// kernels of one occupied triple
#include "correlation/sd/triples/triples_kernels.hpp"
// rX32vvv_terms, rX32vvv, rEX321vvv, rPX32vvv, rPX31vvv: the kernels of one
// unique occupied triple i >= j >= k (the drivers' loop)
#include "correlation/sd/triples/triples_unique_kernels.hpp"
// usd_E32, usd_E321: the unrestricted perturbative triples energies (aaa
// and aab per call) with their derivatives with respect to the records
#include "correlation/sd/triples/unrestricted_triples.hpp"
// uG32aaa, uG32aab, uG31aaa, uG31aab, uE32aaa, uE32aab, uE321aaa,
// uE321aab, uP32aaa, uP32aab, uP31aaa, uP31aab: the kernels of one
// unrestricted occupied triple
#include "correlation/sd/triples/unrestricted_triples_kernels.hpp"
