// The frame of the Kohn-Sham second derivatives: explicit terms, first-order
// matrices, the coupled-perturbed solutions and the response term, in that
// order; the extended Hessian stays in the master's state between them.
// The field enters as f . mu (nuclear charges positive), so the field-field
// block is minus the static polarisability and the field-nuclear block the
// dipole derivatives.
// Tests: tests/dft/ks_hessian (differences of gradients and of dipoles).
#include "dft/ks_hessian/hessian_frame.hpp"

#include <cstdio>
#include <vector>

#include "dft/ks_hessian/explicit_fitted_hessian.hpp"
#include "dft/ks_hessian/first_order_matrices.hpp"
#include "dft/ks_hessian/response_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv::ksh {

namespace {

constexpr const char* kTimer = "ANALYTIC SECOND DERIVATIVES";

}  // namespace

void DFExy0(HessianState& st) {
  const FittedScfRecords& r = *st.r;
  if (master) {
    std::printf("\n -----------------------------------------\n ANALYTIC SECOND DERIVATIVES OF SCF ENERGY\n"
                " -----------------------------------------\n");
    std::fflush(stdout);
  }
  timer(kTimer, '0');
  timer(kTimer, '-');
  ExySTV(r.molecule, r.basis, st.hamiltonian == 0 ? r.ecp : nullptr, r.D, r.W, rec::kHessian, st.cut[0],
         st.hamiltonian);
  st.H.assign(packed_size(st.P), 0.0);
  if (master) disk_read(rec::kHessian, 0, st.H.data(), 8 * packed_size(st.P));
  ExyDFa(st);
}

void DFExy2(HessianState& st) {
  timer("Dot Products", '0');
  timer("Dot Products", '-');
  if (master) {
    const int P = st.P, L = st.L;
    const int64_t len = st.len;
    const double c = st.closed ? 2.0 : 1.0;
    for (int k = 0; k < P; ++k)
      for (int l = 0; l <= k; ++l) {
        const double* yk = st.Y.data() + k * len;
        const double* yl = st.Y.data() + l * len;
        const double* xk = st.X.data() + k * len;
        const double* xl = st.X.data() + l * len;
        st.H[packed_size(k) + l] += c * (dot(yk, xl, len) + dot(yl, xk, len));
      }
    disk_write(rec::kHessian, 0, st.H.data(), 8 * packed_size(P));
    std::vector<double> dx(3 * int64_t{L});
    for (int k = 0; k < L; ++k)
      for (int d = 0; d < 3; ++d) dx[3 * int64_t{k} + d] = st.H[packed_size(L + d) + k];
    disk_write(rec::kDipoleX, 0, dx.data(), 8 * 3 * int64_t{L});
    double a[6];
    for (int d = 0, p = 0; d < 3; ++d)
      for (int e = 0; e <= d; ++e) a[p++] = st.H[packed_size(L + d) + L + e];
    disk_write(rec::kPolarizability, 0, a, sizeof a);
  }
  timer("Dot Products", '+');
  timer("Dot Products", 'r');
  timer(kTimer, '+');
  timer(kTimer, 'r');
}

}  // namespace qv::ksh

namespace qv {

void DFHessian(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
               int hamiltonian) {
  ksh::HessianState st;
  ksh::hessian_state_open(st, r, scf, functional, hamiltonian);
  ksh::DFExy0(st);
  ksh::DFExy1(st);
  ksh::DFX1SCF(st);
  ksh::DFExy2(st);
  ksh::hessian_state_close(st);
}

}  // namespace qv
