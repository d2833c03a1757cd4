// The AM model's local-frame blocks: blocks of shells on one axis built from
// their few independent values (v-forms) and projected back onto them
// (u-forms), over the coupling tensors of integrals/auxiliary (`C0LLL`,
// `R0MLL`). The fitted AM matrices, the AM_INTEGRAL fits and the QM model's
// block kernels call them.
//   axial_blocks.hpp         two-index blocks: am_vlli, am_ulli, am_vmmij,
//                            am_ummij, am_vmimj, am_umimj, am_vmmiij,
//                            am_ummiij, the containers am_vllij, am_ullij and
//                            the check am_ullij_test
//   three_centre_blocks.hpp  blocks with a third centre off the axis and their
//                            derivatives: am_vmmijk, am_vmmijkx, am_vmmijkxx,
//                            am_ummijk, am_vmmiijk, am_vmmiijkx, am_vmmiijkxx,
//                            the containers am_ullijk, am_vllijk and the
//                            checks am_ullijk_test, am_vmmijkx_test
//   coupled_blocks.hpp       four- and six-index blocks: am_vmmmmi, am_ummmmi,
//                            am_vmmimmj, am_ummimmj, am_vmmijmmjj,
//                            am_ummijmmjj, am_vmmiimmiij, am_vmmmmmmi and the
//                            checks am_ummimmj_test, am_ummijmmjj_test,
//                            test_BAB
//   four_index_blocks.hpp    the general axial four-index block am_vmmmmij,
//                            am_ummmmij and the four-index containers
//                            am_vlllli, am_ulllli, am_vllllij, am_ullllij with
//                            the checks am_ulllli_test, am_ullllij_test
#pragma once
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/coupled_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "models/am/local_frame/three_centre_blocks.hpp"
