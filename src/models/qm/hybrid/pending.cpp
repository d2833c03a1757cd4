// Entry points of this folder that are not built yet: the distributed coupling table qm_n1_iHaa, the
// second-order response terms of the hybrid SCF, the changes of the second-order
// energy and the second derivatives of its single-process form.
#include "models/qm/hybrid/hybrid.hpp"
