// The Dirac-Coulomb test bench (ci_test_bench.hpp): everything from full
// arrays by explicit loops, for small systems only, as an independent
// route to the stored HF and MP2 and a CISD over spinors:
//   E0 = E_nuc + Re Tr(H D) / 2 + Re Tr(F D) / 2, F = H + J(D) - K(D);
//   CISD by the projected equations with the energy
//   e = (<Fvo|T1> + <R|T2>/4 + <s2|T2>/4 + <s1|T1>) / (1 + <T1|T1> + <T2|T2>/4)
//   and diagonal updates; HF by occupied-virtual rotations X = Fvo / (f_i - f_a).
// Over complex spinors the singles-from-doubles terms take conj(f_bk),
// conj(<ci||lk>), conj(<cd||ak>), and the doubles-from-doubles hole-hole
// and ring terms conj(<ji||nm>), conj(<cj||am>): the conjugates of the
// bra-ket order the blocks are stored in, which keeps the CI matrix
// Hermitian (two electrons give the full CI).
// Tests: tests/decks/scf/dirac_bench_checks.py (HF and MP2 against the stored
// drivers, CISD of He against the peer's full CI in the limit).
#include "relativistic/ci_test_bench.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/complex_products.hpp"
#include "numlib/numerics/hermitian_eigen.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/projections.hpp"
#include "relativistic/dense_integrals.hpp"
#include "relativistic/records.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

using cplx = std::complex<double>;
using Array = std::vector<cplx>;

// Computes Hartree-Fock, second-order and CISD energies from dense complex arrays held in memory.
// The driver at the end expands packed records into full ones, then runs the three stages in that
// order. The stages share data through the record store: the first rewrites the orbital record
// that the other two load. Each stage rebuilds the density and Fock matrix, and the correlated
// ones transform them with the integrals into blocks over active spinors. All arrays are
// column-major, with the first index running fastest.
constexpr double kConverged = 1e-8;  // orbital gradient and CISD residual norm
constexpr int kHfIterations = 80;
constexpr int kCisdIterations = 64;

// The numerical routines take plain doubles, and std::complex guarantees the layout of real part
// followed by imaginary part. One complex element is therefore two doubles, which matters for
// every pointer offset taken on the double view.
cplx* z(double* p) { return reinterpret_cast<cplx*>(p); }
const cplx* z(const double* p) { return reinterpret_cast<const cplx*>(p); }
double* d(Array& a) { return reinterpret_cast<double*>(a.data()); }
const double* d(const Array& a) { return reinterpret_cast<const double*>(a.data()); }

// The length n counts complex elements of 16 bytes each, not doubles.
Array read_array(const char* name, int64_t n) {
  Array a(n);
  disk_read(name, 0, a.data(), 16 * n);
  return a;
}

// Real part of the scalar product, so dot(x, x) serves as a squared norm. The length comes from x
// alone, and y must be at least as long.
double dot(const Array& x, const Array& y) {
  return cdotseq_re(reinterpret_cast<const double*>(x.data()), reinterpret_cast<const double*>(y.data()),
                    static_cast<int64_t>(x.size()));
}

// The full arrays of a bench stage and the orbitals.
struct Bench {
  // Occupation is decided by column position in C: frozen core first, then active occupied, then
  // virtual. S, H and C hold N * N elements and V holds N to the fourth power.
  int N = 0;
  Array S, H, V, C;
};

// The integrals dominate the memory: N = 50 gives 6.25 million elements, or 100 MB, and doubling N
// multiplies that by 16.
Bench load(const char* S, const char* H, const char* V, const char* C, int N) {
  const int64_t n2 = int64_t{N} * N;
  return {N, read_array(S, n2), read_array(H, n2), read_array(V, n2 * n2), read_array(C, n2)};
}

// F = H + J(D) - K(D) of the first O orbitals, D into D, E0 returned.
double fock(const Bench& b, int O, Array& D, Array& F, double enn) {
  const int N = b.N;
  D.assign(int64_t{N} * N, 0.0);
  // D = C C^H over the first O columns. A unitary mixing among those columns leaves D unchanged,
  // which is why the HF stage may diagonalise the occupied block freely.
  for (int i = 0; i < O; ++i)
    for (int q = 0; q < N; ++q)
      for (int p = 0; p < N; ++p) D[p + int64_t{N} * q] += b.C[p + int64_t{N} * i] * std::conj(b.C[q + int64_t{N} * i]);
  // The Coulomb and exchange routines add into F, so it has to start as a copy of H.
  F = b.H;
  s4nci_FJnn(d(F), d(D), d(b.V), N);
  s4nci_FKnn(d(F), d(D), d(b.V), N);
  cplx e = 0.0;
  // For Hermitian matrices the sum of conj(H) * D over all elements has the same real part as Tr(H
  // D). Taking half of H and half of F counts the one-electron part once and the electron
  // repulsion, which F holds in full, by half.
  for (size_t k = 0; k < D.size(); ++k) e += 0.5 * (std::conj(b.H[k]) + std::conj(F[k])) * D[k];
  return enn + e.real();
}

// Columns first .. first + n - 1 of C.
const double* cols(const Bench& b, int first) { return d(b.C) + 2 * int64_t{b.N} * first; }

// The MO blocks of the correlated stages over active occupied and virtual spinors.
struct Blocks {
  // Doubles are stored as (a, b, j, i) with a fastest, and Rvvoo has the same layout, so the two
  // can be combined element by element. With no = 2 and nv = 3, element (1, 2, 0, 1) is at 1 + 3 *
  // (2 + 3 * (0 + 2 * 1)) = 25.
  int no = 0, nv = 0;
  Array Foo, Fvo, Fvv, Rvvoo, Roooo, Rvovo, Rvvvv, Rvooo, Rvvvo;
  cplx& T2(Array& t, int a, int b, int j, int i) const { return t[a + nv * (b + int64_t{nv} * (j + int64_t{no} * i))]; }
};

// The first Nc spinors contribute to F through the density but get no block of their own. For Nc =
// 2, No = 8 and N = 20, columns 2 to 9 are active occupied and 10 to 19 virtual. Without all, only
// the Fock blocks and Rvvoo are filled, which suffices for second order; the sigma routines need
// the rest.
Blocks blocks(const Bench& b, const Array& F, int Nc, int No, bool all) {
  Blocks x;
  const int N = b.N, O = Nc + No, nv = N - O, no = No;
  x.no = no, x.nv = nv;
  const double *Co = cols(b, Nc), *Cv = cols(b, O);
  auto mo = [&](Array& out, const double* A, const double* B, int na, int nb) {
    out.assign(int64_t{na} * nb, 0.0);
    s4nci_Fij(d(out), d(F), A, B, N, na, nb);
  };
  mo(x.Foo, Co, Co, no, no);
  mo(x.Fvo, Cv, Co, nv, no);
  mo(x.Fvv, Cv, Cv, nv, nv);
  auto R = [&](Array& out, const double* A1, const double* A2, const double* A3, const double* A4, int n1, int n2,
               int n3, int n4) {
    out.assign(int64_t{n1} * n2 * n3 * n4, 0.0);
    s4nci_Rijkl(d(out), d(b.V), A1, A2, A3, A4, N, n1, n2, n3, n4);
  };
  R(x.Rvvoo, Cv, Cv, Co, Co, nv, nv, no, no);
  if (all) {
    R(x.Roooo, Co, Co, Co, Co, no, no, no, no);
    R(x.Rvovo, Cv, Co, Cv, Co, nv, no, nv, no);
    R(x.Rvvvv, Cv, Cv, Cv, Cv, nv, nv, nv, nv);
    R(x.Rvooo, Cv, Co, Co, Co, nv, no, no, no);
    R(x.Rvvvo, Cv, Cv, Cv, Co, nv, nv, nv, no);
  }
  return x;
}

// The sigma terms; the Foo and Fvv terms only with fock.
void s4ci_H1T1(const Blocks& x, bool fock_terms, const Array& T1, Array& s1) {
  // Like the other sigma routines, this one adds to its output, so the caller chooses the starting
  // value: zero, or the coupling to the reference.
  const int no = x.no, nv = x.nv;
  auto vovo = [&](int a, int k, int b, int i) { return x.Rvovo[a + nv * (k + int64_t{no} * (b + int64_t{nv} * i))]; };
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      cplx s = 0.0;
      if (fock_terms) {
        for (int k = 0; k < no; ++k) s -= x.Foo[i + no * k] * T1[a + nv * k];
        for (int b = 0; b < nv; ++b) s += x.Fvv[a + int64_t{nv} * b] * T1[b + nv * i];
      }
      for (int k = 0; k < no; ++k)
        for (int b = 0; b < nv; ++b) s -= vovo(a, k, b, i) * T1[b + nv * k];
      s1[a + nv * i] += s;
    }
}

void s4ci_H1T2(const Blocks& x, const Array& T2, Array& s1) {
  const int no = x.no, nv = x.nv;
  auto t2 = [&](int a, int b, int j, int i) { return T2[a + nv * (b + int64_t{nv} * (j + int64_t{no} * i))]; };
  auto vooo = [&](int c, int i, int l, int k) { return x.Rvooo[c + nv * (i + int64_t{no} * (l + int64_t{no} * k))]; };
  auto vvvo = [&](int c, int dd, int a, int k) {
    return x.Rvvvo[c + nv * (dd + int64_t{nv} * (a + int64_t{nv} * k))];
  };
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      cplx s = 0.0;
      // The occupied-virtual Fock block is stored only as Fvo, and its conjugate supplies the
      // opposite order.
      for (int k = 0; k < no; ++k)
        for (int b = 0; b < nv; ++b) s += std::conj(x.Fvo[b + nv * k]) * t2(a, b, i, k);
      // The sums run over both orders of the pair l, k, and of c, dd below. Both factors change
      // sign under the exchange, so each pair counts twice and the factor 0.5 corrects that.
      for (int l = 0; l < no; ++l)
        for (int k = 0; k < no; ++k)
          for (int c = 0; c < nv; ++c) s -= 0.5 * std::conj(vooo(c, i, l, k)) * t2(c, a, l, k);
      for (int k = 0; k < no; ++k)
        for (int dd = 0; dd < nv; ++dd)
          for (int c = 0; c < nv; ++c) s += 0.5 * std::conj(vvvo(c, dd, a, k)) * t2(c, dd, i, k);
      s1[a + nv * i] += s;
    }
}

void s4ci_H2T1(const Blocks& x, const Array& T1, Array& s2) {
  const int no = x.no, nv = x.nv;
  auto t1 = [&](int a, int i) { return T1[a + nv * i]; };
  auto fvo = [&](int a, int i) { return x.Fvo[a + nv * i]; };
  auto vooo = [&](int c, int i, int l, int k) { return x.Rvooo[c + nv * (i + int64_t{no} * (l + int64_t{no} * k))]; };
  auto vvvo = [&](int c, int dd, int a, int k) {
    return x.Rvvvo[c + nv * (dd + int64_t{nv} * (a + int64_t{nv} * k))];
  };
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          // The four products are the signed permutations of a with b and i with j. They keep s2
          // antisymmetric in both pairs, as the factors of 1/4 in the energies require.
          cplx s = fvo(a, j) * t1(b, i) - fvo(b, j) * t1(a, i) + fvo(b, i) * t1(a, j) - fvo(a, i) * t1(b, j);
          for (int m = 0; m < no; ++m) s -= vooo(a, m, j, i) * t1(b, m) + vooo(b, m, i, j) * t1(a, m);
          for (int c = 0; c < nv; ++c) s += vvvo(b, a, c, j) * t1(c, i) + vvvo(a, b, c, i) * t1(c, j);
          x.T2(s2, a, b, j, i) += s;
        }
}

void s4ci_H2T2(const Blocks& x, bool fock_terms, const Array& T2, Array& s2) {
  const int no = x.no, nv = x.nv;
  auto t2 = [&](int a, int b, int j, int i) { return T2[a + nv * (b + int64_t{nv} * (j + int64_t{no} * i))]; };
  auto oooo = [&](int j, int i, int n, int m) { return x.Roooo[j + no * (i + int64_t{no} * (n + int64_t{no} * m))]; };
  auto vovo = [&](int a, int k, int b, int i) { return x.Rvovo[a + nv * (k + int64_t{no} * (b + int64_t{nv} * i))]; };
  auto vvvv = [&](int a, int b, int c, int dd) {
    return x.Rvvvv[a + nv * (b + int64_t{nv} * (c + int64_t{nv} * dd))];
  };
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          cplx s = 0.0;
          if (fock_terms) {
            for (int m = 0; m < no; ++m) s -= x.Foo[j + no * m] * t2(a, b, m, i) + x.Foo[i + no * m] * t2(a, b, j, m);
            for (int c = 0; c < nv; ++c)
              s += x.Fvv[a + int64_t{nv} * c] * t2(c, b, j, i) + x.Fvv[b + int64_t{nv} * c] * t2(a, c, j, i);
          }
          // Hole-hole term. Swapping n and m leaves the product unchanged, hence the half, and n =
          // m contributes nothing.
          for (int m = 0; m < no; ++m)
            for (int n = 0; n < no; ++n) s += 0.5 * std::conj(oooo(j, i, n, m)) * t2(a, b, n, m);
          // Ring term, again with all four signed permutations written out. Dropping one would
          // break the antisymmetry of s2.
          for (int m = 0; m < no; ++m)
            for (int c = 0; c < nv; ++c)
              s += std::conj(vovo(c, j, a, m)) * t2(c, b, i, m) - std::conj(vovo(c, j, b, m)) * t2(c, a, i, m) -
                   std::conj(vovo(c, i, a, m)) * t2(c, b, j, m) + std::conj(vovo(c, i, b, m)) * t2(c, a, j, m);
          // Particle-particle term, whose work grows as no^2 nv^4, so it dominates when virtuals
          // far outnumber occupied spinors. With no = 2 and nv = 18 that is about 420,000 products
          // per call.
          for (int dd = 0; dd < nv; ++dd)
            for (int c = 0; c < nv; ++c) s += 0.5 * vvvv(a, b, c, dd) * t2(c, dd, j, i);
          x.T2(s2, a, b, j, i) += s;
        }
}

// F(p, q) += sum_rs (pq|sr) conj(D(s, r)), or with exchange -= sum_rs
// (pr|sq) conj(D(s, r)).
void contract(double* Fd, const double* Dd, const double* Vd, int N, bool exchange) {
  cplx* F = z(Fd);
  const cplx *D = z(Dd), *V = z(Vd);
  const int64_t n = N, n2 = n * n;
  for (int64_t q = 0; q < n; ++q)
    for (int64_t p = 0; p < n; ++p) {
      cplx s = 0.0;
      for (int64_t r = 0; r < n; ++r)
        for (int64_t t = 0; t < n; ++t) {
          // V is stored as (pq|rs) with p fastest, and exchange swaps the places of q and r. For N
          // = 10, p = 1, q = 2, r = 3, t = 4, the Coulomb index is 1 + 20 + 400 + 3000 = 3421 and
          // the exchange index is 1 + 30 + 400 + 2000 = 2431.
          const int64_t at = exchange ? p + n * r + n2 * t + n2 * n * q : p + n * q + n2 * t + n2 * n * r;
          s += V[at] * std::conj(D[t + n * r]);
        }
      F[p + n * q] += exchange ? -s : s;
    }
}

}  // namespace

// Adds the Coulomb part to whatever F holds; D must be the full matrix, not a triangle.
void s4nci_FJnn(double* F, const double* D, const double* V, int N) { contract(F, D, V, N, false); }

// Subtracts the exchange part from F, so calling it after the Coulomb routine on a copy of H
// completes the Fock matrix.
void s4nci_FKnn(double* F, const double* D, const double* V, int N) { contract(F, D, V, N, true); }

// Computes A^H F B and overwrites the output. Forming F times one column of B first avoids a
// double sum over N for every element. The output must not overlap the inputs, which are still
// read while it is written.
void s4nci_Fij(double* out, const double* Fd, const double* Ad, const double* Bd, int N, int na, int nb) {
  cplx* X = z(out);
  const cplx *F = z(Fd), *A = z(Ad), *B = z(Bd);
  const int64_t n = N;
  std::vector<cplx> FB(n);
  for (int j = 0; j < nb; ++j) {
    for (int64_t p = 0; p < n; ++p) {
      cplx s = 0.0;
      for (int64_t q = 0; q < n; ++q) s += F[p + n * q] * B[q + n * j];
      FB[p] = s;
    }
    for (int i = 0; i < na; ++i) {
      cplx s = 0.0;
      for (int64_t p = 0; p < n; ++p) s += std::conj(A[p + n * i]) * FB[p];
      X[i + int64_t{na} * j] = s;
    }
  }
}

// Adds conj(B) A C^T to the output, where A is nk by nk, B has na rows and C has nb rows. Row i of
// C is contracted first into AC, which then serves every l. The caller must initialise the output.
void s4nci_Dij(const double* Ad, double* out, const double* Bd, const double* Cd, int na, int nb, int nk) {
  cplx* X = z(out);
  const cplx *A = z(Ad), *B = z(Bd), *C = z(Cd);
  std::vector<cplx> AC(nk);
  for (int i = 0; i < nb; ++i) {
    for (int j = 0; j < nk; ++j) {
      cplx s = 0.0;
      for (int k = 0; k < nk; ++k) s += A[j + int64_t{nk} * k] * C[i + int64_t{nb} * k];
      AC[j] = s;
    }
    for (int l = 0; l < na; ++l) {
      cplx s = 0.0;
      for (int j = 0; j < nk; ++j) s += std::conj(B[l + int64_t{na} * j]) * AC[j];
      X[l + int64_t{na} * i] += s;
    }
  }
}

// Builds the antisymmetrised integrals <wx||yz> = (wy|xz) - (xy|wz). A1 and A2 carry the
// conjugated indices w and x, while A3 and A4 carry y and z. Exchanging w and x flips the sign
// when A1 and A2 are the same set.
void s4nci_Rijkl(double* out, const double* Vd, const double* A1d, const double* A2d, const double* A3d,
                 const double* A4d, int N, int n1, int n2, int n3, int n4) {
  cplx* R = z(out);
  const cplx *V = z(Vd), *A1 = z(A1d), *A2 = z(A2d), *A3 = z(A3d), *A4 = z(A4d);
  const int64_t n = N, nn = n * n, nnn = nn * n;
  // Every value of p adds its share to R, so R is cleared once before the loop and never inside
  // it.
  std::fill(R, R + int64_t{n1} * n2 * n3 * n4, cplx(0.0));
  // Per p: T(q, r, s) = (pq|rs) - (rq|ps), then s -> z, r -> x, q -> y.
  Array T(nnn), U1(nn * n4), U2(n * n2 * n4), U3(int64_t{n3} * n2 * n4);
  for (int64_t p = 0; p < n; ++p) {
    for (int64_t s = 0; s < n; ++s)
      for (int64_t r = 0; r < n; ++r)
        for (int64_t q = 0; q < n; ++q) T[q + n * r + nn * s] = V[p + n * q + nn * r + nnn * s] - V[r + n * q + nn * p + nnn * s];
    // Transforming one index at a time replaces a fourfold sum per result by successive single
    // sums. Handling one p at a time keeps the largest work array at N cubed elements.
    std::fill(U1.begin(), U1.end(), cplx(0.0));
    for (int zz = 0; zz < n4; ++zz)
      for (int64_t s = 0; s < n; ++s) {
        const cplx c = A4[s + n * zz];
        for (int64_t qr = 0; qr < nn; ++qr) U1[qr + nn * zz] += T[qr + nn * s] * c;
      }
    std::fill(U2.begin(), U2.end(), cplx(0.0));
    for (int zz = 0; zz < n4; ++zz)
      for (int x = 0; x < n2; ++x)
        for (int64_t r = 0; r < n; ++r) {
          // The index r belongs to the conjugated side, unlike s before it and q after it.
          const cplx c = std::conj(A2[r + n * x]);
          for (int64_t q = 0; q < n; ++q) U2[q + n * (x + int64_t{n2} * zz)] += c * U1[q + n * r + nn * zz];
        }
    std::fill(U3.begin(), U3.end(), cplx(0.0));
    for (int64_t xz = 0; xz < int64_t{n2} * n4; ++xz)
      for (int y = 0; y < n3; ++y) {
        cplx s = 0.0;
        for (int64_t q = 0; q < n; ++q) s += A3[q + n * y] * U2[q + n * xz];
        U3[y + n3 * xz] = s;
      }
    for (int w = 0; w < n1; ++w) {
      const cplx c = std::conj(A1[p + n * w]);
      if (c == 0.0) continue;
      for (int zz = 0; zz < n4; ++zz)
        for (int y = 0; y < n3; ++y)
          for (int x = 0; x < n2; ++x)
            R[w + int64_t{n1} * (x + int64_t{n2} * (y + int64_t{n3} * zz))] += c * U3[y + n3 * (x + int64_t{n2} * zz)];
    }
  }
}

// Diagonalises F within the space spanned by the n columns of X, replaces those columns by the
// eigenvectors and puts the eigenvalues in e. The columns must be orthonormal in the overlap
// metric, because the reduced problem is solved without an overlap matrix. An empty set of columns
// returns at once.
void s4nci_diagnn(const double* Fd, double* Xd, double* e, int N, int n) {
  if (n < 1) return;
  cplx* X = z(Xd);
  const int64_t nn = N;
  Array FX(nn * n), P(int64_t{n} * (n + 1) / 2), U(int64_t{n} * n), Y(nn * n);
  s4nci_Fij(d(FX), Fd, Xd, Xd, N, n, n);  // X^H F X, n x n
  // Packs the upper triangle column by column, so element (1, 2) lands at 2 * 3 / 2 + 1 = 4.
  for (int k = 0; k < n; ++k)
    for (int j = 0; j <= k; ++j) P[int64_t{k} * (k + 1) / 2 + j] = FX[j + int64_t{n} * k];
  cdiagm(d(P), d(U), e, n);
  for (int k = 0; k < n; ++k) {
    // New columns are gathered in Y because every one of them needs all the old columns of X.
    cplx* y = Y.data() + nn * k;
    for (int64_t p = 0; p < nn; ++p) {
      cplx s = 0.0;
      for (int j = 0; j < n; ++j) s += X[p + nn * j] * U[j + int64_t{n} * k];
      y[p] = s;
    }
    int64_t big = 0;
    for (int64_t p = 1; p < nn; ++p)
      if (std::abs(y[p]) > std::abs(y[big])) big = p;
    // An eigenvector is fixed only up to a phase. Making its largest component real and positive
    // gives repeatable output: a largest component of -3i is multiplied by i and becomes 3. The
    // first of equal components is chosen.
    const cplx phase = std::abs(y[big]) > 0.0 ? std::conj(y[big]) / std::abs(y[big]) : cplx(1.0);
    for (int64_t p = 0; p < nn; ++p) y[p] *= phase;
  }
  // cdiagm's eigenvalues ascend already.
  std::copy(Y.begin(), Y.end(), X);
}

// Rotates each occupied-virtual pair by the angle |x|, with the phase of x. Each step is unitary,
// so orthonormality survives large steps too, and for small X the result is Co + Cv X to first
// order. The rotations act in sequence, each on columns already changed by earlier ones.
void s4nci_rotvo(double* Cod, double* Cvd, const double* Xd, int N, int no, int nv) {
  cplx *Co = z(Cod), *Cv = z(Cvd);
  const cplx* X = z(Xd);
  const int64_t n = N;
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      const cplx x = X[a + int64_t{nv} * i];
      const double t = std::abs(x);
      // A zero element needs no rotation, and skipping it also avoids dividing by t = 0 below.
      if (t == 0.0) continue;
      const double c = std::cos(t), s = std::sin(t) / t;
      cplx *ci = Co + n * i, *ca = Cv + n * a;
      for (int64_t p = 0; p < n; ++p) {
        const cplx u = ci[p], v = ca[p];
        ci[p] = c * u + s * x * v;
        ca[p] = c * v - s * std::conj(x) * u;
      }
    }
}

// Adds s1 / (f_i - f_a), using only the diagonals of the two Fock blocks, whose entries must
// differ. With f_i = -0.5 and f_a = 0.3, a residual of 0.08 changes the amplitude by -0.1. The HF
// stage uses the same step to get its rotation matrix.
void s4ci_T1(double* T1d, const double* s1d, const double* Food, const double* Fvvd, int no, int nv) {
  cplx* T1 = z(T1d);
  const cplx *s1 = z(s1d), *Foo = z(Food), *Fvv = z(Fvvd);
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a)
      T1[a + int64_t{nv} * i] += s1[a + int64_t{nv} * i] / (Foo[i + int64_t{no} * i].real() - Fvv[a + int64_t{nv} * a].real());
}

// The doubles counterpart of s4ci_T1, also accumulating, so a first guess needs a zeroed T2.
void s4ci_T2(double* T2d, const double* s2d, const double* Food, const double* Fvvd, int no, int nv) {
  cplx* T2 = z(T2d);
  const cplx *s2 = z(s2d), *Foo = z(Food), *Fvv = z(Fvvd);
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j)
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          const int64_t e = a + int64_t{nv} * (b + int64_t{nv} * (j + int64_t{no} * i));
          // The sum is symmetric in i, j and in a, b, so the division preserves the antisymmetry
          // of the residual. Levels of -0.5, -0.4, 0.3 and 0.2 give -1.4.
          const double D = Foo[i + int64_t{no} * i].real() + Foo[j + int64_t{no} * j].real() -
                           Fvv[a + int64_t{nv} * a].real() - Fvv[b + int64_t{nv} * b].real();
          T2[e] += s2[e] / D;
        }
}

// Expands the packed S and H to full Hermitian matrices and has R4nnnnI produce the full
// integrals. The caller allocates the output records beforehand.
void s4nCIInt(const char* S_full, const char* H_full, const char* V_full, const char* S, const char* H,
              const char* integrals, int N) {
  const int64_t n = N;
  Array packed(n * (n + 1) / 2), full(n * n);
  for (const auto& [out, in] : {std::pair{S_full, S}, std::pair{H_full, H}}) {
    disk_read(in, 0, packed.data(), 16 * int64_t(packed.size()));
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) {
        // For i = 2 and j = 1 the packed index is 3 + 1 = 4; the value goes to row 1, column 2 and
        // its conjugate to row 2, column 1. On the diagonal both writes hit the same element,
        // which is harmless as a Hermitian diagonal is real.
        const cplx x = packed[i * (i + 1) / 2 + j];  // element (j, i)
        full[j + n * i] = x;
        full[i + n * j] = std::conj(x);
      }
    disk_write(out, 0, full.data(), 16 * int64_t(full.size()));
  }
  R4nnnnI(V_full, integrals);
}

// On entry *E holds the nuclear repulsion, and on return the total HF energy. The record C
// supplies the starting orbitals and receives the final ones.
void s4n_EHF(const char* S, const char* H, const char* V, const char* C, double* E, int O, int N) {
  Bench b = load(S, H, V, C, N);
  const int nv = N - O;
  const int64_t n = N;
  // corthv takes the packed metric.
  Array Sp(n * (n + 1) / 2);
  for (int64_t k = 0; k < n; ++k)
    for (int64_t j = 0; j <= k; ++j) Sp[k * (k + 1) / 2 + j] = b.S[j + n * k];
  // The later steps only apply unitary mixings, which preserve orthonormality but cannot create
  // it, so it has to be established here.
  corthv(d(Sp), d(b.C), N, N, 0.0);
  // Saved because *E is overwritten in every iteration, while each energy must start from the
  // nuclear term alone.
  const double enn = *E;
  std::vector<double> e(N, 0.0);
  Array D, F, Foo(int64_t{O} * O), Fvo(int64_t{nv} * O), Fvv(int64_t{nv} * nv), X;
  bool converged = false;
  for (int it = 0; it < kHfIterations && !converged; ++it) {
    *E = fock(b, O, D, F, enn);
    double* Co = d(b.C);
    double* Cv = d(b.C) + 2 * n * O;
    // Occupied and virtual columns are diagonalised separately, which leaves the density and the
    // energy as they are. It makes the diagonals of Foo and Fvv proper orbital energies for the
    // step below.
    s4nci_diagnn(d(F), Co, e.data(), N, O);
    s4nci_diagnn(d(F), Cv, e.data() + O, N, nv);
    s4nci_Fij(d(Foo), d(F), Co, Co, N, O, O);
    s4nci_Fij(d(Fvo), d(F), Cv, Co, N, nv, O);
    s4nci_Fij(d(Fvv), d(F), Cv, Cv, N, nv, nv);
    const double g = std::sqrt(dot(Fvo, Fvo));
    std::printf("iter=%2d: E=%15.12lf g=%10.8lf\n", it, *E, g);
    std::fflush(stdout);
    // Leaving before the rotation keeps the orbitals consistent with the energy and eigenvalues
    // just computed.
    if (g <= kConverged) {
      converged = true;
      break;
    }
    // s4ci_T1 adds to its target, so the step is cleared each time.
    X.assign(Fvo.size(), 0.0);
    s4ci_T1(d(X), d(Fvo), d(Foo), d(Fvv), O, nv);
    s4nci_rotvo(Co, Cv, d(X), N, O, nv);
  }
  if (!converged) std::printf(" SCF not converged\n");
  // The bench's orbitals replace those of the SCF before it: so does its verdict.
  if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged ? 1 : 0);
  // Written whether or not the loop converged; the correlated stages load their orbitals from this
  // record.
  disk_write(C, 0, b.C.data(), 16 * int64_t(b.C.size()));
  std::printf("e:\n");
  prmat(e.data(), N, 1, 0);
  std::printf("C:\n");
  cprmat(d(b.C), N, N, 0);
  std::fflush(stdout);
}

// *E brings in the nuclear repulsion and leaves as the reference energy plus the second-order
// correction.
void s4n_E2(const char* S, const char* H, const char* V, const char* C, double* E, int Nc, int No, int N) {
  const Bench b = load(S, H, V, C, N);
  Array D, F;
  *E = fock(b, Nc + No, D, F, *E);
  std::printf(" E0=%18.12lf\n", *E);
  const Blocks x = blocks(b, F, Nc, No, false);
  Array T2(x.Rvvoo.size(), 0.0);
  s4ci_T2(d(T2), d(x.Rvvoo), d(x.Foo), d(x.Fvv), x.no, x.nv);
  // The product runs over all a, b, i, j, so every distinct double excitation appears four times,
  // hence the quarter.
  const double E2 = 0.25 * dot(x.Rvvoo, T2);
  std::printf(" E2=%18.12lf\n", E2);
  std::fflush(stdout);
  *E += E2;
}

// Iterates the CISD amplitudes and returns the reference plus correlation energy in *E, which
// enters as the nuclear repulsion.
void s4n_ECISD(const char* S, const char* H, const char* V, const char* C, double* E, int Nc, int No, int N) {
  const Bench b = load(S, H, V, C, N);
  Array D, F;
  const double E0 = fock(b, Nc + No, D, F, *E);
  std::printf(" E0=%18.12lf\n", E0);
  const Blocks x = blocks(b, F, Nc, No, true);
  Array T2(x.Rvvoo.size(), 0.0), T1(x.Fvo.size(), 0.0), s1(T1.size(), 0.0), s2;
  // The starting doubles are the first-order amplitudes. The starting singles then come from the
  // coupling of those doubles to the singles.
  s4ci_T2(d(T2), d(x.Rvvoo), d(x.Foo), d(x.Fvv), x.no, x.nv);
  std::printf(" E2=%18.12lf\n", 0.25 * dot(x.Rvvoo, T2));
  s4ci_H1T2(x, T2, s1);
  s4ci_T1(d(T1), d(s1), d(x.Foo), d(x.Fvv), x.no, x.nv);
  std::printf(" E1=%18.12lf\n", dot(s1, T1));
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < kCisdIterations && !converged; ++it) {
    const double K = dot(T1, T1), L = dot(T2, T2), A = dot(x.Fvo, T1), B = dot(x.Rvvoo, T2);
    // Starting s1 from Fvo, and s2 from Rvvoo below, includes the coupling to the reference, whose
    // coefficient is fixed at 1.
    s1 = x.Fvo;
    s4ci_H1T1(x, true, T1, s1);
    s4ci_H1T2(x, T2, s1);
    s2 = x.Rvvoo;
    s4ci_H2T1(x, T1, s2);
    s4ci_H2T2(x, true, T2, s2);
    // An expectation value relative to E0. A and B appear explicitly and again inside s1 and s2,
    // giving both directions of the coupling to the reference. It must be formed before e * T is
    // subtracted below. With K = 0.01 and L = 0.08 the denominator is 1.03.
    e = (A + 0.25 * B + 0.25 * dot(s2, T2) + dot(s1, T1)) / (1.0 + K + 0.25 * L);
    // At the solution the sigma vector equals e times the amplitudes, so what remains is the
    // residual that drives both the convergence test and the update.
    for (size_t k = 0; k < s1.size(); ++k) s1[k] -= e * T1[k];
    for (size_t k = 0; k < s2.size(); ++k) s2[k] -= e * T2[k];
    const double g = std::sqrt(dot(s1, s1) + 0.25 * dot(s2, s2));
    std::printf(" E =%18.12lf g=%10.8lf\n", e, g);
    std::fflush(stdout);
    if (g <= kConverged) {
      converged = true;
      break;
    }
    // The denominators leave out e. That affects only the speed of convergence, since a zero
    // residual leaves the amplitudes unchanged.
    s4ci_T1(d(T1), d(s1), d(x.Foo), d(x.Fvv), x.no, x.nv);
    s4ci_T2(d(T2), d(s2), d(x.Foo), d(x.Fvv), x.no, x.nv);
  }
  if (!converged) std::printf(" CISD not converged\n");
  std::printf(" E =%18.12lf\n", E0 + e);
  std::fflush(stdout);
  *E = E0 + e;
}

// Runs the whole bench: it allocates the full records, expands the integrals, runs the three
// stages and frees the records again. The caller's enn is passed by value, so the energies are
// only printed.
void s4nCItest(const char* S, const char* H, const char* integrals, const char* C, const char* word, int N,
               double enn, int Nc, int No) {
  // Checked before any record is allocated.
  if (Nproc > 1) stopf("\n theory SN_%s: the test bench runs on one process only, not %d\n", word, Nproc);
  const int O = Nc + No;
  std::printf(" Nc=%d No=%d Nv=%d N=%d\n", Nc, No, N - O, N);
  std::fflush(stdout);
  const int64_t n2 = int64_t{N} * N;
  disk_alloc(rel4::kCiSnn, 16 * n2);
  disk_alloc(rel4::kCiHnn, 16 * n2);
  disk_alloc(rel4::kCiVnnnn, 16 * n2 * n2);
  s4nCIInt(rel4::kCiSnn, rel4::kCiHnn, rel4::kCiVnnnn, S, H, integrals, N);
  double E = enn;
  s4n_EHF(rel4::kCiSnn, rel4::kCiHnn, rel4::kCiVnnnn, C, &E, O, N);
  // Each stage adds the nuclear term to its own reference energy, so E must be reset or the
  // previous total would be counted again.
  E = enn;
  s4n_E2(rel4::kCiSnn, rel4::kCiHnn, rel4::kCiVnnnn, C, &E, Nc, No, N);
  E = enn;
  s4n_ECISD(rel4::kCiSnn, rel4::kCiHnn, rel4::kCiVnnnn, C, &E, Nc, No, N);
  // Records are released in the reverse order of their allocation; keep the two sequences mirrored
  // when adding one.
  disk_free(rel4::kCiVnnnn);
  disk_free(rel4::kCiHnn);
  disk_free(rel4::kCiSnn);
}

}  // namespace qv
