// Local forms of the singles-and-doubles methods: the services of the
// localised and projected orbital spaces.
#pragma once

// localC1no, local3oo1 and its family: the response of the Boys localisation
#include "correlation/sd/local/boys_response.hpp"
// projCnv, projCnv_unstable, projCno, S_select: projected virtual and occupied spaces
#include "correlation/sd/local/projected_spaces.hpp"
// localXnn, polCno, model_Eoo: orbital moments, polarisabilities, the pair-energy model
#include "correlation/sd/local/orbital_moments.hpp"
