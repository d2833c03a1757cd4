// Local forms of the singles-and-doubles methods: the services of the
// localised and projected orbital spaces.
//
// The folder holds the services of their local forms: the Boys localisation response (`localC1no`, `local3oo1` with
// its functional, Hessian forms, direct solve and difference checks), projected virtual and occupied spaces
// (`projCnv`, `projCnv_unstable`, `S_select`; `projCno` is scf/local's), orbital moments, polarisabilities and the
// pair-energy model (`localXnn`, `polCno`, `model_Eoo`).
#pragma once

// localC1no, local3oo1 and its family: the response of the Boys localisation
#include "correlation/sd/local/boys_response.hpp"
// projCnv, projCnv_unstable, projCno, S_select: projected virtual and occupied spaces
#include "correlation/sd/local/projected_spaces.hpp"
// localXnn, polCno, model_Eoo: orbital moments, polarisabilities, the pair-energy model
#include "correlation/sd/local/orbital_moments.hpp"
