// The one-process MBF energy of a training molecule.
//
// The reference diagonalises F in the canonically orthogonalised basis; the
// MBF energy projects F and S on the blocks and returns through
// 2 F C D + 2 S C Wn (mbf_FnnCnoDoo), the directional change adding the
// same terms with C2 in place of C and with the changes dD, dWn.
// Tested in tests/molbf/molecule_energy_test.cpp.
#include "molbf/molecule_energy.hpp"

#include <cmath>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/fock_products.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/orbital_energy.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

// Gives the two energies of one molecule: a reference from all N functions, and the energy in the
// contracted blocks C with its derivatives. mbf_Dm solves the eigenproblem and spreads the density
// over the atom blocks of P. mbf_E_1p projects S and F, passes them to the orbital functional, and
// carries the returned D and Wn back to the blocks. Neither needs the other to run first. P, G and
// G2 are added to, so callers can sum molecules with weight w.
void mbf_Dm(double* E_ref, double** const* P, const double* F, const double* S, const int32_t* rows, const int32_t* L,
            double w, const int32_t* const* n, int Nq, int N, int na, int nb) {
  const int64_t np = packed_size(N), nn = int64_t{N} * N;
  // S is const, so diagm works on a copy; the extra element keeps every buffer non-empty at N = 0.
  std::vector<double> A(S, S + np), V(nn + 1), s(N + 1), X(nn + 1), T(nn + 1), Fo(np + 1), Cm(nn + 1), e(N + 1);
  diagm(A.data(), V.data(), s.data(), N);
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i) X[int64_t{k} * N + i] = V[int64_t{k} * N + i] / std::sqrt(std::fabs(s[k]));
  mulmm(F, X.data(), T.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(X.data(), T.data(), Fo.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // V may be overwritten here because X already holds the scaled eigenvectors of S.
  diagm(Fo.data(), V.data(), e.data(), N);
  mulmm(X.data(), V.data(), Cm.data(), N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  double sum = 0.0;
  std::vector<double> D(np + 1, 0.0);
  for (int k = 0; k < N; ++k) {
    // With na = 2 and nb = 1 the occupations are 2, 1, 0, ..., which relies on e being in
    // ascending order.
    const double occ = (k < na ? 1.0 : 0.0) + (k < nb ? 1.0 : 0.0);
    if (occ == 0.0) continue;
    sum += occ * e[k];
    const double* x = Cm.data() + int64_t{N} * k;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) D[packed_index(i, j)] += occ * x[i] * x[j];
  }
  *E_ref = sum;
  // mbf_addln reads the descriptors per atom: those of each atom's row.
  std::vector<int32_t> La(static_cast<size_t>(Nq) + 1);
  // Atoms of one element share a descriptor row: rows = {0, 0, 1} gives La = {L[0], L[0], L[1]}.
  // Without rows, atom a uses row a.
  std::vector<const int32_t*> na_(static_cast<size_t>(Nq) + 1);
  for (int a = 0; a < Nq; ++a) {
    const int r = rows != nullptr ? rows[a] : a;
    La[a] = L[r], na_[a] = n[r];
  }
  mbf_addln(P, D.data(), na_.data(), La.data(), rows, Nq, w);
}

void mbf_E_1p(double* E, double** const* G, double** const* G2, double** const* C, double** const* C2, const double* F,
              double w, const double* S, const int32_t* rows, const int32_t* L, const int32_t* const* n,
              const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, int Nq, int na, int nb,
              int count, int mode) {
  const int Nc = static_cast<int>(mbf_nf(nullptr, c, L, rows, Nq));
  const int No = static_cast<int>(mbf_nf(nullptr, o, L, rows, Nq));
  const int Nv = static_cast<int>(mbf_nf(nullptr, v, L, rows, Nq));
  const int M = Nc + No + Nv;
  // At most one direction is handled, even for a larger count.
  const int k = count > 0 && C2 != nullptr ? 1 : 0;
  const int64_t mp = packed_size(M) + 1;
  std::vector<double> Fm(mp), Sm(mp), D(mp), Wn(mp), dF(mp), dS(mp), dD(mp), dWn(mp);
  MbfProductSets sets;
  sets.rows = rows, sets.L = L, sets.n = n, sets.c = c, sets.o = o, sets.v = v, sets.natoms = Nq;
  mbf_CnoFnnCno(Sm.data(), S, C, nullptr, sets);
  mbf_CnoFnnCno(Fm.data(), F, C, nullptr, sets);
  if (k != 0) {
    mbf_CnoFnnCno(dS.data(), S, C, C2, sets);
    mbf_CnoFnnCno(dF.data(), F, C, C2, sets);
  }
  // The core-projected form takes the leading Nc functions as core, so core must come first in Sm
  // and Fm.
  if ((mode & 1) != 0)
    mbf_Eco_1p(E, D.data(), Wn.data(), dD.data(), dWn.data(), Fm.data(), Sm.data(), dF.data(), dS.data(), Nc, No + Nv,
               na, nb, k);
  else
    mbf_Eo_1p(E, D.data(), Wn.data(), dD.data(), dWn.data(), Fm.data(), Sm.data(), dF.data(), dS.data(), M, na, nb, k);
  if (G != nullptr) {
    // Wn already carries its minus sign, so the overlap term is added like the Fock term.
    mbf_FnnCnoDoo(Wn.data(), S, G, C, sets, w);
    mbf_FnnCnoDoo(D.data(), F, G, C, sets, w);
  }
  if (k != 0 && G2 != nullptr) {
    // Product rule: the change of F C D is F C2 D + F C dD, and likewise for S with Wn and dWn.
    mbf_FnnCnoDoo(Wn.data(), S, G2, C2, sets, w);
    mbf_FnnCnoDoo(dWn.data(), S, G2, C, sets, w);
    mbf_FnnCnoDoo(D.data(), F, G2, C2, sets, w);
    mbf_FnnCnoDoo(dD.data(), F, G2, C, sets, w);
  }
}

}  // namespace qv
