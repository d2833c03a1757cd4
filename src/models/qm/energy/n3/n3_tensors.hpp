// The stored two-electron tensors of the QM_N3 SCF on this process's share
// of all atom pairs (the k list), built once when the Fock builds do not
// recompute them.
#pragma once

#include <cstdint>

namespace qv {

struct QmN3Setup;
struct SparseBlockMatrix;

struct QmN3Tensors {
  double** R0 = nullptr;            // set-0 pair tensors, one entry per k pair
  double** R1 = nullptr;            // set-0 pairs with set-1 pairs
  SparseBlockMatrix* R6 = nullptr;  // r^-6 pair blocks
};

// Lays out and fills t on top of the arena (arena_free(t->R0) releases all
// three); the on-site set-0 tensors take the three-centre terms over the g
// list. No messages.
void qm_n3_tensors(QmN3Tensors* t, const double* xyz, const int32_t* Z, const char* qmdata, const QmN3Setup& s);

}  // namespace qv
