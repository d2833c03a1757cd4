// Coupling blocks of the unrestricted CI (layout in unrestricted_layout.hpp):
// each adds the part of H - E0 of one Fock or integral family between two
// sub-blocks into the target, never clearing it, and returns at once when a
// sub-block cannot exist. Arguments: target, the Fock or integral arrays,
// source, NoA, NoB, NvA, NvB, then the levels (ka, kb): of the sub-block
// itself (NN), of the source (NNAovov, NNBovov), of the higher sub-block
// (N1, N2, 1N, 2N). Names: uCI, target and source level (N, 1 = N - 1,
// 2 = N - 2), the spin whose level changes, the orbital ranges read.
#pragma once

namespace qv {

// Within a sub-block.
void uCINNoo(double* Y, const double* FA, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka,
             int kb);
void uCINNvv(double* Y, const double* FA, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka,
             int kb);
void uCINNoooo(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb);
void uCINNvvvv(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb);
void uCINNovov(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb);
// Into (ka+1, kb-1), resp. (ka-1, kb+1), from (ka, kb) of the same level.
void uCINNAovov(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCINNBovov(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);

// Into the lower level from (ka, kb): A into (ka-1, kb), B into (ka, kb-1).
void uCI1NAov(double* Y, const double* FA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCI1NBov(double* Y, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCI1NAooov(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCI1NBooov(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCI1NAovvv(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCI1NBovvv(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
// Their transposes, into (ka, kb) from the lower level.
void uCIN1Aov(double* Y, const double* FA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCIN1Bov(double* Y, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCIN1Aooov(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCIN1Booov(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCIN1Aovvv(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);
void uCIN1Bovvv(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb);

// Doubles: into (ka-2, kb), (ka-1, kb-1), (ka, kb-2) from (ka, kb), and back.
void uCI2NAAoovv(double* Y, const double* AA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCI2NABoovv(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCI2NBBoovv(double* Y, const double* BB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCIN2AAoovv(double* Y, const double* AA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCIN2ABoovv(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);
void uCIN2BBoovv(double* Y, const double* BB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb);

// c -= r / (sum of the particles' Fock diagonals - that of the holes - E)
// over sub-block (ka, kb).
void uCITN(double* c, const double* r, const double* FA, const double* FB, int NoA, int NoB, double E, int NvA, int NvB,
           int ka, int kb);

}  // namespace qv
