// Domains of the QM model: the entry points of the folder.
#pragma once
#include "models/qm/domains/domain_division.hpp"  // qm_mdiv, qm_mzsort, qm_mdiv_prn: atoms into compact domains
