// The dense integral blocks of the class products over internal (o and f,
// 0 .. Ni-1) and external (v, Ni + e) orbitals, last index fastest (i, j, k,
// r, s internal, a, b, d external), built once per product from the packed
// active integrals:
//   Hii[i][j] = h_ij   Hie[i][a] = h_i,a   Hee[a][b] = h_a,b
//   Riiii[s][r][q][p] = (pq|rs)   Reiii[s][r][q][a] = (aq|rs)
//   Reeii[s][r][b][a] = (ab|rs)   Xeeii[s][r][b][a] = (as|br)   Reeei[s][d][b][a] = (ab|ds)
//   Jii, Kii [k][i][j] = (ij|kk), (ik|jk)   Jie, Kie [k][i][a]   Jee, Kee [k][a][b]
// Integrals with four external indices stay in the packed R.
//
// Amplitude blocks: a configuration of a class with nv_a, nv_b particles owns
// w = m[nv_a] m[nv_b] doubles (m = 1, Nv, Nv(Nv-1)/2): index e for one
// particle, e1(e1-1)/2 + e2 (e1 > e2) for a pair of one spin, eb Nv + ea for
// one of each spin; the amplitude is the determinant of the internal orbitals
// ascending, then the particles of each spin ascending.
#pragma once
#include <cstdint>

namespace qv {

struct GciBlocks {
  const double *h, *R;  // packed, as read
  const double *Hii, *Hie, *Hee, *Riiii, *Reiii, *Reeii, *Xeeii, *Reeei, *Jii, *Kii, *Jie, *Kie, *Jee, *Kee;
  int Ni, Nv;
};

// out[s'][r'][q'][p'] = (pq|rs) (mode 0) or (ps|qr) (mode != 0), p = p0 + p' ...
void gci2_Rnnnn(double* out, const double* R, int p0, int q0, int r0, int s0, int np, int nq, int nr, int ns, int mode);
// J[k][i-i0][j-j0] = (ij|kk), K[k][i-i0][j-j0] = (ik|jk), k < nk.
void gci2_RJK(double* J, double* K, const double* R, int j0, int i0, int nj, int ni, int nk);

// Doubles the blocks of gci2_blocks take (h and R not included).
int64_t gci2_blocks_size(int Ni, int Nv);
// Fills the blocks into store (gci2_blocks_size doubles) from the packed h and R over Ni + Nv orbitals.
GciBlocks gci2_blocks(double* store, const double* h, const double* R, int Ni, int Nv);

}  // namespace qv
