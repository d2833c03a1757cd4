// The MM0 charge-transfer matrix. Per pair, with f(alpha) the power-
// exponential at the transfer distance rq0 and J the Slater-cloud Coulomb:
// Z = hq0r f(aq0), T0 = V f(aq0) (V the oriented q0r, switched off by the
// bond totals), D = 1 + Z (2 J - vq_i - vq_j), s = Z/D and
// t = (Z [(u_j + du_j) - (u_i + du_i) + (vq_j - J) q0_j - (vq_i - J) q0_i]
// + T0)/D; du, dh the directed rows' shifts ur f(aru), vr f(arv). The
// derivatives follow by the chain rule over the primitive functions.
//
// Tests: tests/models/mm/mm0/mm0_charge_transfer_test.cpp.
#include "models/mm/mm0/mm0_charge_transfer.hpp"

#include <cstring>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"

namespace qv {

namespace {

// A primitive function of the pair: value, gradient in x_j, packed Hessian.
struct Prim {
  // The zero defaults matter: a primitive that is never evaluated, such as the shift of a missing
  // directed row, then adds nothing to values or derivatives.
  double v = 0, g[3] = {0, 0, 0}, h[6] = {0, 0, 0, 0, 0, 0};
};

// y = F(p) from the partials Fa (m) and Fab (m x m): value given, gradient
// and Hessian by the chain rule.
void compose(double* g, double* h, const Prim* p, const double* Fa, const double* Fab, int m, int level) {
  // Below level 1 neither g nor h is touched, and below level 2 h is not, so callers may pass a
  // placeholder for h. The second-order sum runs over the full m x m matrix, so Fab must hold both
  // (a, b) and (b, a).
  if (level < 1) return;
  for (int k = 0; k < 3; ++k) {
    g[k] = 0;
    for (int a = 0; a < m; ++a) g[k] += Fa[a] * p[a].g[k];
  }
  if (level < 2) return;
  int e = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c <= r; ++c, ++e) {
      double s = 0;
      for (int a = 0; a < m; ++a) {
        s += Fa[a] * p[a].h[e];
        for (int b = 0; b < m; ++b) s += Fab[a * m + b] * p[a].g[r] * p[b].g[c];
      }
      h[e] = s;
    }
}

// x_j is passed first, which makes each primitive's gradient one in x_j; the signs used in mm0_A00
// rest on this.
void radial(Prim& p, double scale, const double* xj, const double* xi, double alpha, double r0, double rc, int level) {
  mm0_fbr(&p.v, level >= 1 ? p.g : nullptr, level >= 2 ? p.h : nullptr, xj, xi, alpha, r0, rc, scale, 0);
}

// Adds a weighted 3-vector to the rows of atom rows_of in column col of a 3n x n matrix stored by
// rows.
void column(double* M, const double* g, int rows_of, int col, int n, double w) {
  for (int c = 0; c < 3; ++c) M[(3 * int64_t{rows_of} + c) * n + col] += w * g[c];
}

}  // namespace

void mm_sij(double* v, double (*g)[3], double (*h)[6], const double* bk, const double* xj, const double* xi,
            const double* row_j, const double* row_i, const double* pair_row, const double* pair_j,
            const double* pair_i, int nv, int orientation, int j, int i, int level) {
  using namespace mm0bond;
  const double rc = 0.5 * (row_i[mm0col::kR0] + row_j[mm0col::kR0]);
  double V = 0;
  if (bk != nullptr) {
    // The pair row is shared by both type orders, so its two limits and the sign of q0r need a
    // direction. A negative orientation swaps the limits between the atoms and flips the sign. For
    // equal types the orientation is 0 and V stays 0. A bond total above its limit also leaves V
    // at 0.
    if (orientation > 0 && bk[i] <= pair_row[kBiqr] && bk[j] <= pair_row[kBjqr]) V = pair_row[kQ0r];
    if (orientation < 0 && bk[j] <= pair_row[kBiqr] && bk[i] <= pair_row[kBjqr]) V = -pair_row[kQ0r];
  }
  // Primitives: 0 Z, 1 J, 2 T0, 3 du_j, 4 du_i; then dh_j, dh_i.
  Prim p[7];
  Prim f;
  // Z and T0 share exponent and distance, so the function is evaluated once with scale 1 and then
  // multiplied by each prefactor.
  radial(f, 1.0, xj, xi, pair_row[kAq0], pair_row[kRq0], rc, level);
  auto scaled = [&](Prim& out, double w) {
    out.v = w * f.v;
    for (int k = 0; k < 3; ++k) out.g[k] = w * f.g[k];
    for (int k = 0; k < 6; ++k) out.h[k] = w * f.h[k];
  };
  scaled(p[0], pair_row[kHq0r]);
  scaled(p[2], V);
  const double aj = row_j[mm0col::kA0], ai = row_i[mm0col::kA0];
  mm0_vij(&p[1].v, level >= 1 ? p[1].g : nullptr, level >= 2 ? p[1].h : nullptr, xj, xi, nv, 2 * ai * aj / (ai + aj),
          rc, 1);
  // Each side has its own scales and exponents, but the distance rq0 comes from the shared pair
  // row.
  if (pair_j != nullptr) {
    radial(p[3], pair_j[mm0pair::kUr], xj, xi, pair_j[mm0pair::kAru], pair_row[kRq0], rc, level);
    radial(p[5], pair_j[mm0pair::kVr], xj, xi, pair_j[mm0pair::kArv], pair_row[kRq0], rc, level);
  }
  if (pair_i != nullptr) {
    radial(p[4], pair_i[mm0pair::kUr], xj, xi, pair_i[mm0pair::kAru], pair_row[kRq0], rc, level);
    radial(p[6], pair_i[mm0pair::kVr], xj, xi, pair_i[mm0pair::kArv], pair_row[kRq0], rc, level);
  }
  const double Z = p[0].v, J = p[1].v, T0 = p[2].v;
  // For example Z = 0.5, J = 1 and both vq = 0.5 give K = 1, D = 1.5 and s = 0.5 / 1.5 = 1/3.
  const double K = 2 * J - row_i[mm0col::kVq] - row_j[mm0col::kVq], D = 1 + Z * K;
  const double q0j = row_j[mm0col::kQ0], q0i = row_i[mm0col::kQ0], dq = q0i - q0j;
  const double N = (row_j[mm0col::kUq] + p[3].v) - (row_i[mm0col::kUq] + p[4].v) + (row_j[mm0col::kVq] - J) * q0j -
                   (row_i[mm0col::kVq] - J) * q0i;
  const double P = Z * N + T0;
  v[0] = P / D;
  v[1] = p[3].v;
  v[2] = p[4].v;
  v[3] = p[5].v;
  v[4] = p[6].v;
  v[5] = Z / D;
  if (level < 1) return;
  // t = P/D over (Z, J, T0, du_j, du_i).
  const double Pa[5] = {N, Z * dq, 1, Z, -Z}, Da[5] = {K, 2 * Z, 0, 0, 0};
  double Pab[25] = {}, Dab[25] = {};
  // P and D are linear in each primitive taken singly, so only mixed second partials with Z
  // survive. Both triangles are filled because compose sums both.
  Pab[0 * 5 + 1] = Pab[1 * 5 + 0] = dq;
  Pab[0 * 5 + 3] = Pab[3 * 5 + 0] = 1;
  Pab[0 * 5 + 4] = Pab[4 * 5 + 0] = -1;
  Dab[0 * 5 + 1] = Dab[1 * 5 + 0] = 2;
  double ta[5], tab[25];
  for (int a = 0; a < 5; ++a) {
    // First and second derivatives of the quotient P/D; the 5 x 5 table keeps the primitive order
    // of p.
    ta[a] = Pa[a] / D - P * Da[a] / (D * D);
    for (int b = 0; b < 5; ++b)
      tab[a * 5 + b] = Pab[a * 5 + b] / D - (Pa[a] * Da[b] + Pa[b] * Da[a]) / (D * D) - P * Dab[a * 5 + b] / (D * D) +
                       2 * P * Da[a] * Da[b] / (D * D * D);
  }
  // Stands in for the Hessian below level 2, where compose returns before writing it.
  double dummy[6];
  compose(g[0], level >= 2 ? h[0] : dummy, p, ta, tab, 5, level);
  // s = Z/D over (Z, J).
  const double D2 = D * D, D3 = D2 * D;
  // Z and J are the first two primitives, so the same array serves with m = 2. From s = Z / (1 + Z
  // K), ds/dZ = 1/D^2: Z = 0.5 and K = 1 give 1 / 2.25 = 0.444, and ds/dJ = -0.5 / 2.25 = -0.222.
  const double sa[2] = {1 / D2, -2 * Z * Z / D2}, sab[4] = {-2 * K / D3, -4 * Z / D3, -4 * Z / D3, 8 * Z * Z * Z / D3};
  compose(g[5], level >= 2 ? h[5] : dummy, p, sa, sab, 2, level);
  // The shifts are primitives themselves, so their derivatives are copied unchanged. Primitives 3
  // to 6 become outputs 1 to 4, matching the order of v.
  for (int k = 0; k < 4; ++k) {
    const Prim& q = p[3 + k];
    std::memcpy(g[1 + k], q.g, sizeof q.g);
    if (level >= 2) std::memcpy(h[1 + k], q.h, sizeof q.h);
  }
}

void mm0_A00(double* G, double* H, double* A, double* Q, double* U, double* Hd, double* DA, double* dQ, double* dU,
             double* DH, const double* x, const int32_t* types, const int32_t* partners, const int32_t* kinds,
             const double* bk, const unsigned char* block, int width, int n, int nh, int na) {
  // DA and DH do not select a derivative mode by themselves: one of G, H, dQ or dU must be given
  // as well.
  const int mode = H != nullptr ? 2 : (G != nullptr || dQ != nullptr || dU != nullptr) ? 1 : 0;
  // Only A is cleared. Q, U and Hd are added to, so in mode 0 they must hold their starting values
  // on entry.
  if (mode == 0 && A != nullptr) std::memset(A, 0, sizeof(double) * int64_t{n} * (n + 1) / 2);
  if (n < 2) return;
  const double* rows = mm0_atom_rows(block);
  const int nv = mm0_header(block)->nv;
  auto packed = [](int r, int c) { return int64_t{r} * (r + 1) / 2 + c; };
  const int64_t N3n = 3 * int64_t{n} * n;
  double v[6], g[6][3], h[6][6];
  for (int i = 1; i < n; ++i) {
    const double* ri = rows + int64_t{types[i]} * mm0col::kColumns;
    for (int j = 0; j < i; ++j) {
      const double* rj = rows + int64_t{types[j]} * mm0col::kColumns;
      int k = 0;
      if (partners != nullptr)
        for (int s = 0; s < width; ++s) {
          const int32_t p = partners[int64_t{i} * width + s];
          if (p < 0) break;
          if (p == j) {
            // A pair not found in the list keeps k = 0. It is still evaluated, with the plain
            // rows, because the loop runs over all atom pairs.
            k = kinds != nullptr ? kinds[int64_t{i} * width + s] : 0;
            break;
          }
        }
      const unsigned char* bond = k != 0 ? mm0_bond_row(block, types[i], types[j], k) : nullptr;
      const double *pair, *pj, *pi;
      if (bond != nullptr) {
        pair = reinterpret_cast<const double*>(bond);
        const int T = mm0_header(block)->ntypes;
        auto directed = [&](int ta, int tb) -> const double* {  // affected ta, partner tb, code k
          // The slot is that of the affected type in the partner's list, and the variant rows
          // follow the T * T plain ones. A negative slot or index gives null, which means no shift
          // on that side.
          const int s = mm0_at<int32_t>(block, mm0b::kSlotTable)[(int64_t{tb} * T + ta) * mm0b::kVariants + k];
          if (s < 0) return nullptr;
          const int r = mm0_at<int32_t>(block, mm0b::kPairVariant)[mm0b::kSlots * tb + s];
          if (r < 0) return nullptr;
          return reinterpret_cast<const double*>(block + mm0b::kPair + (int64_t{T} * T + r) * mm0b::kPairRow);
        };
        pj = directed(types[j], types[i]);
        pi = directed(types[i], types[j]);
      } else {
        pair = mm0_plain_bond(block, types[i], types[j]);
        pj = mm0_pair_row(block, types[j], types[i]);
        pi = mm0_pair_row(block, types[i], types[j]);
      }
      const int orientation = types[i] < types[j] ? 1 : types[j] < types[i] ? -1 : 0;
      mm_sij(v, g, h, bk, x + 3 * j, x + 3 * i, rj, ri, pair, pj, pi, nv, orientation, j, i, mode);
      if (mode == 0) {
        if (A != nullptr) {
          // Adds s (e_i - e_j)(e_i - e_j)^T, so each row of the full symmetric A sums to zero.
          A[packed(i, i)] += v[5];
          A[packed(j, j)] += v[5];
          A[packed(i, j)] -= v[5];
        }
        if (Q != nullptr) {
          // What j gains i loses, so t leaves the total charge unchanged. The qb term below is
          // added to both atoms and does change it.
          Q[j] += v[0];
          Q[i] -= v[0];
          if (bond != nullptr) {
            Q[i] += pair[mm0bond::kQb];
            Q[j] += pair[mm0bond::kQb];
          }
        }
        U[j] += v[1];
        U[i] += v[2];
        Hd[j] += v[3];
        Hd[i] += v[4];
        continue;
      }
      if (G != nullptr || H != nullptr) {
        // Contracts the weights with (e_i - e_j)(e_i - e_j)^T. The packed matrix stores the mixed
        // entry once, hence the factor 2: weights 3, 4 and mixed 1 give 3 + 4 - 2 = 5.
        const double m = A != nullptr ? A[packed(i, i)] + A[packed(j, j)] - 2 * A[packed(i, j)] : 0.0;
        // The order must follow v: t, du_j, du_i, dh_j, dh_i, s. The weight of t is Q[j] - Q[i]
        // because t enters with opposite signs on the two atoms.
        const double c[6] = {Q != nullptr ? Q[j] - Q[i] : 0.0, U[j], U[i], Hd[j], Hd[i], m};
        if (G != nullptr)
          for (int d = 0; d < 3; ++d) {
            double S = 0;
            for (int y = 0; y < 6; ++y) S += c[y] * g[y][d];
            G[3 * j + d] += S;
            G[3 * i + d] -= S;
          }
        if (H != nullptr) {
          double S[6] = {};
          for (int e = 0; e < 6; ++e)
            for (int y = 0; y < 6; ++y) S[e] += c[y] * h[y][e];
          mm_add6c(H, S, j, j, 1.0);
          mm_add6c(H, S, i, i, 1.0);
          mm_add6c(H, S, i, j, -1.0);
        }
      }
      if (dQ != nullptr) {
        // Two signs multiply here: one for the atom that moves (j plus, i minus) and one for the
        // charge that changes (j plus, i minus). The two mixed entries are therefore negative.
        column(dQ, g[0], j, j, n, 1);
        column(dQ, g[0], i, j, n, -1);
        column(dQ, g[0], j, i, n, -1);
        column(dQ, g[0], i, i, n, 1);
      }
      if (dU != nullptr) {
        // Each shift belongs to one atom, so its column is fixed and only the sign of the moving
        // atom changes.
        column(dU, g[1], j, j, n, 1);
        column(dU, g[1], i, j, n, -1);
        column(dU, g[2], j, i, n, 1);
        column(dU, g[2], i, i, n, -1);
      }
      for (int kk = 0; kk < nh && DH != nullptr; ++kk) {
        double* M = DH + kk * N3n;
        // Q is read here as nh vectors of length n, and each hardness shift is multiplied by the
        // vector's element on its own atom.
        const double* vk = Q + int64_t{kk} * n;
        column(M, g[3], j, j, n, vk[j]);
        column(M, g[3], i, j, n, -vk[j]);
        column(M, g[4], j, i, n, vk[i]);
        column(M, g[4], i, i, n, -vk[i]);
      }
      for (int kk = 0; kk < na && DA != nullptr; ++kk) {
        double* M = DA + kk * N3n;
        const double* vk = U + int64_t{kk} * n;
        // Element j of A v receives s (v_j - v_i) and element i the negative, which gives the
        // signs of the four columns below.
        const double d = vk[j] - vk[i];
        column(M, g[5], j, j, n, d);
        column(M, g[5], i, j, n, -d);
        column(M, g[5], j, i, n, -d);
        column(M, g[5], i, i, n, d);
      }
    }
  }
}

}  // namespace qv
