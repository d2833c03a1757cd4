// sigma = H c over the complete layout without the matrix, as matrix
// products over strings with one or two electrons fewer. With C[rb][ra]
// the vector (alpha rank fastest) and K, K' strings of one spin with one
// (two) electrons removed, <to| a+(p) |K> the sign of an addition:
//   one-electron, per K of the row spin:
//     X[j][:] = sign_j C[K + q_j][:],  sigma[K + p_i][:] += sign_i (h X)[i][:]
//     with h(p_i, q_j) over the u = n - ne + 1 empty orbitals of K;
//   same spin, per K' and its pairs hi > lo of empty orbitals:
//     X[l][:] = sign_l C[K' + l][:],  sigma[K' + k][:] += sign_k (W X)[k][:]
//     with W(k, l) = (c b|d a) - (c a|d b), k = (c, d), l = (b, a);
//   alpha-beta, per beta K with its u empty orbitals r_i, for all alpha Ka:
//     D[Ka][(i, q)] = sign sign C[Kb + r_i][Ka + q]  (zero for q in Ka),
//     E = D W with W((j, p), (i, q)) = (pq|r_j r_i),
//     sigma[Kb + r_j][Ka + p] += sign sign E[Ka][(j, p)].
// Every pair of couplings of a determinant passes through exactly one K
// (K') for each class, so the sums are those of the Hamiltonian; the
// products (mulmm) do the work over cache-sized blocks of rows. The alpha
// same-spin parts run on the transposed vector. The processes take the
// strings K, K' mod Nproc; the partial products are summed onto the
// master. Checked in the tests against an explicit Hamiltonian over bit
// patterns (to 1e-12, ten spaces with empty, full and unequal spins).
// A vector of flip parity p (na = nb, C^T = p C exactly) takes the alpha
// same-spin part as p times the transpose of the beta one (the two spins'
// operators are one operator on the rows and on the columns of C), so the
// transposed pass is skipped (ciHMMTp; checked against ciHMMT in the tests).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

// The addition lists of the strings are the same in every product of a run:
// formed once per (ne, n, k).
const fci::Additions& additions(int ne, int n, int k) {
  struct Kept {
    int ne, n, k;
    fci::Additions A;
  };
  static std::deque<Kept> kept;  // its elements stay where they are as it grows
  for (const Kept& c : kept)
    if (c.ne == ne && c.n == n && c.k == k) return c.A;
  kept.push_back({ne, n, k, fci::string_additions(ne, n, k)});
  return kept.back().A;
}

// Symmetric matrices of the additions e, f of one string: one (h(p, q)) or two electrons.
void one_electron_block(const fci::Additions& A, int64_t K, const double* h, int n, double* W) {
  const int u = A.per;
  for (int i = 0; i < u; ++i)
    for (int j = 0; j < u; ++j) W[i * u + j] = h[A.hi[K * u + i] * n + A.hi[K * u + j]];
}

void pair_block(const fci::Additions& A, int64_t K, const double* V, int n, double* W) {
  const int64_t P = A.per, n1 = n, n2 = n1 * n1, n3 = n2 * n1;
  const auto v = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return V[p * n3 + q * n2 + r * n1 + s]; };
  for (int64_t k = 0; k < P; ++k) {
    const int64_t c = A.hi[K * P + k], d = A.lo[K * P + k];
    for (int64_t l = 0; l < P; ++l) {
      const int64_t b = A.hi[K * P + l], a = A.lo[K * P + l];
      W[k * P + l] = v(c, b, d, a) - v(c, a, d, b);
    }
  }
}

// s[to_k][:] += sign_k sum_l W(k, l) sign_l x[to_l][:] over the rows (strings) of one spin, width w, for each
// string K of A taken by this process.
void added_rows(const fci::Additions& A, const double* W, int64_t K, const double* x, double* s, int64_t w,
                std::vector<double>& X, std::vector<double>& E) {
  const int P = A.per;
  const int32_t* to = A.to.data() + K * P;
  const double* sg = A.sign.data() + K * P;
  for (int64_t c0 = 0; c0 < w; c0 += fci::kColumns) {
    const int64_t cw = std::min(fci::kColumns, w - c0);
    X.resize(P * cw);
    E.resize(P * cw);
    for (int l = 0; l < P; ++l) {
      const double* xr = x + int64_t{to[l]} * w + c0;
      double* Xr = X.data() + l * cw;
      for (int64_t c = 0; c < cw; ++c) Xr[c] = sg[l] * xr[c];
    }
    // E(c, k) = sum_l X(c, l) W(l, k) column-major, that is E[k][c] = sum_l W[k][l] X[l][c] (W symmetric).
    mulmm_ld(X.data(), static_cast<int>(cw), 1, W, P, 1, E.data(), static_cast<int>(cw), static_cast<int>(cw), P, P,
             1.0, 0.0);
    for (int k = 0; k < P; ++k) {
      double* sr = s + int64_t{to[k]} * w + c0;
      const double* Er = E.data() + k * cw;
      for (int64_t c = 0; c < cw; ++c) sr[c] += sg[k] * Er[c];
    }
  }
}

// The one- and two-electron parts of the spin whose strings index the rows of x (count x w).
void same_spin(int ne, int n, const double* h, const double* V, const double* x, double* s, int64_t w) {
  std::vector<double> W, X, E;
  const fci::Additions &A1 = additions(ne, n, 1), &A2 = additions(ne, n, 2);
  W.resize(int64_t{A1.per} * A1.per);
  for (int64_t K = Iproc; K < A1.count; K += Nproc) {
    one_electron_block(A1, K, h, n, W.data());
    added_rows(A1, W.data(), K, x, s, w, X, E);
  }
  W.resize(int64_t{A2.per} * A2.per);
  for (int64_t K = Iproc; K < A2.count; K += Nproc) {
    pair_block(A2, K, V, n, W.data());
    added_rows(A2, W.data(), K, x, s, w, X, E);
  }
}

// sigma += H c; parity != 0: c has that flip parity (na = nb).
void product(double* sigma, const double* c, const double* h1, const double* h2, int na, int nb, int n, int parity) {
  const int64_t NA = ncomb(n, na), NB = ncomb(n, nb), NE = NA * NB, M = packed_size(n), MM = packed_size(M), n1 = n;
  std::vector<double> own;
  const double *x = c, *h = h1, *V = h2;
  if (!master) {
    own.assign(NE + M + MM, 0.0);
    double* t = own.data();
    x = t;
    h = t + NE;
    V = h + M;
  }
  mpi_message(const_cast<double*>(x), NE, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(h), M, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(V), MM, kMsgDouble, 0, 'b');
  const std::vector<double> hf = fci::full_one_electron(h, n), Vf = fci::full_two_electron(V, n);
  std::vector<double> s(NE, 0.0), half;
  // Alpha same-spin parts on the transposed vector, then the beta ones on the rows.
  if (parity == 0) {
    const std::vector<double> xt = fci::transposed(x, NB, NA);
    std::vector<double> st(NE, 0.0);
    same_spin(na, n, hf.data(), Vf.data(), xt.data(), st.data(), NB);
    for (int64_t ra = 0; ra < NA; ++ra)
      for (int64_t rb = 0; rb < NB; ++rb) s[rb * NA + ra] += st[ra * NB + rb];
  }
  same_spin(nb, n, hf.data(), Vf.data(), x, s.data(), NA);
  if (parity != 0) {
    const double p = parity > 0 ? 1.0 : -1.0;
    for (int64_t rb = 0; rb < NB; ++rb) {
      for (int64_t ra = 0; ra < rb; ++ra) {
        const double u = s[rb * NA + ra], v = s[ra * NA + rb];
        s[rb * NA + ra] = u + p * v;
        s[ra * NA + rb] = v + p * u;
      }
      s[rb * NA + rb] += p * s[rb * NA + rb];
    }
  }
  // Alpha-beta part, one beta string Kb of nb - 1 electrons at a time.
  const fci::Additions &Ab = additions(nb, n, 1), &Aa = additions(na, n, 1);
  const int ub = Ab.per, ua = Aa.per;
  const int64_t un = int64_t{ub} * n1;
  std::vector<double> W(un * un), D, E;
  // A vector of flip parity: the blocks Ka <= Kb alone (Ka = Kb at half
  // weight) into their own sum t, which is then s += t + p t^T.
  double* t = s.data();
  if (parity != 0) {
    half.assign(NE, 0.0);
    t = half.data();
  }
  for (int64_t Kb = Iproc; Kb < Ab.count && Aa.count > 0; Kb += Nproc) {
    const int32_t* rb = Ab.to.data() + Kb * ub;
    const int16_t* rr = Ab.hi.data() + Kb * ub;
    const double* sb = Ab.sign.data() + Kb * ub;
    for (int64_t j = 0; j < ub; ++j)
      for (int64_t i = 0; i < ub; ++i) {
        const double* Vji = Vf.data() + (rr[j] * n1 + rr[i]) * n1 * n1;  // (pq|r_j r_i) = (r_j r_i|pq) at Vji[p n + q]
        for (int64_t p = 0; p < n1; ++p)
          std::copy(Vji + p * n1, Vji + (p + 1) * n1, W.data() + (j * n1 + p) * un + i * n1);
      }
    const int32_t last = parity != 0 ? static_cast<int32_t>(Kb + 1) : Aa.count;
    for (int32_t K0 = 0; K0 < last; K0 += fci::kStrings) {
      const int32_t K1 = std::min(last, K0 + fci::kStrings), nk = K1 - K0;
      D.assign(nk * un, 0.0);
      E.resize(nk * un);
      for (int32_t Ka = K0; Ka < K1; ++Ka) {
        double* Dr = D.data() + (Ka - K0) * un;
        for (int e = 0; e < ua; ++e) {
          const int64_t at = int64_t{Ka} * ua + e, q = Aa.hi[at], ja = Aa.to[at];
          const double sa = Aa.sign[at];
          for (int i = 0; i < ub; ++i) Dr[i * n1 + q] = sb[i] * sa * x[int64_t{rb[i]} * NA + ja];
        }
        if (parity != 0 && Ka == Kb)
          for (int64_t k = 0; k < un; ++k) Dr[k] *= 0.5;
      }
      // E(Ka, (j, p)) column-major = sum D[Ka][(i, q)] W((i, q), (j, p)): the strings as the rows of the
      // product, the long side of its tiles.
      mulmm_ld(D.data(), static_cast<int>(un), -1, W.data(), static_cast<int>(un), 1, E.data(), nk, nk,
               static_cast<int>(un), static_cast<int>(un), 1.0, 0.0);
      for (int32_t Ka = K0; Ka < K1; ++Ka) {
        const double* Ec = E.data() + (Ka - K0);
        for (int e = 0; e < ua; ++e) {
          const int64_t at = int64_t{Ka} * ua + e, p = Aa.hi[at], ia = Aa.to[at];
          const double sa = Aa.sign[at];
          for (int j = 0; j < ub; ++j) t[int64_t{rb[j]} * NA + ia] += sb[j] * sa * Ec[(j * n1 + p) * nk];
        }
      }
    }
  }
  if (parity != 0) {
    const double p = parity > 0 ? 1.0 : -1.0;
    for (int64_t rb = 0; rb < NB; ++rb)
      for (int64_t ra = 0; ra < NA; ++ra) s[rb * NA + ra] += t[rb * NA + ra] + p * t[ra * NA + rb];
  }
  mpi_message(s.data(), NE, kMsgDouble, 0, '+');
  if (master)
    for (int64_t I = 0; I < NE; ++I) sigma[I] += s[I];
}

}  // namespace

void ciHMMT(double* sigma, const double* c, const double* h1, const double* h2, int na, int nb, int n) {
  product(sigma, c, h1, h2, na, nb, n, 0);
}

void ciHMMTp(double* sigma, const double* c, const double* h1, const double* h2, int ne, int n, int parity) {
  product(sigma, c, h1, h2, ne, ne, n, parity > 0 ? 1 : -1);
}

}  // namespace qv
