// Polarised MBF blocks, their functional and optimiser.
//
// The set B (N x M) is block-diagonal by atom; E = E(B^T F B, B^T S B)
// (mbf_Eo, or mbf_Eco with the core flag), so dE/dB = 2 F B D + 2 S B Wn
// read on each atom's rows and functions, and along a direction Y the
// change 2 (S Y Wn + S B dWn + F Y D + F B dD). A parameter step turns
// each block, C_a <- C_a R_a(x); at x = 0 the gradient is C^T G over the
// parameter places and the Hessian column of e_j is clg(G_j) plus the
// curvature -(K Q_s + Q_s K)/2, Q_s = Q + Q^T, Q = C^T G over the set
// columns. The difference of gradients along e_i also holds the
// commutator term G . C [K_i, K_j] / 2 of two successive turns (zero
// unless the core and occupied functions enter apart), antisymmetric in
// i, j: the check compares the symmetrised Hessians. Products go through
// the dense B (N x M): the sets are small.
// Tested in tests/molbf/polarised_blocks_test.cpp.
#include "molbf/polarised_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/orbital_energy.hpp"
#include "molbf/subspace_projection.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

// Each Hessian direction needs its own direction table and product table, so mpbf_opt holds 1 + 2
// * 16 = 33 sets of blocks. A larger batch means fewer calls of mpbf_E but more memory.
constexpr int kBatch = 16;
constexpr double kTrust = 0.03125;       // largest step component
constexpr double kZeroPrint = 1e-10;     // energy changes printed as 0
// A power of two, so adding and dividing by it costs no extra rounding. mpbf_E_test writes the
// reciprocals out as 0.5 * 65536 and 32768, and they must change together with this value.
constexpr double kStep = 1.0 / 65536.0;  // the check's displacement

// Where atom a's rows and set columns are.
struct Layout {
  // Running sums with natoms + 1 entries: entry a is where atom a starts, and the last entry is
  // the total.
  std::vector<int64_t> row, core, occ;
  int N = 0, Nc = 0, No = 0;
  Layout(const int32_t* m, const int32_t* Nc_a, const int32_t* No_a, int natoms)
      : row(natoms + 1), core(natoms + 1), occ(natoms + 1) {
    for (int a = 0; a < natoms; ++a) {
      row[a + 1] = row[a] + m[a];
      core[a + 1] = core[a] + Nc_a[a];
      occ[a + 1] = occ[a] + No_a[a];
    }
    N = static_cast<int>(row[natoms]), Nc = static_cast<int>(core[natoms]), No = static_cast<int>(occ[natoms]);
  }
  int M() const { return Nc + No; }
  // Set column of block column j of atom a (j < h_a).
  int64_t column(int a, int j, const int32_t* Nc_a) const {
    // The core functions of all atoms come before the first occupied one, so one atom's columns
    // are not contiguous. With Nc_a = 1, 1 and No_a = 2, 1 the first atom has columns 0, 2, 3 and
    // the second 1, 4.
    return j < Nc_a[a] ? core[a] + j : Nc + occ[a] + (j - Nc_a[a]);
  }
};

// The dense N x M set of the blocks.
Block dense_set(double* const* C, const Layout& s, const int32_t* m, const int32_t* Nc, const int32_t* No,
                int natoms) {
  // The extra element keeps data() pointing at storage when the set is empty. Rows belonging to
  // other atoms stay zero, which is what makes the set block-diagonal.
  Block B(static_cast<size_t>(s.N) * s.M() + 1, 0.0);
  for (int a = 0; a < natoms; ++a)
    for (int j = 0; j < Nc[a] + No[a]; ++j) {
      const int64_t f = s.column(a, j, Nc);
      for (int i = 0; i < m[a]; ++i) B[f * s.N + s.row[a] + i] = C[a][int64_t{j} * m[a] + i];
    }
  return B;
}

// K_a of atom a from its parameters at x (advanced past them).
Block antisymmetric(const double*& x, int m, int Nc, int No, int core) {
  const int h = Nc + No;
  // The parameters fill K column by column, complement rows first. For m = 4, Nc = No = 1 (h = 2),
  // x0 to x3 go to K(2,0), K(3,0), K(2,1), K(3,1), and with core x4 goes to K(1,0). Each has its
  // negative mirrored. Pairs within one group get no parameter. mpbf_clg and mpbf_cly write their
  // results in this same order, so the three must change together.
  Block K(static_cast<size_t>(m) * m + 1, 0.0);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < m - h; ++i) {
      const double v = *x++;
      K[(h + i) + int64_t{m} * j] = v;
      K[j + int64_t{m} * (h + i)] = -v;
    }
  if (core != 0)
    for (int j = 0; j < Nc; ++j)
      for (int i = 0; i < No; ++i) {
        const double v = *x++;
        K[(Nc + i) + int64_t{m} * j] = v;
        K[j + int64_t{m} * (Nc + i)] = -v;
      }
  return K;
}

void print_row(const double* x, int n) { prmat(x, 1, -n, 0); }

}  // namespace

// The atoms share one allocation, so only the block as a whole has a lifetime, that of the arena;
// a single table[a] can't be released. With counts 2 and 3, kind 1 gives 4 + 9 = 13 doubles with
// table[1] at offset 4, and kind -1 gives 5.
int64_t mbf_cnmem(double** table, const int32_t* counts, int natoms, int kind) {
  int64_t total = 0;
  auto size = [&](int a) -> int64_t {
    const int64_t k = counts[a];
    return kind == 1 ? k * k : kind == -1 ? k : packed_size(k);
  };
  for (int a = 0; a < natoms; ++a) total += size(a);
  double* data = arena_alloc<double>(total > 0 ? total : 1);
  for (int64_t i = 0; i < total; ++i) data[i] = 0.0;
  int64_t at = 0;
  for (int a = 0; a < natoms; ++a) {
    table[a] = data + at;
    at += size(a);
  }
  // Without atoms the loop sets no entry, so the first one still receives the one-element block. A
  // table that isn't null therefore needs room for one pointer even then.
  if (natoms < 1 && table != nullptr) table[0] = data;
  return total;
}

int mpbf_nf(const int32_t* counts, int natoms) {
  int sum = 0;
  for (int a = 0; a < natoms; ++a) sum += counts[a];
  return sum;
}

// The count must equal what antisymmetric consumes. For m = 5, Nc = 1, No = 2 it is (5 - 3) * 3 =
// 6, and the core flag adds 2 * 1 for a total of 8.
int64_t mpbf_nx(const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int core) {
  int64_t nx = 0;
  for (int a = 0; a < natoms; ++a) {
    const int64_t h = Nc[a] + No[a];
    nx += (m[a] - h) * h;
    if (core != 0) nx += int64_t{No[a]} * Nc[a];
  }
  return nx;
}

void mpbf_clx(const double* x, double* const* Cout, double* const* Cin, const int32_t* m, const int32_t* Nc,
              const int32_t* No, int natoms, int core, int mode) {
  for (int a = 0; a < natoms; ++a) {
    const int ma = m[a];
    if (ma <= 0) continue;
    // The call moves x past this atom's parameters, so the atoms must be visited in order. An atom
    // without basis functions has no parameters, and skipping it leaves x in place.
    Block R = antisymmetric(x, ma, Nc[a], No[a], core);
    if (mode >= 0) {
      Block K(R);
      // K is a separate copy because R is both the addend and the result here: R becomes K + K K /
      // 2, and the loop below adds the unit matrix.
      if (mode > 0) mulmm(K.data(), K.data(), R.data(), ma, ma, ma, 0.5, 1.0, kStoreFull, kStoreFull, kStoreFull);
      for (int i = 0; i < ma; ++i) R[i + int64_t{ma} * i] += 1.0;
      // For antisymmetric K the product R^T R is 1 + K^4 / 4, so Gram-Schmidt alters R only in
      // fourth order and the second-order terms that the Hessian relies on survive. A single pair
      // turned by 0.1 has squared length 0.995^2 + 0.1^2 = 1.000025 before it.
      if (mode > 0) orthv(nullptr, R.data(), ma, ma, 0.0);
    }
    // The product goes to a temporary because Cin and Cout may be the same blocks, as in the step
    // of mpbf_opt; writing directly would overwrite vectors still to be read.
    Block T(static_cast<size_t>(ma) * ma + 1);
    mulmm(Cin[a], R.data(), T.data(), ma, ma, ma, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    std::copy(T.begin(), T.begin() + int64_t{ma} * ma, Cout[a]);
  }
}

// Results are added to g, so callers clear it first. Only the set columns of G are read, since the
// functional does not depend on the complement vectors.
void mpbf_clg(double* g, double* const* G, double* const* C, const int32_t* m, const int32_t* Nc, const int32_t* No,
              int natoms, int core) {
  auto dot = [](const double* u, const double* v, int n) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += u[k] * v[k];
    return s;
  };
  for (int a = 0; a < natoms; ++a) {
    const int ma = m[a], h = Nc[a] + No[a];
    const double* Ca = C[a];
    const double* Ga = G[a];
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < ma - h; ++i) *g++ += dot(Ca + int64_t{h + i} * ma, Ga + int64_t{j} * ma, ma);
    // A core-occupied parameter moves two set functions at once: core vector j along the occupied
    // vector, and the occupied vector along minus core vector j. Hence the difference of two
    // products. A complement pair has only the first product, because the complement carries no
    // gradient.
    if (core != 0)
      for (int j = 0; j < Nc[a]; ++j)
        for (int i = 0; i < No[a]; ++i)
          *g++ += dot(Ca + int64_t{Nc[a] + i} * ma, Ga + int64_t{j} * ma, ma) -
                  dot(Ga + int64_t{Nc[a] + i} * ma, Ca + int64_t{j} * ma, ma);
  }
}

// This term does not vanish at the minimum: a zero gradient removes the complement-set elements of
// Q, but those between set functions can remain. Leaving it out would give a wrong Hessian even at
// convergence.
void mpbf_cly(double* h, const double* x, double* const* G, double* const* C, const int32_t* m, const int32_t* Nc,
              const int32_t* No, int natoms, int core) {
  for (int a = 0; a < natoms; ++a) {
    const int ma = m[a], ha = Nc[a] + No[a];
    if (ma <= 0) continue;
    const Block K = antisymmetric(x, ma, Nc[a], No[a], core);
    Block Qs(static_cast<size_t>(ma) * ma + 1, 0.0), P(Qs);
    // Only set columns have a gradient, so j stops at ha while i runs over the whole block. Adding
    // each product at (i, j) and (j, i) builds Q + Q^T directly, with the diagonal counted twice
    // as it should be.
    for (int j = 0; j < ha; ++j)
      for (int i = 0; i < ma; ++i) {
        double s = 0.0;
        for (int k = 0; k < ma; ++k) s += C[a][int64_t{i} * ma + k] * G[a][int64_t{j} * ma + k];
        Qs[i + int64_t{ma} * j] += s;
        Qs[j + int64_t{ma} * i] += s;
      }
    // The first product overwrites P (factor 0) and the second adds to it (factor 1), so their
    // order matters.
    mulmm(K.data(), Qs.data(), P.data(), ma, ma, ma, -0.5, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Qs.data(), K.data(), P.data(), ma, ma, ma, -0.5, 1.0, kStoreFull, kStoreFull, kStoreFull);
    for (int j = 0; j < ha; ++j)
      for (int i = 0; i < ma - ha; ++i) *h++ += P[(ha + i) + int64_t{ma} * j];
    if (core != 0)
      for (int j = 0; j < Nc[a]; ++j)
        for (int i = 0; i < No[a]; ++i) *h++ += P[(Nc[a] + i) + int64_t{ma} * j];
  }
}

// Only the lower triangle is formed, as F is symmetric. D, S and F all reach the energy routines
// in this packed form.
void mpbf_CnoFnnCno(double* out, const double* F, double* const* C, double* const* Y, const int32_t* m,
                    const int32_t* Nc, const int32_t* No, int natoms) {
  const Layout s(m, Nc, No, natoms);
  const int N = s.N, M = s.M();
  const Block B = dense_set(C, s, m, Nc, No, natoms);
  Block T(static_cast<size_t>(N) * M + 1, 0.0);
  mulmm(F, B.data(), T.data(), N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (Y == nullptr) {
    mulmm(B.data(), T.data(), out, M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    return;
  }
  const Block Yd = dense_set(Y, s, m, Nc, No, natoms);
  Block W(static_cast<size_t>(M) * M + 1, 0.0);
  mulmm(Yd.data(), T.data(), W.data(), M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  // With F symmetric, C^T F Y is the transpose of Y^T F C, so one product W and its transpose give
  // both terms. A diagonal element becomes 2 W(i, i).
  for (int i = 0; i < M; ++i)
    for (int j = 0; j <= i; ++j) out[packed_index(i, j)] = W[i + int64_t{M} * j] + W[j + int64_t{M} * i];
}

// Adds to out, so several terms can be gathered in the same blocks. The complement columns are
// left untouched.
void mpbf_FnnCnoDoo(const double* D, const double* F, double* const* C, double* const* out, const int32_t* m,
                    const int32_t* Nc, const int32_t* No, int natoms) {
  const Layout s(m, Nc, No, natoms);
  const int N = s.N, M = s.M();
  const Block B = dense_set(C, s, m, Nc, No, natoms);
  Block T(static_cast<size_t>(N) * M + 1, 0.0), W(T);
  mulmm(F, B.data(), T.data(), N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  // The factor 2 is that of dE/dB for a symmetric matrix, so callers pass D and Wn without it.
  mulmm(T.data(), D, W.data(), N, M, M, 2.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  for (int a = 0; a < natoms; ++a)
    for (int j = 0; j < Nc[a] + No[a]; ++j) {
      const int64_t f = s.column(a, j, Nc);
      // Only the atom's own rows are taken. The product also has values on other atoms' rows, but
      // the blocks have no freedom there.
      for (int i = 0; i < m[a]; ++i) out[a][int64_t{j} * m[a] + i] += W[f * N + s.row[a] + i];
    }
}

void mpbf_cdiag(double* const* C, double* const* eps, const double* Fa, const double* Fb, const int32_t* m,
                const int32_t* Nc, const int32_t* No, int natoms, int core) {
  const Layout s(m, Nc, No, natoms);
  for (int a = 0; a < natoms; ++a) {
    const int ma = m[a];
    if (ma <= 0) continue;
    Block A(static_cast<size_t>(ma) * ma);
    for (int i = 0; i < ma; ++i)
      for (int j = 0; j < ma; ++j) {
        const int64_t p = packed_index(s.row[a] + i, s.row[a] + j);
        // Without Fb the average of Fa with itself is Fa, so the restricted case needs no branch.
        A[i + int64_t{ma} * j] = 0.5 * (Fa[p] + (Fb != nullptr ? Fb[p] : Fa[p]));
      }
    // For Nc = 1, No = 2, m = 5 the bounds are 0, 1, 3, 5 with the core flag and 0, 3, 3, 5
    // without it, where the empty middle group is skipped. Without the flag core and occupied
    // vectors mix, and a vector's place among the first h_a follows from its root alone.
    const int bounds[4] = {0, core != 0 ? Nc[a] : Nc[a] + No[a], Nc[a] + No[a], ma};
    for (int gi = 0; gi < 3; ++gi) {
      const int g0 = bounds[gi], g1 = bounds[gi + 1], k = g1 - g0;
      if (k <= 0) continue;
      double* V = C[a] + int64_t{g0} * ma;
      Block P(static_cast<size_t>(packed_size(k)) + 1);
      for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) {
          double sum = 0.0;
          for (int p = 0; p < ma; ++p)
            for (int q = 0; q < ma; ++q) sum += V[int64_t{i} * ma + p] * A[p + int64_t{ma} * q] * V[int64_t{j} * ma + q];
          P[packed_index(i, j)] = sum;
        }
      // The vectors are turned only within their group, so the space each group spans is kept. P
      // has to be complete before this call, since it is built from the vectors that are changed
      // here.
      jacdiag(P.data(), V, eps[a] + g0, k, ma);
    }
  }
}

void mpbf_E(double* E, double* const* G, double* const* const* Gk, double* const* C, double* const* const* Yk,
            const double* Fa, const double* Fb, const double* S, const double* wa, const double* wb,
            const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int na, int nb, int count,
            int unrestricted, int core) {
  // Only the master reads the blocks and per-atom counts here. The other processes need just the
  // two totals to size their buffers, while count, unrestricted, core, na and nb must already
  // agree everywhere.
  int32_t dims[2] = {0, 0};
  if (master) dims[0] = mpbf_nf(Nc, natoms), dims[1] = mpbf_nf(No, natoms);
  mpi_message(dims, 2, kMsgInt32, 0, 'b');
  const int M = dims[0] + dims[1];
  const int64_t mp = packed_size(M);
  const int spins = unrestricted != 0 ? 2 : 1;
  // Direction k of spin sp sits at (sp * count + k) * mp in dF and dD, so with count = 16
  // direction 2 of the second spin is item 18. The overlap is common to both spins, so dS has no
  // spin index.
  Block SB(mp + 1, 0.0), FB(spins * mp + 1, 0.0), dS(count * mp + 1, 0.0), dF(spins * count * mp + 1, 0.0);
  if (master) {
    mpbf_CnoFnnCno(SB.data(), S, C, nullptr, m, Nc, No, natoms);
    for (int sp = 0; sp < spins; ++sp) mpbf_CnoFnnCno(FB.data() + sp * mp, sp == 0 ? Fa : Fb, C, nullptr, m, Nc, No, natoms);
    for (int k = 0; k < count; ++k) {
      mpbf_CnoFnnCno(dS.data() + k * mp, S, C, Yk[k], m, Nc, No, natoms);
      for (int sp = 0; sp < spins; ++sp)
        mpbf_CnoFnnCno(dF.data() + (sp * count + k) * mp, sp == 0 ? Fa : Fb, C, Yk[k], m, Nc, No, natoms);
    }
  }
  Block D(spins * mp + 1, 0.0), dD(spins * count * mp + 1, 0.0), Wn(mp + 1, 0.0), dWn(count * mp + 1, 0.0),
      W1(mp + 1, 0.0), dW1(count * mp + 1, 0.0);
  double total = 0.0;
  for (int sp = 0; sp < spins; ++sp) {
    double Es = 0.0;
    const double* w = sp == 0 ? wa : wb;
    // A restricted run makes one pass with both electron counts; an unrestricted one makes a pass
    // per spin, each with its own count and zero for the other.
    const int ka = spins == 2 ? (sp == 0 ? na : nb) : na, kb = spins == 2 ? 0 : nb;
    double* Ds = D.data() + sp * mp;
    double* dDs = dD.data() + sp * count * mp;
    if (core != 0)
      mbf_Eco(&Es, Ds, W1.data(), dDs, dW1.data(), w, FB.data() + sp * mp, SB.data(), dF.data() + sp * count * mp,
              dS.data(), dims[0], dims[1], ka, kb, count);
    else
      mbf_Eo(&Es, Ds, W1.data(), dDs, dW1.data(), w, FB.data() + sp * mp, SB.data(), dF.data() + sp * count * mp,
             dS.data(), M, ka, kb, count);
    total += Es;
    if (master) {
      // Both spins share S, so their energy-weighted matrices are summed and multiplied by S once,
      // whereas each density matrix needs its own F.
      for (int64_t i = 0; i < mp; ++i) Wn[i] += W1[i];
      for (int64_t i = 0; i < count * mp; ++i) dWn[i] += dW1[i];
    }
  }
  // On the other processes E, G and Gk stay as they were.
  if (!master) return;
  *E = total;
  if (G != nullptr) {
    mpbf_FnnCnoDoo(Wn.data(), S, C, G, m, Nc, No, natoms);
    for (int sp = 0; sp < spins; ++sp) mpbf_FnnCnoDoo(D.data() + sp * mp, sp == 0 ? Fa : Fb, C, G, m, Nc, No, natoms);
  }
  // The product rule gives two terms for S and two for each F: the turned set with the fixed
  // matrix, and the fixed set with the changed matrix. With count = 0 neither Yk nor Gk is read,
  // so both may be null.
  for (int k = 0; k < count; ++k) {
    mpbf_FnnCnoDoo(Wn.data(), S, Yk[k], Gk[k], m, Nc, No, natoms);
    mpbf_FnnCnoDoo(dWn.data() + k * mp, S, C, Gk[k], m, Nc, No, natoms);
    for (int sp = 0; sp < spins; ++sp) {
      const double* F = sp == 0 ? Fa : Fb;
      mpbf_FnnCnoDoo(D.data() + sp * mp, F, Yk[k], Gk[k], m, Nc, No, natoms);
      mpbf_FnnCnoDoo(dD.data() + (sp * count + k) * mp, F, C, Gk[k], m, Nc, No, natoms);
    }
  }
}

void mpbf_opt(double* const* C, double* const* eps, double* E, const double* Fa, const double* Fb, const double* S,
              double w, double ws, double tolerance, const double* wa, const double* wb, double** const* Sl,
              double** const* Q, const int32_t* m, const int32_t* Nc, const int32_t* No, const int32_t* const* n,
              const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int na, int nb,
              int unrestricted, int core, int maxit) {
  // Only the master counts the parameters, but every process needs nx, because it sets the number
  // of batches and with it the number of collective calls.
  int32_t nx = 0;
  if (master) {
    nx = static_cast<int32_t>(mpbf_nx(m, Nc, No, natoms, core));
    std::printf(" nx = %d\n", nx);
  }
  mpi_message(&nx, 1, kMsgInt32, 0, 'b');
  const double E_ref = master ? *E : 0.0;
  // Block tables: the gradient, then kBatch directions and products.
  const int tables = 1 + 2 * kBatch;
  std::vector<double*> rows(static_cast<size_t>(tables) * natoms + 1);
  std::vector<Block> store(tables);
  int64_t per = 0;
  // Every process runs this loop, so m and natoms must be valid on all of them, not only on the
  // master.
  for (int a = 0; a < natoms; ++a) per += int64_t{m[a]} * m[a];
  for (int t = 0; t < tables; ++t) {
    store[t].assign(per + 1, 0.0);
    for (int a = 0, at = 0; a < natoms; at += m[a] * m[a], ++a) rows[int64_t{t} * natoms + a] = store[t].data() + at;
  }
  double* const* G = rows.data();
  std::vector<double* const*> Y(kBatch), P(kBatch);
  for (int k = 0; k < kBatch; ++k) {
    Y[k] = rows.data() + int64_t{1 + k} * natoms;
    P[k] = rows.data() + int64_t{1 + kBatch + k} * natoms;
  }
  // The subspace term reads the blocks atom by atom, direction k of atom a
  // at k natoms + a: the tables above are laid out so.
  const int64_t nn = int64_t{nx} * nx;
  // H and V hold nx * nx doubles each on every process: nx = 2000 means 32 MB apiece.
  Block g(nx + 1), H(nn + 1), Hp(packed_size(nx) + 1), V(nn + 1), e(nx + 1), gt(nx + 1), y(nx + 1), step(nx + 1),
      unit(nx + 1);
  int32_t converged = 0;
  // Each pass evaluates the current blocks and then, unless finished, builds the Hessian and takes
  // a step. Convergence found after a step is acted on only after the next evaluation, so the E
  // returned belongs to the blocks returned.
  for (int it = 0;;) {
    double Ev = 0.0, Es = 0.0;
    store[0].assign(per + 1, 0.0);
    mpbf_E(&Ev, G, nullptr, C, nullptr, Fa, Fb, S, wa, wb, m, Nc, No, natoms, na, nb, 0, unrestricted, core);
    if (master) {
      if (w > 0.0) {
        std::vector<const double*> X(C, C + natoms);
        // The subspace term adds its gradient to G before the parameter gradient is formed, so g
        // belongs to the full sum that is minimised, although E and Es are printed apart.
        mpbf_Es(&Es, G, nullptr, X.data(), nullptr, nullptr, w, ws, Q, Sl, n, c, o, L, natoms, 0);
      }
      std::fill(g.begin(), g.end(), 0.0);
      mpbf_clg(g.data(), G, C, m, Nc, No, natoms, core);
      double gn = 0.0;
      for (int i = 0; i < nx; ++i) gn += g[i] * g[i];
      double d = Ev - E_ref;
      if (std::fabs(d) < kZeroPrint) d = 0.0;
      std::printf(" it=%2d: E=%12.10lf", it, d);
      if (w > 0.0) std::printf(",%12.10lf", Es);
      std::printf(" g=%10.8lf", std::sqrt(gn));
      std::fflush(stdout);
      *E = Ev;
    }
    if (converged != 0) {
      if (master) std::printf(" conv!\n");
      break;
    }
    // The limit counts evaluations, not steps: maxit = 5 allows five evaluations and four steps.
    // It must be at least 1 to take effect, and equal on all processes so that they leave
    // together.
    if (++it == maxit) {
      if (master) std::printf(" ?\n");
      break;
    }
    for (int j0 = 0; j0 < nx; j0 += kBatch) {
      // The last batch may be short: nx = 40 runs as 16, 16 and 8.
      const int count = std::min(kBatch, static_cast<int>(nx) - j0);
      if (master) {
        for (int k = 0; k < count; ++k) {
          std::fill(unit.begin(), unit.end(), 0.0);
          unit[j0 + k] = 1.0;
          // Mode -1 gives C K for a unit parameter, the derivative of the blocks along it at x =
          // 0.
          mpbf_clx(unit.data(), Y[k], C, m, Nc, No, natoms, core, -1);
          store[1 + kBatch + k].assign(per + 1, 0.0);
        }
        // G is added to by each evaluation and read by mpbf_cly below. Without clearing, the
        // curvature term would grow from batch to batch.
        store[0].assign(per + 1, 0.0);
      }
      double unused = 0.0;
      mpbf_E(&unused, G, P.data(), C, Y.data(), Fa, Fb, S, wa, wb, m, Nc, No, natoms, na, nb, count, unrestricted,
             core);
      if (!master) continue;
      if (w > 0.0) {
        std::vector<const double*> X(C, C + natoms);
        std::vector<const double*> Yd(static_cast<size_t>(count) * natoms);
        std::vector<double*> Pd(static_cast<size_t>(count) * natoms);
        for (int k = 0; k < count; ++k)
          for (int a = 0; a < natoms; ++a) Yd[int64_t{k} * natoms + a] = Y[k][a], Pd[int64_t{k} * natoms + a] = P[k][a];
        double unused_s = 0.0;
        mpbf_Es(&unused_s, G, Pd.data(), X.data(), Yd.data(), nullptr, w, ws, Q, Sl, n, c, o, L, natoms, count);
      }
      for (int k = 0; k < count; ++k) {
        // A Hessian column has two parts: the change of the block gradient along this direction,
        // taken to the parameters by mpbf_clg, and the curvature of the turn itself, added on top
        // by mpbf_cly.
        double* col = H.data() + int64_t{j0 + k} * nx;
        std::fill(col, col + nx, 0.0);
        mpbf_clg(col, P[k], C, m, Nc, No, natoms, core);
        std::fill(unit.begin(), unit.end(), 0.0);
        unit[j0 + k] = 1.0;
        mpbf_cly(col, unit.data(), G, C, m, Nc, No, natoms, core);
      }
    }
    if (master)
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j <= i; ++j) Hp[packed_index(i, j)] = 0.5 * (H[i + int64_t{nx} * j] + H[j + int64_t{nx} * i]);
    // Every process enters this call, though only the master has filled Hp.
    diagonalize(Hp.data(), V.data(), e.data(), nx);
    if (master) {
      for (int i = 0; i < nx; ++i) {
        double sum = 0.0;
        // Turns the gradient into the basis of the Hessian's eigenvectors (vector i starts at nx *
        // i), where the roots act on each component separately.
        for (int k = 0; k < nx; ++k) sum += V[int64_t{nx} * i + k] * g[k];
        gt[i] = sum;
      }
      rmstep(step.data(), y.data(), gt.data(), e.data(), V.data(), nullptr, kTrust, nx, nx, 1);
      double d2 = 0.0;
      for (int i = 0; i < nx; ++i) d2 += step[i] * step[i];
      // The test is on the length of the step, not on the gradient, and the step is still applied
      // when it passes.
      converged = std::sqrt(d2) <= tolerance ? 1 : 0;
      // The turn is applied to C itself, so the next pass starts again at x = 0, the only point
      // where the gradient and Hessian formulas hold.
      mpbf_clx(step.data(), C, C, m, Nc, No, natoms, core, 1);
      mpbf_cdiag(C, eps, Fa, unrestricted != 0 ? Fb : nullptr, m, Nc, No, natoms, core);
      std::printf(" d=%10.8lf\n", std::sqrt(d2));
      std::fflush(stdout);
    }
    // All processes must get the same flag; otherwise some would leave the loop while others wait
    // in the next collective call.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
}

// Costs 3 nx + 1 evaluations, 25 for nx = 8: one at C, two displaced ones per parameter and one
// with its analytic product. C itself is not changed, as the displaced blocks go to Ct.
double mpbf_E_test(double* const* C, const double* Fa, const double* Fb, const double* S, const double* wa,
                   const double* wb, const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int na, int nb,
                   int unrestricted, int core) {
  const int nx = static_cast<int>(mpbf_nx(m, Nc, No, natoms, core));
  int64_t per = 0;
  for (int a = 0; a < natoms; ++a) per += int64_t{m[a]} * m[a];
  // Tables: the gradient, the turned copy, one direction and its product.
  std::vector<Block> store(4, Block(per + 1, 0.0));
  std::vector<double*> rows(static_cast<size_t>(4) * natoms + 1);
  for (int t = 0; t < 4; ++t)
    for (int a = 0, at = 0; a < natoms; at += m[a] * m[a], ++a) rows[int64_t{t} * natoms + a] = store[t].data() + at;
  double* const* G = rows.data();
  double* const* Ct = rows.data() + natoms;
  double* const* Yd = rows.data() + 2 * int64_t{natoms};
  double* const* Pd = rows.data() + 3 * int64_t{natoms};
  Block g(nx + 1), gp(nx + 1), gm(nx + 1), x(nx + 1), Hn(int64_t{nx} * nx + 1), Ha(Hn), col(nx + 1);
  double E = 0.0;
  auto gradient = [&](double* const* blocks, double* out, double* energy) {
    store[0].assign(per + 1, 0.0);
    mpbf_E(energy, G, nullptr, blocks, nullptr, Fa, Fb, S, wa, wb, m, Nc, No, natoms, na, nb, 0, unrestricted, core);
    std::fill(out, out + nx, 0.0);
    mpbf_clg(out, G, blocks, m, Nc, No, natoms, core);
  };
  gradient(C, g.data(), &E);
  double worst = 0.0;
  for (int i = 0; i < nx; ++i) {
    double Epm[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
      std::fill(x.begin(), x.end(), 0.0);
      x[i] = side == 0 ? kStep : -kStep;
      // Mode 1 is needed here: the turned blocks must stay orthonormal and be right to second
      // order for the differences to match the analytic derivatives.
      mpbf_clx(x.data(), Ct, C, m, Nc, No, natoms, core, 1);
      gradient(Ct, side == 0 ? gp.data() : gm.data(), &Epm[side]);
    }
    // The central difference (E+ - E-) / (2 * 2^-16), that is (E+ - E-) * 32768. Its error goes
    // with the square of the step, 2^-32 or about 2.3e-10.
    const double dg = g[i] - (Epm[0] - Epm[1]) * 0.5 * 65536.0;
    std::printf(" g(%3d)=%12.8lf (%11.8lf)\n", i + 1, g[i], dg);
    worst = std::max(worst, std::fabs(dg));
    // Each displaced gradient refers to a further turn starting from the displaced blocks, not to
    // x itself, so this matrix need not be symmetric.
    for (int j = 0; j < nx; ++j) Hn[j + int64_t{nx} * i] = (gp[j] - gm[j]) * 32768.0;
    print_row(Hn.data() + int64_t{nx} * i, nx);
    // The analytic column: G and the product along C K_i.
    std::fill(x.begin(), x.end(), 0.0);
    x[i] = 1.0;
    mpbf_clx(x.data(), Yd, C, m, Nc, No, natoms, core, -1);
    store[0].assign(per + 1, 0.0);
    store[3].assign(per + 1, 0.0);
    double unused = 0.0;
    double* const* Pk[1] = {Pd};
    double* const* Yk[1] = {Yd};
    mpbf_E(&unused, G, Pk, C, Yk, Fa, Fb, S, wa, wb, m, Nc, No, natoms, na, nb, 1, unrestricted, core);
    std::fill(col.begin(), col.end(), 0.0);
    mpbf_clg(col.data(), Pd, C, m, Nc, No, natoms, core);
    mpbf_cly(col.data(), x.data(), G, C, m, Nc, No, natoms, core);
    double diff = 0.0;
    for (int j = 0; j < nx; ++j) {
      Ha[j + int64_t{nx} * i] = col[j];
      // Compares the columns as they stand, so with the core flag this printed maximum can be
      // large while the derivatives agree. It does not enter the returned value.
      diff = std::max(diff, std::fabs(col[j] - Hn[j + int64_t{nx} * i]));
    }
    std::printf("max=%5.0e\n", diff);
    print_row(col.data(), nx);
    print_row(Hn.data() + int64_t{nx} * i, nx);
  }
  std::printf("Hn:\n");
  prmat(Hn.data(), nx, nx, 0);
  Block sym(packed_size(nx) + 1), an(packed_size(nx) + 1), dp(packed_size(nx) + 1);
  double d = 0.0;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t at = packed_index(i, j);
      // Averaging with the transpose cancels the antisymmetric commutator part, which leaves the
      // quantity that the analytic Hessian can be held against.
      sym[at] = 0.5 * (Hn[i + int64_t{nx} * j] + Hn[j + int64_t{nx} * i]);
      an[at] = 0.5 * (Ha[i + int64_t{nx} * j] + Ha[j + int64_t{nx} * i]);
      dp[at] = an[at] - sym[at];
      d = std::max(d, std::fabs(dp[at]));
    }
  std::printf("sym:\n");
  prmat(sym.data(), nx, 0, 0);
  std::printf("H:\n");
  prmat(an.data(), nx, 0, 0);
  std::printf("max=%5.0e\n", d);
  prmat(dp.data(), nx, 0, 0);
  return std::max(worst, d);
}

}  // namespace qv
