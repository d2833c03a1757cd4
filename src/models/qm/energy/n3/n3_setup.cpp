// QM_N3 set-up. The g list is built on the master and broadcast, and so is
// the owner array of the division; each process then forms its own lists
// from them, so that every process holds the same g list and owners.
//
// Tests: tests/models/qm/energy/n3_setup_mpi_test.cpp.
#include "models/qm/energy/n3/n3_setup.hpp"

#include <cstdio>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/domains/domain_division.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

void broadcast(std::vector<int32_t>& v) { mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgInt32, 0, 'b'); }

void counts(QmN3Setup& s, const int32_t* Z, const char* qd, int charge, int mult, int restricted) {
  const int n = s.n;
  s.off0.assign(n + 1, 0), s.off1.assign(n + 1, 0), s.off2.assign(n + 1, 0), s.weights.assign(n + 1, 0);
  qm_num(s.off0.data(), s.off1.data(), s.off2.data(), s.weights.data(), &s.N, &s.N1, &s.N2, Z, qd, n);
  s.Ne0 = qm_Ne0(Z, qd, n);
  const int q = s.Ne0 - charge - mult;
  s.Nb = (q + 1) / 2;
  s.Na = s.Nb + mult - 1;
  s.Ns = mult - 1;
  s.Nva = s.N - s.Na;
  s.Nvb = s.N - s.Nb;
  s.open = restricted == 0 || s.Na != s.Nb ? 1 : 0;
  if (restricted == 0)
    s.M = int64_t{s.Na} * s.Nva + int64_t{s.Nb} * s.Nvb;
  else
    s.M = int64_t{s.Nva + s.Ns} * s.Nb + int64_t{s.Nva} * s.Ns;
  s.Nt = int64_t{s.N} * (s.N + 1) / 2;
  // Every process holds the same counts, so all stop together.
  if (mult < 1 || q < 0 || s.Na > s.N)
    stop_together("QM_N3: %d electrons (charge %d) in multiplicity %d do not fit %d orbitals\n", s.Ne0 - charge, charge,
                  mult, s.N);
  if (master) {
    std::printf("\n SCF: No=%d,%d N=%d N1=%d\n", s.Na, s.Nb, s.N, s.N1);
    std::fflush(stdout);
  }
}

void g_list(QmN3Setup& s, const double* xyz) {
  const int n = s.n;
  s.g.rows.assign(n + 1, 0);
  int32_t total = 0;
  if (master) total = Krr_n2(nullptr, s.g.rows.data(), xyz, s.R.data(), n);
  mpi_message(&total, 1, kMsgInt32, 0, 'b');
  s.g.cols.assign(total > 0 ? total : 1, 0);
  if (master) Krr_n2(s.g.cols.data(), s.g.rows.data(), xyz, s.R.data(), n);
  broadcast(s.g.rows);
  broadcast(s.g.cols);
  s.g.cols.resize(total);
}

// qm_r0n stops at the first atom whose radius is too small, leaving it in
// R. Every process holds the same radii: all refuse together, in one line.
[[noreturn]] void small_radius(const QmN3Setup& s, const int32_t* Z) {
  constexpr double kSmallest = 0.5;  // bohr, the least radius qm_r0n takes
  for (int i = 0; i < s.n; ++i)
    if (s.R[i] < kSmallest)
      stop_together("QM_N3: element Z = %d has radius r0 = %g bohr, below %g\n", Z[i], s.R[i], kSmallest);
  stop_together("QM_N3: an atom radius is below %g bohr\n", kSmallest);
}

// This process's pairs of the g list: its share (whole_rows 0) or its rows.
void share(QmN2Pattern& out, const QmN3Setup& s, int whole_rows) {
  out.rows.assign(s.n + 1, 0);
  const int total = mi_krrp(nullptr, out.rows.data(), s.g.cols.data(), s.g.rows.data(), s.owner.data(), s.n, Nproc,
                            Iproc, whole_rows);
  out.cols.assign(total > 0 ? total : 1, 0);
  mi_krrp(out.cols.data(), out.rows.data(), s.g.cols.data(), s.g.rows.data(), s.owner.data(), s.n, Nproc, Iproc,
          whole_rows);
  out.cols.resize(total);
}

}  // namespace

void qm_n3_setup(QmN3Setup* sp, const double* xyz, const int32_t* Z, const char* qd, int n, int charge, int mult,
                 int restricted) {
  QmN3Setup& s = *sp;
  s.n = n;
  counts(s, Z, qd, charge, mult, restricted);
  s.R.assign(n > 0 ? n : 1, 0.0);
  if (qm_r0n(s.R.data(), Z, qd, n) < 0) small_radius(s, Z);
  g_list(s, xyz);

  s.owner.assign(n > 0 ? n : 1, 0);
  if (master && n > 0) {
    std::vector<int32_t> order(n), parts(Nproc + 1, 0);
    qm_mdiv(s.owner.data(), order.data(), parts.data(), s.weights.data(), xyz, n, Nproc, 0, 0, 0);
  }
  broadcast(s.owner);
  s.owner.resize(n);

  share(s.h, s, 0);
  share(s.r, s, 1);
  s.k.rows.assign(n + 1, 0);
  const int nk = qm_kvrrp(nullptr, s.k.rows.data(), s.owner.data(), nullptr, nullptr, nullptr, n, Nproc, Iproc);
  s.k.cols.assign(nk > 0 ? nk : 1, 0);
  qm_kvrrp(s.k.cols.data(), s.k.rows.data(), s.owner.data(), nullptr, nullptr, nullptr, n, Nproc, Iproc);
  s.k.cols.resize(nk);
}

}  // namespace qv
