// Exchange-correlation functionals: the entry points of the folder.
#pragma once
#include "dft/xc/attenuated_exchange.hpp"
#include "dft/xc/density_damping.hpp"
#include "dft/xc/exchange_forms.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/xc/gradient_correlation.hpp"
#include "dft/xc/local_correlation.hpp"
#include "dft/xc/model_hole_exchange.hpp"
#include "dft/xc/parametrised_potential.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/xc/response_contractions.hpp"
