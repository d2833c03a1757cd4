// The neighbour field: ordered pairs (i, j != i), each feeding the field of
// its centre i only, derivatives with respect to R_i (those of R_j the
// negatives).
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/drivers/dm_smb.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// Sums a field over the neighbours of each atom and turns potentials on that field into gradient
// and Hessian blocks. dm_smij supplies one pair's values followed by its derivative blocks; the
// other three functions contract these blocks and scatter them to atoms i and j. All three walk
// the atoms with running offsets, off growing by (L+1)^2 and idx by L+1, so the packed vectors
// must follow atom order. The stack buffers hold kMax values per block, which limits lsh to 3.
constexpr int kMax = 16;  // (lsh+1)^2 for lsh = 3

int lsh_of(const int32_t* el, const DmData* b, int i) { return b->n[el[i]].lsh; }

}  // namespace

void dm_smij(double* out, const double* Ri, const double* Rj, const double* zb, int lsh, int order) {
  if (lsh < 0) return;
  const int len = (lsh + 1) * (lsh + 1), nb = order <= 0 ? 1 : order == 1 ? 4 : 10;
  for (int l = 0; l <= lsh; ++l) {
    double t[10 * 7];
    const double c = zb[4 * dm_slot::zb_c + l];
    dm_fvll(t, Ri, Rj, 3, l, 0, zb[4 * dm_slot::zb_a + l], zb[4 * dm_slot::zb_o + l], order);
    // dm_fvll packs its blocks 2l+1 apart, while the output blocks are len apart. With lsh = 2
    // (len 9), block k = 1 of order l = 1 moves from t[3..5] to out[10..12].
    for (int k = 0; k < nb; ++k)
      for (int m = 0; m < 2 * l + 1; ++m) out[k * len + l * l + m] = c * t[k * (2 * l + 1) + m];
  }
}

void dm_smb(double* S, double* U, double* G, double* GU, const double* R, const int32_t* el, const int32_t* ty,
            const DmData* b, int n) {
  // Row strides of G and GU, needed before the first pair is scattered. An lsh of -1 adds 0 to
  // both sums, which agrees with the skip in the main loop.
  int nm = 0, nl = 0;
  for (int i = 0; i < n; ++i) {
    nm += (lsh_of(el, b, i) + 1) * (lsh_of(el, b, i) + 1);
    nl += lsh_of(el, b, i) + 1;
  }
  for (int i = 0, off = 0, idx = 0; i < n; ++i) {
    const int L = lsh_of(el, b, i);
    if (L < 0) continue;
    const int len = (L + 1) * (L + 1);
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[4 * kMax], p[4], t[3 * 4];
      dm_smij(s, R + 3 * i, R + 3 * j, dm_zb(b, ty[i], ty[j]), L, G != nullptr ? 1 : 0);
      dm_ldot(p, s, s, 0, L);
      for (int m = 0; m < len; ++m) S[off + m] += s[m];
      for (int l = 0; l <= L; ++l) U[idx + l] -= p[l];
      // GU is filled together with G, so a caller that passes G must pass GU too.
      if (G == nullptr) continue;
      dm_ldotn(t, s, s + len, 0, L, 3);
      for (int x = 0; x < 3; ++x) {
        double *gi = G + (3 * int64_t{i} + x) * nm + off, *gj = G + (3 * int64_t{j} + x) * nm + off;
        for (int m = 0; m < len; ++m) {
          gi[m] += s[(1 + x) * len + m];
          gj[m] -= s[(1 + x) * len + m];
        }
        double *ui = GU + (3 * int64_t{i} + x) * nl + idx, *uj = GU + (3 * int64_t{j} + x) * nl + idx;
        for (int l = 0; l <= L; ++l) {
          // U holds -|s|^2, whose slope is -2 s . ds; s depends on R_i - R_j, so atom j takes the
          // opposite sign.
          ui[l] -= 2 * t[x * (L + 1) + l];
          uj[l] += 2 * t[x * (L + 1) + l];
        }
      }
    }
    off += len;
    idx += L + 1;
  }
}

void dm_smbx(double* Gr, const double* VS, const double* VU, const double* R, const int32_t* el, const int32_t* ty,
             const DmData* b, int n) {
  for (int i = 0, off = 0, idx = 0; i < n; ++i) {
    const int L = lsh_of(el, b, i);
    if (L < 0) continue;
    const int len = (L + 1) * (L + 1);
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[4 * kMax], P[kMax];
      dm_smij(s, R + 3 * i, R + 3 * j, dm_zb(b, ty[i], ty[j]), L, 1);
      // P folds both potentials into one vector, because d(VS . s - VU |s|^2) = (VS - 2 VU s) .
      // ds.
      for (int l = 0; l <= L; ++l)
        for (int m = l * l; m < (l + 1) * (l + 1); ++m) P[m] = VS[off + m] - 2 * VU[idx + l] * s[m];
      for (int x = 0; x < 3; ++x) {
        double g = 0;
        for (int m = 0; m < len; ++m) g += s[(1 + x) * len + m] * P[m];
        Gr[3 * i + x] += g;
        Gr[3 * j + x] -= g;
      }
    }
    off += len;
    idx += L + 1;
  }
}

void dm_smbxx(double* H, const double* VS, const double* VU, const double* R, const int32_t* el, const int32_t* ty,
              const DmData* b, int n) {
  for (int i = 0, off = 0, idx = 0; i < n; ++i) {
    const int L = lsh_of(el, b, i);
    if (L < 0) continue;
    const int len = (L + 1) * (L + 1), K = L + 1;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      double s[10 * kMax], q[6 * 4] = {}, h[6];
      dm_smij(s, R + 3 * i, R + 3 * j, dm_zb(b, ty[i], ty[j]), L, 2);
      // Half the second derivative of |s|^2 is s . s'' + s' . s': the first call gives s . s'' for
      // the six packed components, the second adds s' . s'. The missing 2 enters with VU below.
      dm_ldotn(q, s, s + 4 * len, 0, L, 6);
      dm_ldotnn(q, s + len, s + len, 0, L, 3);
      for (int c = 0; c < 6; ++c) {
        double v = 0;
        for (int m = 0; m < len; ++m) v += VS[off + m] * s[(4 + c) * len + m];
        for (int l = 0; l <= L; ++l) v -= 2 * VU[idx + l] * q[c * K + l];
        h[c] = v;
      }
      r3adds6ij(H, h, i, i, 1);
      r3adds6ij(H, h, j, j, 1);
      r3adds6ij(H, h, i, j, -1);
    }
    off += len;
    idx += L + 1;
  }
}

}  // namespace qv
