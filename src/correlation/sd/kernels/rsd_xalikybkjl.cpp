// Restricted exchange ring R_abij += c sum_kl X_alik Y_bkjl with the storage
// switches of X and Y and the transposed result (rmode -1).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/particle_hole.hpp"

namespace qv {

void rsd_XalikYbkjl(const char* R, const char* X, const char* Y, int No, int Nv, int xmode, double c, int ymode,
                    int rmode) {
  sd::exchange_ring(R, X, Y, No, No, No, c, Nv, Nv, xmode, ymode, rmode);
}

}  // namespace qv
