// Restricted Moller-Plesset perturbation theory on the bench's records with
// the full Fock blocks as zeroth order (any orbitals): the energy through
// its order (hartree, relative to the SCF) and the density blocks, the
// derivatives of that energy by the blocks at fixed orbitals.
#pragma once

namespace qv {

// MP3: E(2) + E(3).
void r_E3(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
          const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo, const char* Pvovo,
          const char* Pvvvv, double* E, int No, int Nv);
// MP4 with doubles and quadruples.
void r_E4DQ(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv);
// MP4 with singles, doubles and quadruples.
void r_E4SDQ(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Doo,
             const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvo, const char* Pvvvv, double* E, int No, int Nv);

// PT4(SDQ): MP4(SDQ) with a zeroth order of its own, Hoo and Hvv, the
// perturbation the two-electron part and F - H0; Xoo, Xvv the derivatives
// by Hoo, Hvv, Doo, Dvv those by the Fock blocks.
void r_Ept4SDQ(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Hoo,
               const char* Hvv, const char* Doo, const char* Dvo, const char* Dvv, const char* Poooo,
               const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
               const char* Xoo, const char* Xvv, double* E, int No, int Nv);
// The same with H0 = Foo and the diagonal of the Nv energies ev (Xvv: the
// derivatives by them on its diagonal).
void r_Ept4SDQ_v(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                 const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* ev,
                 const char* Doo, const char* Dvo, const char* Dvv, const char* Xvv, const char* Poooo,
                 const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                 double* E, int No, int Nv);

}  // namespace qv

namespace qv {

// MP4 from explicit first- and second-order amplitudes, printed by order
// and excitation level; the zeroth order the diagonals of Foo and Fvv.
// *E = E(2) + E(3) + E(4) (s_E4_n8 stores nothing). The spin-orbital records
// are those of sCIInt; u_E4 takes the 27 unrestricted blocks in the order of
// u_ECCSD; r_E4 writes its nine density records as zeros.
void s_E4_n7(const char* const in[9], double* E, int No, int Nv);
// The same with the quadruples piece summed over every quadruple excitation.
void s_E4_n8(const char* const in[9], double* E, int No, int Nv);
void u_E4(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb);
void r_E4(const char* const in[9], const char* const D[9], double* E, int No, int Nv);

}  // namespace qv

namespace qv {

// Spin-orbital MP4 triples of a Hartree-Fock reference: E(2), E(4)3 from
// stored triples, the factorised triples T3(A) of the pair A = (Avooo,
// Avvvo) fitted by conjugate gradients on the second-order functional, and
// E(5)3 of those triples by three routes; prints only.
void s_E4T(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvooo, const char* Rvovo,
           const char* Rvvoo, const char* Rvvvo, const char* Rvvvv, double* E, int No, int Nv);
// Stored-triples references of its factorised kernels, for a numerator X3
// (antisymmetric, Nv^3 No^3) and a pair A (Avooo antisymmetric in its last
// two indices, Avvvo in its first two): the functional f(A) = <T3|h T3> / 36
// + <X3|T3> / 18 of T3 = T3(A) (h the full Fock operator on triples);
double s_f_E4T(const double* Foo, const double* Fvv, const double* X3, const double* T2, const double* Avooo,
               const double* Avvvo, int No, int Nv);
// the pair R = G3(h T3 + X3), half the gradient of f;
void s_g_E4T(double* Gvooo, double* Gvvvo, const double* Foo, const double* Fvv, const double* X3, const double* T2,
             const double* Avooo, const double* Avvvo, int No, int Nv);
// its part linear in A, G3(h T3(A)) (what sci_F33TA gives without triples);
void s_gx_E4T(double* Gvooo, double* Gvvvo, const double* Foo, const double* Fvv, const double* T2,
              const double* Avooo, const double* Avvvo, int No, int Nv);
// prints the gradient of f, 2 R, then its central differences over the
// antisymmetric pairs of A ("Gvooo:", "Gvvvo:" each time); A is moved and
// put back.
void s_gnum_E4T(const double* Foo, const double* Fvv, const double* X3, const double* T2, double* Avooo,
                double* Avvvo, int No, int Nv);

}  // namespace qv
