// What a closed-shell fitted SCF leaves for the magnetic response.
#pragma once

namespace qv {

// out (per process): (f | h_k nu o), k = x, y, z, for the first no orbitals
// of C, from the field-derivative records, laid out as riRmon lays out the
// half transform of the plain records `index` (three components per
// function), so that the first-order exchange reads both with one layout.
// Collective; holds 3 n no m doubles per process while it runs.
void riRhmon(const char* out, const char* index, const char* magnetic_index, const char* magnetic_values,
             const char* C, int no);

// Collective. The response records Y, F1, D1 as in CmagHF (D1: the density
// of the first no orbitals of C); Fh (master, 3 n(n+1)/2) = the fitted
// first-order Coulomb matrices of that closed shell (riFJhmnn over the
// plain records index, values and their field derivatives magnetic_index,
// magnetic_values); F1 receives the first-order exchange of the occupied
// orbitals (riF1Knn_mon, printed after "FK:"), and then the response
// records and the half transforms "Vmno", "Vhmno" are freed, so only Fh
// stays. Sh, Hh, e, the threshold and the limit belong to the response
// solve, which is not run here.
void CmagHF_ri(const char* index, const char* values, const char* magnetic_index, const char* magnetic_values,
               const char* metric, const char* Sh, double threshold, const char* Hh, const char* Fh, const char* C,
               const char* e, const char* D1, const char* F1, int no, int n, int iterations);

}  // namespace qv
