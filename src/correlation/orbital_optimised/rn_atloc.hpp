// Atom-projected local orbitals and local MP2 over them (the option
// "ATLOC" of the restricted AO-basis bench): per atom, the atom's
// orthonormalised functions projected onto the occupied (non-core) and the
// virtual space give non-orthogonal local orbitals; the closed-shell MP2
// Hylleraas functional over doubles in those orbitals, confined to
// atom-pair domains, is minimised by preconditioned conjugate gradients.
// Doubles arrays [i][j][a][b] (b fastest), pair-symmetric.
#pragma once

#include <cstdint>

namespace qv {

// From the orbital record (orbitals Nc .. N-1 used), the packed overlap and
// the atom offsets (natom + 1 int32): writes the running counts (natom + 1
// int32) and the local orbitals (orbital-major, N each, atom by atom) of the
// occupied (kept at projected weight >= 0.5) and the virtual space (>= 0.03),
// normalised in S; prints the per-atom eigen-analysis.
void rn_atloc(const char* Co, const char* Cv, const char* orbitals, const char* S, const char* no, const char* nv,
              const char* offsets, int N, int Nc, int No, int natom);
// The local MP2 iterations over the records rn_atloc wrote; prints the
// local matrices, then " xx=", " xg=", " xy=", " E =", " gg=" per iteration.
void rn_ELMP2(const char* S, const char* H, const char* V, const char* orbitals, const char* Co, const char* Cv,
              const char* no, const char* nv, int N, int Nc, int No, int natom);

// Q = A T, (A T)_ij^ab = sum_klcd [S_ki S_lj (S_ca F_db + F_ca S_db) - (F_ki S_lj + S_ki F_lj) S_ca S_db] t_kl^cd
// (the MP2 operator Fvv - Foo in non-orthogonal orbitals), by one-index
// transformations; rci_SF2T2_n8 sums the eight indices directly.
void rci_SF2T2(double* Q, const double* T, const double* Soo, const double* Svv, const double* Foo, const double* Fvv,
               int no, int nv);
void rci_SF2T2_n8(double* Q, const double* T, const double* Soo, const double* Svv, const double* Foo,
                  const double* Fvv, int no, int nv);
// Z = the residual R divided, in each atom pair's non-redundant
// semicanonical domain basis, by e_i + e_j - e_a - e_b, on the pair's
// blocks (later pairs replacing earlier ones), zero elsewhere. ocount,
// vcount the running counts of the local orbitals per atom.
void rci_T2_r(double* Z, const double* R, const double* Soo, const double* Svv, const double* Foo,
              const double* Fvv, const int32_t* ocount, const int32_t* vcount, int natom);

}  // namespace qv
