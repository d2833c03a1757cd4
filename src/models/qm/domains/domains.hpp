// Domains of the QM model: the entry points of the folder.
#pragma once
#include "models/qm/domains/domain_division.hpp"  // qm_mdiv: atoms into compact domains of equal weight
