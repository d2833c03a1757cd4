// The integral approximations of the option "S12" (rn_s12.hpp). The lists
// are filled slot by slot from one ordering of each integral, p >= q, r >= s;
// the variants rebuild every input from the stored full arrays, and only the
// orbitals carry over from one SCF to the next.
// Tests: tests/correlation/orbital_optimised/rn_s12_test.cpp,
// tests/decks/correlation/ao_bench_s12_lih.
#include "correlation/orbital_optimised/rn_s12.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/in_memory/fock_builds.hpp"
#include "correlation/in_memory/hf_scf.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using I = int64_t;
using Vec = std::vector<double>;

// Inverts the offset table: offsets holds Nat + 1 ascending entries and atom A owns functions
// offsets[A] to offsets[A + 1] - 1. With offsets 0, 2, 3 the result is 0, 0, 1; an atom with equal
// neighbouring offsets owns nothing and does not appear.
std::vector<int> atoms_of(const int* offsets, int Nat) {
  std::vector<int> at(static_cast<size_t>(offsets[Nat]));
  for (int A = 0; A < Nat; ++A)
    for (int p = offsets[A]; p < offsets[A + 1]; ++p) at[static_cast<size_t>(p)] = A;
  return at;
}

// f(p, q, r, s, slot) for every slot of the list, from (pq|rs) with p >= q,
// r >= s and pair pq >= pair rs.
template <class F>
void each_slot(I N, F f) {
  // Slots come out in ascending order without gaps, since the inner loops run Q from 0 to P. For N
  // = 2 there are three pairs and six slots; p = 1, q = 0, r = 1, s = 0 has P = Q = 1 and lands in
  // slot 1 + 1 = 2.
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) {
      const I P = packed_size(p) + q;
      for (I r = 0; r <= p; ++r)
        for (I s = 0; s <= r; ++s) {
          const I Q = packed_size(r) + s;
          // Q grows with s, so the rest of this row lies beyond P as well. This happens just for r
          // = p, where s passes q.
          if (Q > P) break;
          f(p, q, r, s, packed_size(P) + Q);
        }
    }
}

I at4(I N, I p, I q, I r, I s) { return ((p * N + q) * N + r) * N + s; }

// Takes the lower triangle alone, so A has to be symmetric; whatever stands above the diagonal is
// ignored.
void pack(double* out, const double* A, I N) {
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) out[packed_size(p) + q] = A[p * N + q];
}

void unpack(double* A, const double* packed, I N) {
  for (I p = 0; p < N; ++p)
    for (I q = 0; q < N; ++q) A[p * N + q] = packed[packed_index(p, q)];
}

// One representative stands for all index permutations of an integral, so V must have the full
// permutational symmetry of real (pq|rs).
void list_of(double* L, const double* V, I N) {
  each_slot(N, [&](I p, I q, I r, I s, I k) { L[k] = V[at4(N, p, q, r, s)]; });
}

// The symmetric inverse square root of the n x n A: sum_k u_k u_k^T / sqrt(a_k).
Vec inverse_root(const double* A, I n) {
  Vec packed(static_cast<size_t>(packed_size(n))), U(static_cast<size_t>(n * n)), a(static_cast<size_t>(n));
  // The diagonalisation destroys its input, hence the packed copy; A stays intact.
  pack(packed.data(), A, n);
  jacdiag(packed.data(), U.data(), a.data(), int(n), 0);
  Vec X(static_cast<size_t>(n * n), 0.0);
  for (I k = 0; k < n; ++k) {
    // The absolute value keeps the root real when rounding turns a tiny eigenvalue negative. An
    // eigenvalue of 4 gives weight 0.5; a zero eigenvalue has no finite weight, so A must be
    // nonsingular.
    const double w = 1.0 / std::sqrt(std::fabs(a[k]));
    // Eigenvector k is the contiguous run of n values from k n.
    const double* u = U.data() + k * n;
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) X[p * n + q] += w * u[p] * u[q];
  }
  return X;
}

// X M X for the symmetric X.
Vec both_sides(const double* M, const double* X, I N) {
  Vec out(static_cast<size_t>(N * N));
  // The kernel forms X^T M X, which equals X M X only because X is symmetric.
  rnci_Fij(out.data(), M, X, X, int(N), int(N), int(N), 0);
  return out;
}

}  // namespace

// Builds the packed nuclear attraction A and the integral list L with classes of many-centre terms
// removed. The removals are cumulative: a class dropped at one level stays dropped at all higher
// ones, and level 0 keeps everything. Both outputs are fully overwritten.
void s12_approx(double* A, double* L, const double* Vq, const double* Vo, const int* offsets, int Nat, int level) {
  const I N = offsets[Nat], n2 = N * N;
  const std::vector<int> at = atoms_of(offsets, Nat);
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) {
      const int a = at[size_t(p)], b = at[size_t(q)];
      double x = 0.0;
      for (int C = 0; C < Nat; ++C)
        if (level < 4 || a == b || C == a || C == b) x += Vq[C * n2 + p * N + q];
      A[packed_size(p) + q] = x;
    }
  each_slot(N, [&](I p, I q, I r, I s, I k) {
    const int a = at[size_t(p)], b = at[size_t(q)], c = at[size_t(r)], d = at[size_t(s)];
    int needs = 0;  // the level from which the class is dropped
    if (a == b && c == d) {
      needs = 0;
    } else if (a == b || c == d) {
      // x is the atom of the one-centre pair, y and z the two atoms of the other pair. (AA|AB)
      // involves two centres and is kept; (AA|BC) involves three and goes at level 4.
      const int x = a == b ? a : c, y = a == b ? c : a, z = a == b ? d : b;
      needs = x == y || x == z ? 0 : 4;
    } else {
      // Both pairs span two atoms here, so the count of shared atoms names the class: (AB|AB) has
      // 2 and goes from level 3, (AB|AC) has 1 and goes from level 2, (AB|CD) has 0 and goes from
      // level 1.
      const int shared = (a == c || a == d ? 1 : 0) + (b == c || b == d ? 1 : 0);
      needs = shared == 2 ? 3 : shared == 1 ? 2 : 1;
    }
    // A needs of 0 means never dropped, so it has to be tested before the level comparison, which
    // 0 would otherwise always pass.
    L[k] = needs != 0 && level >= needs ? 0.0 : Vo[at4(N, p, q, r, s)];
  });
}

// Builds A and L as a sum of one-atom terms plus, for each atom pair, the pair's result in its own
// orthogonalised basis minus the one-atom terms of its two atoms. With two atoms holding functions
// and no others, the one-atom terms cancel and the full orthogonal-basis result remains. The
// inputs are over the plain AO basis, unlike those of s12_approx.
void s12_approx2c(double* A, double* L, const double* Vq, const double* V, const double* S, const int* offsets,
                  int Nat) {
  const I N = offsets[Nat], n2 = N * N, h = packed_size(N);
  const std::vector<int> at = atoms_of(offsets, Nat);
  std::fill(A, A + h, 0.0);
  std::fill(L, L + packed_size(h), 0.0);
  for (int X = 0; X < Nat; ++X)
    for (I p = offsets[X]; p < offsets[X + 1]; ++p)
      for (I q = offsets[X]; q <= p; ++q) A[packed_size(p) + q] = Vq[X * n2 + p * N + q];
  each_slot(N, [&](I p, I q, I r, I s, I k) {
    const int a = at[size_t(p)];
    if (at[size_t(q)] == a && at[size_t(r)] == a && at[size_t(s)] == a) L[k] = V[at4(N, p, q, r, s)];
  });
  for (int Aa = 0; Aa < Nat; ++Aa)
    for (int B = 0; B < Aa; ++B) {
      // The local basis: B's functions, then A's.
      std::vector<I> f;
      // B precedes Aa in the atom order, so f ascends and local order agrees with global order.
      // Local i >= j therefore implies p >= q.
      for (I p = offsets[B]; p < offsets[B + 1]; ++p) f.push_back(p);
      for (I p = offsets[Aa]; p < offsets[Aa + 1]; ++p) f.push_back(p);
      const I n = I(f.size());
      // Only a pair with no functions at all is skipped. If one atom has none, its nucleus still
      // acts on the functions of the other.
      if (n == 0) continue;
      // Maps a global function to its place in the pair basis, with -1 for functions of other
      // atoms.
      std::vector<I> local(size_t(N), -1);
      for (I i = 0; i < n; ++i) local[size_t(f[size_t(i)])] = i;
      Vec Sl(static_cast<size_t>(n * n)), Vl(static_cast<size_t>(n * n)), Rl(static_cast<size_t>(n * n * n * n));
      for (I i = 0; i < n; ++i)
        for (I j = 0; j < n; ++j) {
          const I p = f[size_t(i)], q = f[size_t(j)];
          Sl[size_t(i * n + j)] = S[p * N + q];
          Vl[size_t(i * n + j)] = Vq[Aa * n2 + p * N + q] + Vq[B * n2 + p * N + q];
          for (I k = 0; k < n; ++k)
            for (I l = 0; l < n; ++l) Rl[size_t(at4(n, i, j, k, l))] = V[at4(N, p, q, f[size_t(k)], f[size_t(l)])];
        }
      // The orthogonalisation sees the overlap of these two atoms only, so it differs from the
      // whole-molecule S^-1/2 as soon as a third atom carries functions.
      const Vec F = inverse_root(Sl.data(), n);
      const Vec Va = both_sides(Vl.data(), F.data(), n);
      Vec Ro(Rl.size());
      rnci_Rijkl(Ro.data(), Rl.data(), F.data(), F.data(), F.data(), F.data(), int(n), int(n), int(n), int(n), int(n),
                 kChemists, 0);
      for (I i = 0; i < n; ++i)
        for (I j = 0; j <= i; ++j) {
          const I p = f[size_t(i)], q = f[size_t(j)];
          double x = Va[size_t(i * n + j)];
          // A block on one atom already holds that atom's own term from the start. Taking it off
          // here leaves the change caused by the partner; if the own term is -5 and the pair value
          // -7, this adds -2 and A ends at -7 for a diatomic.
          if (at[size_t(p)] == at[size_t(q)]) x -= Vq[at[size_t(p)] * n2 + p * N + q];
          A[packed_index(p, q)] += x;
        }
      // The walk goes over the global slots so that k addresses L directly; slots with a function
      // outside the pair are left alone.
      each_slot(N, [&](I p, I q, I r, I s, I k) {
        const I i = local[size_t(p)], j = local[size_t(q)], a = local[size_t(r)], b = local[size_t(s)];
        if (i < 0 || j < 0 || a < 0 || b < 0) return;
        double x = Ro[size_t(at4(n, i, j, a, b))];
        const int c = at[size_t(p)];
        // The same subtraction for the repulsion: an integral with all four functions on one atom
        // was already entered once.
        if (at[size_t(q)] == c && at[size_t(r)] == c && at[size_t(s)] == c) x -= V[at4(N, p, q, r, s)];
        L[k] += x;
      });
    }
}

// Fills L according to typ from three full arrays: V over the AO basis, Vo over the orthogonal
// basis, and Vh with the first pair orthogonal and the second AO. Each slot is set, with 0 where
// no rule applies.
void s12_approx_v(double* L, const double* V, const double* Vh, const double* Vo, const int* offsets, int Nat,
                  int typ) {
  const I N = offsets[Nat];
  const std::vector<int> at = atoms_of(offsets, Nat);
  each_slot(N, [&](I p, I q, I r, I s, I k) {
    const bool one1 = at[size_t(p)] == at[size_t(q)], one2 = at[size_t(r)] == at[size_t(s)];
    // Vh is not symmetric under exchange of its two pairs, so the swapped position is a different
    // integral and has to be read separately.
    const I pqrs = at4(N, p, q, r, s), rspq = at4(N, r, s, p, q);
    double x = 0.0;
    switch (typ) {
      case -2:
        x = one1 && one2 ? Vo[pqrs] : 0.0;
        break;
      case -1:
        x = one1 || one2 ? Vo[pqrs] : 0.0;
        break;
      case 0:
        x = Vo[pqrs];
        break;
      case 1:
        x = one1 && one2 ? V[pqrs] : 0.0;
        break;
      default:
        // With pq' and rs' the orthogonal pairs, this sum misses the exact integral by (pq' - pq |
        // rs' - rs), a product of two differences. Errors linear in either difference cancel,
        // which plain V of type 1 does not achieve.
        if (one1 && one2)
          x = Vh[pqrs] + Vh[rspq] - V[pqrs];
        else if (one1)
          x = Vh[pqrs];
        else if (one2)
          x = Vh[rspq];
        break;
    }
    L[k] = x;
  });
}

// Zeroes in place the elements of a packed one-electron matrix whose two functions sit on
// different atoms.
void clear_v_rr(double* A, const int* offsets, int Nat) {
  const I N = offsets[Nat];
  const std::vector<int> at = atoms_of(offsets, Nat);
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q)
      if (at[size_t(p)] != at[size_t(q)]) A[packed_size(p) + q] = 0.0;
}

// Keeps (AA|BB), including B different from A, and zeroes the other slots in place.
void clear_v_rrrr(double* L, const int* offsets, int Nat) {
  const std::vector<int> at = atoms_of(offsets, Nat);
  each_slot(offsets[Nat], [&](I p, I q, I r, I s, I k) {
    if (at[size_t(p)] != at[size_t(q)] || at[size_t(r)] != at[size_t(s)]) L[k] = 0.0;
  });
}

void print_vmax_rrrr(const double* L, const int* offsets, int Nat) {
  const I N = offsets[Nat];
  const std::vector<int> at = atoms_of(offsets, Nat);
  const I na = Nat;
  // One entry per ordered quadruple of atoms, Nat^4 in all. Quadruples without any integral keep
  // the 0 and are still printed.
  Vec top(static_cast<size_t>(na * na * na * na), 0.0);
  // Both orders of each pair of pairs: every quadruple sees its block.
  each_slot(N, [&](I p, I q, I r, I s, I k) {
    const I i = at[size_t(p)], j = at[size_t(q)], a = at[size_t(r)], b = at[size_t(s)];
    const double x = std::fabs(L[k]);
    double& t1 = top[size_t(at4(na, i, j, a, b))];
    double& t2 = top[size_t(at4(na, a, b, i, j))];
    t1 = std::max(t1, x);
    t2 = std::max(t2, x);
  });
  for (I i = 0; i < na; ++i)
    for (I j = 0; j <= i; ++j)
      for (I k = 0; k < na; ++k)
        for (I l = 0; l <= k; ++l)
          std::printf(" %2d %2d %2d %2d %10.6lf\n", int(l), int(k), int(j), int(i), top[size_t(at4(na, i, j, k, l))]);
  std::fflush(stdout);
}

namespace {

// The inputs of every variant, kept whole.
struct S12 {
  // h is the length of a packed N x N triangle and lsize that of a packed triangle over h pairs;
  // both must be set before setup runs.
  I N = 0, h = 0, lsize = 0;
  int Nat = 0, Nd = 0;
  // Eref includes enn, while EJ0 and EJK0 are the Coulomb and Coulomb-plus-exchange energies of
  // the reference density with the exact integrals.
  double enn = 0.0, Eref = 0.0, EJ0 = 0.0, EJK0 = 0.0;
  Vec S, H, V, T, Vq, R, X, Sh, So, To, Ho, Ro, Vo, Vh, Vqo, D0, D0o;
  Vec C, Cb, e, eb, eref, Jref, Kref;
  // Points at the caller's energy; report writes through it, so it must be set before the first
  // report.
  double* Eout = nullptr;
};

Vec packed(const Vec& A, I N) {
  Vec out(static_cast<size_t>(packed_size(N)));
  pack(out.data(), A.data(), N);
  return out;
}

// The halved Coulomb and exchange matrices of the density D for the list L.
void halved_jk(Vec& J, Vec& K, const Vec& D, const Vec& L, const S12& s) {
  J.assign(size_t(s.h), 0.0);
  K.assign(size_t(s.h), 0.0);
  FJKrM(J.data(), K.data(), D.data(), L.data(), int(s.N));
  for (I k = 0; k < s.h; ++k) {
    J[size_t(k)] *= 0.5;
    K[size_t(k)] *= 0.5;
  }
}

// The factor one half counts each electron pair once: the trace of J with its own density is twice
// the Coulomb energy.
double half_trace(const Vec& A, const Vec& D, const S12& s) { return 0.5 * trace(A.data(), D.data(), int(s.N), 0, 0); }

// One SCF from the orbitals the last one left; the electronic energy.
double scf(S12& s, const Vec& Sp, const Vec& Hp, const Vec& L) {
  double E = 0.0;
  // The orbitals in s.C are the starting point, and the orbital energies land in s.e, where report
  // reads them. Nd is passed for both spins. The energy excludes the nuclear repulsion, which
  // callers add.
  const int ok = EHFmem(Sp.data(), Hp.data(), L.data(), s.C.data(), s.Cb.data(), s.e.data(), s.eb.data(), &E,
                        int(s.N), s.Nd, s.Nd, 1);
  // Lack of convergence is only reported; the last energy is returned and the remaining variants
  // still run.
  if (ok == 0) std::printf(" S12: the SCF not converged in %d iterations\n", kHfMemIterations);
  return E;
}

// E has to include the nuclear repulsion, as Eref does, or dE would be off by enn. Each call
// overwrites the caller's energy.
void report(S12& s, double E) {
  *s.Eout = E;
  std::printf("E =%12.8lf, dE=%11.8lf\n", E, E - s.Eref);
  std::printf("e, de:\n");
  Vec table(static_cast<size_t>(2 * s.N));
  for (I r = 0; r < s.N; ++r) {
    table[size_t(2 * r)] = s.e[size_t(r)];
    table[size_t(2 * r + 1)] = s.e[size_t(r)] - s.eref[size_t(r)];
  }
  prmat(table.data(), int(s.N), -2, 8);
  std::fflush(stdout);
}

Vec sum(std::initializer_list<const Vec*> terms) {
  // The first term sets the length, so the list must not be empty and no term may be shorter than
  // the first.
  Vec out(terms.begin()[0]->size(), 0.0);
  for (const Vec* t : terms)
    for (size_t k = 0; k < out.size(); ++k) out[k] += (*t)[k];
  return out;
}

Vec minus(const Vec& a, const Vec& b) {
  Vec out(a);
  for (size_t k = 0; k < out.size(); ++k) out[k] -= b[k];
  return out;
}

void setup(S12& s, const char* Snn, const char* Hnn, const char* Vnnnn, const char* kinetic, const char* attraction,
           const char* reference_density, const char* orbitals) {
  const I N = s.N, n2 = N * N;
  s.S.resize(size_t(n2));
  s.H.resize(size_t(n2));
  s.V.resize(size_t(n2 * n2));
  read_doubles(Snn, 0, s.S.data(), n2);
  read_doubles(Hnn, 0, s.H.data(), n2);
  read_doubles(Vnnnn, 0, s.V.data(), n2 * n2);
  Vec t(static_cast<size_t>(s.h)), q(static_cast<size_t>(s.h * s.Nat)), d0(static_cast<size_t>(s.h));
  read_doubles(kinetic, 0, t.data(), s.h);
  read_doubles(attraction, 0, q.data(), s.h * s.Nat);
  read_doubles(reference_density, 0, d0.data(), s.h);
  s.T.resize(size_t(n2));
  unpack(s.T.data(), t.data(), N);
  s.Vq.resize(size_t(n2 * s.Nat));
  for (int A = 0; A < s.Nat; ++A) unpack(s.Vq.data() + A * n2, q.data() + A * s.h, N);
  // R is what H holds beyond the kinetic energy and the nuclear attractions. Carrying it
  // separately lets a variant replace the attraction and still recover the rest of H.
  s.R = minus(s.H, s.T);
  for (int A = 0; A < s.Nat; ++A)
    for (I k = 0; k < n2; ++k) s.R[size_t(k)] -= s.Vq[size_t(A * n2 + k)];
  s.C.resize(size_t(n2));
  read_doubles(orbitals, 0, s.C.data(), n2);
  s.Cb.assign(size_t(n2), 0.0);
  s.e.assign(size_t(N), 0.0);
  s.eb.assign(size_t(N), 0.0);

  s.X = inverse_root(s.S.data(), N);
  s.Sh.assign(size_t(n2), 0.0);
  // S times S^-1/2 is S^1/2, symmetric because the two factors commute; both_sides relies on that
  // for the density below.
  for (I p = 0; p < N; ++p)
    for (I k = 0; k < N; ++k)
      for (I q2 = 0; q2 < N; ++q2) s.Sh[size_t(p * N + q2)] += s.S[size_t(p * N + k)] * s.X[size_t(k * N + q2)];
  s.So = both_sides(s.S.data(), s.X.data(), N);
  s.Ho = both_sides(s.H.data(), s.X.data(), N);
  s.To = both_sides(s.T.data(), s.X.data(), N);
  s.Ro = both_sides(s.R.data(), s.X.data(), N);
  s.Vqo.resize(s.Vq.size());
  for (int A = 0; A < s.Nat; ++A) {
    const Vec v = both_sides(s.Vq.data() + A * n2, s.X.data(), N);
    std::copy(v.begin(), v.end(), s.Vqo.begin() + A * n2);
  }
  Vec ident(static_cast<size_t>(n2), 0.0);
  for (I p = 0; p < N; ++p) ident[size_t(p * N + p)] = 1.0;
  const double* x = s.X.data();
  s.Vo.resize(s.V.size());
  s.Vh.resize(s.V.size());
  rnci_Rijkl(s.Vo.data(), s.V.data(), x, x, x, x, int(N), int(N), int(N), int(N), int(N), kChemists, 0);
  // The identity on the last two indices leaves the second pair in the AO basis.
  rnci_Rijkl(s.Vh.data(), s.V.data(), x, x, ident.data(), ident.data(), int(N), int(N), int(N), int(N), int(N),
             kChemists, 0);
  Vec D0(static_cast<size_t>(n2));
  unpack(D0.data(), d0.data(), N);
  // A density transforms with S^1/2 where operators take S^-1/2, so that the trace of density
  // times operator is unchanged by the change of basis.
  s.D0o = packed(both_sides(D0.data(), s.Sh.data(), N), N);
  s.D0 = d0;
}

}  // namespace

// Runs the reference SCF and then every variant, each reported against that reference. The orbital
// record is only read, and on return *E holds the energy of the last variant, not the reference.
void rn_S12(const char* Snn, const char* Hnn, const char* Vnnnn, const char* kinetic, const char* attraction,
            const char* reference_density, double enn, const char* offsets_record, const char* orbitals,
            const char* /*orbital_energies*/, double* E, int Nat, int N, int Nd) {
  S12 s;
  s.N = N;
  s.h = packed_size(I{N});
  s.lsize = packed_size(s.h);
  s.Nat = Nat;
  s.Nd = Nd;
  s.enn = enn;
  s.Eout = E;
  std::vector<int> offsets(size_t(Nat) + 1);
  disk_read(offsets_record, 0, offsets.data(), 4 * (I{Nat} + 1));
  const int* o = offsets.data();
  const I n2 = I{N} * N;
  setup(s, Snn, Hnn, Vnnnn, kinetic, attraction, reference_density, orbitals);
  Vec L(static_cast<size_t>(s.lsize)), J, K;

  // The AO basis.
  list_of(L.data(), s.V.data(), N);
  // The energy is not used; this run serves to leave its orbitals in s.C as the start of the next
  // one.
  scf(s, packed(s.S, N), packed(s.H, N), L);
  halved_jk(J, K, s.D0, L, s);
  std::printf(" EJ0 = %12.8lf  EJK0=%12.8lf\n", half_trace(J, s.D0, s), half_trace(sum({&J, &K}), s.D0, s));

  // The orthogonal basis: the reference.
  std::printf("\n\n S^{-1/2}\n");
  const Vec So = packed(s.So, N), Ho = packed(s.Ho, N), To = packed(s.To, N), Ro = packed(s.Ro, N);
  list_of(L.data(), s.Vo.data(), N);
  // Eref and, below, eref must be in place before any report, which subtracts both.
  s.Eref = scf(s, So, Ho, L) + enn;
  *E = s.Eref;
  std::printf("E =%12.8lf\n", s.Eref);
  std::printf("e:\n");
  prmat(s.e.data(), N, 1, 8);
  s.eref = s.e;
  // The Coulomb and exchange energies here should match the AO pair printed above up to rounding,
  // since density and integrals were transformed consistently.
  halved_jk(s.Jref, s.Kref, s.D0o, L, s);
  s.EJ0 = half_trace(s.Jref, s.D0o, s);
  s.EJK0 = half_trace(sum({&s.Jref, &s.Kref}), s.D0o, s);
  std::printf(" EJ0 = %12.8lf  EJK0=%12.8lf\n", s.EJ0, s.EJK0);
  std::fflush(stdout);
  const Vec JKref = sum({&s.Jref, &s.Kref});

  // The letter variants a .. f, each with its Coulomb and
  // Coulomb-plus-exchange corrections over the reference density.
  Vec A(static_cast<size_t>(s.h));
  // Letters a to e are levels 0 to 4 and f the pairwise construction. Level 0 drops nothing, so
  // variant a repeats the reference and its dE shows the numerical noise.
  for (int j = 0; j <= 5; ++j) {
    const char letter = char('a' + j);
    std::printf("\n\n ---- %c ----\n", letter);
    if (j <= 4)
      s12_approx(A.data(), L.data(), s.Vqo.data(), s.Vo.data(), o, Nat, j);
    else
      s12_approx2c(A.data(), L.data(), s.Vq.data(), s.V.data(), s.S.data(), o, Nat);
    report(s, scf(s, So, sum({&A, &To, &Ro}), L) + enn);
    std::printf("\n\n ---- %c' ----\n", letter);
    // L still holds the variant's integrals, as the SCF does not rebuild them; the correction
    // needs exactly this list.
    halved_jk(J, K, s.D0o, L, s);
    const double EJ1 = half_trace(J, s.D0o, s) - s.EJ0;
    const double EJK1 = half_trace(sum({&J, &K}), s.D0o, s) - s.EJK0;
    std::printf(" EJ1 = %12.8lf EJK1=%12.8lf\n", EJ1, EJK1);
    std::printf("\n J:\n");
    // Adding Jref - J to the one-electron part counts the missing Coulomb energy twice, and EJ1
    // takes one count back. At the reference density, with EJ0 = 10 and 9 from the variant, the
    // energy is 9 + 2 - 1 = 10.
    const Vec dJ = minus(s.Jref, J);
    report(s, scf(s, So, sum({&Ho, &dJ}), L) + enn + EJ1);
    std::printf("\n JK:\n");
    const Vec dJK = minus(JKref, sum({&J, &K}));
    report(s, scf(s, So, sum({&Ho, &dJK}), L) + enn + EJK1);
  }

  // The integral types over the exact one-electron part.
  Vec exact(static_cast<size_t>(s.lsize));
  s12_approx_v(exact.data(), s.V.data(), s.Vh.data(), s.Vo.data(), o, Nat, 0);
  // Type 0 is the exact list, so its dV is 0 and its dE again shows only noise.
  for (int typ = -2; typ <= 2; ++typ) {
    std::printf("\n\n ------------ typ=%d -------------------------\n", typ);
    s12_approx_v(L.data(), s.V.data(), s.Vh.data(), s.Vo.data(), o, Nat, typ);
    const double Et = scf(s, So, Ho, L);
    double dV = 0.0;
    for (I k = 0; k < s.lsize; ++k) dV = std::max(dV, std::fabs(L[size_t(k)] - exact[size_t(k)]));
    std::printf("dV=%11.8lf\n", dV);
    report(s, Et + enn);
  }
  // Types 1 and 2 repeated with the Coulomb-plus-exchange correction, on top of the exact
  // one-electron part Ho.
  for (int typ = 1; typ <= 2; ++typ) {
    std::printf("\n\n ------------ typ=%d' -------------------------\n", typ);
    s12_approx_v(L.data(), s.V.data(), s.Vh.data(), s.Vo.data(), o, Nat, typ);
    halved_jk(J, K, s.D0o, L, s);
    const double EJK1 = half_trace(sum({&J, &K}), s.D0o, s);
    std::printf("EJK1=%22.15e\n", EJK1);
    const Vec dJK = minus(JKref, sum({&J, &K}));
    report(s, scf(s, So, sum({&Ho, &dJK}), L) + enn + (EJK1 - s.EJK0));
  }

  // One-centre integrals only: first the orthogonal ones of type 2, then
  // the AO ones.
  Vec Vsum(static_cast<size_t>(n2), 0.0), Vsumo(static_cast<size_t>(n2), 0.0);
  for (int Aa = 0; Aa < Nat; ++Aa)
    for (I k = 0; k < n2; ++k) {
      Vsum[size_t(k)] += s.Vq[size_t(Aa * n2 + k)];
      Vsumo[size_t(k)] += s.Vqo[size_t(Aa * n2 + k)];
    }
  std::printf("\n\n\n (AB|Q) = 0, (AB|CC) = 0, (AB|CD) = 0\n");
  Vec Ao = packed(Vsumo, N);
  clear_v_rr(Ao.data(), o, Nat);
  // L still holds the type 2 list from the last pass of the loop above, so this step must follow
  // that loop directly.
  clear_v_rrrr(L.data(), o, Nat);
  report(s, scf(s, So, sum({&To, &Ro, &Ao}), L) + enn);
  std::printf("\n\n (AA|Q) = (A'A'|Q), (AA|BB) = (A'A'|B'B'), kU=%d\n", 1);
  Vec Aa = packed(Vsum, N);
  clear_v_rr(Aa.data(), o, Nat);
  // The clearing above overwrote L, and this variant wants the plain AO integrals, so the list is
  // refilled first.
  list_of(L.data(), s.V.data(), N);
  clear_v_rrrr(L.data(), o, Nat);
  report(s, scf(s, So, sum({&Aa, &Ro, &To}), L) + enn);
}

}  // namespace qv
