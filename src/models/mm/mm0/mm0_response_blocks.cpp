// MM0 per-atom multipole response blocks. Order l's self strength is
// S(x) = mm0_fhq(h_ll, vh_ll) on its diagonal; a neighbour adds the bond
// function bh_l f(r) to the diagonal and S_aniso(x) sum_M C(l, l, 2; M)
// V_M(R) with V the damped order-2 block of type 5, so the anisotropic part
// couples the components of one order through the direction to j.
//
// Tests: tests/models/mm/mm0/mm0_response_blocks_test.cpp (the charge shape
// at its ends, derivatives against central differences, the products).
#include "models/mm/mm0/mm0_response_blocks.hpp"

#include <cmath>
#include <cstring>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "integrals/auxiliary/coupling.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_multipole_pair.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// The entries are 1, 1/3, 1/15 and 1/105, indexed by the order l, so l must lie in 0..3.
constexpr double kScale[4] = {1.0, 0.3333333333333333, 0.06666666666666667, 0.009523809523809525};

// Number of components of orders 1 to l together, without the charge: 3, 8 and 15 for l = 1, 2, 3,
// and 0 for l = 0.
int count(int l) { return (l + 1) * (l + 1) - 1; }

// Adds x to the diagonal entries of order l of a packed block.
void add_diagonal(double* A, int l, double x) {
  // Order l occupies positions l^2 - 1 to l^2 + 2l - 1 of the block, for example 3 to 7 for l = 2.
  for (int p = l * l - 1; p < l * l + 2 * l; ++p) A[packed_index(p, p)] += x;
}

// Adds x Q (2l+1 square, row-major) to the order-l diagonal block.
void add_square(double* A, int l, const double* Q, double x) {
  // Only the lower triangle of Q is read, so Q has to be symmetric for the packed result to
  // represent it.
  const int w = 2 * l + 1, o = l * l - 1;
  for (int a = 0; a < w; ++a)
    for (int b = 0; b <= a; ++b) A[packed_index(o + a, o + b)] += x * Q[a * w + b];
}

// tr(A B) of two packed symmetric matrices of order m.
double trace(const double* A, const double* B, int m) {
  double t = 0;
  for (int r = 0; r < m; ++r) {
    // Each stored off-diagonal element stands for two equal ones of the full matrix, hence the
    // factor 2.
    for (int c = 0; c < r; ++c) t += 2 * A[packed_index(r, c)] * B[packed_index(r, c)];
    t += A[packed_index(r, r)] * B[packed_index(r, r)];
  }
  return t;
}

// y = A x for a packed symmetric A of order m.
void apply(double* y, const double* A, const double* x, int m) {
  // y must not overlap x, because y[r] is written before later rows read x.
  for (int r = 0; r < m; ++r) {
    double s = 0;
    for (int c = 0; c < m; ++c) s += A[packed_index(r, c)] * x[c];
    y[r] = s;
  }
}

}  // namespace

// Both the linear and the logistic form run from k c at x = 0 to 0 at x = f, so f must be nonzero
// wherever it divides. With g <= 0 there is no logistic step: e then serves only as a switch
// between the straight line and a constant. For e != 0 and f = 2, x = 1 gives half of k c.
void mm0_fhq(double* out, int l, int d, double x, double c, double e, double f, double g, double h) {
  const double k = kScale[l], cp = k * c;
  if (g <= 0) {
    if (e != 0) {
      out[0] = cp * (1 - x / f);
      if (d >= 1) out[1] = -cp / f;
    } else {
      out[0] = cp;
      if (d >= 1) out[1] = 0;
    }
    if (d >= 2) out[2] = 0;
    return;
  }
  // m cancels the logistic term at x = 0, so the value there is exactly cp.
  const double E = k * e, m = -E / (1 + std::exp(-g * h));
  // The slope o is solved from the condition that the whole expression vanishes at x = f.
  const double o = (-cp - E / (1 + std::exp(g * (f - h))) - m) / f;
  const double C = std::exp(g * (x - h)), t = 1 + C;
  out[0] = cp + m + o * x + E / t;
  if (d >= 1) out[1] = o - E * g * C / (t * t);
  if (d >= 2) out[2] = -E * g * g * C * (1 - C) / (t * t * t);
}

// Fills only diagonals, since an isolated atom has no direction that could couple components.
// Buffers are cleared first, so the result replaces their contents.
void mm0_hmmi(double* A, double* Ax, double* Axx, const double* row, int l, double x) {
  const int64_t P = packed_size(count(l));
  std::memset(A, 0, P * sizeof(double));
  if (Ax != nullptr) std::memset(Ax, 0, P * sizeof(double));
  if (Axx != nullptr) std::memset(Axx, 0, P * sizeof(double));
  // The second derivative is computed only when Ax is given as well; Axx alone would just be
  // zeroed.
  const int d = Ax == nullptr ? 0 : Axx == nullptr ? 1 : 2;
  for (int k = 1; k <= l; ++k) {
    double S[3];
    mm0_fhq(S, k, d, x, row[mm0col::kH11 + k - 1], row[mm0col::kVh11 + k - 1], row[mm0col::kCq], row[mm0col::kAvh],
            row[mm0col::kOvh]);
    add_diagonal(A, k, S[0]);
    if (d >= 1) add_diagonal(Ax, k, S[1]);
    if (d >= 2) add_diagonal(Axx, k, S[2]);
  }
}

// Contribution of neighbour j to atom i's block. It is not symmetric under exchange of i and j:
// the charge x, the shape parameters and the order-k exponent all belong to atom i, so each
// ordered pair needs its own call.
void mm0_hmmij(double* A, double* Ax, double* Axx, double* AR, double* AxR, double* ARR, double x, const double* Ri,
               const double* Rj, const double* row_i, const double* row_j, const double* bond_row,
               const double* pair_row, int l) {
  const int64_t P = packed_size(count(l));
  // Clearing comes before the early returns below, so a pair that contributes nothing still hands
  // back zeros.
  auto clear = [P](double* p, int blocks) {
    if (p != nullptr) std::memset(p, 0, blocks * P * sizeof(double));
  };
  clear(A, 1);
  clear(Ax, 1);
  clear(Axx, 1);
  clear(AR, 3);
  clear(AxR, 3);
  clear(ARR, 6);
  if (l < 1) return;
  const int level = AR == nullptr ? 0 : ARR == nullptr ? 1 : 2;
  // AxR needs the charge slope S[1] too, so it raises the order even when Ax is null.
  const int dq = Ax == nullptr && AxR == nullptr ? 0 : Axx != nullptr ? 2 : 1;
  const double rc = 0.5 * (row_i[mm0col::kR0] + row_j[mm0col::kR0]);
  if (rc > 0) {
    // Beyond the cut every part vanishes, unless an anisotropic order has no
    // radial centre (its type-1 shape has no cut).
    const double dx = Ri[0] - Rj[0], dy = Ri[1] - Rj[1], dz = Ri[2] - Rj[2];
    bool uncut = false;
    for (int k = 1; k <= l; ++k)
      uncut = uncut || ((pair_row[mm0pair::kCh1 + k - 1] != 0 || pair_row[mm0pair::kCvh1 + k - 1] != 0) &&
                        pair_row[mm0pair::kDh1 + k - 1] <= 0);
    // Squared distances are compared, which spares the root for far pairs.
    if (!uncut && dx * dx + dy * dy + dz * dz >= rc * rc) return;
  }
  for (int k = 1; k <= l; ++k) {
    const double bh = pair_row[mm0pair::kBh1 + k - 1];
    if (bh == 0) continue;
    double E, g[3], H[6];
    // The last argument 0 removes the linear part of the prefactor, leaving bh times the bond
    // function. This term does not depend on the charge x, so it adds nothing to Ax, Axx or AxR.
    mm0_fbr(&E, level >= 1 ? g : nullptr, level >= 2 ? H : nullptr, Ri, Rj, bond_row[mm0bond::kAoo],
            bond_row[mm0bond::kRoo], rc, bh, 0);
    add_diagonal(A, k, E);
    // The x, y and z blocks follow one another at a spacing of P, the packed size for this l; ARR
    // holds its six in the packed order xx, yx, yy, zx, zy, zz.
    for (int c = 0; c < 3 && level >= 1; ++c) add_diagonal(AR + c * P, k, g[c]);
    for (int c = 0; c < 6 && level >= 2; ++c) add_diagonal(ARR + c * P, k, H[c]);
  }
  for (int k = 1; k <= l; ++k) {
    const double ch = pair_row[mm0pair::kCh1 + k - 1], cvh = pair_row[mm0pair::kCvh1 + k - 1];
    if (ch == 0 && cvh == 0) continue;
    // The exponent is the harmonic mean of atom i's order-k column and atom j's kA0 column: 1 and
    // 3 give 1.5. Their sum must not be zero.
    const double ai = row_i[mm0col::kA1 + k - 1], aj = row_j[mm0col::kA0];
    const double par[3] = {2 * ai * aj / (ai + aj), pair_row[mm0pair::kDh1 + k - 1], 0};
    // Ten groups of five components: the value, three first derivatives and six second
    // derivatives.
    double V[50];
    mm0_vpll(V, Ri, Rj, par, 5, 2, rc, 0, level);
    const int w = 2 * k + 1;
    // Sized for k = 3; smaller orders pack their entries tightly with stride w = 2k + 1, as the
    // index below shows.
    double C[7 * 7 * 5];
    C0LLL(C, k, k, 2);
    double S[3] = {0, 0, 0};
    mm0_fhq(S, k, dq, x, ch, cvh, row_i[mm0col::kCq], row_i[mm0col::kAvh], row_i[mm0col::kOvh]);
    // Counts the groups of V in use: value only, plus 3 gradients, plus 6 second derivatives.
    const int blocks = level == 0 ? 1 : level == 1 ? 4 : 10;
    for (int b = 0; b < blocks; ++b) {
      double Q[49];
      for (int m1 = 0; m1 < w; ++m1)
        for (int m2 = 0; m2 < w; ++m2) {
          double s = 0;
          for (int M = 0; M < 5; ++M) s += C[m1 + w * m2 + w * w * M] * V[5 * b + M];
          Q[m1 * w + m2] = s;
        }
      // The position derivative acts on V alone and the charge derivative on S alone, so every
      // output is one group of V contracted with C, times one entry of S.
      if (b == 0) {
        add_square(A, k, Q, S[0]);
        if (Ax != nullptr) add_square(Ax, k, Q, S[1]);
        if (Axx != nullptr) add_square(Axx, k, Q, S[2]);
      } else if (b < 4) {
        add_square(AR + (b - 1) * P, k, Q, S[0]);
        if (AxR != nullptr) add_square(AxR + (b - 1) * P, k, Q, S[1]);
      } else {
        add_square(ARR + (b - 4) * P, k, Q, S[0]);
      }
    }
  }
}

// Works in two ways. Without G, Hs and D it writes the blocks to H and, if asked, their charge
// derivatives to Hx and Hxx. With any of those three, H is instead read as a weight in the same
// packed layout, and the derivatives of trace(H A) or of A mu are added to the outputs, which the
// caller must have initialised. X alone does not select the second way.
void mm0_hmm(double* G, double* Hs, double* X, double* D, double* H, double* Hx, double* Hxx, const double* x,
             const double* mu, const double* R, const int32_t* types, const int32_t* orders, const unsigned char* block,
             int n, int c) {
  if (n < 1) return;
  const bool derivative = G != nullptr || Hs != nullptr || D != nullptr;
  const int level = Hs != nullptr ? 2 : derivative ? 1 : 0;
  const double* rows = mm0_atom_rows(block);
  int64_t M = 0;
  for (int i = 0; i < n; ++i) M += count(orders[i]);
  const int64_t N3 = 3 * int64_t{n};
  // One pair's blocks: A, Ax, Axx, AR (3), AxR (3), ARR (6) of at most 15 x 15.
  constexpr int64_t kP = 120;
  // kP = 120 is the packed size of a 15 x 15 block, so orders above 3 would overrun these arrays.
  // The parts take 1 + 1 + 1 + 3 + 3 + 6 blocks.
  double work[16 * kP], self[3 * kP];
  double *A = work, *Ax = A + kP, *Axx = Ax + kP, *AR = Axx + kP, *AxR = AR + 3 * kP, *ARR = AxR + 3 * kP;
  int64_t p = 0, o = 0;
  for (int i = 0; i < n; ++i) {
    const int l = orders[i], m = count(l);
    const int64_t P = packed_size(m);
    const double* ri = rows + int64_t{types[i]} * mm0col::kColumns;
    // The self part does not depend on positions, so it is left out of the derivative way.
    if (m > 0 && !derivative) {
      mm0_hmmi(self, Hx != nullptr ? self + kP : nullptr, Hxx != nullptr ? self + 2 * kP : nullptr, ri, l, x[i]);
      // Copying overwrites what H held before; the neighbours are then added, so this has to
      // precede the loop over j.
      std::memcpy(H + p, self, P * sizeof(double));
      if (Hx != nullptr) std::memcpy(Hx + p, self + kP, P * sizeof(double));
      if (Hxx != nullptr) std::memcpy(Hxx + p, self + 2 * kP, P * sizeof(double));
    }
    for (int j = 0; j < n && m > 0; ++j) {
      if (j == i) continue;
      const double* rj = rows + int64_t{types[j]} * mm0col::kColumns;
      const double* bond = mm0_plain_bond(block, types[i], types[j]);
      const double* pair = mm0_pair_row(block, types[i], types[j]);
      if (!derivative) {
        mm0_hmmij(A, Hx != nullptr ? Ax : nullptr, Hxx != nullptr ? Axx : nullptr, nullptr, nullptr, nullptr, x[i],
                  R + 3 * i, R + 3 * j, ri, rj, bond, pair, l);
        for (int64_t e = 0; e < P; ++e) H[p + e] += A[e];
        if (Hx != nullptr)
          for (int64_t e = 0; e < P; ++e) Hx[p + e] += Ax[e];
        if (Hxx != nullptr)
          for (int64_t e = 0; e < P; ++e) Hxx[p + e] += Axx[e];
        continue;
      }
      mm0_hmmij(A, nullptr, nullptr, AR, X != nullptr ? AxR : nullptr, level >= 2 ? ARR : nullptr, x[i], R + 3 * i,
                R + 3 * j, ri, rj, bond, pair, l);
      const double* W = H + p;
      if (G != nullptr)
        for (int k = 0; k < 3; ++k) {
          const double t = trace(W, AR + k * P, m);
          // The pair term depends only on Ri - Rj, so j receives the opposite sign and the
          // gradient contributions of a pair sum to zero.
          G[3 * i + k] += t;
          G[3 * j + k] -= t;
        }
      if (Hs != nullptr) {
        double S[6];
        for (int k = 0; k < 6; ++k) S[k] = trace(W, ARR + k * P, m);
        // For the same reason the second derivatives enter both diagonal blocks with + and the
        // mixed block with -.
        mm_add6c(Hs, S, i, i, 1.0);
        mm_add6c(Hs, S, j, j, 1.0);
        mm_add6c(Hs, S, i, j, -1.0);
      }
      if (X != nullptr)
        for (int k = 0; k < 3; ++k) {
          const double s = trace(W, AxR + k * P, m);
          // Block i depends on charge i alone, so only column i of the 3n x n matrix changes, in
          // the rows of atoms i and j.
          X[(3 * int64_t{i} + k) * n + i] += s;
          X[(3 * int64_t{j} + k) * n + i] -= s;
        }
      if (D != nullptr)
        for (int v = 0; v < c; ++v) {
          // Each of the c vectors has its own matrix of 3n rows and M columns; only the columns of
          // atom i's components are touched here.
          double* Dv = D + v * N3 * M;
          const double* mv = mu + v * M + o;
          for (int k = 0; k < 3; ++k) {
            double u[15];
            apply(u, AR + k * P, mv, m);
            for (int a = 0; a < m; ++a) {
              Dv[(3 * int64_t{i} + k) * M + o + a] += u[a];
              Dv[(3 * int64_t{j} + k) * M + o + a] -= u[a];
            }
          }
        }
    }
    // p and o advance together, so packed blocks and component vectors stay aligned; an atom of
    // order 0 takes no space in either.
    p += P;
    o += m;
  }
}

// Applies the per-atom blocks; the signs of mode and k choose the operation. In mode < 0 with k <
// 0, H is the output, and elsewhere it is only read.
void mm0_hmmul(double* H, const double* Xv, const double* Yv, double* Z, const int32_t* orders, int n, double alpha,
               double beta, int k, int mode) {
  int64_t M = 0;
  for (int i = 0; i < n; ++i) M += count(orders[i]);
  int64_t p = 0, o = 0;
  for (int i = 0; i < n; ++i) {
    const int m = count(orders[i]);
    const int64_t P = packed_size(m);
    double* Hi = H + p;
    double y[15];
    if (mode > 0 && k > 0) {
      // Z holds k full vectors of length M, each block acting on its own atom's stretch.
      for (int v = 0; v < k; ++v) {
        apply(y, Hi, Xv + v * M + o, m);
        for (int a = 0; a < m; ++a) Z[v * M + o + a] = alpha * y[a] + beta * Z[v * M + o + a];
      }
    } else if (mode > 0 && k < 0) {
      // Xv is a single vector here, and the result is kept apart by atom: row i of Z changes only
      // in atom i's own columns.
      apply(y, Hi, Xv + o, m);
      for (int a = 0; a < m; ++a) Z[i * M + o + a] = alpha * y[a] + beta * Z[i * M + o + a];
    } else if (mode == 0) {
      const double t = alpha * trace(Hi, Xv + p, m);
      // With beta = 0, Z is not read, so it may be uninitialised.
      Z[i] = beta == 0 ? t : t + beta * Z[i];
    } else if (mode < 0 && k < 0) {
      // Forms the symmetrised product of the two vectors in H. The factor 0.5 makes trace(H A)
      // equal alpha x^T A y for symmetric A and beta = 0, which is the kind of weight mm0_hmm
      // reads for its derivatives.
      const double* xv = Xv + o;
      const double* yv = Yv + o;
      for (int r = 0; r < m; ++r)
        for (int c = 0; c <= r; ++c)
          Hi[packed_index(r, c)] = beta * Hi[packed_index(r, c)] + 0.5 * alpha * (xv[r] * yv[c] + yv[r] * xv[c]);
    } else if (mode < 0) {
      // H_i y is formed once and reused for all k vectors; Z[v n + i] then receives atom i's share
      // of alpha x_v^T H y, so summing over i gives the full product.
      apply(y, Hi, Yv + o, m);
      for (int v = 0; v < k; ++v) {
        double s = 0;
        for (int a = 0; a < m; ++a) s += Xv[v * M + o + a] * alpha * y[a];
        Z[int64_t{v} * n + i] = beta == 0 ? s : s + beta * Z[int64_t{v} * n + i];
      }
    }
    p += P;
    o += m;
  }
}

}  // namespace qv
