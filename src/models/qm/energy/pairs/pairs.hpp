// Pair shares, compact cells, density maxima and pair plots of the QM model's distributed drivers.
#pragma once

#include "models/qm/energy/pairs/cell_division.hpp"            // qm_mcell, qm_mcell_n: compact cells by annealing
#include "models/qm/energy/pairs/density_maxima.hpp"            // qm_Dnnmax: density block maxima by distance
#include "models/qm/energy/pairs/pair_plots.hpp"                // qm_plot: the pair functions as plot files
#include "models/qm/energy/pairs/pair_shares.hpp"               // qm_r0n, qm_kvrrp, qm_bnn, qm_b0nn: pair shares and block sizes
