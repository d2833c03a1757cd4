// What a closed-shell SCF leaves for the magnetic response: the density of
// the occupied orbitals and the magnetic exchange-type matrices "Fh".
#pragma once

namespace qv {

// Collective. The master creates the response records Y (3 no (n - no)),
// F1 (3 npack) and D1 (3 npack); D1 receives the density of the first no
// orbitals of C; FhJKrI builds the three packed antisymmetric matrices of
// Fh from the magnetic integral record Vh (and prints them); the records
// are freed again in reverse order, so only Fh stays. V, Sh, Hh, e, the
// threshold and the limit belong to the response solve, which is not run
// here: they are accepted and not read.
void CmagHF(const char* V, const char* Vh, const char* Sh, const char* Hh, const char* Fh, const char* C,
            double threshold, const char* e, const char* D1, const char* F1, int no, int n, int iterations);

// The response records of either preparation (stored or fitted integrals):
// the master creates Y, F1 and D1 in this order, and D1 receives the density
// of the first no orbitals of C (collective).
void open_magnetic_response(const char* C, const char* D1, const char* F1, int no, int n);
// The master frees D1, F1 and Y, in the reverse order.
void close_magnetic_response(const char* D1, const char* F1);

}  // namespace qv
