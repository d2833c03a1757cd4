// C6 dispersion: the frame, the local response functions and models 1 to 4. The entry points of the folder.
#pragma once
#include "dft/c6/c6_frame.hpp"
#include "dft/c6/c6_local_response.hpp"
#include "dft/c6/c6_models.hpp"
