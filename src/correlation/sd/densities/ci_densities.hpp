// The densities of closed-shell CID and CISD (layouts in ci_densities.cpp).
#pragma once

namespace qv {

// Collective. From the doubles T ("ci.Tvvoo") of the normalised CI vector
// 1 + T: Doo, Dvv (full != 0: No x No and Nv x Nv; else their diagonals), and
// the two-particle blocks Roooo, Pvvoo, Rvovo, Rvvvv (null: skipped) written
// over the records named. Correlation parts only.
void r_D_CID(const char* Doo, const char* Dvv, const char* Roooo, const char* Pvvoo, const char* Rvovo,
             const char* Rvvvv, const char* T, int No, int Nv, int full);
// As r_D_CID for 1 + t + T: also Dvo (Nv x No), Pvooo and Pvvvo.
void r_D_CISD(const char* Doo, const char* Dvo, const char* Dvv, const char* Roooo, const char* Pvooo,
              const char* Pvvoo, const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t, const char* T,
              int No, int Nv);

}  // namespace qv
