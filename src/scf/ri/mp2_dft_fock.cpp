// EriMP2DF and EriMP2DF_param (mp2_dft_fock.hpp).
//
// The zero-order Fock matrix of the occupied space is F + V_xc[D0]: the
// active occupied orbitals are rotated among themselves to make it diagonal
// (the core ones stay), the virtual ones to make F diagonal; then the RI-MP2
// pair energies of the stored (m|ai) with those orbital energies. With
// functional HF V_xc is zero and the energy is that of RIMP2 on the same
// orbitals. The unrelaxed second-order density follows from the amplitude
// intermediates without response equations; its occupied block in the AO
// basis, contracted with the derivatives of V_xc, gives the parameter
// derivatives.
// Tests: tests/decks/scf/local_rimp2df_*.in.
#include "scf/ri/mp2_dft_fock.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "scf/ri/mp2_pair_energies.hpp"
#include "scf/ri/mp2_response.hpp"
#include "scf/ri/mp2_three_index_response.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr const char* kToNo = "Transformation (m|nn) -> (m|no)";
constexpr const char* kToVo = "Transformation (m|no) -> (m|vo)";
constexpr const char* kEnergy = "RI-MP2 Energy";
constexpr const char* kBackNo = "Transformation (m|vo) -> (m|no)";
constexpr const char* kBackNn = "Transformation (m|no) -> (m|nn)";
constexpr double kDelta = 1e-6;  // the density's orbital-energy guard

// The per-spin records and counts.
struct Spin {
  const char *C, *e, *F, *D, *D0, *F0, *D1, *p, *Y, *W, *half, *mvo, *Pmvo, *Qmvo, *Pmno;
  int o, nv;
  int64_t z;
};

template <typename Fn>
void stage(const char* name, Fn&& run) {
  timer(name, '0');
  timer(name, '-');
  run();
  timer(name, '+');
  timer(name, 'r');
}

// Master: out = a x + b y (packed, np values).
void combine(const char* out, const char* x, const char* y, double a, double b, int64_t np) {
  if (!master) return;
  std::vector<double> u(static_cast<size_t>(np)), v(static_cast<size_t>(np));
  disk_read(x, 0, u.data(), 8 * np);
  disk_read(y, 0, v.data(), 8 * np);
  for (int64_t k = 0; k < np; ++k) u[k] = a * u[k] + b * v[k];
  disk_write(out, 0, u.data(), 8 * np);
}

}  // namespace

void EriMP2DF(const Mp2DftRecords& r, double* energy, int nc, int oa, int ob, int N, int M, int restricted,
              int grid_flag) {
  const bool closed = restricted != 0 && oa == ob;
  if (restricted != 0 && !closed)
    stopf(" theory RIMP2DF needs a closed-shell or unrestricted reference (restrict=0)\n");
  const int na = nc + oa, nb = nc + ob;
  const int64_t e = packed_size(N), nn = int64_t{N} * N;
  namespace f = fit;
  std::vector<Spin> spins;
  spins.push_back(Spin{r.Ca, r.ea, r.Fa, r.Da, f::kDftDa0, f::kDftFa0, f::kDftDa1, f::kDftPa, f::kDftYa, f::kDftWa,
                       f::kDftRmna, f::kDftRmva, f::kDftPmva, f::kDftQmva, f::kDftPmna, na, N - na, 0});
  if (!closed)
    spins.push_back(Spin{r.Cb, r.eb, r.Fb, r.Db, f::kDftDb0, f::kDftFb0, f::kDftDb1, f::kDftPb, f::kDftYb,
                         f::kDftWb, f::kDftRmnb, f::kDftRmvb, f::kDftPmvb, f::kDftQmvb, f::kDftPmnb, nb, N - nb,
                         int64_t{na} * (N - na)});
  int64_t L = 0;
  for (const Spin& s : spins) L += int64_t{s.o} * s.nv;

  // Master records, in the order of creation.
  std::vector<const char*> created;
  const auto make = [&](const char* name, int64_t doubles) {
    if (master) disk_alloc(name, 8 * std::max<int64_t>(doubles, 1));
    created.push_back(name);
  };
  for (const Spin& s : spins) make(s.D0, e);
  for (const Spin& s : spins) make(s.F0, e);
  for (const Spin& s : spins) make(s.D1, e);
  for (const Spin& s : spins) make(s.p, N);
  for (const Spin& s : spins) make(s.Y, nn);
  for (const Spin& s : spins) make(s.W, e);
  make(f::kDftZ, L);

  // The reference density (spin-averaged for the open-shell path) and F + V_xc.
  for (const Spin& s : spins) scfDnn(s.D0, nullptr, s.C, N, s.o);
  if (!closed) {
    combine(f::kDftDa0, f::kDftDa0, f::kDftDb0, 0.5, 0.5, e);
    combine(f::kDftDb0, f::kDftDa0, f::kDftDa0, 1.0, 0.0, e);
  }
  df_F0nn(r.molecule, r.basis, r.functional, r.grid, r.weights, f::kDftDa0, closed ? f::kDftDa0 : f::kDftDb0,
          f::kDftFa0, closed ? f::kDftFa0 : f::kDftFb0, closed ? 1 : 0, grid_flag);
  for (const Spin& s : spins) combine(s.F0, s.F0, s.F, 1.0, 1.0, e);

  // Semicanonical orbitals: active occupied for F + V_xc, virtual for F.
  for (const Spin& s : spins) diagFoo(s.F0, s.C, nullptr, s.e, N, nc, s.o - nc);
  for (const Spin& s : spins) diagFoo(s.F, s.C, nullptr, s.e, N, s.o, s.nv);

  stage(kToNo, [&] {
    for (const Spin& s : spins) riRmon(s.half, r.index, r.values, s.C, 0, s.o, 1);
  });
  stage(kToVo, [&] {
    for (const Spin& s : spins) riRmvo(s.mvo, s.half, s.C, s.o, s.o, s.nv);
  });
  const double e0 = master ? *energy : 0.0;
  stage(kEnergy, [&] {
    const Spin& a = spins[0];
    if (closed) {
      double eos = 0.0, ess = 0.0;
      riE2mvoc(a.mvo, a.Pmvo, a.Qmvo, r.metric, r.PMM, a.e, a.p, &eos, &ess, nc, a.o - nc, a.nv, M);
      if (master) {
        *energy = e0 + ess + eos;
        std::printf(" E0   = %15.8lf\n E2aa = %15.8lf\n E2ab = %15.8lf\n E2   = %15.8lf\n E    = %15.8lf\n", e0,
                    ess / 2, eos, ess + eos, *energy);
      }
    } else {
      const Spin& b = spins[1];
      double h1 = 0.0, h2 = 0.0, e2aa = 0.0, e2bb = 0.0;
      riE2mvou(b.mvo, a.mvo, a.Pmvo, a.Qmvo, r.metric, r.PMM, b.e, a.e, a.p, &h1, &e2aa, nc, b.o - nc, a.o - nc,
               b.nv, a.nv, M, 0);
      riE2mvou(a.mvo, b.mvo, b.Pmvo, b.Qmvo, r.metric, r.PMM, a.e, b.e, b.p, &h2, &e2bb, nc, a.o - nc, b.o - nc,
               a.nv, b.nv, M, 1);
      const double e2 = e2aa + e2bb + h1 + h2;
      if (master) {
        *energy = e0 + e2;
        std::printf(" E0   = %15.8lf\n E2aa = %15.8lf\n E2bb = %15.8lf\n E2ab = %15.8lf\n E2   = %15.8lf\n"
                    " E    = %15.8lf\n",
                    e0, e2aa, e2bb, h1 + h2, e2, *energy);
      }
    }
    std::fflush(stdout);
    if (master) {
      const std::vector<double> zero(static_cast<size_t>(nn), 0.0);
      for (const Spin& s : spins) disk_write(s.Y, 0, zero.data(), 8 * nn);
    }
  });

  // The unrelaxed second-order density.
  stage(kBackNo, [&] {
    for (const Spin& s : spins) riYPmvo(s.Pmvo, s.Pmno, s.half, s.C, s.Y, 0, s.o, s.nv);
  });
  stage(kBackNn, [&] {
    for (const Spin& s : spins) riYmon(s.Pmno, r.index, r.values, s.Y, 0, s.o);
  });
  for (const Spin& s : spins)
    riDWYnn(s.D, s.W, f::kDftZ, s.Y, s.p, s.C, closed ? 0.5 : 1.0, kDelta, s.e, N, nc, s.o - nc, s.z);
  for (const Spin& s : spins) mp2Dnn(s.D1, s.D, s.C, N, nc, s.o - nc);
  if (r.gradient_xc != nullptr)
    df_F0nn_g(r.molecule, r.basis, r.functional, r.grid, r.weights, r.gradient_xc, f::kDftDa0,
              closed ? f::kDftDa0 : f::kDftDb0, f::kDftDa1, closed ? f::kDftDa1 : f::kDftDb1, closed ? 1 : 0);

  // Per-process records newest first, then the master ones.
  for (auto s = spins.rbegin(); s != spins.rend(); ++s) disk_free(s->Pmno);
  for (auto s = spins.rbegin(); s != spins.rend(); ++s) disk_free(s->Pmvo);
  for (auto s = spins.rbegin(); s != spins.rend(); ++s) disk_free(s->mvo);
  for (auto s = spins.rbegin(); s != spins.rend(); ++s) disk_free(s->half);
  if (master)
    for (auto t = created.rbegin(); t != created.rend(); ++t) disk_free(*t);
}

void EriMP2DF_param(const Mp2DftRecords& r, double* energy, int nc, int oa, int ob, int N, int M, int restricted) {
  const double before = master ? *energy : 0.0;
  int32_t n = 0;
  if (master) {
    FunctionalDescriptor form{};
    disk_read(r.functional, 0, &form, sizeof form);
    n = std::max(form.nvgga, 0);
    disk_alloc(fit::kDftGxc, 8 * std::max<int64_t>(n, 1));
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  Mp2DftRecords p = r;
  p.gradient_xc = fit::kDftGxc;
  EriMP2DF(p, energy, nc, oa, ob, N, M, restricted, 1);
  if (!master) return;
  std::vector<double> g(static_cast<size_t>(std::max(n, 1)), 0.0);
  if (n > 0) disk_read(fit::kDftGxc, 0, g.data(), 8 * int64_t{n});
  disk_free(fit::kDftGxc);
  std::printf("PT2>E=%22.15e\n", *energy - before);
  for (int k = 0; k < n; ++k) std::printf("PT2>g=%22.15e\n", g[k]);
  std::fflush(stdout);
}

}  // namespace qv
