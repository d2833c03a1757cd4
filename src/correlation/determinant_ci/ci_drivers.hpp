// Drivers of the determinant CI over CI vectors held in records. Collective:
// every process calls with the same arguments; only the master reads and
// writes records and prints. Integral records: h (n(n+1)/2 packed) and V
// (pairs of pairs) over the n active orbitals at offset 0. Vector s of a
// record lies at double s NK. Energies inside are relative to the reference.
#pragma once
#include <cstdint>
#include <functional>

namespace qv {

// Vector s of the sigma record = (H - E0) (vector s of the CI record); E0 out (master).
void HCInI(const char* sigma, const char* civ, const char* one, const char* two, double* E0, int s, int Na, int Nb,
           int n, int K);
// Diagonal of H - E0 over block (ia, ib) into d (master).
void ciEn(double* d, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib);
// The diagonal of H - E0 over every block (collective): visit(at, d, size) on
// the master for each block, at its first determinant, d its size diagonal elements.
void ciDn(const char* one, const char* two, int Na, int Nb, int n, int K,
          const std::function<void(int64_t, const double*, int64_t)>& visit);
// nroot start vectors into the output record from the M lowest diagonal
// determinants; E0 and the nroot model-space energies (master).
void E0CInI(const char* one, const char* two, const char* out, double* E0, double* energies, int Na, int Nb, int n,
            int K, int nroot, int M);
// y += x / (D - E) over block (ia, ib), D the orbital-energy difference of each
// determinant; an element whose denominator vanishes is taken undivided.
void ciTn(double* y, const double* x, const double* Fa, const double* Fb, int Na, int Nb, double E, int n, int ia,
          int ib);
// Vector s of the output record = vector s of the input record divided by the
// orbital-energy differences; the reference element 0, or with reference set
// (the master's value counts) taken undivided, as a vanishing denominator is.
void TCInI(const char* one, const char* two, const char* out, const char* in, int s, int Na, int Nb, int n, int K,
           bool reference = false);
// Slot s of the four density records = a (slot s) + w (density of bra and
// ket); w = 0 returns at once. Two different vectors give the symmetric
// transition density, its reference terms weighted by their overlap.
void DCInI(const char* civ, const char* da, const char* db, const char* d, const char* d2, int s, double w, double a,
           int bra, int ket, int Na, int Nb, int n, int K);
// Prints the determinants of block (ia, ib) whose coefficients reach the cut-off (master).
void ciTprn(const double* block, int Na, int Nb, int n, int ia, int ib, double cutoff);
// Prints explicit full-CI roots (determinant a + C(n,Na) b), one column per root.
void ciTMprn(const double* vectors, const double* energies, int Na, int Nb, int n, int nroots, double cutoff);
// The spin flip of a space of Na = Nb (master): the partner of every
// determinant and the sign that carries a coefficient over, an even vector
// (singlets, quintets) having v[partner[i]] = sign[i] v[i] and an odd one
// (Ms = 0 triplets) the opposite.
struct CiFlip {
  const int64_t* partner = nullptr;
  const double* sign = nullptr;
};
// A term every product of ECInI adds, on the master: y += P c for a trial
// vector c and its sigma vector y (NK doubles each); P commuting with H (a
// spin penalty) keeps the eigenvectors and lifts the roots P holds above
// zero.
using CiPenalty = std::function<void(const double* c, double* y)>;
// The lowest nstates states: energies (with the core energy) and vectors to
// their records, densities (state average with weights, else of bra and ket).
// print: 1 the space and the states as well, 0 the iterations, -1 nothing
// (a check beside a solve); a stop at the iteration limit is always said.
// With even (given on every process, its arrays on the master) the roots
// are those of the even flip parity: the start vectors, the vectors of a
// restart and every correction are projected onto it. With penalty (on
// every process; called on the master) every product adds its term, the
// energies are those of H + P, and the start vectors are the model vectors
// lowest with P (of twice as many), so that the guard roots keep to its spin.
void ECInI(const char* one, const char* two, const char* da, const char* db, const char* d, const char* d2,
           double threshold, const char* civ, const char* energy, const double* core, const double* weights, int Na,
           int Nb, int n, int K, int nstates, int bra, int ket, int restart, int print,
           const CiFlip* even = nullptr, const CiPenalty* penalty = nullptr);

}  // namespace qv
