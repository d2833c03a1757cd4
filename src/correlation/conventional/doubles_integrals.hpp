// Integral blocks of the doubles methods over orbitals only, from the
// half-transformed slices of second_quarter.hpp, slice by slice on the
// owning process (same owner and slot). Outputs keep the doubles-record
// layout (doubles_records.hpp): X(p, q, r; i) at p + P q + P Q r.
//   closed shell   "Rvovopq" (aj|bi), "Rvvoopq" (ab|ji), "Roooopq" (kj|li) as X(k, l, j; i),
//                  "Rvvvvpq" (cb|da) as X(c, d, b; a), sliced over the virtual a;
//   unrestricted   same spin (all of the slice's spin s), antisymmetrised:
//                  (oo|oo) (kj|li) - (lj|ki), (vo|vo) (aj|bi) - (bj|ai), (vv|oo) (ab|ji) - (aj|bi);
//                  mixed: (oo|oo) X(k, j, l; i) = (kl|ji) with k, l of the other spin;
//                  (vo|vo) (aj|bi) with a, j of the other spin; (vv|oo) (ab|ji) with a, b of the other spin.
// Coefficient records hold orbital p at n p; columns are read from orbital nc on.
#pragma once

namespace qv {

// Closed shell from (mu k|la i) slices nono and, when vvoo is named, (mu nu|k i) slices nnoo.
// Outputs must exist with their full size; vvoo and oooo may be null.
void Rvvooc(const char* vovo, const char* vvoo, const char* oooo, const char* nono, const char* nnoo, const char* C,
            int n, int nc, int no, int nv);
// The six unrestricted blocks sliced over orbitals of the spin of nnno and
// C_self (created here): ss and os (oo|oo), (vo|vo), (vv|oo).
void Rvvoou(const char* oooo_ss, const char* oooo_os, const char* vovo_ss, const char* vovo_os, const char* vvoo_ss,
            const char* vvoo_os, const char* nnno, const char* C_other, const char* C_self, int n, int nc, int no_o,
            int no_s, int nv_o, int nv_s);
// The ten blocks of the three-record form in one call (created here, in the argument order
// pp, qq, pq of (oo|oo) and (vo|vo), then (vv|oo) pp, qp, qq, pq).
void RvvoouI(const char* Roooopp, const char* Rooooqq, const char* Roooopq, const char* Rvovopp, const char* Rvovoqq,
             const char* Rvovopq, const char* Rvvoopp, const char* Rvvooqq, const char* Rvvoopq, const char* Rvvooqp,
             const char* nnno_alpha, const char* nnno_beta, const char* C_alpha, const char* C_beta, int n, int nc,
             int noa, int nob, int nva, int nvb);
// Closed-shell (cb|da) slices over the nv virtual orbitals from first on, from (mu b|la a) slices nvnv.
void Rvvvvc(const char* vvvv, const char* nvnv, const char* C, int n, int first, int nv);

}  // namespace qv
