// Packed layouts of the stored two-electron tensors of the QM model and the
// copies between them and dense blocks (first index fastest). dir 0 copies
// block -> tensor, otherwise tensor -> block; plain assignment. pair(x, y) =
// M (M + 1) / 2 + m (M, m the larger and smaller); triple of three pair
// indices likewise over the sorted triple.
#pragma once

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

inline int qm_pair(int x, int y) { return static_cast<int>(packed_index(x, y)); }
int qm_triple(int x, int y, int z);

// iiii: pair(pair(a, b), pair(c, d)).
void qm_moviiii(double* T, double* B, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4, int dir);
// iijj: s >= 0 pair(a, b) + h pair(c, d); s < 0 h pair(a, b) + pair(c, d); h = N (N + 1) / 2.
void qm_moviijj(double* T, double* B, int N, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4,
                int dir);
// ijjj: s >= 0 a + N1 (b + N2 pair(c, d)); s < 0 b + N2 (a + N1 pair(c, d)).
void qm_movijjj(double* T, double* B, int N1, int N2, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3,
                int w4, int dir);
// ijij: s >= 0 pair(a + N b, c + N d); s < 0 pair(b + N a, d + N c); |s| >= 2
// takes the block in the order (a, c, b, d).
void qm_movijij(double* T, double* B, int N, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4,
                int dir);
// ijkl: s >= 0 (a + N1 b) + LD (c + N3 d); s < 0 LD (a + N1 b) + (c + N3 d).
void qm_movijkl(double* T, double* B, int N1, int N3, int LD, int s, int o1, int o2, int o3, int o4, int w1, int w2,
                int w3, int w4, int dir);
// iiiiii: triple(pair(a, b), pair(c, d), pair(e, f)).
void qm_moviiiiii(double* T, double* B, int o1, int o2, int o3, int o4, int o5, int o6, int w1, int w2, int w3,
                  int w4, int w5, int w6, int dir);

}  // namespace qv
