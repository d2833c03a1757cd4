// The second-order occupied-virtual correction and its first-order changes.
// For one occupied set c_i (energies eo) and one virtual set c_a (ev):
//   T_i = F c_i,  F_ai = c_a' T_i,  X_ia = -F_ai / (ev_a - eo_i),
//   E2 = sum X_ia F_ai,  Z_i = sum_a X_ia c_a,
//   D1 = sum_i (Z_i c_i' + c_i Z_i'),  Wo_i = 2 F Z_i,  Wv_a = 2 sum_i X_ia T_i,
//   Poo_ij = -sum_a X_ia X_ja,  Pvv_ab = sum_i X_ia X_ib,
//   Qo_j = sum_i Poo_ij c_i,  Qv_b = sum_a Pvv_ab c_a,
//   D2 = sum_j Qo_j c_j' + sum_b Qv_b c_b',  Wo += 2 G Qo,  Wv += 2 G Qv.
// The P and Q terms are the response of the non-canonical amplitude
// equations sum_b Gvv_ab X_ib - sum_j X_ja Goo_ji = -F_ai, so D2 and the
// G parts of W make E2 invariant under rotations within each set. The
// changes differentiate each line once (Goo' and Gvv' the changes of the
// blocks, the energies themselves fixed).
//
// Tests: tests/models/qm/single_process/second_order_vo_test.cpp (D1, D2, W
// against central differences of the non-canonical energy; the changes
// against central differences of the outputs; the spin assemblies against
// the same built from the non-canonical kernel).
#include "models/qm/single_process/second_order_vo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Fills a full symmetric matrix from the lower triangle stored row by row; packed_size(i) serves
// as the offset of row i, so element (2,1) comes from P[packed_size(2) + 1]. All n x n elements
// are written, so A may start as uncleared arena memory, and mv can then read whole rows without
// index tests.
void unpack(double* A, const double* P, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) A[int64_t{i} * n + j] = A[int64_t{j} * n + i] = P[packed_size(i) + j];
}

// y = alpha A x + beta y, A full symmetric n x n.
void mv(double* y, const double* A, const double* x, int n, double alpha, double beta) {
  // x and y must not overlap: y[i] is stored while later rows still have to read x.
  for (int i = 0; i < n; ++i) {
    const double* a = A + int64_t{i} * n;
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += a[j] * x[j];
    // With beta 0 the old y is not read at all, so a first call may target uncleared memory.
    // Callers build sums this way: beta 0 for the first term, beta 1 for the following ones.
    y[i] = alpha * s + (beta == 0.0 ? 0.0 : beta * y[i]);
  }
}

void axpy(double* y, const double* x, int n, double a) {
  for (int i = 0; i < n; ++i) y[i] += a * x[i];
}

// D (packed) += sum_i (a_i b_i' + b_i a_i') over cnt pairs of n-vectors,
// or only a_i b_i' (symmetric in sum) when sym is false.
void outer(double* D, const double* a, const double* b, int cnt, int n, bool sym) {
  // Just the lower triangle is formed. With sym false the upper half is dropped without a check,
  // so the total of the calls adding to D must be symmetric. One call alone need not be: in
  // changes, Qox with Co and Qo with Cxo are symmetric only together.
  for (int mu = 0; mu < n; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      double s = 0.0;
      for (int i = 0; i < cnt; ++i) {
        const double* ai = a + int64_t{i} * n;
        const double* bi = b + int64_t{i} * n;
        s += ai[mu] * bi[nu];
        if (sym) s += bi[mu] * ai[nu];
      }
      D[packed_size(mu) + nu] += s;
    }
}

// Silent when nothing was skipped. Skipped pairs are not an error for the callers: their
// amplitudes are zero and the rest of the result is still returned.
void report(int64_t skipped, const char* who) {
  if (skipped > 0)
    std::printf(" %s: %lld occupied-virtual pairs of equal orbital energies skipped\n", who,
                static_cast<long long>(skipped));
}

// The kernel quantities of one occupied and one virtual set, F and G full.
struct Base {
  // The constructor does all the work that depends on the unperturbed input; energy, outputs and
  // changes then read its results. changes can therefore run for many perturbations on one object.
  int o, v, n;
  // Borrowed pointers. The matrices, orbitals and energies must stay alive and unchanged as long
  // as the object is used, since outputs and changes still read Ff and Gf. A caller that refills
  // its F buffer has to build a new Base.
  const double *Ff, *Gf, *Co, *Cv, *eo, *ev;
  double *T, *X, *Z, *Poo, *Pvv, *Qo, *Qv;
  double* block;
  // Counted in the constructor alone, so repeated calls of changes do not raise it.
  int64_t skipped = 0;

  // Precondition: the orbitals make the occupied and virtual blocks of G diagonal, with eo and ev
  // as the diagonals. The division by energy gaps solves the amplitude equations only in that
  // case; for other orbitals canonical has to run first.
  Base(const double* F, const double* G, const double* co, const double* cv, const double* e_o, const double* e_v,
       int o_, int v_, int n_)
      : o(o_), v(v_), n(n_), Ff(F), Gf(G), Co(co), Cv(cv), eo(e_o), ev(e_v) {
    // T, Z and Qo take o n values each, Qv takes v n, and X, Poo and Pvv take o v, o o and v v.
    // The extra one keeps the request above zero when both sets are empty.
    const int64_t len =
        2 * int64_t{o} * n + int64_t{o} * v + int64_t{o} * o + int64_t{v} * v + int64_t{o} * n + int64_t{v} * n + 1;
    block = arena_alloc<double>(len);
    // Z, Qo and Qv are built up by axpy, so they have to start from zero.
    std::fill_n(block, len, 0.0);
    T = block, Z = T + int64_t{o} * n, X = Z + int64_t{o} * n, Poo = X + int64_t{o} * v;
    Pvv = Poo + int64_t{o} * o, Qo = Pvv + int64_t{v} * v, Qv = Qo + int64_t{o} * n;
    for (int i = 0; i < o; ++i) mv(T + int64_t{i} * n, Ff, Co + int64_t{i} * n, n, 1.0, 0.0);
    for (int i = 0; i < o; ++i)
      for (int a = 0; a < v; ++a) {
        // Example: F_ai = 0.2, eo = -0.5 and ev = 0.3 give d = 0.8, X = -0.25 and a contribution X
        // F = -0.05 to the energy. Only a gap of exactly zero is skipped; its zero amplitude then
        // drops the pair from everything built from X.
        const double d = ev[a] - eo[i];
        const double fai = dotseq(Cv + int64_t{a} * n, T + int64_t{i} * n, n);
        if (d == 0.0)
          X[int64_t{i} * v + a] = 0.0, ++skipped;
        else
          X[int64_t{i} * v + a] = -fai / d;
      }
    for (int i = 0; i < o; ++i)
      for (int a = 0; a < v; ++a) axpy(Z + int64_t{i} * n, Cv + int64_t{a} * n, n, X[int64_t{i} * v + a]);
    // Poo and Pvv have opposite traces, so the second-order density moves occupation from the
    // occupied to the virtual set without changing the total for orthonormal orbitals. With one
    // orbital in each set and X = -0.25, Poo = -0.0625 and Pvv = 0.0625.
    for (int i = 0; i < o; ++i)
      for (int j = 0; j < o; ++j) Poo[int64_t{i} * o + j] = -dotseq(X + int64_t{i} * v, X + int64_t{j} * v, v);
    for (int a = 0; a < v; ++a)
      for (int b = 0; b < v; ++b) {
        double s = 0.0;
        for (int i = 0; i < o; ++i) s += X[int64_t{i} * v + a] * X[int64_t{i} * v + b];
        Pvv[int64_t{a} * v + b] = s;
      }
    for (int j = 0; j < o; ++j)
      for (int i = 0; i < o; ++i) axpy(Qo + int64_t{j} * n, Co + int64_t{i} * n, n, Poo[int64_t{i} * o + j]);
    for (int b = 0; b < v; ++b)
      for (int a = 0; a < v; ++a) axpy(Qv + int64_t{b} * n, Cv + int64_t{a} * n, n, Pvv[int64_t{a} * v + b]);
  }
  ~Base() { arena_free(block); }
  // The destructor frees block, so a copy would free the same memory twice.
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // Forms F_ai again from the stored T instead of keeping it. Skipped pairs add nothing because
  // their X is zero.
  double energy() const {
    double E = 0.0;
    for (int i = 0; i < o; ++i)
      for (int a = 0; a < v; ++a) E += X[int64_t{i} * v + a] * dotseq(Cv + int64_t{a} * n, T + int64_t{i} * n, n);
    return E;
  }

  // Overwrites all four outputs. D1 and D2 are the derivatives of E2 with respect to F and G, Wo
  // and Wv those with respect to the orbital coefficients. Wo receives o rows and Wv v rows of n
  // values; anything beyond these rows is left as it was.
  void outputs(double* D1, double* D2, double* Wo, double* Wv) const {
    const int64_t np = packed_size(n);
    std::fill_n(D1, np, 0.0);
    std::fill_n(D2, np, 0.0);
    outer(D1, Z, Co, o, n, true);
    outer(D2, Qo, Co, o, n, false);
    outer(D2, Qv, Cv, v, n, false);
    for (int i = 0; i < o; ++i) {
      // This first product has beta 0 and clears the row; the G term after it adds. Swapping the
      // two lines without swapping their beta values would lose the G term.
      mv(Wo + int64_t{i} * n, Ff, Z + int64_t{i} * n, n, 2.0, 0.0);
      mv(Wo + int64_t{i} * n, Gf, Qo + int64_t{i} * n, n, 2.0, 1.0);
    }
    for (int a = 0; a < v; ++a) {
      double* w = Wv + int64_t{a} * n;
      mv(w, Gf, Qv + int64_t{a} * n, n, 2.0, 0.0);
      for (int i = 0; i < o; ++i) axpy(w, T + int64_t{i} * n, n, 2.0 * X[int64_t{i} * v + a]);
    }
  }

  // The changes for one perturbation (Fx, Gx full; Cxo, Cxv orbital changes).
  void changes(double* D1x, double* D2x, double* Wxo, double* Wxv, const double* Fx, const double* Gx,
               const double* Cxo, const double* Cxv) {
    // Product rule applied to the constructor's quantities, with a trailing x for the changes. Fx,
    // Gx, Cxo and Cxv may all be nonzero at once, as the result is linear in them. The four
    // outputs are overwritten, so summing over steps is left to the caller.
    const int64_t np = packed_size(n), on = int64_t{o} * n, vn = int64_t{v} * n;
    const int64_t len = 4 * on + 2 * vn + 2 * int64_t{o} * o + 2 * int64_t{v} * v + int64_t{o} * v + 1;
    double* w = arena_alloc<double>(len);
    // Besides the axpy sums, this clearing also sets Xx to zero for the pairs that the amplitude
    // loop passes over.
    std::fill_n(w, len, 0.0);
    double *Tx = w, *S = Tx + on, *Sv = S + on, *Zx = Sv + vn, *Goo = Zx + on, *Gvv = Goo + int64_t{o} * o;
    double *Xx = Gvv + int64_t{v} * v, *Qox = Xx + int64_t{o} * v, *Qvx = Qox + on, *Poox = Qvx + vn;
    double* Pvvx = Poox + int64_t{o} * o;
    // 1.-2. Tx, and the changes of the occupied and virtual blocks of G.
    for (int i = 0; i < o; ++i) {
      mv(Tx + int64_t{i} * n, Fx, Co + int64_t{i} * n, n, 1.0, 0.0);
      mv(Tx + int64_t{i} * n, Ff, Cxo + int64_t{i} * n, n, 1.0, 1.0);
      mv(S + int64_t{i} * n, Gx, Co + int64_t{i} * n, n, 1.0, 0.0);
      // The factor 2 pairs with the 0.5 in the block formulas below: averaging c_i' S_j and S_i'
      // c_j leaves c_i' Gx c_j + c_i' G cx_j + cx_i' G c_j, which is symmetric. With n = 1, c = 1,
      // G = 3, Gx = 0.5 and cx = 0.1, S = 0.5 + 0.6 = 1.1 and Goo = 1.1.
      mv(S + int64_t{i} * n, Gf, Cxo + int64_t{i} * n, n, 2.0, 1.0);
    }
    for (int a = 0; a < v; ++a) {
      mv(Sv + int64_t{a} * n, Gx, Cv + int64_t{a} * n, n, 1.0, 0.0);
      mv(Sv + int64_t{a} * n, Gf, Cxv + int64_t{a} * n, n, 2.0, 1.0);
    }
    for (int i = 0; i < o; ++i)
      for (int j = 0; j < o; ++j)
        Goo[int64_t{i} * o + j] = 0.5 * (dotseq(Co + int64_t{i} * n, S + int64_t{j} * n, n) +
                                         dotseq(S + int64_t{i} * n, Co + int64_t{j} * n, n));
    for (int a = 0; a < v; ++a)
      for (int b = 0; b < v; ++b)
        Gvv[int64_t{a} * v + b] = 0.5 * (dotseq(Cv + int64_t{a} * n, Sv + int64_t{b} * n, n) +
                                         dotseq(Sv + int64_t{a} * n, Cv + int64_t{b} * n, n));
    // 3. Xx from the changed amplitude equations.
    for (int i = 0; i < o; ++i)
      for (int a = 0; a < v; ++a) {
        // The unperturbed gap divides here, since the changes of G enter through the full blocks
        // Goo and Gvv, diagonal elements included. A change of an orbital energy is thus already
        // contained in r and must not be added to d as well.
        const double d = ev[a] - eo[i];
        // Xx stays zero, in line with the zero X that the constructor gave this pair.
        if (d == 0.0) continue;
        double r =
            dotseq(Cv + int64_t{a} * n, Tx + int64_t{i} * n, n) + dotseq(Cxv + int64_t{a} * n, T + int64_t{i} * n, n);
        // X is the unperturbed amplitude in both sums, so all pairs can be solved one by one in
        // any order. The occupied block enters with a minus sign and the virtual block with a plus
        // sign, as in the amplitude equations.
        for (int j = 0; j < o; ++j) r -= X[int64_t{j} * v + a] * Goo[int64_t{j} * o + i];
        for (int b = 0; b < v; ++b) r += Gvv[int64_t{a} * v + b] * X[int64_t{i} * v + b];
        Xx[int64_t{i} * v + a] = -r / d;
      }
    // 4.-5. Zx and D1x.
    for (int i = 0; i < o; ++i)
      for (int a = 0; a < v; ++a) {
        axpy(Zx + int64_t{i} * n, Cv + int64_t{a} * n, n, Xx[int64_t{i} * v + a]);
        axpy(Zx + int64_t{i} * n, Cxv + int64_t{a} * n, n, X[int64_t{i} * v + a]);
      }
    std::fill_n(D1x, np, 0.0);
    // Two symmetric sums make the product rule for Z c': first the change of Z, then the change of
    // the occupied orbitals.
    outer(D1x, Zx, Co, o, n, true);
    outer(D1x, Z, Cxo, o, n, true);
    // 7.-8. The changes of Poo, Pvv, Qo, Qv and D2x.
    for (int i = 0; i < o; ++i)
      for (int j = 0; j < o; ++j)
        Poox[int64_t{i} * o + j] =
            -(dotseq(Xx + int64_t{i} * v, X + int64_t{j} * v, v) + dotseq(X + int64_t{i} * v, Xx + int64_t{j} * v, v));
    for (int a = 0; a < v; ++a)
      for (int b = 0; b < v; ++b) {
        double s = 0.0;
        for (int i = 0; i < o; ++i)
          s += Xx[int64_t{i} * v + a] * X[int64_t{i} * v + b] + X[int64_t{i} * v + a] * Xx[int64_t{i} * v + b];
        Pvvx[int64_t{a} * v + b] = s;
      }
    // Needs both Poo from the constructor and the finished Poox: the weights and the orbitals
    // change, and each gives one term.
    for (int j = 0; j < o; ++j)
      for (int i = 0; i < o; ++i) {
        axpy(Qox + int64_t{j} * n, Co + int64_t{i} * n, n, Poox[int64_t{i} * o + j]);
        axpy(Qox + int64_t{j} * n, Cxo + int64_t{i} * n, n, Poo[int64_t{i} * o + j]);
      }
    for (int b = 0; b < v; ++b)
      for (int a = 0; a < v; ++a) {
        axpy(Qvx + int64_t{b} * n, Cv + int64_t{a} * n, n, Pvvx[int64_t{a} * v + b]);
        axpy(Qvx + int64_t{b} * n, Cxv + int64_t{a} * n, n, Pvv[int64_t{a} * v + b]);
      }
    std::fill_n(D2x, np, 0.0);
    // The four calls belong together. Each adds one triangle of a matrix that is not symmetric in
    // general, and the sum is symmetric only when the weight and orbital changes of a set are both
    // in.
    outer(D2x, Qox, Co, o, n, false);
    outer(D2x, Qo, Cxo, o, n, false);
    outer(D2x, Qvx, Cv, v, n, false);
    outer(D2x, Qv, Cxv, v, n, false);
    // 6., 9. The gradient changes.
    for (int i = 0; i < o; ++i) {
      double* wo = Wxo + int64_t{i} * n;
      // The four terms are Fx Z, F Zx, G Qox and Gx Qo. The first clears the row through beta 0,
      // the others add to it.
      mv(wo, Fx, Z + int64_t{i} * n, n, 2.0, 0.0);
      mv(wo, Ff, Zx + int64_t{i} * n, n, 2.0, 1.0);
      mv(wo, Gf, Qox + int64_t{i} * n, n, 2.0, 1.0);
      mv(wo, Gx, Qo + int64_t{i} * n, n, 2.0, 1.0);
    }
    for (int a = 0; a < v; ++a) {
      double* wv = Wxv + int64_t{a} * n;
      mv(wv, Gf, Qvx + int64_t{a} * n, n, 2.0, 0.0);
      mv(wv, Gx, Qv + int64_t{a} * n, n, 2.0, 1.0);
      for (int i = 0; i < o; ++i) {
        axpy(wv, Tx + int64_t{i} * n, n, 2.0 * X[int64_t{i} * v + a]);
        axpy(wv, T + int64_t{i} * n, n, 2.0 * Xx[int64_t{i} * v + a]);
      }
    }
    arena_free(w);
  }
};

// The canonical orbitals of each space of C (first o occupied) in G:
// U (n x n, block diagonal, row i the combination giving orbital i),
// Cc = U C, e the energies.
void canonical(double* U, double* Cc, double* e, const double* Gf, const double* C, int o, int n) {
  // The input orbitals need only span the two spaces. G is diagonalised inside each space
  // separately, so occupied and virtual orbitals never mix and E2 and the densities keep their
  // values. Either space may be empty.
  const int64_t nn = int64_t{n} * n;
  std::fill_n(U, nn, 0.0);
  double* w = arena_alloc<double>(packed_size(n) + nn + n + 1);
  double *A = w, *V = A + packed_size(n), *g = V + nn;
  for (int part = 0; part < 2; ++part) {
    const int lo = part == 0 ? 0 : o, k = part == 0 ? o : n - o;
    if (k == 0) continue;
    for (int i = 0; i < k; ++i) {
      mv(g, Gf, C + int64_t{lo + i} * n, n, 1.0, 0.0);
      // Lower triangle of the G block of this space, indexed from its own first orbital. A is
      // sized for all n orbitals, so the second space can reuse it.
      for (int j = 0; j <= i; ++j) A[packed_size(i) + j] = dotseq(C + int64_t{lo + j} * n, g, n);
    }
    jacdiag(A, V, e + lo, k, 0);
    // V is a compact k x k matrix; its rows go to the diagonal block of U that starts at lo. The
    // blocks between the spaces keep their zeros from the fill above.
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) U[int64_t{lo + i} * n + lo + j] = V[int64_t{i} * k + j];
  }
  std::fill_n(Cc, nn, 0.0);
  // The test for zero skips the off-diagonal blocks: with n = 10 and o = 4 that is 48 of the 100
  // elements.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (U[int64_t{i} * n + j] != 0.0) axpy(Cc + int64_t{i} * n, C + int64_t{j} * n, n, U[int64_t{i} * n + j]);
  arena_free(w);
}

// y_j = sum_i U_ij x_i (n orbitals): back from the canonical orbitals.
void rotate_back(double* y, const double* x, const double* U, int n) {
  // Chain rule for a gradient: with canonical orbitals U C, the derivative for orbital j of C
  // collects U_ij times that for canonical orbital i. U may be held fixed because E2 does not
  // depend on rotations within a space. y is cleared first, so it must not overlap x.
  std::fill_n(y, int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (U[int64_t{i} * n + j] != 0.0) axpy(y + int64_t{j} * n, x + int64_t{i} * n, n, U[int64_t{i} * n + j]);
}

// One step of the spin assemblies: occupied orbitals lo_o .. lo_o + o,
// virtual lo_v .. lo_v + v of one orbital set.
struct Step {
  int lo_o, o, lo_v, v;
  double fs;     // sign of Fs in F' (0: Fc alone)
  double fE;     // factor of E2 and of D1 in P1, D2 in P2
  double fsP1s;  // factor of D1 in P1s
  double fW;     // factor of Wt in W
};

// Fills s and returns the number of steps. In both cases fsP1s = fs fE, the chain rule for Fs, and
// fW = fE / 2, so W collects half the orbital derivative of E2.
int steps(Step* s, int nc, int ns, int n, int form) {
  const int nv = n - nc - ns;
  if (form != 0) {
    // Three steps: closed to virtual with Fc alone and weight 2, open to virtual with Fc + Fs,
    // closed to open with Fc - Fs. The open orbitals are thus virtual in one step and occupied in
    // another.
    s[0] = {0, nc, nc + ns, nv, 0.0, 2.0, 0.0, 1.0};
    s[1] = {nc, ns, nc + ns, nv, 1.0, 1.0, 1.0, 0.5};
    s[2] = {0, nc, nc, ns, -1.0, 1.0, -1.0, 0.5};
    return 3;
  }
  // Two steps, one per spin: closed and open orbitals are occupied with Fc + Fs, then closed ones
  // alone with Fc - Fs. A closed-virtual element of 0.2 in Fc and 0.1 in Fs enters as 0.3^2 +
  // 0.1^2 = 0.10 here, but as 2 x 0.2^2 = 0.08 in the three-step form.
  s[0] = {0, nc + ns, nc + ns, nv, 1.0, 1.0, 1.0, 0.5};
  s[1] = {0, nc, nc, n - nc, -1.0, 1.0, -1.0, 0.5};
  return 2;
}

}  // namespace

void qm_E2vo1_1p(double* E2, double* D1, double* D2, double* Wo, double* Wv, const double* F, const double* G,
                 const double* Co, const double* Cv, const double* eo, const double* ev, int o, int v, int n) {
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(2 * nn + 1);
  unpack(w, F, n);
  unpack(w + nn, G, n);
  {
    // The braces end b, and so free its block, before w is freed. The arena blocks are then
    // released in reverse order of allocation, and b never outlives the matrices it points to.
    Base b(w, w + nn, Co, Cv, eo, ev, o, v, n);
    *E2 = b.energy();
    b.outputs(D1, D2, Wo, Wv);
    report(b.skipped, "qm_E2vo1_1p");
  }
  arena_free(w);
}

// E2 is set, but P1, P1s, P2 and W are added to, so the caller has to initialise them. G and the
// orbitals are common to all steps; what differs is the F matrix, the orbital ranges and the
// weights.
void qm_E2vo_1p(double* E2, double* P1, double* P1s, double* P2, double* W, const double* Fc, const double* Fs,
                const double* G, const double* C, const double* e, int nc, int ns, int n, int form) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* w = arena_alloc<double>(2 * np + 3 * nn + 1);
  double *D1 = w, *D2 = D1 + np, *Wt = D2 + np, *Ff = Wt + nn, *Gf = Ff + nn;
  unpack(Gf, G, n);
  Step s[3];
  const int ns_ = steps(s, nc, ns, n, form);
  int64_t skipped = 0;
  *E2 = 0.0;
  for (int t = 0; t < ns_; ++t) {
    const Step& st = s[t];
    // With no open orbitals the three-step form does its first step only, and P1s is left
    // untouched.
    if (st.o == 0 || st.v == 0) continue;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        // Fs is read even in a step with fs = 0, so it has to be a valid array in both forms.
        const int64_t k = packed_size(i) + j;
        Ff[int64_t{i} * n + j] = Ff[int64_t{j} * n + i] = Fc[k] + st.fs * Fs[k];
      }
    // outputs writes just the rows of this step's two sets. In the three-step form one set is left
    // out each time, and without the clearing its rows would add values of an earlier step to W
    // again.
    std::fill_n(Wt, nn, 0.0);
    Base b(Ff, Gf, C + int64_t{st.lo_o} * n, C + int64_t{st.lo_v} * n, e + st.lo_o, e + st.lo_v, st.o, st.v, n);
    *E2 += st.fE * b.energy();
    b.outputs(D1, D2, Wt + int64_t{st.lo_o} * n, Wt + int64_t{st.lo_v} * n);
    // Summed over the steps: in the two-step form a closed-virtual pair with equal energies counts
    // twice, once per spin.
    skipped += b.skipped;
    for (int64_t k = 0; k < np; ++k) {
      P1[k] += st.fE * D1[k];
      P2[k] += st.fE * D2[k];
      if (st.fsP1s != 0.0) P1s[k] += st.fsP1s * D1[k];
    }
    for (int64_t k = 0; k < nn; ++k) W[k] += st.fW * Wt[k];
  }
  report(skipped, "qm_E2vo_1p");
  arena_free(w);
}

// Version for orbitals that do not diagonalise G. It runs the kernel on canonical orbitals; E2, D1
// and D2 can be returned as they are, since they do not depend on the choice within each space,
// and only W refers to individual orbitals and needs rotate_back.
void qm_E2vo1B_1p(double* E2, double* D1, double* D2, double* W, const double* F, const double* G, const double* C,
                  int o, int n) {
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(5 * nn + n + 1);
  double *Ff = w, *Gf = Ff + nn, *U = Gf + nn, *Cc = U + nn, *Wc = Cc + nn, *e = Wc + nn;
  unpack(Ff, F, n);
  unpack(Gf, G, n);
  canonical(U, Cc, e, Gf, C, o, n);
  {
    Base b(Ff, Gf, Cc, Cc + int64_t{o} * n, e, e + o, o, n - o, n);
    *E2 = b.energy();
    // The two ranges cover all n rows of Wc, so it needs no clearing.
    b.outputs(D1, D2, Wc, Wc + int64_t{o} * n);
    report(b.skipped, "qm_E2vo1B_1p");
  }
  rotate_back(W, Wc, U, n);
  arena_free(w);
}

void qm_E2vo1x_1p(double* D1x, double* D2x, double* Wxo, double* Wxv, const double* Fx, const double* Gx,
                  const double* Cxo, const double* Cxv, const double* F, const double* G, const double* Co,
                  const double* Cv, const double* eo, const double* ev, int o, int v, int n, int K) {
  // Nothing is written for K <= 0. For larger K the density and gradient outputs are overwritten,
  // set by set.
  if (K <= 0) return;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* w = arena_alloc<double>(4 * nn + 1);
  double *Ff = w, *Gf = Ff + nn, *Fxf = Gf + nn, *Gxf = Fxf + nn;
  unpack(Ff, F, n);
  unpack(Gf, G, n);
  {
    // Built once for all K perturbations, as it depends on the unperturbed input alone.
    Base b(Ff, Gf, Co, Cv, eo, ev, o, v, n);
    for (int k = 0; k < K; ++k) {
      unpack(Fxf, Fx + k * np, n);
      unpack(Gxf, Gx + k * np, n);
      // Orbital changes and gradients of successive perturbations lie n x n values apart, although
      // only the first o n or v n values of each set are used.
      b.changes(D1x + k * np, D2x + k * np, Wxo + k * nn, Wxv + k * nn, Fxf, Gxf, Cxo + k * nn, Cxv + k * nn);
    }
    report(b.skipped, "qm_E2vo1x_1p");
  }
  arena_free(w);
}

void qm_E2vox_1p(double* P1x, double* P1sx, double* P2x, double* Wx, const double* Fcx, const double* Fsx,
                 const double* Gx, const double* Cx, const double* Fc, const double* Fs, const double* G,
                 const double* C, const double* e, int nc, int ns, int n, int K, int form) {
  // Same steps and weights as qm_E2vo_1p, so the results are the changes of that function's
  // outputs. Here too the outputs are added to and must be initialised by the caller.
  if (K <= 0) return;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  double* w = arena_alloc<double>(5 * nn + 2 * np + 1);
  double *Ff = w, *Gf = Ff + nn, *Fxf = Gf + nn, *Gxf = Fxf + nn, *Wt = Gxf + nn, *D1 = Wt + nn, *D2 = D1 + np;
  unpack(Gf, G, n);
  Step s[3];
  const int ns_ = steps(s, nc, ns, n, form);
  int64_t skipped = 0;
  // The steps form the outer loop so that Base is built once per step and serves all K
  // perturbations.
  for (int t = 0; t < ns_; ++t) {
    const Step& st = s[t];
    if (st.o == 0 || st.v == 0) continue;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int64_t k = packed_size(i) + j;
        Ff[int64_t{i} * n + j] = Ff[int64_t{j} * n + i] = Fc[k] + st.fs * Fs[k];
      }
    Base b(Ff, Gf, C + int64_t{st.lo_o} * n, C + int64_t{st.lo_v} * n, e + st.lo_o, e + st.lo_v, st.o, st.v, n);
    skipped += b.skipped;
    for (int k = 0; k < K; ++k) {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          const int64_t q = k * np + packed_size(i) + j;
          // Fcx and Fsx must be combined with the same sign as Fc and Fs, or the change would
          // belong to another F matrix.
          Fxf[int64_t{i} * n + j] = Fxf[int64_t{j} * n + i] = Fcx[q] + st.fs * Fsx[q];
        }
      unpack(Gxf, Gx + k * np, n);
      // Cleared for each perturbation, because changes leaves the rows outside the step's two sets
      // alone while the sum below runs over all of Wt.
      std::fill_n(Wt, nn, 0.0);
      const double* cx = Cx + k * nn;
      b.changes(D1, D2, Wt + int64_t{st.lo_o} * n, Wt + int64_t{st.lo_v} * n, Fxf, Gxf, cx + int64_t{st.lo_o} * n,
                cx + int64_t{st.lo_v} * n);
      for (int64_t q = 0; q < np; ++q) {
        P1x[k * np + q] += st.fE * D1[q];
        P2x[k * np + q] += st.fE * D2[q];
        if (st.fsP1s != 0.0) P1sx[k * np + q] += st.fsP1s * D1[q];
      }
      for (int64_t q = 0; q < nn; ++q) Wx[k * nn + q] += st.fW * Wt[q];
    }
  }
  report(skipped, "qm_E2vox_1p");
  arena_free(w);
}

void qm_E2vo1xB_1p(double* D1x, double* D2x, double* Wx, const double* Fx, const double* Gx, const double* Cx,
                   const double* F, const double* G, const double* C, int o, int n) {
  const int64_t nn = int64_t{n} * n;
  double* w = arena_alloc<double>(8 * nn + n + 1);
  double *Ff = w, *Gf = Ff + nn, *Fxf = Gf + nn, *Gxf = Fxf + nn, *U = Gxf + nn, *Cc = U + nn, *Cxc = Cc + nn;
  double *Wc = Cxc + nn, *e = Wc + nn;
  unpack(Ff, F, n);
  unpack(Gf, G, n);
  unpack(Fxf, Fx, n);
  unpack(Gxf, Gx, n);
  canonical(U, Cc, e, Gf, C, o, n);
  std::fill_n(Cxc, nn, 0.0);
  // The orbital changes go to the canonical frame with the unperturbed U. No change of U is
  // needed: the perturbed G blocks may become non-diagonal, and changes treats them in full
  // through Goo and Gvv.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (U[int64_t{i} * n + j] != 0.0) axpy(Cxc + int64_t{i} * n, Cx + int64_t{j} * n, n, U[int64_t{i} * n + j]);
  std::fill_n(Wc, nn, 0.0);
  {
    Base b(Ff, Gf, Cc, Cc + int64_t{o} * n, e, e + o, o, n - o, n);
    b.changes(D1x, D2x, Wc, Wc + int64_t{o} * n, Fxf, Gxf, Cxc, Cxc + int64_t{o} * n);
    report(b.skipped, "qm_E2vo1xB_1p");
  }
  rotate_back(Wx, Wc, U, n);
  arena_free(w);
}

// Central differences of the non-canonical kernel: the quotient
// (X(+h) - X(-h)) 2^15 at h = 2^-16 (exact in binary).
void qm_E2vo1B_test_1p(const double* F, const double* G, const double* C, int o, int n) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  // q = 1 / (2 h), so multiplying by it is the division of a central difference.
  const double h = 0x1p-16, q = 0x1p15;
  double* w = arena_alloc<double>(6 * np + 4 * nn + 1);
  double *D1 = w, *D2 = D1 + np, *d1 = D2 + np, *d2 = d1 + np, *Fc = d2 + np, *Gc = Fc + np, *W = Gc + np;
  double *Wn = W + nn, *Cc = Wn + nn;
  std::copy_n(F, np, Fc);
  std::copy_n(G, np, Gc);
  std::copy_n(C, nn, Cc);
  double E2 = 0.0;
  qm_E2vo1B_1p(&E2, D1, D2, W, Fc, Gc, Cc, o, n);
  // Writes to d1, d2 and Wn, which keeps the analytic D1, D2 and W intact for the comparison. It
  // reads the work copies Fc, Gc and Cc that diff modifies.
  auto energy = [&]() {
    double e = 0.0;
    qm_E2vo1B_1p(&e, d1, d2, Wn, Fc, Gc, Cc, o, n);
    return e;
  };
  // Puts the stored value back instead of adding h again, so no rounding builds up over the
  // elements. Each call costs two kernel runs: for n = 10 there are 55 + 55 + 100 elements, hence
  // 420 runs.
  auto diff = [&](double* x) {
    const double x0 = *x;
    *x = x0 + h;
    const double ep = energy();
    *x = x0 - h;
    const double em = energy();
    *x = x0;
    return (ep - em) * q;
  };
  std::printf("E2 = %12.8lf\n", E2);
  for (int pass = 0; pass < 2; ++pass) {
    double* M = pass == 0 ? Fc : Gc;
    const double* A = pass == 0 ? D1 : D2;
    const char tag = pass == 0 ? 'P' : 'D';
    std::printf("%c:\n", tag);
    prmat(A, n, 0, 6);
    double big = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int64_t k = packed_size(i) + j;
        // One packed off-diagonal element stands for both (i,j) and (j,i), so moving it changes
        // the energy by twice the density element; the factor 0.5 takes that out.
        const double num = diff(M + k) * (i == j ? 1.0 : 0.5);
        big = std::max(big, std::fabs(A[k] - num));
        std::printf("%c(%2d,%2d) = %15.12lf (%15.12lf)\n", tag, j + 1, i + 1, A[k], A[k] - num);
      }
    std::printf("max=%5.0e\n", big);
  }
  std::printf("U:\n");
  prmat(W, n, n, 6);
  double big = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int64_t k = int64_t{j} * n + i;
      // Coefficients are moved one at a time without orthonormalising again, so W is compared as a
      // plain derivative with respect to C.
      const double num = diff(Cc + k);
      big = std::max(big, std::fabs(W[k] - num));
      std::printf("U(%2d,%2d) = %15.12lf (%15.12lf)\n", i + 1, j + 1, W[k], W[k] - num);
    }
  std::printf("max=%5.0e\n", big);
  arena_free(w);
}

void qm_E2vo1xB_test_1p(const double* F, const double* G, const double* C, int o, int n) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const double h = 0x1p-16, q = 0x1p15;
  double* w = arena_alloc<double>(12 * np + 8 * nn + 1);
  double *Fc = w, *Gc = Fc + np, *Fx = Gc + np, *Gx = Fx + np, *D1x = Gx + np, *D2x = D1x + np, *D1n = D2x + np;
  double *D2n = D1n + np, *a1 = D2n + np, *a2 = a1 + np, *b1 = a2 + np, *b2 = b1 + np;
  double *Cc = b2 + np, *Cx = Cc + nn, *Wx = Cx + nn, *Wn = Wx + nn, *Wa = Wn + nn, *Wb = Wa + nn;
  std::copy_n(F, np, Fc);
  std::copy_n(G, np, Gc);
  std::copy_n(C, nn, Cc);
  double e = 0.0;
  // Compares one unit perturbation, already set in Fx, Gx or Cx by the caller, with the central
  // difference in the matching element x of Fc, Gc or Cc. x and the seeded element must be the
  // same one. The results are printed; no pass or fail is returned.
  auto check = [&](double* x, int i, int j) {
    qm_E2vo1xB_1p(D1x, D2x, Wx, Fx, Gx, Cx, Fc, Gc, Cc, o, n);
    const double x0 = *x;
    *x = x0 + h;
    qm_E2vo1B_1p(&e, a1, a2, Wa, Fc, Gc, Cc, o, n);
    *x = x0 - h;
    qm_E2vo1B_1p(&e, b1, b2, Wb, Fc, Gc, Cc, o, n);
    *x = x0;
    double m1 = 0.0, m2 = 0.0, mw = 0.0;
    for (int64_t k = 0; k < np; ++k) {
      D1n[k] = (a1[k] - b1[k]) * q, D2n[k] = (a2[k] - b2[k]) * q;
      m1 = std::max(m1, std::fabs(D1x[k] - D1n[k]));
      m2 = std::max(m2, std::fabs(D2x[k] - D2n[k]));
    }
    for (int64_t k = 0; k < nn; ++k) Wn[k] = (Wa[k] - Wb[k]) * q;
    std::printf("ij=%2d,%2d:\n", i + 1, j + 1);
    std::printf("P: max=%5.0e\n", m1);
    prmat(D1x, n, 0, 6);
    prmat(D1n, n, 0, 6);
    std::printf("D: max=%5.0e\n", m2);
    prmat(D2x, n, 0, 6);
    prmat(D2n, n, 0, 6);
    for (int64_t k = 0; k < nn; ++k) mw = std::max(mw, std::fabs(Wx[k] - Wn[k]));
    std::printf("U: max=%5.0e\n", mw);
    prmat(Wx, n, n, 6);
    std::printf("\n");
    prmat(Wn, n, n, 6);
    std::printf("\n");
    // Wn turns from the numerical result into the difference, so this has to follow the maximum
    // and the print of Wn.
    for (int64_t k = 0; k < nn; ++k) Wn[k] = Wx[k] - Wn[k];
    prmat(Wn, n, n, 6);
  };
  // Gx lies directly behind Fx, so this clears both.
  std::fill_n(Fx, 2 * np, 0.0);
  std::fill_n(Cx, nn, 0.0);
  for (int pass = 0; pass < 2; ++pass) {
    double* M = pass == 0 ? Fc : Gc;
    double* X = pass == 0 ? Fx : Gx;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int64_t k = packed_size(i) + j;
        // No factor 0.5 is needed here: a packed 1 unpacks to both symmetric elements, just as the
        // numerical step moves both. The element is reset after the check so that the next one is
        // again a single perturbation.
        X[k] = 1.0;
        check(M + k, j, i);
        X[k] = 0.0;
      }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int64_t k = int64_t{j} * n + i;
      Cx[k] = 1.0;
      check(Cc + k, i, j);
      Cx[k] = 0.0;
    }
  arena_free(w);
}

}  // namespace qv
