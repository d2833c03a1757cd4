// The dipole-coupling second-order analysis of closed-shell orbitals.
// Transition dipoles mu: three component blocks (x, y, z) of no nv values,
// element (i, a) at i nv + a; eo, ev occupied and virtual orbital energies.
#pragma once

namespace qv {

// A (packed 3 x 3: xx, yx, yy, zx, zy, zz) = sum_ia mu^p_ia mu^q_ia / (e_i - e_a).
void A2xx(double* A, const double* mu, const double* eo, const double* ev, int no, int nv);
// T[27 s + 9 r + 3 p + q] = sum over ia of set 1, jb of set 2 of
// mu1^p_ia mu1^q_ia mu2^r_jb mu2^s_jb / (e_i + e_j - e_a - e_b).
void E2xxxx(double* T, const double* mu1, const double* mu2, const double* eo1, const double* ev1, const double* eo2,
            const double* ev2, int no1, int nv1, int no2, int nv2);
// (2/3) sum |mu1_ia|^2 |mu2_jb|^2 / (e_i + e_j - e_a - e_b).
double E2r6(const double* mu1, const double* mu2, const double* eo1, const double* ev1, const double* eo2,
            const double* ev2, int no1, int nv1, int no2, int nv2);
// The tagged lines No=, eo=, ev=, r= (x, y, z of each i, a).
void print_revo(const char* tag, const double* mu, const double* eo, const double* ev, int no, int nv);
// Collective: the analysis of orbitals ncore .. ncore + no - 1 (occupied)
// and the rest (virtual) of the orbital and energy records with the three
// packed dipole matrices of Sxyz; the master prints.
void E2dipole(const char* Sxyz, const char* C, const char* e, int n, int ncore, int no);

}  // namespace qv
