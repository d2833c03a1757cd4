// The fitted-density check (print key "D2EXC"): E_xc of the fitted SCF
// density against its Taylor expansion about half the free-atom fit on each
// spin, then the same terms summed over one-, two- and three-atom fragments,
// and the three-atom increments once more on each triple's own grid. Each
// stage goes to the grid kernels as one batch of fragment sets.
// Tests: tests/decks/dft/d2exc_*.in.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dft/grids/cluster_grids.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/ks_scf/xc_expansion_checks.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/xc/records.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

struct FitCheck {
  XcCheckInputs in;
  int t;
  const double* r;
  const double* Xa;
  const double* Xb;
};

// x restricted to the fit functions of the m atoms.
void restrict_fit(double* out, const double* x, const int* atoms, int m, const BasisBlock* b) {
  std::fill(out, out + b->nbf, 0.0);
  for (int a = 0; a < m; ++a)
    for (int mu = b->fatom[atoms[a]]; mu < b->fatom[atoms[a] + 1]; ++mu) out[mu] = x[mu];
}

// Taylor terms 0 .. nterm-1 (3 or 4) of F fragments of m atoms each, about
// their reference for their perturbation: out[nterm f + k].
void fragment_terms(const FitCheck& c, const int* atoms, int m, int F, int nterm, double* out) {
  const int64_t t = c.t, n = int64_t{F} * t;
  double* block = arena_alloc<double>(9 * n + 3 * F + 1);
  double *ref = block, *pa = ref + n, *pb = pa + n, *va = pb + n, *vb = va + n, *ka = vb + n, *kb = ka + n;
  double *la = kb + n, *lb = la + n, *ee = lb + n;
  for (int f = 0; f < F; ++f) {
    restrict_fit(ref + f * t, c.r, atoms + m * f, m, c.in.b);
    restrict_fit(pa + f * t, c.Xa, atoms + m * f, m, c.in.b);
    restrict_fit(pb + f * t, c.Xb, atoms + m * f, m, c.in.b);
  }
  gridVa(c.in.mol, c.in.b, c.in.g, c.in.W, ref, ref, va, vb, ee, c.in.f, F, 1, 1);
  gridV1a(c.in.mol, c.in.b, c.in.g, c.in.W, ref, ref, pa, pb, ka, kb, c.in.f, F, 1, 0, 1);
  if (nterm > 3) gridU1a(c.in.mol, c.in.b, c.in.g, c.in.W, ref, ref, pa, pb, la, lb, c.in.f, F, 1, 0, 1);
  if (master)
    for (int f = 0; f < F; ++f) {
      const int64_t o = f * t;
      double* e = out + int64_t{nterm} * f;
      e[0] = ee[3 * f] + ee[3 * f + 1] + ee[3 * f + 2];
      e[1] = dotseq(va + o, pa + o, c.t) + dotseq(vb + o, pb + o, c.t);
      e[2] = 0.5 * (dotseq(ka + o, pa + o, c.t) + dotseq(kb + o, pb + o, c.t));
      if (nterm > 3) e[3] = (dotseq(la + o, pa + o, c.t) + dotseq(lb + o, pb + o, c.t)) / 6.0;
    }
  arena_free(block);
}

void summary(const double* sum, const double* full, double E, int nterm) {
  double run = 0.0;
  for (int k = 0; k < nterm; ++k) {
    run += sum[k];
    std::printf(" E%d=%12.8lf dE=%12.8lf dE%d=%12.8lf\n", k, sum[k], run - E, k, sum[k] - full[k]);
  }
}

}  // namespace

void print_d2Exc(const char* molecule, const char* fitbasis, const char* grid, const char* weights,
                 const char* atomic, const char* alpha, const char* beta, const char* functional) {
  const XcCheckInputs in = read_xc_check_inputs(molecule, fitbasis, grid, weights, functional);
  BasisBlock* b = in.b;
  const int t = b->nbf, J = b->natom;
  FitCheck c{in, t, nullptr, nullptr, nullptr};
  double* v = arena_alloc<double>(9 * int64_t{t} + 1);
  double *r = v, *da = r + t, *db = da + t, *Xa = db + t, *Xb = Xa + t, *va = Xb + t, *vb = va + t;
  if (master) {
    disk_read(atomic, 0, r, 8 * int64_t{t});
    disk_read(alpha, 0, da, 8 * int64_t{t});
    disk_read(beta, 0, db, 8 * int64_t{t});
  }
  double ee[3] = {};
  gridVa(in.mol, b, in.g, in.W, da, db, va, vb, ee, in.f, 1, 0, 1);
  const double E = ee[0] + ee[1] + ee[2];
  if (master) {
    std::printf(" Ex=%12.8lf\n Ec=%12.8lf\n", ee[0], ee[1] + ee[2]);
    std::printf(" E =%12.8lf\n", E);
    for (int i = 0; i < t; ++i) {
      r[i] *= 0.5;
      Xa[i] = da[i] - r[i];
      Xb[i] = db[i] - r[i];
    }
  }
  c.r = r;
  c.Xa = Xa;
  c.Xb = Xb;

  // The whole molecule is the one fragment of all its atoms.
  std::vector<int> all(J);
  for (int a = 0; a < J; ++a) all[a] = a;
  double full[4] = {};
  fragment_terms(c, all.data(), J, 1, 4, full);
  if (master) {
    double run = 0.0;
    for (int k = 0; k < 4; ++k) {
      run += full[k];
      std::printf(" E%d=%12.8lf dE=%12.8lf\n", k, full[k], run - E);
    }
  }
  // inc[m - 1]: increments of the m-atom fragments by rank, four terms each.
  std::vector<double> inc[3];
  double sum[4] = {};
  const char* tag[3] = {" eo=", " ep=", nullptr};
  for (int m = 1; m <= 3; ++m) {
    const std::vector<int> frag = atom_fragments(J, m);
    const int F = static_cast<int>(frag.size()) / m, nterm = m == 1 ? 4 : 3;
    std::vector<double> terms(int64_t{nterm} * F + 1);
    fragment_terms(c, frag.data(), m, F, nterm, terms.data());
    inc[m - 1].assign(4 * int64_t{F}, 0.0);
    if (!master) continue;
    for (int f = 0; f < F; ++f) {
      double* o = inc[m - 1].data() + 4 * int64_t{f};
      for (int k = 0; k < nterm; ++k) {
        o[k] = fragment_increment(terms[int64_t{nterm} * f + k], frag.data() + m * f, m, inc, 4, k);
        sum[k] += o[k];
      }
      if (m == 1)
        std::printf(" en=%12.8lf %12.8lf %12.8lf %12.8lf\n", o[0], o[1], o[2], o[3]);
      else
        std::printf("%s%12.8lf %12.8lf %12.8lf\n", tag[m - 2], o[0], o[1], o[2]);
    }
    summary(sum, full, E, nterm);
    std::fflush(stdout);
  }

  // The triples once more, each on a grid of its own atoms.
  if (master && J >= 3) {
    const std::vector<int> frag = atom_fragments(J, 3);
    std::vector<double> cc(t), xa(t), xb(t), vown(t);
    for (size_t q = 0; q < frag.size() / 3; ++q) {
      const int* a = frag.data() + 3 * q;
      int len = 0;
      for (int s = 0; s < 3; ++s)
        for (int mu = b->fatom[a[s]]; mu < b->fatom[a[s] + 1]; ++mu, ++len) {
          cc[len] = r[mu];
          xa[len] = Xa[mu];
          xb[len] = Xb[mu];
        }
      double eown = 0.0;
      gridV2aijkl(&eown, vown.data(), cc.data(), b->atoms[a[0]], b->atoms[a[1]], b->atoms[a[2]], nullptr,
                  b->xyz + 3 * a[0], b->xyz + 3 * a[1], b->xyz + 3 * a[2], nullptr, &in.f);
      const double e1 = dotseq(vown.data(), xa.data(), len) + dotseq(vown.data(), xb.data(), len);
      std::printf(" e =%12.8lf %12.8lf\n", fragment_increment(eown, a, 3, inc, 4, 0),
                  fragment_increment(e1, a, 3, inc, 4, 1));
      std::fflush(stdout);
    }
  }
  arena_free(v);
  free_xc_check_inputs(in);
}

}  // namespace qv
