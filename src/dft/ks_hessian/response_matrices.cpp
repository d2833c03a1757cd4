// The response of the Kohn-Sham matrix to a change of the occupied orbitals,
// taken through the same fitted density as the energy: the density change is
// fitted with the Coulomb metric A (d1 = A^-1 (a|D1)), the exchange-
// correlation potential vectors move by the kernel projected on the fit
// functions (v = K d1, no grid work), and the potential fit is
// f1 = A^-1 v + d1_a + d1_b. The closed shell moves both spins together:
// D1b = D1a, and "faa" is already the kernel of that joint change.
// Tests: tests/dft/ks_hessian (the Hessian against differences of gradients).
#include "dft/ks_hessian/response_matrices.hpp"

#include <vector>

#include "dft/ks_scf/fitted_equations.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv::ksh {

void DFFC1a2(const HessianState& st, const double* C1, double* F1C, int count, double cut, double shift) {
  const int n = st.n, m = st.m, sets = st.sets;
  const int64_t q = st.q, nd = int64_t{count} * sets;
  if (count <= 0) return;
  std::vector<double> D(nd * q, 0.0), b(nd * m, 0.0);
  // Set s count + j: spin s of perturbation j.
  if (master) {
    for (int s = 0; s < sets; ++s) {
      const double* Co = st.Co(s);
      const int no = st.no[s];
      const int64_t off = s == 0 ? 0 : int64_t{n} * st.no[0];
      for (int j = 0; j < count; ++j) {
        const double* c1 = C1 + j * st.cslot + off;
        double* Dj = D.data() + (s * int64_t{count} + j) * q;
        for (int i = 0; i < no; ++i) {
          const double* co = Co + int64_t{i} * n;
          const double* cu = c1 + int64_t{i} * n;
          for (int mu = 0; mu < n; ++mu) {
            double* row = Dj + packed_size(mu);
            for (int nu = 0; nu <= mu; ++nu) row[nu] += co[mu] * cu[nu] + cu[mu] * co[nu];
          }
        }
      }
    }
  }
  VabbNN(D.data(), b.data(), st.basis, st.fit, static_cast<int>(nd), 0.0, cut);
  // d1 (alpha sets, then beta sets), the kernel images v and the potentials f1.
  std::vector<double> d1(2 * int64_t{count} * m, 0.0), f1(nd * m, 0.0);
  if (master) {
    dfeqn(st.invA.data(), d1.data(), b.data(), m, static_cast<int>(nd), st.invert, shift);
    double* da = d1.data();
    double* db = da + int64_t{count} * m;
    if (st.closed) copy(db, da, int64_t{count} * m);
    std::vector<double> v(nd * m, 0.0), t(m);
    for (int j = 0; j < count; ++j) {
      const double* x = da + int64_t{j} * m;
      const double* y = db + int64_t{j} * m;
      double* va = v.data() + int64_t{j} * m;
      packed_apply(st.faa.data(), x, va, m);
      if (st.closed) continue;
      double* vb = v.data() + (int64_t{count} + j) * m;
      packed_apply(st.fbb.data(), y, vb, m);
      // fab: alpha index the row, column by column.
      for (int bcol = 0; bcol < m; ++bcol) {
        const double* col = st.fab.data() + int64_t{bcol} * m;
        double s = 0.0;
        for (int a = 0; a < m; ++a) {
          va[a] += col[a] * y[bcol];
          s += col[a] * x[a];
        }
        vb[bcol] += s;
      }
    }
    dfeqn(st.invA.data(), f1.data(), v.data(), m, static_cast<int>(nd), st.invert, shift);
    for (int s = 0; s < sets; ++s)
      for (int j = 0; j < count; ++j) {
        double* f = f1.data() + (s * int64_t{count} + j) * m;
        add(f, da + int64_t{j} * m, m, 1.0);
        add(f, db + int64_t{j} * m, m, 1.0);
      }
  }
  clear(D.data(), nd * q, 0.0);
  VbbaNN(D.data(), f1.data(), st.basis, st.fit, static_cast<int>(nd), 0.0, cut);
  if (!master) return;
  for (int s = 0; s < sets; ++s) {
    const int64_t off = s == 0 ? 0 : int64_t{n} * st.no[0];
    for (int j = 0; j < count; ++j)
      packed_times(D.data() + (s * int64_t{count} + j) * q, st.Co(s), F1C + j * st.cslot + off, n, st.no[s]);
  }
}

}  // namespace qv::ksh
