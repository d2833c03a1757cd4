// Half-transformed integrals (lambda x|mu y) = sum C(nu x) C(sigma y)
// (lambda nu|mu sigma), lambda, mu basis functions, x, y occupied orbitals,
// for the atom pairs (atom of lambda, atom of mu) this process owns in a
// pair table of Nbobo, written to this process's record.
//
// Record: int64 blocks B, int64 values V, int32 G^2 (the largest block),
// int32 S, int32 first function of every shell (S + 1), int32 blocks and
// int32 values per occupied pair (x O + y, O^2 each); then B entries of
// uint32 shell code m + (l << 16) (l >= m), uint32 orbital code y + (x << 16)
// and nf(l) nf(m) doubles (lambda x|mu y), mu fastest. The header's counts
// are zero until the call ends. Blocks whose largest |value| does not
// exceed tau are not stored.
//
//   VboboI  C: N x O occupied coefficients (C[nu O + x]); Q: the shell-pair
//           estimates; blocks/values: this process's planned counts on
//           entry (the record is grown when the plan falls short), its
//           stored counts on return. More than 65,536 shells or occupied
//           orbitals stop the run with one line. With all of C or Q zero
//           the header is written with zero counts and nothing else.
//   mVonnn  T[((l nmu + mu) nnu + nu) O + y] += sum_s block[l][nu][mu][s] C[s O + y]
//   mVonon  S2[((l nmu + mu) O + x) O + y] += sum_nu C[nu O + x] T[((l nmu + mu) nnu + nu) O + y]
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

void VboboI(const char* record, const BasisBlock* basis, const double* C, const double* Q, const int32_t* pair_table,
            int64_t* blocks, int64_t* values, double tau, int occupied);
void mVonnn(double* T, const double* block, const double* C, int nsigma, int nmu, int nnu, int nlambda, int O);
void mVonon(double* S2, const double* T, const double* C, int nmu, int nnu, int nlambda, int O);

}  // namespace qv
