// The two-space forms of the restricted transformation.
//
// rsd2_Rnnnn: an inner space (No occupied, Nv virtual) inside an outer one
// (NO >= No, NV >= Nv). Occupied orbitals are columns Nc .. Nc+NO-1, the
// inner ones the first No; virtuals Nc+NO .. Nc+NO+NV-1, the inner ones the
// first Nv. Capital O and V name the outer ranges:
//   FnO, FnV (N x NO, N x NV) = F C;  FOO, FVV = C^T F C;  Foo, Fvv, Fvo the
//   inner blocks; eo, ev the NO and NV diagonals of FOO and FVV.
//   RnnnO [(pq), r, I] (pq|rI), NO slices, in place of Rnnno (the inner
//   blocks use its first No slices); RnnOO [p, q, I, J] (pI|qJ);
//   RnVOO [p, A, I, J] (pI|AJ); RVVOO [A, B, I, J] (AI|BJ), NO slices.
//   The inner blocks are those of rsd_Rnnnn (restricted_transform.hpp) under
//   the same flags; no core Fock blocks.
// rsd2p_Rnnnn: No occupied (columns Nc ..), Nu virtuals (Nc+No ..) of which
// the first Nv are the v range: Fno, Fnu, Foo, Fuu, eo, eu; the blocks of
// rsd_Rnnnn over the v range (every one made, no Rnvoo); Rnuoo [p, A, i, j]
// (pi|Aj) and Ruuoo [A, B, i, j] (Ai|Bj) over the whole range; Rvvoo the
// leading Nv x Nv part of Ruuoo.
#pragma once

namespace qv {

// Collective. Names: AO integrals, AO Fock, orbitals; FnO, FnV, FOO, FVV,
// Foo, Fvo, Fvv, eo, ev; RnnnO, Rnnnv, RnnOO, Rnnoo, Rnono, Rnvno, Rnvnv,
// RnVOO, Rnooo, Rnvoo, Rnovo, Rnvvo, Rnvvv, RVVOO, Roooo, Rvooo, Rvvoo,
// Rvovo, Rvvvo, Rvvvv (a block not made may be null). The header and every
// step's time are printed.
void rsd2_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* FnO, const char* FnV,
                const char* FOO, const char* FVV, const char* Foo, const char* Fvo, const char* Fvv, const char* eo,
                const char* ev, const char* RnnnO, const char* Rnnnv, const char* RnnOO, const char* Rnnoo,
                const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* RnVOO, const char* Rnooo,
                const char* Rnvoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* RVVOO,
                const char* Roooo, const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo,
                const char* Rvvvv, unsigned N, unsigned Nc, unsigned No, unsigned Nv, unsigned NO, unsigned NV,
                int singles, int level);

// Collective. Names: AO integrals, AO Fock, orbitals; Fno, Fnu, Foo, Fuu, eo,
// eu; Rnnno, Rnnnv, Rnnoo, Rnono, Rnvno, Rnvnv, Rnooo, Rnuoo, Rnovo, Rnvvo,
// Rnvvv, Roooo, Rvooo, Rvvoo, Ruuoo, Rvovo, Rvvvo, Rvvvv; every block made.
void rsd2p_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* Fno, const char* Fnu,
                 const char* Foo, const char* Fuu, const char* eo, const char* eu, const char* Rnnno, const char* Rnnnv,
                 const char* Rnnoo, const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* Rnooo,
                 const char* Rnuoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* Roooo,
                 const char* Rvooo, const char* Rvvoo, const char* Ruuoo, const char* Rvovo, const char* Rvvvo,
                 const char* Rvvvv, unsigned N, unsigned Nc, unsigned No, unsigned Nv, unsigned Nu);

}  // namespace qv
