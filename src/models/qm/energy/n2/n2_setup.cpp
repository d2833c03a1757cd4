// QM_N2 set-up. The atoms are first divided into one part per process with
// the set-0 block sizes as weights, then every part into its own domains, so
// that a process owns whole domains. Domain pairs of the f and dd lists get
// their owner by the alternating rule (a pair and its mirror alike); every
// atom pair takes the owner of its domain pair, so that the atom blocks of
// one domain pair are on one process, as the domain-level products need.
// The far pairs (outside f) are shared by the parity rule of qm_kvrrp.
//
// Tests: tests/models/qm/energy/n2_setup_mpi_test.cpp.
#include "models/qm/energy/n2/n2_setup.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/domains/domain_division.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Only the elements travel, not the length, so every process must have sized the vector alike
// before the call; afterwards all hold the master's values.
void broadcast(std::vector<int32_t>& v) { mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgInt32, 0, 'b'); }

// The list of pairs within radius_i + radius_j, diagonal included.
void near_list(QmN2Pattern& p, const double* xyz, const double* radii, int n) {
  // The list routines here run twice: with null columns they fill the row starts and return the
  // count, then with storage of that size they fill the columns.
  p.rows.assign(n + 1, 0);
  const int total = Krr_n1p(nullptr, p.rows.data(), xyz, radii, n, 1);
  // At least one element is kept because an empty vector's data() may be null, and null is what
  // the counting call passes. The resize below drops the spare element again, so that cols.size()
  // equals count().
  p.cols.assign(total > 0 ? total : 1, 0);
  Krr_n1p(p.cols.data(), p.rows.data(), xyz, radii, n, 1);
  p.cols.resize(total);
}

// Domain-level list of an atom list (master, then broadcast).
void domain_list(QmN2Pattern& c, const QmN2Pattern& a, const QmN2Setup& s) {
  c.rows.assign(s.nd + 1, 0);
  int32_t total = 0;
  if (master) total = mi_kccrr(nullptr, c.rows.data(), a.cols.data(), a.rows.data(), s.order.data(), s.dstart.data(),
                               s.domain.data(), s.n, s.nd);
  // The count goes out ahead of the lists: the other processes need it to size cols before its
  // elements arrive. The row starts have nd + 1 entries everywhere and need no such step.
  mpi_message(&total, 1, kMsgInt32, 0, 'b');
  c.cols.assign(total > 0 ? total : 1, 0);
  if (master)
    mi_kccrr(c.cols.data(), c.rows.data(), a.cols.data(), a.rows.data(), s.order.data(), s.dstart.data(),
             s.domain.data(), s.n, s.nd);
  c.cols.resize(total);
  broadcast(c.rows);
  broadcast(c.cols);
}

// The pairs of a list that this process owns.
void local_list(QmN2Pattern& out, const QmN2Pattern& a, const std::vector<int32_t>& owner, int n, int full) {
  // The owner vector is parallel to a.cols, one entry for each global pair, and pairs whose owner
  // is Iproc are kept. With full = 0 just the lower triangle is kept, with 1 both triangles. All n
  // rows remain, so a row without own pairs is simply empty.
  out.rows.assign(n + 1, 0);
  const int total = mi_km1p(nullptr, out.rows.data(), a.cols.data(), owner.data(), a.rows.data(), n, Iproc, full);
  out.cols.assign(total > 0 ? total : 1, 0);
  mi_km1p(out.cols.data(), out.rows.data(), a.cols.data(), owner.data(), a.rows.data(), n, Iproc, full);
  out.cols.resize(total);
}

void counts_and_division(QmN2Setup& s, const double* xyz, const int32_t* Z, const char* qd,
                         const qm_rec::QmControl& ctrl, int charge, int mult) {
  const int n = s.n;
  s.off0.assign(n + 1, 0), s.off1.assign(n + 1, 0), s.off2.assign(n + 1, 0), s.weights.assign(n + 1, 0);
  qm_num(s.off0.data(), s.off1.data(), s.off2.data(), s.weights.data(), &s.N, &s.N1, &s.N2, Z, qd, n);
  const int Ne0 = qm_Ne0(Z, qd, n);
  // This solves Na + Nb = Ne0 - charge with Na - Nb = mult - 1. For Ne0 = 10, charge 0 and mult 3,
  // Nb = (10 - 3 + 1) / 2 = 4 and Na = 3 + 4 - 1 = 6. The halving is exact only if the electron
  // count and mult - 1 have the same parity.
  s.Nb = (Ne0 - charge - mult + 1) / 2;
  s.Na = mult + s.Nb - 1;
  const int mc = ctrl.mc;
  // Both divisions round up: N = 1000 on 4 processes with mc = 60 gives per = 250, then (250 + 59)
  // / 60 = 5 domains per process and nd = 20. mc must be at least 1, as it is a divisor.
  const int per = (s.N + Nproc - 1) / Nproc;
  s.per_process = (per + mc - 1) / mc;
  if (s.per_process < 1) s.per_process = 1;
  s.nd = Nproc * s.per_process;
  s.direct = ctrl.direct;
  s.rd = ctrl.distance[0];
  s.w = ctrl.distance[1];
  if (master) {
    const double a = ctrl.penalty[0], b = ctrl.penalty[1];
    std::printf("\n SCF: No=%d,%d N=%d N1=%d\n", s.Na, s.Nb, s.N, s.N1);
    std::printf(" m=%d n=%d\n", mc, s.nd);
    std::printf(" rd = %9.6lf, %8.6lf  p = %9.6lf, %9.6lf\n", s.rd, s.w, a, b);
    std::fflush(stdout);
  }

  // Parts per process, then domains inside each part.
  s.process.assign(n, 0), s.domain.assign(n, 0), s.order.assign(n > 0 ? n : 1, 0);
  s.dstart.assign(s.nd + 1, 0), s.dproc.assign(s.nd, 0);
  if (master && n > 0) {
    // The first division orders all atoms by process and puts the part boundaries in parts. The
    // second works on each part's slice of order, and its last two arguments shift the results to
    // global numbering: with 5 domains per process, part 2 fills domains 10 to 14, and its starts
    // count from parts[2].
    std::vector<int32_t> parts(Nproc + 1, 0);
    qm_mdiv(s.process.data(), s.order.data(), parts.data(), s.weights.data(), xyz, n, Nproc, 0, 0, 0);
    for (int p = 0; p < Nproc; ++p) {
      qm_mdiv(s.domain.data(), s.order.data() + parts[p], s.dstart.data() + p * s.per_process, s.weights.data(), xyz,
              parts[p + 1] - parts[p], s.per_process, 1, p * s.per_process, parts[p]);
      for (int k = 0; k < s.per_process; ++k) s.dproc[p * s.per_process + k] = p;
    }
  }
  // The division was made on the master alone; the others still hold zeros of the same lengths.
  // Everything below reads these arrays, so they must agree before any list is built. For n = 0
  // order keeps its spare element until the resize.
  for (auto* v : {&s.process, &s.domain, &s.order, &s.dstart, &s.dproc}) broadcast(*v);
  s.order.resize(n);

  s.in0.assign(n, 0), s.in1.assign(n, 0), s.in2.assign(n, 0);
  s.doff0.assign(s.nd + 1, 0), s.doff1.assign(s.nd + 1, 0), s.doff2.assign(s.nd + 1, 0);
  mi_nrc(s.in0.data(), s.doff0.data(), s.off0.data(), s.order.data(), s.dstart.data(), n, s.nd);
  mi_nrc(s.in1.data(), s.doff1.data(), s.off1.data(), s.order.data(), s.dstart.data(), n, s.nd);
  mi_nrc(s.in2.data(), s.doff2.data(), s.off2.data(), s.order.data(), s.dstart.data(), n, s.nd);
}

// Storage of the closed-shell SCF: the integral blocks (printed as "NR")
// and the one block of all its matrices (printed as "M").
void storage(QmN2Setup& s, const int32_t* Z, const char* qd) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  // Null outputs make these calls return sizes without storing anything. The three results follow
  // the order of nr_v and nr_u: set 0, set 0 with set 1, r^-6.
  auto tensors = [&](const QmN2Pattern& l, int64_t* out) {
    out[0] = qm_bnn(nullptr, o0, nullptr, l.cols.data(), l.rows.data(), n);
    out[1] = qm_bnn(nullptr, o0, o1, l.cols.data(), l.rows.data(), n);
    out[2] = mi_ann(nullptr, o0, o0, l.cols.data(), l.rows.data(), n, 0);
  };
  // Counts the doubles of a matrix on list l whose columns run over co and whose rows run over set
  // 0.
  auto ann = [&](const QmN2Pattern& l, const int32_t* co) -> int64_t {
    return mi_ann(nullptr, co, o0, l.cols.data(), l.rows.data(), n, 0);
  };
  tensors(s.v, s.nr_v);
  // In the other modes nr_u is left at its zero default, so the far pairs add nothing to the
  // total.
  if (s.direct == 0) tensors(s.u, s.nr_u);
  const int copies = s.direct >= 2 ? 2 : 1;
  std::vector<int32_t> orders(n > 0 ? n : 1, 0);
  int64_t moments = 0;
  for (int set = 0; set < 2; ++set) {
    qm_Ldn(orders.data(), Z, qd, set, n);
    moments += mi_a0l(nullptr, orders.data(), n);
  }
  int64_t M = ann(s.h_lower, o0) + ann(s.h_full, o1) + 2 * ann(s.h_full, o2) + ann(s.d_lower, o0) + s.N2;
  // With direct = 0 this adds v and u, with 1 just v, and with 2 or more v twice. The sums are
  // kept in 64 bits because block counts can outgrow an int32.
  for (int k = 0; k < 3; ++k) M += copies * s.nr_v[k] + s.nr_u[k];
  M += 2 * int64_t{n} + 2 * mi_a0n(nullptr, o0, o0, n) + 2 * mi_a0n(nullptr, o1, o0, n) + 2 * moments;
  M += 3 * int64_t{s.N} + s.N1;
  M += 15 * ann(s.d_lower, o0) + 2 * ann(s.dd_lower, o0) + 3 * ann(s.dd_full, o0) + 5 * ann(s.f_full, o1);
  s.storage = M;
  if (!master) return;
  // The counts come from local lists and are not summed over processes, so the printed figures are
  // the master's own share.
  if (s.direct < 2) {
    std::printf("NR = %8lld + %8lld\n", static_cast<long long>(s.nr_v[0] + s.nr_v[1] + s.nr_v[2]),
                static_cast<long long>(s.nr_u[0] + s.nr_u[1] + s.nr_u[2]));
  } else {
    const char* names[3] = {"NR0", "NR1", "NR6"};
    for (int k = 0; k < 3; ++k)
      std::printf("%s = %8lld + %8lld\n", names[k], static_cast<long long>(s.nr_v[k]),
                  static_cast<long long>(s.nr_v[k]));
  }
  std::printf("M=%9lld\n", static_cast<long long>(M));
  std::fflush(stdout);
}

}  // namespace

// Collective: all processes must enter with the same n, since the messages inside have to match.
// The steps depend on each other in order: the division, the global atom lists, their domain
// lists, the owners, the local lists, and last the storage count.
void qm_n2_setup(QmN2Setup* sp, const double* xyz, const int32_t* Z, const char* qd, const qm_rec::QmControl& ctrl,
                 int n, int charge, int mult) {
  QmN2Setup& s = *sp;
  s.n = n;
  counts_and_division(s, xyz, Z, qd, ctrl, charge, mult);

  // Radii and the atom lists.
  s.r0.assign(n > 0 ? n : 1, 0.0);
  if (qm_r0n(s.r0.data(), Z, qd, n) < 0) qm_r0n_stop("QM_N2", Z, qd, n);
  // near_list compares a distance with the sum of two radii, so giving each atom half the range
  // makes the limit rd for every pair, for example 10 + 10 = 20.
  s.rdens.assign(n > 0 ? n : 1, s.rd / 2);
  near_list(s.h, xyz, s.r0.data(), n);
  near_list(s.d, xyz, s.rdens.data(), n);
  if (master) std::printf("Nrrh=%d\nNrrd=%d\n", s.h.count(), s.d.count());

  // The pattern of d times d. Unlike f below it is not broadcast: every process makes both calls
  // and so holds the list itself.
  s.dd.rows.assign(n + 1, 0);
  const int ndd = mi_kmmp(nullptr, s.dd.rows.data(), s.d.cols.data(), s.d.rows.data(), s.d.cols.data(),
                          s.d.rows.data(), nullptr, nullptr, s.process.data(), n, n);
  s.dd.cols.assign(ndd > 0 ? ndd : 1, 0);
  mi_kmmp(s.dd.cols.data(), s.dd.rows.data(), s.d.cols.data(), s.d.rows.data(), s.d.cols.data(), s.d.rows.data(),
          nullptr, nullptr, s.process.data(), n, n);
  s.dd.cols.resize(ndd);
  if (master) std::printf("Nrrdd=%d\n", ndd);

  // The master merges h and d, and the others receive first the count, then the lists, as in
  // domain_list.
  s.f.rows.assign(n + 1, 0);
  int32_t nf = 0;
  if (master)
    nf = mi_km2(nullptr, s.f.rows.data(), s.h.cols.data(), s.d.cols.data(), s.h.rows.data(), s.d.rows.data(), n, 1);
  mpi_message(&nf, 1, kMsgInt32, 0, 'b');
  if (master) std::printf("Nrrf=%d\n", nf);
  s.f.cols.assign(nf > 0 ? nf : 1, 0);
  if (master) mi_km2(s.f.cols.data(), s.f.rows.data(), s.h.cols.data(), s.d.cols.data(), s.h.rows.data(),
                     s.d.rows.data(), n, 1);
  s.f.cols.resize(nf);
  broadcast(s.f.rows);
  broadcast(s.f.cols);

  domain_list(s.ch, s.h, s);
  domain_list(s.cd, s.d, s);
  domain_list(s.cf, s.f, s);
  domain_list(s.cdd, s.dd, s);
  if (master) {
    std::printf("Ncch=%d\nNccd=%d\nNccf=%d\nNccdd=%d\n", s.ch.count(), s.cd.count(), s.cf.count(), s.cdd.count());
    std::fflush(stdout);
  }

  // Owners: domain pairs of f and dd by the alternating rule, h and d from f,
  // every atom pair from its domain pair.
  s.ocf.assign(s.cf.count(), 0), s.ocdd.assign(s.cdd.count(), 0);
  s.och.assign(s.ch.count(), 0), s.ocd.assign(s.cd.count(), 0);
  mi_p2m(s.ocf.data(), s.cf.cols.data(), s.cf.rows.data(), s.dproc.data(), Nproc, s.nd);
  mi_p2m(s.ocdd.data(), s.cdd.cols.data(), s.cdd.rows.data(), s.dproc.data(), Nproc, s.nd);
  // The owners of h and d are looked up in f, so ocf must be filled first. The lookup finds every
  // pair because f contains both lists, and it places the h, d and f blocks of one domain pair on
  // the same process.
  mi_pkm2(s.och.data(), s.ch.cols.data(), s.ch.rows.data(), s.ocf.data(), s.cf.cols.data(), s.cf.rows.data(), s.nd);
  mi_pkm2(s.ocd.data(), s.cd.cols.data(), s.cd.rows.data(), s.ocf.data(), s.cf.cols.data(), s.cf.rows.data(), s.nd);
  struct Tagged {
    const QmN2Pattern* atoms;
    std::vector<int32_t>* owner;
    const QmN2Pattern* domains;
    const std::vector<int32_t>* downer;
  };
  for (const Tagged& t : {Tagged{&s.f, &s.of, &s.cf, &s.ocf}, Tagged{&s.h, &s.oh, &s.ch, &s.och},
                          Tagged{&s.d, &s.od, &s.cd, &s.ocd}, Tagged{&s.dd, &s.odd, &s.cdd, &s.ocdd}}) {
    // An entry left at -1 would match no process number and so enter no local list. Each atom pair
    // is mapped through s.domain: atoms 3 and 7 in domains 1 and 4 take the owner of domain pair
    // (1, 4).
    t.owner->assign(t.atoms->count(), -1);
    mi_kpcc(t.owner->data(), t.atoms->cols.data(), t.atoms->rows.data(), t.downer->data(), t.domains->cols.data(),
            t.domains->rows.data(), s.domain.data(), n, s.nd);
  }

  local_list(s.h_lower, s.h, s.oh, n, 0);
  local_list(s.h_full, s.h, s.oh, n, 1);
  local_list(s.d_lower, s.d, s.od, n, 0);
  local_list(s.dd_lower, s.dd, s.odd, n, 0);
  local_list(s.dd_full, s.dd, s.odd, n, 1);
  local_list(s.f_full, s.f, s.of, n, 1);
  // v is the lower triangle of the pairs in f_full, so each near pair is counted once for the
  // integrals.
  local_list(s.v, s.f, s.of, n, 0);
  // The far pairs have no stored global list or owner vector; they are derived from the gaps in f
  // and the process of each atom, without a message.
  s.u.rows.assign(n + 1, 0);
  const int nu = qm_kvrrp(nullptr, s.u.rows.data(), s.process.data(), s.f.cols.data(), nullptr, s.f.rows.data(), n,
                          Nproc, Iproc);
  s.u.cols.assign(nu > 0 ? nu : 1, 0);
  qm_kvrrp(s.u.cols.data(), s.u.rows.data(), s.process.data(), s.f.cols.data(), nullptr, s.f.rows.data(), n, Nproc,
           Iproc);
  s.u.cols.resize(nu);
  if (master) {
    std::printf("Nrrv=%8d\nNrru=%8d\n", s.v.count(), s.u.count());
    std::fflush(stdout);
  }
  // This must come last, as it reads the local lists v, u, h, d, dd and f.
  storage(s, Z, qd);
}

// The layout grows in three steps, each reading what the one before left: the row starts must be
// in place before mi_ma1, and the columns before mi_ma can lay out the blocks. p must have n + 1
// row entries.
SparseBlockMatrix* qm_n2_matrix(const QmN2Pattern& p, const int32_t* offsets, int n, const int32_t* col_offsets) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::copy(p.rows.begin(), p.rows.begin() + n + 1, M->row_start);
  M = mi_ma1(M, n);
  // The whole vector is copied, so it must already be trimmed to its count; a leftover spare
  // element would be written past the column list.
  std::copy(p.cols.begin(), p.cols.end(), M->col_list);
  M = mi_ma(M, col_offsets ? col_offsets : offsets, offsets, n, 0);
  // The blocks lie one after another from table[0], so one fill of count doubles clears them all.
  std::fill_n(M->table[0], M->count, 0.0);
  return M;
}

}  // namespace qv
