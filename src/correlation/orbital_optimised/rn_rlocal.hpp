// Localised orthonormal AO functions (the option "RLOCAL" of the restricted
// AO-basis bench): the Loewdin-orthonormalised basis functions rotated
// among themselves by the centroid (Foster-Boys) criterion, printed with
// their centres as pseudo-atom coordinates.
#pragma once

namespace qv {

// From the packed overlap record and the moment record (x, y, z first, each
// packed, bohr) over N functions: prints S^-1/2 ("C:"), the Loewdin moment
// matrices ("X:", "Y:", "Z:"), the localised functions over the AO basis
// ("B:", one column per function), their centres ("x:", rows x, y, z) and
// the centres as atoms of charge 0 in angstrom (" Atomic Coordinates:").
void rn_rlocal(const char* S, const char* Sxyz, int N);

}  // namespace qv
