// The scalar four-component pair-atomic fit (four = 1) of water, cc-pVDZ
// with cc-pVDZ-JKFIT, small sets 0.3 of the large ones: the pair
// integrals against the Coulomb matrices of the unit fit vectors of the
// integral-direct driver (V4bbaNN); the fits keeping the charges and the
// first moments of the four-component metric (S4bbNN, S4bbrNN, the
// one-electron code) and, unconstrained, solving the metric equations;
// zero small sets give the plain fits; the product potentials against the
// nuclear-attraction matrix V^LL + 1/4 W0 of a unit point charge (V4bbqNN,
// the one-electron code) and the mode-3 fit keeping the charges and those
// potentials at both centres; the derivatives stop with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "integrals/shell_pairs/one_centre_moments.hpp"
#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Checks the pair fit with the four-component flag set to 1 against matrices made by other code:
// the direct three-index driver, the one-electron metric and moments, and the attraction of a unit
// point charge. The fixture's load gives the orbital basis scaled small sets, after which the
// tests call Vfififj for pair integrals or add_Cfff for coefficients and compare one pair of atoms
// at a time. Pair arrays are ordered by atom, while the reference matrices are packed triangles
// over the whole molecule; packed_index4 joins the two and takes its indices in either order, (1,
// 3) and (3, 1) both giving 7.
int64_t packed_index4(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

// Each test calls load first, which opens a new disk and builds the bases. The accessors O, F and
// R return pointers into those bases, so b must outlive their use.
class PairFitFour : public TwoElectron {
 protected:
  // Builds the water bases, then overwrites the small-set coefficients c2 of the orbital atoms by
  // small times c1. The fit basis is left as built, and this has to be done before any integral is
  // computed, since the integrals read c2 from the atom blocks.
  FitBases load(double small) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    FitBases b = fit_bases(jk_water());
    for (int a = 0; a < b.basis->natom; ++a) {
      AtomicBasisBlock* x = b.basis->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = small * x->c1[k];
    }
    return b;
  }
  static const AtomicBasisBlock* O(const FitBases& b, int a) { return b.basis->atoms[a]; }
  static const AtomicBasisBlock* F(const FitBases& b, int a) { return b.fit->atoms[a]; }
  static const double* R(const FitBases& b, int a) { return b.basis->xyz + 3 * a; }
};

TEST_F(PairFitFour, PairIntegralsMatchTheDirectMatrices) {
  const FitBases b = load(0.3);
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  const std::vector<double> ref = four_reference(b);
  // The list has pairs of different atoms with j below and above i, and atoms paired with
  // themselves, where the fit functions of one centre occur once.
  for (auto [j, i] : std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {1, 1}, {0, 0}}) {
    const bool same = j == i;
    // r is the number of fit functions of the pair, those of j first and then those of i. An atom
    // with itself counts its set once.
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, r = nfj + (same ? 0 : F(b, i)->nf);
    const int64_t u = int64_t{noj} * noi;
    // The fill of -1 makes an element that Vfififj leaves unwritten show up as a large error.
    std::vector<double> W(r * u, -1.0), W0(r * u, -1.0);
    Vfififj(W.data(), nullptr, O(b, j), O(b, i), F(b, j), F(b, i), 0.0, R(b, j), R(b, i), 1);
    Vfififj(W0.data(), nullptr, O(b, j), O(b, i), F(b, j), F(b, i), 0.0, R(b, j), R(b, i), 0);
    double worst = 0.0, apart = 0.0;
    for (int bi = 0; bi < noi; ++bi)
      for (int aj = 0; aj < noj; ++aj) {
        // Within a product column the function of atom j runs fastest: with noj = 5, bi = 2 and aj
        // = 3 give column 13.
        const int64_t q = int64_t{bi} * noj + aj, mu = b.basis->fatom[j] + aj, nu = b.basis->fatom[i] + bi;
        for (int k = 0; k < r; ++k) {
          // Maps the pair's fit index to the molecule's: with nfj = 10, k = 12 is function 2 of
          // atom i.
          const int64_t f = k < nfj ? b.fit->fatom[j] + k : b.fit->fatom[i] + k - nfj;
          worst = std::max(worst, std::fabs(W[q * r + k] - ref[(nu * n + mu) * nfit + f]));
          apart = std::max(apart, std::fabs(W[q * r + k] - W0[q * r + k]));
        }
      }
    EXPECT_LE(worst, 1e-12) << j << i;
    // Without this bound a flag that has no effect could go unnoticed; the integrals with and
    // without the small sets must differ visibly.
    EXPECT_GT(apart, 1e-3) << "the small part is seen " << j << i;
  }
}

TEST_F(PairFitFour, FitsKeepTheFourComponentCharges) {
  const FitBases b = load(0.3);
  const int64_t n = b.basis->nbf, np = n * (n + 1) / 2;
  std::vector<double> S(np), D(3 * np);
  S4bbNN(S.data(), b.basis, 1, 0.0);
  S4bbrNN(D.data(), b.basis, 1, 0.0);
  struct Case {
    int mode, j, i;
  };
  // Mode 1 is tested for the charge, mode 4 for the charge and first moments, and mode 0 against
  // the metric equations. Modes 1 and 4 are each run on two atoms and on one atom with itself.
  for (const Case& c : std::vector<Case>{{1, 1, 0}, {1, 2, 2}, {4, 0, 2}, {4, 1, 1}, {0, 1, 0}}) {
    const int j = c.j, i = c.i;
    const bool same = j == i;
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, nfi = same ? 0 : F(b, i)->nf;
    const int r = nfj + nfi;
    const int64_t u = int64_t{noj} * noi;
    // B has no functions for an atom with itself; one element is kept so that data() still points
    // to storage.
    std::vector<double> A(nfj * u), B(std::max<int64_t>(1, nfi * u));
    add_Cfff(A.data(), B.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), c.mode, 1);
    std::vector<double> q(r), m(3 * r);
    for (int at = 0; at < (same ? 1 : 2); ++at) {
      const AtomicBasisBlock* Fa = F(b, at == 0 ? j : i);
      const double* Ra = R(b, at == 0 ? j : i);
      const int nf = Fa->nf, k0 = at == 0 ? 0 : nfj;
      std::vector<double> s(4 * nf);
      Sbri(s.data(), Fa);
      for (int k = 0; k < nf; ++k) {
        q[k0 + k] = s[k];
        // Sbri gives the charge in block 0 and the moments about the function's own centre in
        // blocks 1 to 3. Moving the origin to R_j adds the displacement times the charge: a charge
        // of 2 at a distance of 0.5 adds 1.
        for (int d = 0; d < 3; ++d) m[d * r + k0 + k] = s[(1 + d) * nf + k] + (Ra[d] - R(b, j)[d]) * s[k];
      }
    }
    double worst = 0.0;
    for (int bi = 0; bi < noi; ++bi)
      for (int aj = 0; aj < noj; ++aj) {
        const int64_t qq = int64_t{bi} * noj + aj, pq = packed_index4(b.basis->fatom[j] + aj, b.basis->fatom[i] + bi);
        // Coefficient of fit function k of the pair, taken from A for atom j and from B for atom
        // i, which has its own column length nfi.
        auto x = [&](int k) { return k < nfj ? A[qq * nfj + k] : B[qq * nfi + k - nfj]; };
        double charge = 0.0, mom[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < r; ++k) {
          charge += x(k) * q[k];
          for (int d = 0; d < 3; ++d) mom[d] += x(k) * m[d * r + k];
        }
        if (c.mode != 0) worst = std::max(worst, std::fabs(charge - S[pq]));
        // The dipole matrices D refer to the coordinate origin, so R_j times the overlap is
        // subtracted to compare moments about R_j.
        if (c.mode == 4)
          for (int d = 0; d < 3; ++d) worst = std::max(worst, std::fabs(mom[d] - (D[d * np + pq] - R(b, j)[d] * S[pq])));
      }
    EXPECT_LE(worst, 1e-10) << c.mode << " " << j << " " << i;
    if (c.mode == 0) {
      // Unconstrained: the metric times the coefficients gives back (f|ab).
      std::vector<double> W(r * u), M(int64_t{r} * r), blk;
      // The same threshold 1e-13 as in the add_Cfff call, so that the right-hand side is the one
      // the fit was solved for.
      Vfififj(W.data(), nullptr, O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, R(b, j), R(b, i), 1);
      // The metric is put together from four atom blocks. Two passes suit the one mode-0 case,
      // whose atoms differ; for an atom with itself M has nfj rows and there is just one block.
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
          const int ax = x == 0 ? j : i, ay = y == 0 ? j : i, nx = F(b, ax)->nf, ny = F(b, ay)->nf;
          blk.assign(int64_t{nx} * ny, 0.0);
          Vfifj(blk.data(), F(b, ax), F(b, ay), R(b, ax), R(b, ay), 0);
          // blk stores the function of the first atom fastest, and M keeps that order, with offset
          // nfj for the second atom in either direction.
          for (int k = 0; k < nx; ++k)
            for (int l = 0; l < ny; ++l) M[int64_t{y == 0 ? l : nfj + l} * r + (x == 0 ? k : nfj + k)] = blk[l * nx + k];
        }
      double res = 0.0, scale = 0.0;
      for (int64_t qq = 0; qq < u; ++qq)
        for (int k = 0; k < r; ++k) {
          double mx = 0.0;
          for (int l = 0; l < r; ++l) mx += M[int64_t{l} * r + k] * (l < nfj ? A[qq * nfj + l] : B[qq * nfi + l - nfj]);
          res = std::max(res, std::fabs(mx - W[qq * r + k]));
          scale = std::max(scale, std::fabs(W[qq * r + k]));
        }
      // The residual is measured against the largest integral, not element by element, because
      // small integrals carry the absolute error of the large ones.
      EXPECT_LE(res, 1e-8 * scale) << j << " " << i;
    }
  }
}

// Zero small sets: the four-component fits are the plain ones (the pair
// integrals agree to rounding, 1e-14, which the ill-conditioned fit
// metric, eigenvalues kept down to eps 1e-10, lifts to 2e-9 in the
// coefficients).
TEST_F(PairFitFour, ZeroSmallSetsGiveThePlainFits) {
  const FitBases b = load(0.0);
  for (const int mode : {0, 1, 4}) {
    const int j = 0, i = 1, nfj = F(b, j)->nf, nfi = F(b, i)->nf;
    const int64_t u = int64_t{O(b, j)->nf} * O(b, i)->nf;
    std::vector<double> A0(nfj * u), B0(nfi * u), A1(nfj * u), B1(nfi * u);
    add_Cfff(A0.data(), B0.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), mode, 0);
    add_Cfff(A1.data(), B1.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), mode, 1);
    double worst = 0.0, largest = 0.0;
    for (int64_t k = 0; k < nfj * u; ++k) {
      worst = std::max(worst, std::fabs(A1[k] - A0[k]));
      largest = std::max(largest, std::fabs(A0[k]));
    }
    for (int64_t k = 0; k < nfi * u; ++k) worst = std::max(worst, std::fabs(B1[k] - B0[k]));
    // A1 and B1 are both held to the largest coefficient of A0, so the bound is relative.
    EXPECT_LE(worst, 1e-7 * largest) << mode;
    // Coefficients that are all zero would agree trivially; this rules that out.
    EXPECT_GT(largest, 0.1) << mode;
  }
}

// The potential of the four-component products of atoms j and i at R,
// -(V^LL + 1/4 W0) of a unit point charge at R alone (packed N x N).
std::vector<double> point_attraction(const FitBases& b, int at) {
  // The molecule is changed in place through the pointer although b is const. The charges and
  // exponents are saved here and put back after the call, so later calls see the molecule as it
  // was.
  MoleculeBlock* m = b.molecule;
  const int na = m->natom;
  const std::vector<double> charge(m->charge, m->charge + na), nucexp(m->nucexp, m->nucexp + na);
  for (int a = 0; a < na; ++a) {
    // A single unit charge remains and the exponents are zero, which makes the nuclei points and
    // leaves the attraction of one centre.
    m->charge[a] = a == at ? 1.0 : 0.0;
    m->nucexp[a] = 0.0;
  }
  const int64_t n = b.basis->nbf;
  std::vector<double> V(n * (n + 1) / 2, 0.0);
  V4bbqNN(V.data(), b.basis, m, 1, 0.0);
  for (int a = 0; a < na; ++a) {
    m->charge[a] = charge[a];
    m->nucexp[a] = nucexp[a];
  }
  // V comes back with the sign of V4bbqNN, opposite to that of the potential, so the tests look
  // for pot + V = 0.
  return V;
}

TEST_F(PairFitFour, PotentialsAreThePointChargeAttraction) {
  const FitBases b = load(0.3);
  std::vector<std::vector<double>> V;
  for (int a = 0; a < 3; ++a) V.push_back(point_attraction(b, a));
  for (auto [j, i] : std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {1, 1}}) {
    const bool same = j == i;
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, r = nfj + (same ? 0 : F(b, i)->nf);
    const int64_t u = int64_t{noj} * noi;
    // Room for two sets of u potentials, the first at R_j and the second at R_i.
    std::vector<double> W(r * u), pot(2 * u, -1.0), pot0(2 * u, -1.0);
    Vfififj(W.data(), pot.data(), O(b, j), O(b, i), F(b, j), F(b, i), 0.0, R(b, j), R(b, i), 1);
    // W is overwritten here and not used afterwards; this call serves to get the potentials
    // without the small part.
    Vfififj(W.data(), pot0.data(), O(b, j), O(b, i), F(b, j), F(b, i), 0.0, R(b, j), R(b, i), 0);
    double worst = 0.0, apart = 0.0;
    // An atom with itself has one centre, so just the first set is compared.
    for (int at = 0; at < (same ? 1 : 2); ++at)
      for (int bi = 0; bi < noi; ++bi)
        for (int aj = 0; aj < noj; ++aj) {
          const int64_t q = int64_t{bi} * noj + aj;
          const int64_t pq = packed_index4(b.basis->fatom[j] + aj, b.basis->fatom[i] + bi);
          worst = std::max(worst, std::fabs(pot[at * u + q] + V[at == 0 ? j : i][pq]));
          apart = std::max(apart, std::fabs(pot[at * u + q] - pot0[at * u + q]));
        }
    EXPECT_LE(worst, 1e-12) << j << i;
    EXPECT_GT(apart, 1e-3) << "the small part is seen " << j << i;
  }
}

// Mode 3: the charge and the potentials at R_j and R_i of every product
// kept by its fit, against the one-electron code's matrices.
TEST_F(PairFitFour, ModeThreeKeepsChargesAndPotentials) {
  const FitBases b = load(0.3);
  const int64_t n = b.basis->nbf;
  std::vector<double> S(n * (n + 1) / 2);
  S4bbNN(S.data(), b.basis, 1, 0.0);
  std::vector<std::vector<double>> V;
  for (int a = 0; a < 3; ++a) V.push_back(point_attraction(b, a));
  for (auto [j, i] : std::vector<std::pair<int, int>>{{1, 0}, {0, 2}, {2, 2}}) {
    const bool same = j == i;
    const int noj = O(b, j)->nf, noi = O(b, i)->nf, nfj = F(b, j)->nf, nfi = same ? 0 : F(b, i)->nf;
    const int r = nfj + nfi;
    const int64_t u = int64_t{noj} * noi;
    std::vector<double> A(nfj * u), B(std::max<int64_t>(1, nfi * u));
    // Mode 3 fixes three numbers per product: the charge, the potential at R_j and the potential
    // at R_i.
    add_Cfff(A.data(), B.data(), O(b, j), O(b, i), F(b, j), F(b, i), 1e-13, 1e-10, R(b, j), R(b, i), 3, 1);
    // Each fit function's charge and potential at the two centres.
    std::vector<double> q(r), vj(r), vi(r);
    for (int at = 0; at < (same ? 1 : 2); ++at) {
      const AtomicBasisBlock* Fa = F(b, at == 0 ? j : i);
      const double* Ra = R(b, at == 0 ? j : i);
      const int nf = Fa->nf, k0 = at == 0 ? 0 : nfj;
      std::vector<double> s(4 * nf);
      Sbri(s.data(), Fa);
      for (int k = 0; k < nf; ++k) q[k0 + k] = s[k];
      // Fa sits at Ra in both calls; only the point where its potential is taken changes, from R_j
      // to R_i.
      Vbqij(vj.data() + k0, Fa, Ra, R(b, j));
      Vbqij(vi.data() + k0, Fa, Ra, R(b, i));
    }
    double worst = 0.0, scale = 0.0;
    for (int bi = 0; bi < noi; ++bi)
      for (int aj = 0; aj < noj; ++aj) {
        const int64_t qq = int64_t{bi} * noj + aj, pq = packed_index4(b.basis->fatom[j] + aj, b.basis->fatom[i] + bi);
        auto x = [&](int k) { return k < nfj ? A[qq * nfj + k] : B[qq * nfi + k - nfj]; };
        double charge = 0.0, pj = 0.0, pi = 0.0;
        for (int k = 0; k < r; ++k) {
          charge += x(k) * q[k];
          pj += x(k) * vj[k];
          pi += x(k) * vi[k];
        }
        worst = std::max({worst, std::fabs(charge - S[pq]), std::fabs(pj + V[j][pq])});
        // For an atom with itself this condition is the same as the one at R_j.
        if (!same) worst = std::max(worst, std::fabs(pi + V[i][pq]));
        scale = std::max(scale, std::fabs(V[j][pq]));
      }
    EXPECT_LE(worst, 1e-9) << j << " " << i;
    // Shows that the potentials kept are of real size, so the small error above means something.
    EXPECT_GT(scale, 0.1) << j << " " << i;
  }
}

TEST_F(PairFitFour, WhatIsNotBuiltStops) {
  const FitBases b = load(0.3);
  std::vector<double> A(100000), B(100000), pot(100000);
  // The last argument 1 asks for the four-component form, which the derivative routines refuse.
  QV_EXPECT_STOP(add_Cfffx(A.data(), B.data(), O(b, 0), O(b, 1), F(b, 0), F(b, 1), 1e-13, 1e-10, R(b, 0), R(b, 1), 1, 1),
                 "add_Cfffx: the derivatives of the scalar four-component pair fit are not available");
  QV_EXPECT_STOP(Vfififxj(A.data(), pot.data(), O(b, 0), O(b, 1), F(b, 0), F(b, 1), 0.0, R(b, 0), R(b, 1), 1),
                 "Vfififxj: the derivatives of the scalar four-component pair integrals are not available");
  // The parentheses are escaped because the expected text is a regular expression.
  QV_EXPECT_STOP(add_Cfff(A.data(), B.data(), O(b, 0), O(b, 1), F(b, 0), F(b, 1), 1e-13, 1e-10, R(b, 0), R(b, 1), 1, 2),
                 "add_Cfff: Hamiltonian code 2 \\(0 or 1\\)");
}

}  // namespace
}  // namespace qv
