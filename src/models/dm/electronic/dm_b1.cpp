// Bond values, coordination sums and the one-centre parameter terms.
#include "models/dm/electronic/dm_b1.hpp"

#include "models/dm/electronic/dm_oij.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// Diagonal positions of a packed 4 x 4 block (s, pz, px, py).
constexpr int kDiag[4] = {0, 2, 5, 9};

// Only zero or non-zero counts, not the code's value. This test fixes how many slots a pair takes,
// so each walk over bond data has to apply it alike.
bool eleven(const int32_t* codes, int i, int j) { return codes[i] != 0 && codes[j] != 0; }

// The switch record(s) of pair (i, j): m = 2 for an 11 pair.
void pair(double* o, const double* X, const int32_t* elem, const DmData* P, int i, int j, int m, int order) {
  // With j as first point, the callers add first derivatives to j and subtract them from i. A
  // record holds 1, 4 or 10 values for order 0, 1 or 2, and o must have room for m of them back to
  // back.
  dm_oij(o, X + 3 * j, X + 3 * i, dm_ob(P, elem[i], elem[j]), m, order);
}

}  // namespace

void dm_b1(double* b, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  // k cannot be computed from i and j alone. Codes 1, 0, 1 put pair (1, 0) in slot 0, (2, 0) in
  // slots 1 and 2, and (2, 1) in slot 3.
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool e = eleven(codes, i, j);
      double o[2];
      pair(o, X, elem, P, i, j, e ? 2 : 1, 0);
      b[k++] = o[0];
      // The factor 2 belongs to the bond value itself; dm_b1x, dm_eb1x and dm_eb1xx repeat it and
      // must change with it.
      if (e) b[k++] = 2 * o[1];
    }
}

void dm_b1x(double* B, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int c = 0;
  // c is the row length of B, so it has to be known before an entry can be placed.
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) c += eleven(codes, i, j) ? 2 : 1;
  // A bond depends on two atoms only; the loop below writes their six rows of column k and leaves
  // the rest at this zero.
  for (int64_t k = 0; k < 3 * int64_t{n} * c; ++k) B[k] = 0;
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool e = eleven(codes, i, j);
      double o[8];
      pair(o, X, elem, P, i, j, e ? 2 : 1, 1);
      for (int v = 0; v < (e ? 2 : 1); ++v, ++k) {
        const double s = v == 0 ? 1 : 2;
        for (int a = 0; a < 3; ++a) {
          B[(3 * j + a) * int64_t{c} + k] = s * o[4 * v + 1 + a];
          B[(3 * i + a) * int64_t{c} + k] = -s * o[4 * v + 1 + a];
        }
      }
    }
}

void dm_eb1x(double* G, const double* w, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P,
             int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool e = eleven(codes, i, j);
      double o[8];
      pair(o, X, elem, P, i, j, e ? 2 : 1, 1);
      double t[3];
      // w[k + 1] and the second record exist only for an 11 pair, so the condition also guards the
      // reads. k moves on after both weights are used.
      for (int a = 0; a < 3; ++a) t[a] = w[k] * o[1 + a] + (e ? 2 * w[k + 1] * o[5 + a] : 0);
      k += e ? 2 : 1;
      for (int a = 0; a < 3; ++a) {
        G[3 * j + a] += t[a];
        G[3 * i + a] -= t[a];
      }
    }
}

void dm_eb1xx(double* H, const double* w, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P,
              int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool e = eleven(codes, i, j);
      double o[20];
      pair(o, X, elem, P, i, j, e ? 2 : 1, 2);
      double S[6];
      // Records are ten values long here: the value, 3 first and 6 second derivatives. The second
      // derivatives therefore start at 4 and at 10 + 4 = 14.
      for (int a = 0; a < 6; ++a) S[a] = w[k] * o[4 + a] + (e ? 2 * w[k + 1] * o[14 + a] : 0);
      k += e ? 2 : 1;
      r3adds6ij(H, S, j, j, 1);
      r3adds6ij(H, S, i, i, 1);
      r3adds6ij(H, S, j, i, -1);
    }
}

void dm_sb(double* s, double* D, const double* X, const int32_t* elem, const DmData* P, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[4];
      // One record is enough even for an 11 pair, as the sums use o_0 alone. Derivatives are
      // computed only when D is wanted, and both outputs accumulate, so the caller sets their
      // starting values.
      pair(o, X, elem, P, i, j, 1, D != nullptr ? 1 : 0);
      s[i] += o[0];
      s[j] += o[0];
      if (D == nullptr) continue;
      for (int a = 0; a < 3; ++a) {
        const double g = o[1 + a];
        // Rows are coordinates, columns the atoms whose sum changes. The switch enters both s_i
        // and s_j, so each of the two atoms' coordinates touches two columns.
        D[(3 * j + a) * int64_t{n} + j] += g;
        D[(3 * j + a) * int64_t{n} + i] += g;
        D[(3 * i + a) * int64_t{n} + j] -= g;
        D[(3 * i + a) * int64_t{n} + i] -= g;
      }
    }
}

void dm_sbx(double* G, const double* w, const double* X, const int32_t* elem, const DmData* P, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[4];
      pair(o, X, elem, P, i, j, 1, 1);
      // The pair's switch is part of both s_i and s_j, so its weight is the sum of the two.
      const double f = w[i] + w[j];
      for (int a = 0; a < 3; ++a) {
        G[3 * j + a] += f * o[1 + a];
        G[3 * i + a] -= f * o[1 + a];
      }
    }
}

void dm_sbxx(double* H, const double* w, const double* X, const int32_t* elem, const DmData* P, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double o[10];
      pair(o, X, elem, P, i, j, 1, 2);
      const double f = w[i] + w[j];
      r3adds6ij(H, o + 4, j, j, f);
      r3adds6ij(H, o + 4, i, i, f);
      r3adds6ij(H, o + 4, j, i, -f);
    }
}

void dm_wa1(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0;
  for (int a = 0; a < n; ++a) {
    v[a] = dm_oa(P, elem[a])[dm_slot::oa_wa];
    // Four-orbital values are packed behind the n common ones without gaps: codes 1, 0, 1 put
    // atoms 0 and 2 at v[3] and v[4].
    if (codes[a] != 0) v[n + k++] = dm_oa(P, elem[a])[dm_slot::oa_wc];
  }
}

void dm_wa(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0;
  for (int a = 0; a < n; ++a) {
    v[a] = dm_oa(P, elem[a])[dm_slot::oa_wa];
    if (codes[a] == 0) continue;
    // Same start as in dm_wa1 but three values per four-orbital atom: codes 1, 0, 1 fill v[3] to
    // v[5] and v[6] to v[8].
    v[n + 3 * k] = dm_oa(P, elem[a])[dm_slot::oa_wc];
    v[n + 3 * k + 1] = -0.4999999999999998;  // cos and sin of 2 pi / 3 as rounded to doubles
    v[n + 3 * k + 2] = 0.8660254037844387;
    ++k;
  }
}

void dm_wb1(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* w = dm_ob(P, elem[i], elem[j]) + 2 * dm_slot::ob_w;
      // Squaring makes the sign of the stored parameter irrelevant. A pair takes one slot here, or
      // three when it is an 11 pair, so the index differs from that of dm_b1.
      v[k++] = w[0] * w[0];
      if (!eleven(codes, i, j)) continue;
      v[k++] = w[1] * w[1];
      v[k++] = 0.00390625;
    }
}

void dm_wb(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* w = dm_ob(P, elem[i], elem[j]) + 2 * dm_slot::ob_w;
      v[k++] = w[0] * w[0];
      // One or two slots per pair, so entry k belongs to bond value k of dm_b1.
      if (eleven(codes, i, j)) v[k++] = w[1] * w[1];
    }
}

void dm_wha(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0;
  // k counts four-orbital atoms only, the order in which dm_eha draws from h.
  for (int a = 0; a < n; ++a)
    if (codes[a] != 0) v[k++] = dm_ea(P, elem[a])[dm_slot::ea_h];
}

void dm_wea(double* v, const int32_t* elem, const DmData* P, int n) {
  for (int a = 0; a < n; ++a) {
    v[2 * a] = dm_ea(P, elem[a])[dm_slot::ea_w4];
    v[2 * a + 1] = dm_ea(P, elem[a])[dm_slot::ea_d2];
  }
}

int dm_woa(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n) {
  int k = 0, any = 0;
  for (int a = 0; a < n; ++a) {
    const double* o = dm_ea(P, elem[a]) + dm_slot::ea_o0;
    // A one-orbital atom takes only the first two parameters, a four-orbital atom all eight, so a
    // reader needs the same codes to find an atom's entries.
    const int m = codes[a] != 0 ? 8 : 2;
    for (int t = 0; t < m; ++t) {
      v[k++] = o[t];
      if (o[t] != 0) any = 1;
    }
  }
  return any;
}

void dm_eha(double* E, double* G, const double* D, const double* h, const int32_t* codes, int n) {
  int at = 0, k = 0;
  for (int a = 0; a < n; ++a) {
    if (codes[a] == 0) {
      ++at;
      continue;
    }
    const double* Dk = D + at;
    const double w = h[k++];
    double tr = 0;
    for (int d : kDiag) tr += Dk[d];
    // Zero when the four diagonal values are equal. Diagonal 2, 1, 1, 1 gives 5 / 4 - 2 = -0.75
    // times w.
    if (E != nullptr) *E += w * (0.25 * tr - Dk[0]);
    for (int d : kDiag) G[at + d] += 0.25 * w;
    // Together with the loop above, the s entry receives -0.75 w and each p entry 0.25 w. The
    // energy is linear in D, so these do not depend on D.
    G[at] -= w;
    at += 10;
  }
}

void dm_eda(double* E, double* G, const double* D, const double* wd, const int32_t* codes, int n) {
  int at = 0;
  for (int a = 0; a < n; ++a) {
    const double x = wd[2 * a], y = wd[2 * a + 1];
    if (codes[a] == 0) {
      const double t = D[at] + y;
      if (E != nullptr) *E += x * t * t;
      G[at] += 2 * x * t;
      ++at;
      continue;
    }
    double M[10];
    // The shift by y goes into a copy, so D stays unchanged.
    for (int p = 0; p < 10; ++p) M[p] = D[at + p];
    for (int d : kDiag) M[d] += y;
    double ss = 0;
    for (int r = 0, p = 0; r < 4; ++r)
      for (int c = 0; c <= r; ++c, ++p) ss += (r == c ? 1 : 2) * M[p] * M[p];
    if (E != nullptr) *E += x * ss;
    // This is the derivative by full matrix elements: an off-diagonal entry gets 2xM, half the
    // slope of E along the single stored number.
    for (int p = 0; p < 10; ++p) G[at + p] += 2 * x * M[p];
    at += 10;
  }
}

void dm_edaxx(double* HV, const double* V, const double* wd, const int32_t* codes, int n, int m) {
  int len = 0;
  for (int a = 0; a < n; ++a) len += codes[a] != 0 ? 10 : 1;
  for (int v = 0; v < m; ++v) {
    int at = 0;
    for (int a = 0; a < n; ++a) {
      const int w = codes[a] != 0 ? 10 : 1;
      // E_da is quadratic, so its second derivative is the constant 2x; neither D nor the shift y
      // is needed. The vectors lie one after another, len values each, and follow the same
      // convention as G in dm_eda.
      for (int p = 0; p < w; ++p) HV[int64_t{v} * len + at + p] += 2 * wd[2 * a] * V[int64_t{v} * len + at + p];
      at += w;
    }
  }
}

}  // namespace qv
