// The restricted AO-to-MO transformation: the "ci." Fock, orbital-energy and
// integral blocks of a closed-shell reference (names and layouts in
// correlation/sd/records/records.hpp).
//
// Blocks, fastest index first; (pq) a packed basis pair, sliced over the
// last index; k, l, i, j correlated occupied, a, b, c, d virtual:
//   Rnnno [(pq), r, i] (pq|ri)     Rnnnv [(pq), r, a] (pq|ra)
//   Rnnoo [p, q, i, j] (pi|qj)     Rnono [(pq), i, j] (pq|ij)
//   Rnvno [(pq), a, i] (pq|ai)     Rnvnv [(pq), a, b] (pq|ab)
//   Rnooo [p, i, j, k] (pj|ik)     Rnvoo [p, a, i, j] (pi|aj)
//   Rnovo [p, a, i, j] (pa|ij)     Rnvvo [p, a, b, i] (pb|ai)
//   Rnvvv [p, a, b, c] (pb|ac)     Roooo [i, j, k, l] (ik|jl)
//   Rvooo [a, i, j, k] (aj|ik)     Rvvoo [a, b, i, j] (ai|bj)
//   Rvovo [a, b, i, j] (ab|ij)     Rvvvo [a, b, c, i] (ac|bi)
//   Rvvvv [a, b, c, d] (ac|bd)
// Fock blocks: Fno, Fnv, Fnc = F C (N x count); Foo, Fvv, Fcc, Foc, Fvc, Fvo =
// C^T F C; eo, ev, ec their diagonals.
#pragma once

namespace qv {

// Collective. Names in the order: AO integrals, AO Fock, orbitals (Nc core,
// No occupied, Nv virtual columns); Fnc, Fno, Fnv, Fcc, Foc, Fvc, Foo, Fvo,
// Fvv, ec, eo, ev; Rnnno, Rnnnv, Rnnoo, Rnono, Rnvno, Rnvnv, Rnooo, Rnvoo,
// Rnovo, Rnvvo, Rnvvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv (a block not
// made may be null). singles: the core Fock blocks, Fvo, ec, Rvooo and, at
// level 3 or more, the three-virtual blocks; level 4 the four-virtual ones;
// print 0 silent, 1 header and total time, > 1 every step's time. The
// caller allocates every output (rsd_alloc) beforehand.
void rsd_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* Fnc, const char* Fno,
               const char* Fnv, const char* Fcc, const char* Foc, const char* Fvc, const char* Foo, const char* Fvo,
               const char* Fvv, const char* ec, const char* eo, const char* ev, const char* Rnnno, const char* Rnnnv,
               const char* Rnnoo, const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* Rnooo,
               const char* Rnvoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* Roooo,
               const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               unsigned N, unsigned Nc, unsigned No, unsigned Nv, int singles, int level, int print);

}  // namespace qv
