// DM model: a parametrised minimal-basis density-matrix model; its first
// road is the polarisable classical model of charges and multipoles.
//
//   records.hpp       record names
//   model_rows.hpp    the theory word DM_1
//   drivers/          the evaluation, the text of the parameters, typing and the classical terms
//   electronic/       the parameter block and the vector sizes every DM kernel shares
#pragma once

namespace qv {

// Theory DM_1 at level 0 (energy), 1 (and gradient), 2 (and Hessian and
// dipole derivatives); a negative level adds the finite-difference check.
void dmEnergy(int level, int mode);
// Reads the section "$dmdata" of the library file (standard input when the
// path is empty) into the record; a bad section stops.
void inpdm(const char* library, const char* record, int echo);
// The parameter block of the record on every process (a collective).
struct DmData;
DmData* dm_load(const char* record);

}  // namespace qv
