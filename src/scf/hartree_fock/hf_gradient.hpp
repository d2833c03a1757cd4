// The Hartree-Fock nuclear gradient: which theory words have one, and the
// stored road (one-electron terms, the dipole-weight term, the two-electron
// term of a two-particle density record). Collective; the master alone
// holds, reads and writes the gradient record (3 doubles per atom,
// hartree/bohr).
#pragma once

namespace qv {

// Decided before the SCF: stops with one line naming the word when the
// level asks for what this road cannot give (level 2: no analytic Hessian;
// level 1: a word without an analytic gradient, a direct or CIS gradient
// with a four-component Hamiltonian, stored integral storage 2).
void hf_gradient_check(const char* word, int level, int four, int direct, int v_typ);
// True when the word takes the stored road.
bool hf_stored_gradient(const char* word);
// True when the Hartree-Fock road gives the word a nuclear gradient in some
// case (CIS, or the stored road's words but the test benches); the cases
// hf_gradient_check refuses stay refused.
bool hf_word_gradient(const char* word);
// gradient record += the two-electron term of the two-particle record: the
// derivative integrals contracted with it, kernel chosen by four, v_alg and
// the basis contraction as the integral writer was.
void intVxDI(double cut, const char* molecule, const char* basis, const char* record, const char* gradient, int four,
             int v_alg);
// gradient record += sum over k of tr(W_k d<r_k>/dR), W_k the three packed
// matrices of the weight record; nothing when weight is null.
void ExSr(double cut, const char* molecule, const char* basis, const char* weight, const char* gradient);
// CCD&MP2: gradient record += sum Wfp d<mu|nu'>/dR + sum Wpp d<mu'|nu'>/dR,
// the overlaps of the basis with the second basis basis1 and of basis1;
// weights as projC1nv writes them (Wfp n x n1, Wpp packed n1).
void ExSab(double cut, const char* molecule, const char* basis, const char* basis1, const char* Wfp, const char* Wpp,
           const char* gradient);
// The direct road: gradient record = the one-electron terms of the total
// and energy-weighted densities (Da + Db, W; with state s >= 1 plus block
// s - 1 of DaN + DbN and WaCIS + WbCIS, alpha twice for a closed shell)
// + the two-electron term from derivative integrals computed on the fly
// (ExJKnn, screened by the shell-pair estimates "QNN"). Names a case does
// not need may be null.
void GHF(const char* molecule, const char* basis, const char* ecp, const char* Da, const char* Db, const char* W,
         double cut, const char* DaN, const char* DbN, const char* WaCIS, const char* WbCIS, const char* DaT,
         const char* DbT, const char* gradient, const double* field, int state, int closed);

}  // namespace qv
