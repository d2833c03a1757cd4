// Exchange-correlation functionals: the entry points of the folder.
#pragma once
#include "dft/functionals/attenuated_exchange.hpp"
#include "dft/functionals/c6_frame.hpp"
#include "dft/functionals/c6_local_response.hpp"
#include "dft/functionals/c6_models.hpp"
#include "dft/functionals/density_damping.hpp"
#include "dft/functionals/exchange_forms.hpp"
#include "dft/functionals/functional_names.hpp"
#include "dft/functionals/gradient_correlation.hpp"
#include "dft/functionals/local_correlation.hpp"
#include "dft/functionals/model_hole_exchange.hpp"
#include "dft/functionals/point_evaluator.hpp"
#include "dft/functionals/response_contractions.hpp"
