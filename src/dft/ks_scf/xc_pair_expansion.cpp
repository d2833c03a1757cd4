// The orbital-basis check (print key "D2EXCNN"): E_xc of the SCF density
// matrices against its Taylor expansion about the diagonal free-atom
// occupations, then the same terms in one- to four-atom fragments; every
// fragment has its own density matrices and kernel calls. Also the fragment
// numbering both checks share, and their hook.
// Tests: tests/decks/dft/d2exc_*.in.
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/grids/grid_record.hpp"
#include "dft/grids/orbital_xc_terms.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_scf/xc_expansion_checks.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/xc/records.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// Splits each spin's density matrix into a diagonal reference and a remainder, then evaluates the
// Taylor terms over the whole molecule and again over every fragment. matrix_terms masks the
// matrices to a fragment's atoms and calls the grid kernels; fragment_increment then removes what
// the smaller fragments already gave, looking them up through fragment_rank. That lookup holds
// only while atom_fragments lists fragments in rank order and the stages run from one atom upward.
// All processes go through the same kernel calls, while the matrices are filled and the results
// printed on the master alone.
int choose(int n, int k) {
  if (k < 0 || n < k) return 0;
  int64_t c = 1;
  // The division is exact at each step, since c is then a binomial coefficient itself: choose(5,
  // 2) runs 4, then 4 * 5 / 2 = 10.
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return static_cast<int>(c);
}

struct MatrixCheck {
  XcCheckInputs in;
  int n;
  const double* D0;
  const double* dDa;
  const double* dDb;
  std::vector<int> atom_of;  // atom of every function
};

// Taylor terms 0 .. nterm-1 at the reference D0|F for the perturbation
// dD|F of the fragment of m atoms (the whole molecule for m = J).
void matrix_terms(const MatrixCheck& c, const int* atoms, int m, int nterm, double* t, double* work) {
  const int64_t np = packed_size(c.n);
  // The caller supplies work for seven packed matrices, 7 * np doubles.
  double *R = work, *Xa = R + np, *Xb = Xa + np, *V = Xb + np, *Vb = V + np, *Ka = Vb + np, *Kb = Ka + np;
  if (master) {
    std::vector<char> in(c.in.b->natom, 0);
    for (int a = 0; a < m; ++a) in[atoms[a]] = 1;
    for (int i = 0, ij = 0; i < c.n; ++i)
      for (int j = 0; j <= i; ++j, ++ij) {
        // An element survives only when both its functions sit on fragment atoms, so blocks
        // coupling the fragment to the rest vanish too.
        const bool keep = in[c.atom_of[i]] && in[c.atom_of[j]];
        R[ij] = keep ? c.D0[ij] : 0.0;
        Xa[ij] = keep ? c.dDa[ij] : 0.0;
        Xb[ij] = keep ? c.dDb[ij] : 0.0;
      }
  }
  double ex = 0.0, ec = 0.0;
  gridU0bb(c.in.mol, c.in.b, c.in.g, c.in.W, R, R, V, Vb, &ex, &ec, c.in.f, 1, 1);
  gridU1bb(c.in.mol, c.in.b, c.in.g, c.in.W, R, R, Xa, Xb, Ka, Kb, c.in.f, 1, 0, 1);
  if (!master) {
    // The other processes must meet the master's third-order call below under the same nterm test,
    // or the sequences of kernel calls would differ.
    if (nterm > 3) gridU2bb(c.in.mol, c.in.b, c.in.g, c.in.W, R, R, Xa, Xb, Ka, Kb, c.in.f, 1, 0, 1);
    return;
  }
  t[0] = ex + ec;
  // V serves both spins because the reference passed to the kernel is R for alpha and beta alike.
  t[1] = trace(V, Xa, c.n, 0, 0) + trace(V, Xb, c.n, 0, 0);
  // Taken before the next kernel call, which reuses Ka and Kb for its own output. The factors 1/2
  // here and 1/6 below are the Taylor 1/2! and 1/3!.
  t[2] = 0.5 * (trace(Ka, Xa, c.n, 0, 0) + trace(Kb, Xb, c.n, 0, 0));
  if (nterm > 3) {
    gridU2bb(c.in.mol, c.in.b, c.in.g, c.in.W, R, R, Xa, Xb, Ka, Kb, c.in.f, 1, 0, 1);
    t[3] = (trace(Ka, Xa, c.n, 0, 0) + trace(Kb, Xb, c.n, 0, 0)) / 6.0;
  }
}

}  // namespace

XcCheckInputs read_xc_check_inputs(const char* molecule, const char* basis, const char* grid, const char* weights,
                                   const char* functional) {
  XcCheckInputs in{};
  in.mol = rdmol(1, molecule);
  in.b = rdbas(1, basis, in.mol);
  in.g = rdgrid(1, grid);
  if (master) disk_read(functional, 0, &in.f, sizeof in.f);
  mpi_message(&in.f, sizeof in.f, kMsgChar, 0, 'b');
  const int64_t nw = in.g->ngrid[0];
  in.W = arena_alloc<double>(nw + 1);
  if (master) disk_read(weights, 0, in.W, 8 * nw);
  mpi_message(in.W, nw, kMsgDouble, 0, 'b');
  return in;
}

// Call once per read: copies of the struct, such as the one in MatrixCheck, share these pointers.
void free_xc_check_inputs(const XcCheckInputs& in) {
  arena_free(in.W);
  arena_free(in.g);
  arena_free(in.b);
  arena_free(in.mol);
}

// For J = 4 and m = 2 the list is 01, 02, 12, 03, 13, 23, flattened to m entries per fragment. It
// is empty when the molecule has fewer than m atoms.
std::vector<int> atom_fragments(int J, int m) {
  std::vector<int> out;
  if (m < 1 || J < m) return out;
  std::vector<int> a(m);
  for (int k = 0; k < m; ++k) a[k] = k;
  // Colexicographic order: the lowest position that can move does.
  for (;;) {
    out.insert(out.end(), a.begin(), a.end());
    int k = 0;
    while (k < m && a[k] + 1 == (k + 1 < m ? a[k + 1] : J)) ++k;
    if (k == m) return out;
    ++a[k];
    // The positions below the one moved restart at their smallest values, which keeps the atoms
    // ascending.
    for (int i = 0; i < k; ++i) a[i] = i;
  }
}

// Position of an ascending fragment in atom_fragments' list, independent of J: atoms 1, 3 give
// choose(1, 1) + choose(3, 2) = 1 + 3 = 4.
int fragment_rank(const int* atoms, int m) {
  int r = 0;
  for (int k = 0; k < m; ++k) r += choose(atoms[k], k + 1);
  return r;
}

double fragment_increment(double v, const int* atoms, int m, const std::vector<double>* inc, int nterm, int k) {
  int sub[4];
  // The masks run over the nonempty proper subsets: for m = 3 they are 1 to 6, and mask 5 picks
  // the first and third atoms. For m = 1 there are none and v returns unchanged.
  for (int mask = 1; mask < (1 << m) - 1; ++mask) {
    int s = 0;
    for (int a = 0; a < m; ++a)
      if (mask & (1 << a)) sub[s++] = atoms[a];
    v -= inc[s - 1][int64_t{nterm} * fragment_rank(sub, s) + k];
  }
  return v;
}

void print_d2ExcNN(const char* molecule, const char* basis, const char* grid, const char* weights,
                   const char* alpha, const char* beta, const char* functional) {
  const XcCheckInputs in = read_xc_check_inputs(molecule, basis, grid, weights, functional);
  BasisBlock* b = in.b;
  const int n = b->nbf, J = b->natom;
  const int64_t np = packed_size(n);
  MatrixCheck c{in, n, nullptr, nullptr, nullptr, std::vector<int>(n)};
  for (int a = 0; a < J; ++a)
    for (int mu = b->fatom[a]; mu < b->fatom[a + 1]; ++mu) c.atom_of[mu] = a;
  // Five matrices here plus the seven of work make 12 * np; the n occupations follow them.
  double* block = arena_alloc<double>(12 * np + n + 1);
  double *Da = block, *Db = Da + np, *D0 = Db + np, *Fa = D0 + np, *Fb = Fa + np, *work = Fb + np;
  double* occ = work + 7 * np;
  double ex = 0.0, ec = 0.0;
  if (master) {
    disk_read(alpha, 0, Da, 8 * np);
    disk_read(beta, 0, Db, 8 * np);
  }
  // Must precede the subtraction below, which overwrites Da and Db with their differences from D0.
  gridU0bb(in.mol, b, in.g, in.W, Da, Db, Fa, Fb, &ex, &ec, in.f, 0, 1);
  const double E = ex + ec;
  if (master) {
    std::printf(" Ex=%12.8lf\n Ec=%12.8lf\n", ex, ec);
    std::printf(" E =%12.8lf\n", E);
    std::fflush(stdout);
    bfo1n(occ, b->atoms, J);
    for (int64_t ij = 0; ij < np; ++ij) D0[ij] = 0.0;
    // Half of each occupation goes to either spin, so an occupation of 2 puts 1.0 on both
    // diagonals.
    for (int i = 0; i < n; ++i) D0[packed_index(i, i)] = 0.5 * occ[i];
    for (int64_t ij = 0; ij < np; ++ij) {
      Da[ij] -= D0[ij];
      Db[ij] -= D0[ij];
    }
  }
  c.D0 = D0;
  c.dDa = Da;
  c.dDb = Db;

  std::vector<int> all(J);
  for (int a = 0; a < J; ++a) all[a] = a;
  double full[4] = {};
  matrix_terms(c, all.data(), J, 4, full, work);
  if (master) {
    double run = 0.0;
    for (int k = 0; k < 4; ++k) {
      run += full[k];
      std::printf(" E%d=%12.8lf dE=%12.8lf\n", k, full[k], run - E);
    }
    std::fflush(stdout);
  }
  std::vector<double> inc[4];
  double sum[4] = {};
  const char* line[4] = {" en=", " eo=", " ep=", " eq="};
  const char stage[4] = {'n', 'o', 'p', 'q'};
  for (int m = 1; m <= 4; ++m) {
    const std::vector<int> frag = atom_fragments(J, m);
    // Fragments of three and four atoms stop at second order, so their third-order increments stay
    // zero and run leaves that order out.
    const int F = static_cast<int>(frag.size()) / m, nterm = m <= 2 ? 4 : 3;
    // The stride is 4 even when nterm is 3, matching the 4 passed to fragment_increment.
    inc[m - 1].assign(4 * int64_t{F}, 0.0);
    double before[4] = {sum[0], sum[1], sum[2], sum[3]};
    for (int f = 0; f < F; ++f) {
      double t[4] = {};
      matrix_terms(c, frag.data() + m * f, m, nterm, t, work);
      if (!master) continue;
      double* o = inc[m - 1].data() + 4 * int64_t{f};
      std::printf("%s", line[m - 1]);
      for (int k = 0; k < nterm; ++k) {
        o[k] = fragment_increment(t[k], frag.data() + m * f, m, inc, 4, k);
        // The sums telescope: once m reaches J, sum[k] equals full[k] up to rounding for the
        // orders evaluated, so the last printed column shows what larger fragments still hold.
        sum[k] += o[k];
        std::printf(k == 0 ? "%12.8lf" : " %12.8lf", o[k]);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    if (!master) continue;
    // The first stage prints its totals, the later ones their increments.
    double run = 0.0;
    for (int k = 0; k < nterm; ++k) {
      run += sum[k];
      std::printf(" E%d%c=%12.8lf dE=%12.8lf dE%d=%12.8lf\n", k, stage[m - 1], m == 1 ? sum[k] : sum[k] - before[k],
                  run - E, k, sum[k] - full[k]);
    }
    std::fflush(stdout);
  }
  arena_free(block);
  free_xc_check_inputs(in);
}

// Nonpositive r yields zero before the negative power is taken. The divisor n - 1.5 cannot vanish
// for an integer n, but it changes sign: -0.5 at n = 1, 0.5 at n = 2.
void frmn(double* result, int n, int m, double r, double a) {
  if (r <= 0.0) {
    *result = 0.0;
    return;
  }
  const double x = a * r * r, F = n >= 1 ? std::pow(r, -2.0 * n) : 1.0;
  double f[2] = {};
  exppn(f, nullptr, m, 1, x);
  *result = F * (f[0] - x * f[1] / (n - 1.5));
}

// For a closed shell the orbital-basis check reads the alpha record for both spins.
void xc_expansion_checks(const char* print_keys, int closed) {
  if (strkey(print_keys, "D2EXC") > 0)
    print_d2Exc(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGridW, ks::kAtomicD, ks::kFitDa, ks::kFitDb,
                kFunctionalRecord);
  if (strkey(print_keys, "D2EXCNN") > 0)
    print_d2ExcNN(rec::kMolecule, ks::kBasis, rec::kGridRecord, rec::kGridW, hf::kDa, closed ? hf::kDa : hf::kDb,
                  kFunctionalRecord);
}

}  // namespace qv
