// Task AM_INTEGRAL: the AM model's own parameters fitted to reference
// calculations over the elements' AM basis, printed as the "$am1", "$am2"
// and "$am3" groups of the AM data file; and the contact radius of an
// element pair from its reference pair energy.
#pragma once
#include "dft/xc/functional_names.hpp"
#include "models/am/integrals/am_reference.hpp"

namespace qv {

// Reference pair energy of atom a at (0, 0, r) and atom b at the origin
// (core repulsion, each reference density in the other atom's potential,
// the two reference densities' interaction with exchange fraction 1), and
// with dE its derivative by r (hartree, bohr).
void am_EV0r(double* E, double* dE, AmEl a, AmEl b, double r);
// The distance at which am_EV0r equals target: a damped Newton search of at
// most 15 evaluations from r (when positive, else 0.5); prints each step,
// and one line when the last step is still above 1e-10. Stores and returns r.
double am_rEij(double* r, AmEl a, AmEl b, double target);

// The term drivers: each fills the blocks it is given.
void am_intFii(AmEl e, unsigned char* one_centre, const FunctionalDescriptor* xc);
void am_intFij(double tol, AmEl lead, AmEl other, unsigned char* pair, const FunctionalDescriptor* xc);
void am_intViijj(double tol, AmEl lead, AmEl other, unsigned char* pair, const FunctionalDescriptor* xc);
void am_intFijk(double tol, AmEl lead, AmEl other, AmEl third, unsigned char* triple, int print);
void am_intEFVij(double distance, AmEl lead, AmEl other);

}  // namespace qv
