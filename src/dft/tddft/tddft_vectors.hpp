// Excitation vectors between the occupied-virtual space and the orbital
// basis, the products of the squared TDDFT problem and the transition
// moments. A vector holds the alpha block (element (i, a) at i nva + a, the
// Nva x Na matrix x with column i for occupied orbital i) and, open shell,
// the beta block behind it. Records: orbitals N x N (orbital k contiguous,
// occupied first), energies N, packed matrices N(N+1)/2 per slot. Every
// process calls the routines together except tddfprn and the plain loops
// tdxvo, tdyvo; the master reads and writes the records.
#pragma once

namespace qv {

// Orbital records of both spins (the beta ones read only for an open shell).
struct TdOrbitals {
  const char* Ca;
  const char* Cb;
  const char* ea;
  const char* eb;
};

// x_ia *= sqrt(d_ia) (sign >= 0) or sqrt(1/d_ia) (sign < 0), d_ia = ev_a - eo_i.
void tdxvo(double* x, const double* eo, const double* ev, int sign, int no, int nv);
// y_ia = d_ia^2 x_ia + sqrt(d_ia) y_ia.
void tdyvo(double* y, const double* x, const double* eo, const double* ev, int no, int nv);
// Vectors first .. first+n-1 of XK -> transition densities
// T = sum_ia sqrt(d_ia) x_ia (C_a C_i^T + C_i C_a^T) in slots 0 .. n-1 of Xa (and Xb).
void tddfXnn(const char* Xa, const char* Xb, const TdOrbitals& o, const char* XK, int N, int Na, int Nb, int closed,
             int first, int n);
// The response matrices in slots 0 .. n-1 of Ya (Yb) -> the products
// Omega b = D^2 b + D^(1/2) (C_v^T Y C_o) into positions first .. of YK.
void tddfYnn(const char* Ya, const char* Yb, const TdOrbitals& o, const char* YK, const char* XK, int N, int Na,
             int Nb, int closed, int first, int n);
// The response solver's pair: basis vector k of XK, unscaled, to its
// density in Xa (Xb); the response matrix in Ya (Yb) to the product
// M b = D b + C_v^T Y C_o at position k of YK.
void tddfD1vo(const char* Xa, const char* Xb, const TdOrbitals& o, const char* XK, int N, int Na, int Nb, int closed,
              int k);
void tddfF1vo(const char* Ya, const char* Yb, const TdOrbitals& o, const char* YK, const char* XK, int N, int Na,
              int Nb, int closed, int k);
// Transition dipoles R (3F, x y z per state, master) of the F normalised
// eigenvectors Z of record X with excitation energies E (hartree): R = sum_ia
// (X+Y)_ia <i|r|a>, X+Y = D^(1/2) Z / sqrt(w), times sqrt 2 for a closed-shell
// singlet. A state with w <= 0 gets R = 0. four: the four-component metric.
void tddfTX(const char* molecule, const char* basis, const char* X, const TdOrbitals& o, double* R, const double* E,
            int Na, int Nb, int F, int four, int closed, double cut);
// Leading excitations of each state: every element above thr in magnitude,
// largest first (master).
void tddfprn(const char* X, const double* E, int Na, int Nb, int Nva, int Nvb, int closed, int F, double thr);

}  // namespace qv
