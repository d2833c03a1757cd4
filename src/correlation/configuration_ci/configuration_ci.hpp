// Configuration-list configuration interaction: CI over explicit lists of
// determinants, an f-space full CI with up to two holes in o and two
// particles in v. Uses correlation/determinant_ci for ncomb.
//
// Built: the lists and their comparison. Pending (pending.cpp): the matrix
// elements, the class products, the solvers, the printers and the drivers
// EGCI and EGSCI.
#pragma once

#include "correlation/configuration_ci/configuration_lists.hpp"    // ExcitationClass, gci_conf, gsci_conf, gci_list, gsci_list, cicmp, cicmpn, cicmp2
#include "correlation/configuration_ci/method_rows.hpp"            // register_configuration_ci_rows: the theory words
