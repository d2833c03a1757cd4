// Atom-projected local orbitals and local MP2 (rn_atloc.hpp). For an atom A
// with Loewdin-type orthonormal functions v_k over its own functions, the
// occupied projector M' = V^T (SC)(SC)^T V has eigenvalues w in [0, 1]: the
// squared norms of the eigenvectors' occupied parts; the kept ones (w at
// least the threshold) give phi_k = sum_i c_i (c_i^T S a_k) / sqrt(w_k), of
// unit norm. The local MP2 amplitudes minimise the Hylleraas functional
// 2 <K, T> + <T, A T> with the closed-shell scalar product
// <X, Y> = sum (2 X_ij^ab - X_ij^ba) Y_ij^ab.
// Tests: tests/correlation/orbital_optimised/local_mp2_test.cpp (the
// factorised operator against its eight-index sum, the preconditioner exact
// on one domain), tests/decks/correlation/ao_bench_atloc_* (one atom: the
// canonical frozen-core MP2 in one step).
#include "correlation/orbital_optimised/rn_atloc.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using I = int64_t;
using Vec = std::vector<double>;

// Smallest share of an atomic vector's squared norm inside the occupied space (next line: the
// virtual space) for which project keeps it.
constexpr double kOccupiedWeight = 0.5;
constexpr double kVirtualWeight = 0.03;
// Overlap eigenvalues below this are left out of a domain, which bounds the scaling factor
// 1/sqrt(lambda) by about 3.2.
constexpr double kDomainOverlap = 0.1;
constexpr int kIterations = 32;
// Compared with the squared norm xx of the search direction, so the norm itself is below 1e-4 at
// convergence.
constexpr double kSmall = 1e-8;

// out[i'][j'][a'][b'] = sum A[i'][i] B[j'][j] C[a'][a] D[b'][b] in[i][j][a][b];
// A is (m[0] x n[0]) row-major, and so on.
void transform4(double* out, const double* in, const double* A, const double* B, const double* C, const double* D,
                const I n[4], const I m[4]) {
  // Transform the last index first, moving each transformed index to the front.
  Vec x(in, in + n[0] * n[1] * n[2] * n[3]), y;
  I d[4] = {n[0], n[1], n[2], n[3]};
  const double* M[4] = {A, B, C, D};
  // Each pass puts its new index in front, which moves the next one to be transformed into last
  // place; four passes restore the order. Extents (2, 3, 4, 5) become (m3, 2, 3, 4), then (m2, m3,
  // 2, 3).
  for (int pass = 3; pass >= 0; --pass) {
    // x is [d0][d1][d2][d3] with index `pass` last; y = [m][d0][d1][d2].
    const I rows = d[0] * d[1] * d[2], len = d[3], mm = m[pass];
    y.assign(mm * rows, 0.0);
    for (I r = 0; r < rows; ++r)
      for (I p = 0; p < mm; ++p) {
        double s = 0.0;
        const double* row = M[pass] + p * len;
        for (I q = 0; q < len; ++q) s += row[q] * x[r * len + q];
        y[p * rows + r] = s;
      }
    x.swap(y);
    d[3] = d[2], d[2] = d[1], d[1] = d[0], d[0] = mm;
  }
  // The result is written only here, from the private copy x, so out may be the same array as in.
  for (I k = 0; k < m[0] * m[1] * m[2] * m[3]; ++k) out[k] = x[k];
}

// The closed-shell scalar product.
double product(const double* X, const double* Y, I no, I nv) {
  // Parts symmetric in a and b count once and antisymmetric ones three times, so product(X, X) is
  // never negative: X_ab = X_ba = 1 gives 2, X_ab = -X_ba = 1 gives 6.
  double s = 0.0;
  for (I i = 0; i < no; ++i)
    for (I j = 0; j < no; ++j)
      for (I a = 0; a < nv; ++a)
        for (I b = 0; b < nv; ++b) {
          const I ijab = ((i * no + j) * nv + a) * nv + b, ijba = ((i * no + j) * nv + b) * nv + a;
          s += (2.0 * X[ijab] - X[ijba]) * Y[ijab];
        }
  return s;
}

void pack(double* P, const double* A, I n) {
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) P[p * (p + 1) / 2 + q] = A[p * n + q];
}

// The vectors of one atom over the space of the orbital rows C (count of
// them): prints the eigenvalues and the vectors, appends the kept local
// orbitals (AO coefficients) to out, returns their number.
int project(Vec& out, const double* SC, const double* C, const double* S, I first, I n, I N, I count,
            double threshold, const char* values, const char* vectors) {
  Vec Saa(n * (n + 1) / 2), U(n * n), lambda(n), Mp(n * n), packed(n * (n + 1) / 2), w(n);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) {
      const I P = first + p, Q = first + q;
      Saa[p * (p + 1) / 2 + q] = S[P * (P + 1) / 2 + Q];
    }
  jacdiag(Saa.data(), U.data(), lambda.data(), int(n), 0);
  // From here on the rows of U must be orthonormal in the atom's own overlap; only then are the
  // eigenvalues of M' squared norms within [0, 1].
  normv(U.data(), lambda.data(), int(n), int(n), 1);
  // M' = V^T M V with M = sum_i (SC_i)(SC_i)^T over the atom's functions.
  for (I k = 0; k < n; ++k)
    for (I l = 0; l < n; ++l) {
      double s = 0.0;
      for (I i = 0; i < count; ++i) {
        double a = 0.0, b = 0.0;
        for (I p = 0; p < n; ++p) {
          a += SC[i * N + first + p] * U[k * n + p];
          b += SC[i * N + first + p] * U[l * n + p];
        }
        s += a * b;
      }
      // jacdiag returns ascending eigenvalues, which domain_basis relies on too. The sign change
      // brings the largest weights to the front, and w is turned back after the diagonalisation.
      Mp[k * n + l] = -s;
    }
  pack(packed.data(), Mp.data(), n);
  Vec A = U;  // the vectors v_k, rotated along
  // With the vector length as last argument the rows already in A are rotated, so they end as
  // coefficients over the atom's own functions.
  jacdiag(packed.data(), A.data(), w.data(), int(n), int(n));
  for (I k = 0; k < n; ++k) w[k] = -w[k];
  // The weights descend, so the kept vectors are the leading ones: w = 0.98, 0.40 and a threshold
  // of 0.5 give kept = 1.
  int kept = 0;
  while (kept < n && w[kept] >= threshold) ++kept;
  for (I k = 0; k < kept; ++k) {
    // The part of a vector inside the space has norm sqrt(w): w = 0.64 gives 0.8 and f = 1.25. A
    // positive threshold keeps the division finite.
    const double f = 1.0 / std::sqrt(w[k]);
    for (I p = 0; p < n; ++p) A[k * n + p] *= f;
  }
  std::printf("%s\n", values);
  prmat(w.data(), 1, int(n), 0);
  std::printf("%s\n", vectors);
  prmat(A.data(), int(n), int(n), 0);
  for (I k = 0; k < kept; ++k) {
    Vec phi(N, 0.0);
    for (I i = 0; i < count; ++i) {
      double L = 0.0;
      for (I p = 0; p < n; ++p) L += SC[i * N + first + p] * A[k * n + p];
      for (I m = 0; m < N; ++m) phi[m] += L * C[i * N + m];
    }
    // Appending atom by atom is what makes the running counts in rn_atloc valid offsets into the
    // orbital list.
    out.insert(out.end(), phi.begin(), phi.end());
  }
  return kept;
}

// One index list's blocks: M (n x n) over the list of indices.
Vec block(const double* M, I n, const std::vector<I>& list) {
  const I d = I(list.size());
  Vec B(d * d);
  for (I p = 0; p < d; ++p)
    for (I q = 0; q < d; ++q) B[p * d + q] = M[list[p] * n + list[q]];
  return B;
}

// Non-redundant semicanonical vectors of a domain (rows, over the domain's
// d orbitals) with their energies.
void domain_basis(const Vec& Sd, const Vec& Fd, I d, Vec& X, Vec& e) {
  // Canonical orthogonalisation, followed by a diagonalisation of the Fock block in the surviving
  // space, so that X Sd X^T = 1 and X Fd X^T is diagonal with the entries e.
  Vec packed(d * (d + 1) / 2), U(d * d), lambda(d);
  pack(packed.data(), Sd.data(), d);
  jacdiag(packed.data(), U.data(), lambda.data(), int(d), 0);
  X.clear();
  I m = 0;
  // Goes from the largest overlap eigenvalue downwards and ends at the first below the limit:
  // 0.05, 0.6, 1.35 keeps 1.35 and 0.6, so m = 2.
  for (I k = d - 1; k >= 0 && lambda[k] >= kDomainOverlap; --k, ++m) {
    const double f = 1.0 / std::sqrt(lambda[k]);
    for (I p = 0; p < d; ++p) X.push_back(U[k * d + p] * f);
  }
  Vec Fm(m * m);
  for (I k = 0; k < m; ++k)
    for (I l = 0; l < m; ++l) {
      double s = 0.0;
      for (I p = 0; p < d; ++p)
        for (I q = 0; q < d; ++q) s += X[k * d + p] * Fd[p * d + q] * X[l * d + q];
      Fm[k * m + l] = s;
    }
  Vec pm(m * (m + 1) / 2);
  pack(pm.data(), Fm.data(), m);
  e.assign(m, 0.0);
  // Rotating orthonormal rows keeps them orthonormal. With m = 0 both X and e stay empty.
  if (m > 0) jacdiag(pm.data(), X.data(), e.data(), int(m), int(d));
}

}  // namespace

void rci_SF2T2(double* Q, const double* T, const double* Soo, const double* Svv, const double* Foo, const double* Fvv,
               int no, int nv) {
  const I n[4] = {no, no, nv, nv}, size = n[0] * n[1] * n[2] * n[3];
  Vec w(size);
  // Q is cleared before T is read, so the two must be different arrays.
  for (I x = 0; x < size; ++x) Q[x] = 0.0;
  // Row t names the matrices for i, j, a and b. In an orthonormal canonical basis the four terms
  // reduce to (e_a + e_b - e_i - e_j) T: occupied energies of -0.5 and virtual ones of 0.3 give
  // 1.6 T. Each term is four single-index transformations in place of an eight-index sum.
  const double* terms[4][4] = {{Soo, Soo, Svv, Fvv}, {Soo, Soo, Fvv, Svv}, {Foo, Soo, Svv, Svv}, {Soo, Foo, Svv, Svv}};
  for (int t = 0; t < 4; ++t) {
    transform4(w.data(), T, terms[t][0], terms[t][1], terms[t][2], terms[t][3], n, n);
    const double sign = t < 2 ? 1.0 : -1.0;
    for (I x = 0; x < size; ++x) Q[x] += sign * w[x];
  }
}

void rci_SF2T2_n8(double* Q, const double* T, const double* Soo, const double* Svv, const double* Foo,
                  const double* Fvv, int no, int nv) {
  const I o = no, v = nv;
  for (I i = 0; i < o; ++i)
    for (I j = 0; j < o; ++j)
      for (I a = 0; a < v; ++a)
        for (I b = 0; b < v; ++b) {
          // The matrices are read as [k][i] here and as [i][k] by transform4; the two agree
          // because overlap and Fock matrices are symmetric.
          double s = 0.0;
          for (I k = 0; k < o; ++k)
            for (I l = 0; l < o; ++l)
              for (I c = 0; c < v; ++c)
                for (I d = 0; d < v; ++d)
                  s += (Soo[k * o + i] * Soo[l * o + j] * (Svv[c * v + a] * Fvv[d * v + b] + Fvv[c * v + a] * Svv[d * v + b]) -
                        (Foo[k * o + i] * Soo[l * o + j] + Soo[k * o + i] * Foo[l * o + j]) * Svv[c * v + a] *
                            Svv[d * v + b]) *
                       T[((k * o + l) * v + c) * v + d];
          Q[((i * o + j) * v + a) * v + b] = s;
        }
}

void rci_T2_r(double* Z, const double* R, const double* Soo, const double* Svv, const double* Foo,
              const double* Fvv, const int32_t* ocount, const int32_t* vcount, int natom) {
  const I no = ocount[natom], nv = vcount[natom];
  // Index combinations that lie in no pair domain keep this zero, for example i on atom 0, j on
  // atom 1 and a on atom 2.
  for (I x = 0; x < no * no * nv * nv; ++x) Z[x] = 0.0;
  auto domain = [](const int32_t* count, int I_, int J) {
    std::vector<I> list;
    for (I k = count[J]; k < count[J + 1]; ++k) list.push_back(k);
    if (I_ != J)
      for (I k = count[I_]; k < count[I_ + 1]; ++k) list.push_back(k);
    return list;
  };
  for (int A = 0; A < natom; ++A)
    for (int B = 0; B < natom; ++B) {
      const std::vector<I> O = domain(ocount, A, B), W = domain(vcount, A, B);
      const I od = I(O.size()), vd = I(W.size());
      if (od == 0 || vd == 0) continue;
      Vec Xo, eo, Xv, ev;
      // Occupied and virtual orbitals are made semicanonical separately. In this basis the
      // operator of rci_SF2T2, restricted to the domain, is diagonal and can be inverted by
      // division.
      domain_basis(block(Soo, no, O), block(Foo, no, O), od, Xo, eo);
      domain_basis(block(Svv, nv, W), block(Fvv, nv, W), vd, Xv, ev);
      const I mo = I(eo.size()), mv = I(ev.size());
      Vec r(od * od * vd * vd), rt(mo * mo * mv * mv), z(od * od * vd * vd);
      for (I i = 0; i < od; ++i)
        for (I j = 0; j < od; ++j)
          for (I a = 0; a < vd; ++a)
            for (I b = 0; b < vd; ++b)
              r[((i * od + j) * vd + a) * vd + b] = R[((O[i] * no + O[j]) * nv + W[a]) * nv + W[b]];
      const I nin[4] = {od, od, vd, vd}, nout[4] = {mo, mo, mv, mv};
      transform4(rt.data(), r.data(), Xo.data(), Xo.data(), Xv.data(), Xv.data(), nin, nout);
      // The denominator is the negative of the operator's diagonal, for example -0.5 - 0.5 - 0.3 -
      // 0.3 = -1.6, so z is minus the domain's inverse applied to r.
      for (I i = 0; i < mo; ++i)
        for (I j = 0; j < mo; ++j)
          for (I a = 0; a < mv; ++a)
            for (I b = 0; b < mv; ++b) rt[((i * mo + j) * mv + a) * mv + b] /= eo[i] + eo[j] - ev[a] - ev[b];
      // Back with the transposed vectors (od x mo, vd x mv).
      Vec XoT(od * mo), XvT(vd * mv);
      for (I k = 0; k < mo; ++k)
        for (I p = 0; p < od; ++p) XoT[p * mo + k] = Xo[k * od + p];
      for (I k = 0; k < mv; ++k)
        for (I p = 0; p < vd; ++p) XvT[p * mv + k] = Xv[k * vd + p];
      transform4(z.data(), rt.data(), XoT.data(), XoT.data(), XvT.data(), XvT.data(), nout, nin);
      for (I i = 0; i < od; ++i)
        for (I j = 0; j < od; ++j)
          for (I a = 0; a < vd; ++a)
            for (I b = 0; b < vd; ++b)
              Z[((O[i] * no + O[j]) * nv + W[a]) * nv + W[b]] = z[((i * od + j) * vd + a) * vd + b];
    }
}

void rn_atloc(const char* Co, const char* Cv, const char* orbitals, const char* S, const char* no, const char* nv,
              const char* offsets, int N, int Nc, int No, int natom) {
  // The Nc core orbitals are skipped by nrot and by the read offset below, so row 0 of C is the
  // first active occupied orbital and row No the first virtual one.
  const I n = N, np = n * (n + 1) / 2, nrot = n - Nc;
  std::vector<int32_t> first(natom + 1), oc(natom + 1, 0), vc(natom + 1, 0);
  disk_read(offsets, 0, first.data(), 4 * (int64_t{natom} + 1));
  Vec s(np), C(nrot * n), SC(nrot * n);
  read_doubles(S, 0, s.data(), np);
  read_doubles(orbitals, I{Nc} * n, C.data(), nrot * n);
  for (I k = 0; k < nrot; ++k)
    for (I p = 0; p < n; ++p) {
      double t = 0.0;
      for (I q = 0; q < n; ++q) t += s[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * C[k * n + q];
      SC[k * n + p] = t;
    }
  Vec occ, vir;
  const I Nv = nrot - No;
  for (int A = 0; A < natom; ++A) {
    const I f = first[A], m = first[A + 1] - first[A];
    // The returned counts are summed into offsets: 2 and 3 orbitals on two atoms give oc = 0, 2,
    // 5. This call projects on the No occupied rows, the next one on the rows behind them.
    oc[A + 1] = oc[A] + project(occ, SC.data(), C.data(), s.data(), f, m, n, No, kOccupiedWeight, "so:", "Co:");
    vc[A + 1] = vc[A] + project(vir, SC.data() + No * n, C.data() + No * n, s.data(), f, m, n, Nv, kVirtualWeight,
                                "sv:", "Cv:");
  }
  disk_write(no, 0, oc.data(), 4 * (int64_t{natom} + 1));
  write_doubles(Co, 0, occ.data(), I(occ.size()));
  disk_write(nv, 0, vc.data(), 4 * (int64_t{natom} + 1));
  write_doubles(Cv, 0, vir.data(), I(vir.size()));
}

void rn_ELMP2(const char* S, const char* H, const char* V, const char* orbitals, const char* Co, const char* Cv,
              const char* no, const char* nv, int N, int Nc, int No, int natom) {
  const I n = N, n2 = n * n;
  std::vector<int32_t> oc(natom + 1), vc(natom + 1);
  disk_read(no, 0, oc.data(), 4 * (int64_t{natom} + 1));
  disk_read(nv, 0, vc.data(), 4 * (int64_t{natom} + 1));
  std::printf("no:\n");
  primat(oc.data(), 1, natom + 1, 0);
  std::printf("nv:\n");
  primat(vc.data(), 1, natom + 1, 0);
  const I lo = oc[natom], lv = vc[natom], size = lo * lo * lv * lv;
  double* s = arena_alloc<double>(5 * n2 + n2 * n2 + (lo + lv) * n + 2 * (lo * lo + lv * lv) + 6 * size + 1);
  double* h = s + n2;
  double* v = h + n2;
  double* C = v + n2 * n2;
  double* D0 = C + n2;
  double* F = D0 + n2;
  double* lCo = F + n2;
  double* lCv = lCo + lo * n;
  double* Soo = lCv + lv * n;
  double* Foo = Soo + lo * lo;
  double* Svv = Foo + lo * lo;
  double* Fvv = Svv + lv * lv;
  double* K = Fvv + lv * lv;
  double* R = K + size;
  double* T = R + size;
  double* P = T + size;
  double* Q = P + size;
  double* Pold = Q + size;
  // S is read here as a full N x N matrix, while rn_atloc reads a packed triangle, so the two
  // cannot share one record.
  read_doubles(S, 0, s, n2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  read_doubles(Co, 0, lCo, lo * n);
  read_doubles(Cv, 0, lCv, lv * n);
  for (I x = 0; x < n2; ++x) D0[x] = 0.0, F[x] = h[x];
  // The core orbitals belong to the density although they have no amplitudes. D0 carries no factor
  // 2, which is why the Coulomb part is weighted by 2 and exchange by 1 below.
  for (I k = 0; k < Nc + No; ++k)
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) D0[p * n + q] += C[k * n + p] * C[k * n + q];
  rnci_FJ(F, D0, v, N, 2.0);
  rnci_FK(F, D0, v, N, 1.0);
  rnci_Fij(Soo, s, lCo, lCo, N, int(lo), int(lo), 0);
  rnci_Fij(Foo, F, lCo, lCo, N, int(lo), int(lo), 0);
  rnci_Fij(Svv, s, lCv, lCv, N, int(lv), int(lv), 0);
  rnci_Fij(Fvv, F, lCv, lCv, N, int(lv), int(lv), 0);
  const char* names[4] = {"Soo:", "Svv:", "Foo:", "Fvv:"};
  const double* mats[4] = {Soo, Svv, Foo, Fvv};
  const I dims[4] = {lo, lv, lo, lv};
  for (int k = 0; k < 4; ++k) {
    std::printf("%s\n", names[k]);
    prmat(mats[k], int(dims[k]), int(dims[k]), 0);
  }
  if (size > 0) rnci_Rijkl(K, v, lCv, lCv, lCo, lCo, N, int(lv), int(lv), int(lo), int(lo), 0, 0);
  // R = K + A T is the residual. With T = 0 it starts as K, and the update further down keeps the
  // relation without applying A to T.
  for (I x = 0; x < size; ++x) R[x] = K[x], T[x] = 0.0;
  double omega = 0.0;
  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    rci_T2_r(P, R, Soo, Svv, Foo, Fvv, oc.data(), vc.data(), natom);
    if (it > 0) {
      // Q still holds A Pold from the last pass and omega is <Pold, A Pold>, so the subtraction
      // makes P conjugate to Pold. On the first pass neither has been set, hence the test on it.
      const double beta = product(P, Q, lo, lv) / omega;
      for (I x = 0; x < size; ++x) P[x] -= beta * Pold[x];
    }
    const double xx = product(P, P, lo, lv);
    std::printf(" xx=%12.8lf\n", xx);
    // With size = 0 the product is 0 and the loop ends here on its first pass, before the division
    // by xy.
    if (xx < kSmall) {
      converged = true;
      break;
    }
    rci_SF2T2(Q, P, Soo, Svv, Foo, Fvv, int(lo), int(lv));
    const double xg = product(P, R, lo, lv), xy = product(P, Q, lo, lv);
    std::printf(" xg=%12.8lf\n xy=%12.8lf\n", xg, xy);
    // Minimises the functional along P. If one domain spans everything and no vector is dropped, P
    // = -A^-1 R, so Q = -R, xy = -xg and x = 1: a single step reaches the minimum.
    const double x = -xg / xy;
    for (I k = 0; k < size; ++k) T[k] += x * P[k], R[k] += x * Q[k];
    // Since A T = R - K, the functional 2 <K, T> + <T, A T> equals <K, T> + <R, T>, so the energy
    // needs no further application of A.
    std::printf(" E =%12.8lf\n gg=%12.8lf\n", product(K, T, lo, lv) + product(R, T, lo, lv), product(R, R, lo, lv));
    std::fflush(stdout);
    omega = xy;
    for (I k = 0; k < size; ++k) Pold[k] = P[k];
  }
  std::fflush(stdout);
  // Only the xx test sets converged, so a loop that used up its passes without meeting it is
  // reported here.
  if (!converged) stop_at_limit("ATLOC local MP2", kIterations, "iterations", nullptr, nullptr);
  arena_free(s);
}

}  // namespace qv
