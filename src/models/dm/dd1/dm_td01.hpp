// The dd1 pair kernels of a pair with a one-orbital atom: the new pair value
// t(x), t the radial function dm_ftb0 (w = omega, wa = lj + li, az = k0), of
// x = beta omega - lj yj - li yi (00), or x = beta omega - l1 y1 - l4 q (01)
// with q = h^T Y4 h the block of the four-orbital atom on its hybrid h =
// (cos phi/2, sin phi/2 e), e from the four-orbital atom to its partner;
// with the forward (tx), adjoint (ty), adjoint-derivative (tyx), bond-value
// (b, p, pb, px, tx..p, ty..b) and coordinate (x, g, h, tyx) forms. The
// one-orbital atom always comes first; coordinate forms differentiate with
// respect to its position R1 (those with respect to R4 are the negatives).
// Block gradients gY: the contraction is the sum over all sixteen elements.
// A null dphi counts as 0; a null gphi (gphiR) is not written.
#pragma once

namespace qv {

void dm_td00(double* d, const double* yj, const double* yi, double beta, double omega, double lj, double li, double k0);
void dm_txd00(double* dd, const double* dyj, const double* dyi, const double* yj, const double* yi, double beta,
              double omega, double lj, double li, double k0);
void dm_tyd00(double* gyj, double* gyi, const double* w, const double* yj, const double* yi, double beta, double omega,
              double lj, double li, double k0);
void dm_tyxd00(double* gyj, double* gyi, const double* w, const double* dyj, const double* dyi, const double* yj,
               const double* yi, double beta, double omega, double lj, double li, double k0);
void dm_td00b(double* db, const double* yj, const double* yi, double beta, double omega, double lj, double li,
              double k0);
void dm_td00p(double* gb, const double* w, const double* yj, const double* yi, double beta, double omega, double lj,
              double li, double k0);
void dm_td00pb(double* hb, const double* w, const double* yj, const double* yi, double beta, double omega, double lj,
               double li, double k0);
void dm_txd00p(double* dgb, const double* w, const double* dyj, const double* dyi, const double* yj, const double* yi,
               double beta, double omega, double lj, double li, double k0);
void dm_tyd00b(double* gyj, double* gyi, const double* w, const double* yj, const double* yi, double beta, double omega,
               double lj, double li, double k0);

void dm_td01(double* d, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
             double beta, double omega, double l1, double l4, double k0);
void dm_txd01(double* dd, const double* dy1, const double* dY4, const double* dphi, const double* y1, const double* Y4,
              const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
              double k0);
void dm_tyd01(double* gy1, double* gY4, double* gphi, const double* w, const double* y1, const double* Y4,
              const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
              double k0);
void dm_tyxd01(double* gy1, double* gY4, double* gphi, const double* w, const double* dy1, const double* dY4,
               const double* dphi, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0);
void dm_td01b(double* db, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
              double beta, double omega, double l1, double l4, double k0);
void dm_td01p(double* gb, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0);
void dm_td01pb(double* hb, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0);
void dm_txd01p(double* dgb, const double* w, const double* dy1, const double* dY4, const double* dphi, const double* y1,
               const double* Y4, const double* a4, const double* R1, const double* R4, double beta, double omega,
               double l1, double l4, double k0);
void dm_tyd01b(double* gy1, double* gY4, double* gphi, const double* w, const double* y1, const double* Y4,
               const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
               double k0);
// dR (3) = d d / d R1; gR = w dR; gbR (3) = d gb / d R1; hR (6) the packed
// second derivative of w d over R1.
void dm_td01x(double* dR, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
              double beta, double omega, double l1, double l4, double k0);
void dm_td01g(double* gR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0);
void dm_td01px(double* gbR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0);
void dm_td01h(double* hR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0);
// The R1 derivatives of the dm_tyd01 outputs: gy1R (3), gY4R (30, block for
// x, y, z), gphiR (3).
void dm_tyd01x(double* gy1R, double* gY4R, double* gphiR, const double* w, const double* y1, const double* Y4,
               const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
               double k0);

}  // namespace qv
