// The density-fitted MP2 drivers. One sequence serves both: the stored
// form reads the three-index records through the kernels on "IMNN"/"VMNN",
// the direct form recomputes every AO three-index quantity. Steps:
//   half transforms (m|nu i); (m|ji), (m|ai); pair energies with the fitted
//   amplitude intermediate; back-transform and the orbital-gradient matrix
//   Y; second-order densities and the right-hand side; Fock-type response
//   of the second-order density; the response equations (subspace solver);
//   the relaxed density and W; the AO forms; with a gradient to follow, the
//   gradient densities: "PMM" and, recomputed, "dJ"/"DJ" and the (m|nu i)
//   density over the half transforms "VmnoA"/"VmnoB" (kept), or, stored,
//   the whole three-index density written over the value record.
// Work records ("ri.*") are created and freed here, in stack order.
// Tests: the decks tests/decks/rimp2_*.in (psi4 DF-MP2 references).
#include "scf/ri/mp2_drivers.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/kernels/linear_subspace.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/first_order_exchange.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/gradient_densities.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "scf/ri/mp2_pair_energies.hpp"
#include "scf/ri/mp2_response.hpp"
#include "scf/ri/mp2_three_index_response.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr const char* kTotal = "RI-MP2 Calculation";
constexpr const char* kCphf = "CPHF Equations";
constexpr const char* kToNo = "Transformation (m|nn) -> (m|no)";
constexpr const char* kToVo = "Transformation (m|no) -> (m|vo)";
constexpr const char* kEnergy = "RI-MP2 Energy";
// From the start to the pair energies: what an energy alone costs. The
// response that follows serves the relaxed density of every run.
constexpr const char* kEnergyStage = "RI-MP2 Energy Stage";
constexpr const char* kBackNo = "Transformation (m|vo) -> (m|no)";
constexpr const char* kBackNn = "Transformation (m|no) -> (m|nn)";
constexpr const char* kCoulomb = "Coulomb  Matrix";
constexpr const char* kExchange = "Exchange Matrix";
constexpr const char* kReported[] = {kToNo, kToVo, kEnergy, kBackNo, kBackNn, kCoulomb, kExchange};

// Where the three-index integrals come from.
struct Source {
  bool direct = false;
  // stored
  const char* index = nullptr;
  const char* values = nullptr;
  // direct
  const char *molecule = nullptr, *basis = nullptr, *fit = nullptr, *Kpr = nullptr, *Krr = nullptr;
  const char *dJ = nullptr, *DJ = nullptr;
  double cut = 0.0;
  int four = 0;
};

// The records and counts of one spin.
struct Spin {
  const char *C, *e, *half, *Rmoo, *Rmvo, *Pmvo, *Qmvo, *Pmno, *D, *W, *p, *Y, *D0, *Fn, *Dn, *ao;
  const char* fixed;  // the exchange's SCF-orbital half, kept over the response equations
  int o, nv;    // occupied (core included) and virtual orbitals
  int64_t z;    // offset of this spin's block in the response vectors
};

struct Run {
  Source s;
  const char *metric, *PMM, *Dtotal, *Wao;
  double* energy;
  int nc, N, M, restricted;
  double eemin, convergence;
  int iterations;
  int gradient;       // leave the gradient densities
  bool stored_print;  // the stored form prints g with nine decimals
};

void clock(const char* name, int op) { timer(name, op); }

// (m | nu i) of `count` orbitals of the coefficient-like record C into half.
void half_transform(const Run& r, const char* half, const char* C, int count) {
  if (r.s.direct)
    riVmnnCno_d(half, C, r.s.molecule, r.s.basis, r.s.fit, r.s.Kpr, r.s.cut, r.s.Krr, 0, count, 1, r.s.four);
  else
    riRmon(half, r.s.index, r.s.values, C, 0, count, 1);
}

// The fitted Coulomb matrix of the AO spin densities into fit::kRiFJnn.
void coulomb(const Run& r, const std::vector<Spin>& spins) {
  clock(kCoulomb, '-');
  const int64_t e = packed_size(r.N);
  const char* second = spins.size() > 1 ? spins[1].ao : spins[0].ao;
  if (r.s.direct) {
    if (master) add_Xn(r.Dtotal, spins[0].ao, second, 0, 0, 0, 1.0, 1.0, e);
    riVmnnDnn_d(r.s.dJ, r.Dtotal, r.s.molecule, r.s.basis, r.s.fit, 1, r.s.cut, r.s.four);
    riVmmDm(r.metric, r.s.dJ, r.s.dJ, r.M, 1);
    riVmnnDm_d(fit::kRiFJnn, r.s.dJ, r.s.molecule, r.s.basis, r.s.fit, 1, r.s.cut, r.s.four);
  } else {
    riFJmnn(fit::kRiFJnn, spins[0].ao, second, r.s.index, r.s.values, r.metric, nullptr);
  }
  clock(kCoulomb, '+');
}

// The Fock-type response of the orbital-basis density whose C D form is in
// Dn: the Coulomb matrix and, per spin, the "no" exchange form in Fn.
void density_response(const Run& r, const std::vector<Spin>& spins) {
  coulomb(r, spins);
  for (const Spin& s : spins) {
    clock(kBackNo, '-');
    riPmvo(s.Rmoo, s.Pmno, s.half, s.Dn, 0, s.o, s.o, 0);
    riPmvo(s.Rmvo, s.Pmno, s.half, s.Dn, s.o, s.o, s.nv, 1);
    clock(kBackNo, '+');
    clock(kExchange, '-');
    if (r.s.direct) {
      riVmmPmon(s.Pmno, r.metric, nullptr, s.o);
      riVmnnCno_d(s.Pmno, s.Fn, r.s.molecule, r.s.basis, r.s.fit, r.s.Kpr, r.s.cut, r.s.Krr, 0, s.o, 0, r.s.four);
      if (master) add_Xn(s.Fn, s.Fn, s.Fn, 0, 0, 0, -1.0, 0.0, int64_t{r.N} * s.o);
    } else {
      riYKmon(s.Fn, r.s.index, r.s.values, s.Pmno, r.metric, 0, s.o);
    }
    clock(kExchange, '+');
  }
}

// The gradient densities of the MP2 energy with the relaxed density "D"
// (Lagrangian form: the reference density A enters the Coulomb and exchange
// terms as 1/2 (A x B') + ..., B' = 2 D - A). Stored: the Coulomb part
// replaces the value record, the exchange and amplitude parts are added to
// it; recomputed: "dJ"/"DJ" end as two coefficient/density pairs whose sum
// of products is the Coulomb density, and the half transforms hold the rest.
void gradient_densities(const Run& r, const std::vector<Spin>& spins) {
  const bool closed = spins.size() == 1;
  const int64_t e = packed_size(r.N);
  if (r.s.direct) {
    std::vector<double> A, B;
    if (master) {
      A.resize(e);
      B.resize(e);
      disk_read(r.s.DJ, 0, A.data(), 8 * e);
      disk_read(r.Dtotal, 0, B.data(), 8 * e);
      for (int64_t k = 0; k < e; ++k) B[k] = 2.0 * B[k] - A[k];
      disk_write(r.s.DJ, 8 * e, B.data(), 8 * e);
    }
    clock(kCoulomb, '-');
    riVmnnDnn_d(r.s.dJ, r.s.DJ, r.s.molecule, r.s.basis, r.s.fit, 2, r.s.cut, r.s.four);
    riVmmDm(r.metric, r.s.dJ, r.s.dJ, r.M, 2);
    riDmDm(r.PMM, r.s.dJ, r.M, 2, -0.5, 1.0);
    clock(kCoulomb, '+');
    clock(kExchange, '-');
    for (const Spin& s : spins)
      riPKmon(closed ? r.s.DJ : s.D0, closed ? r.Dtotal : s.ao, s.Pmno, s.half, r.PMM, r.metric, s.o, 0);
    clock(kExchange, '+');
    if (master) {
      // (d_A, D) and (1/2 (d_B' - d_A), A): the same sum as
      // 1/2 (d_B' A + d_A B').
      disk_read(r.Dtotal, 0, B.data(), 8 * e);
      disk_write(r.s.DJ, 8 * e, A.data(), 8 * e);
      disk_write(r.s.DJ, 0, B.data(), 8 * e);
      std::vector<double> d(2 * int64_t{r.M});
      disk_read(r.s.dJ, 0, d.data(), 8 * 2 * int64_t{r.M});
      for (int m = 0; m < r.M; ++m) d[r.M + m] = 0.5 * d[r.M + m] - 0.5 * d[m];
      disk_write(r.s.dJ, 0, d.data(), 8 * 2 * int64_t{r.M});
    }
    clock(kBackNo, '-');
    for (const Spin& s : spins) {
      ricopymon(s.half, s.Pmno, s.o);
      riPmvo(s.Pmvo, s.half, s.half, s.C, s.o, s.o, s.nv, 1);
    }
    clock(kBackNo, '+');
    return;
  }
  clock(kCoulomb, '-');
  riPJmnn(fit::kRiD0, r.Dtotal, r.s.index, r.s.values, r.s.values, r.PMM, r.metric, 1);
  clock(kCoulomb, '+');
  clock(kExchange, '-');
  for (const Spin& s : spins)
    riPKmon(closed ? fit::kRiD0 : s.D0, closed ? r.Dtotal : s.ao, s.Pmno, s.half, r.PMM, r.metric, s.o, 0);
  clock(kExchange, '+');
  clock(kBackNo, '-');
  for (const Spin& s : spins) riPmvo(s.Pmvo, s.Pmno, s.half, s.C, s.o, s.o, s.nv, 1);
  clock(kBackNo, '+');
  clock(kBackNn, '-');
  for (const Spin& s : spins) riPmon(s.Pmno, r.s.index, r.s.values, s.C, 0, s.o, 1);
  clock(kBackNn, '+');
}

double run_mp2(const Run& r, const std::vector<Spin>& spins) {
  const bool closed = spins.size() == 1;
  const int N = r.N, nc = r.nc;
  const int64_t e = packed_size(N);
  int64_t L = 0;
  for (const Spin& s : spins) L += int64_t{s.o} * s.nv;
  const int S = std::max(r.iterations, 8);
  for (const char* t : {kTotal, kEnergyStage, kCphf, kToNo, kToVo, kEnergy, kBackNo, kBackNn, kCoulomb, kExchange})
    clock(t, '0');
  clock(kTotal, '-');
  clock(kEnergyStage, '-');

  // Half transforms over all occupied orbitals.
  clock(kToNo, '-');
  for (const Spin& s : spins) half_transform(r, s.half, s.C, s.o);
  clock(kToNo, '+');

  // Master work records.
  std::vector<const char*> created;
  auto make = [&](const char* name, int64_t doubles) {
    if (master) disk_alloc(name, 8 * std::max<int64_t>(doubles, 1));
    created.push_back(name);
  };
  for (const char* d : {fit::kMp2Da, fit::kMp2Db, fit::kMp2Wa, fit::kMp2Wb}) make(d, e);
  for (const char* d : {fit::kDftPa, fit::kDftPb}) make(d, N);
  for (const char* d : {fit::kMp2Ya, fit::kMp2Yb}) make(d, int64_t{N} * N);
  for (const char* d : {fit::kMp2D0a, fit::kMp2D0b}) make(d, e);
  if (!r.s.direct) make(fit::kRiD0, e);
  for (const char* d : {fit::kRiX, fit::kRiZ, fit::kRiA}) make(d, L);
  for (const char* d : {fit::kRiXK, fit::kRiYK}) make(d, L * (S + 1));
  make(fit::kRiXY, int64_t{S + 1} * (S + 1));
  make(fit::kRiXZ, S + 1);
  make(fit::kRiFJnn, e);
  for (const char* d : {fit::kMp2Fna, fit::kMp2Fnb, fit::kMp2Dna, fit::kMp2Dnb}) make(d, int64_t{N} * N);

  // (m|ji) and (m|ai).
  clock(kToVo, '-');
  for (const Spin& s : spins) {
    riRmvo(s.Rmoo, s.half, s.C, 0, s.o, s.o);
    riRmvo(s.Rmvo, s.half, s.C, s.o, s.o, s.nv);
  }
  clock(kToVo, '+');

  // Pair energies.
  clock(kEnergy, '-');
  const Spin& a = spins[0];
  double e2 = 0.0;
  if (closed) {
    double eos = 0.0, ess = 0.0;
    riE2mvoc(a.Rmvo, a.Pmvo, a.Qmvo, r.metric, r.PMM, a.e, a.p, &eos, &ess, nc, a.o - nc, a.nv, r.M);
    e2 = eos + ess;
    if (master) {
      *r.energy += e2;
      std::printf(" E2aa = %15.8lf\n E2ab = %15.8lf\n E2   = %15.8lf\n E    = %15.8lf\n", ess / 2, eos, e2,
                  *r.energy);
    }
  } else {
    const Spin& b = spins[1];
    double h1 = 0.0, h2 = 0.0, e2aa = 0.0, e2bb = 0.0;
    riE2mvou(b.Rmvo, a.Rmvo, a.Pmvo, a.Qmvo, r.metric, r.PMM, b.e, a.e, a.p, &h1, &e2aa, nc, b.o - nc, a.o - nc,
             b.nv, a.nv, r.M, 0);
    riE2mvou(a.Rmvo, b.Rmvo, b.Pmvo, b.Qmvo, r.metric, r.PMM, a.e, b.e, b.p, &h2, &e2bb, nc, a.o - nc, b.o - nc,
             a.nv, b.nv, r.M, 1);
    e2 = e2aa + e2bb + h1 + h2;
    if (master) {
      *r.energy += e2;
      std::printf(" E2aa = %15.8lf\n E2bb = %15.8lf\n E2ab = %15.8lf\n E2   = %15.8lf\n E    = %15.8lf\n", e2aa,
                  e2bb, h1 + h2, e2, *r.energy);
    }
  }
  std::fflush(stdout);
  if (master) {
    std::vector<double> zero(int64_t{N} * N, 0.0);
    for (const Spin& s : spins) disk_write(s.Y, 0, zero.data(), 8 * int64_t{N} * N);
  }
  clock(kEnergy, '+');
  clock(kEnergy, 'r');
  clock(kEnergyStage, '+');
  clock(kEnergyStage, 'r');

  // Y, the second-order densities and the right-hand side.
  for (const Spin& s : spins) {
    clock(kBackNo, '-');
    riYPmvo(s.Pmvo, s.Pmno, s.half, s.C, s.Y, 0, s.o, s.nv);
    clock(kBackNo, '+');
    clock(kBackNn, '-');
    if (r.s.direct)
      riVmnnCno_d(s.Pmno, s.Y, r.s.molecule, r.s.basis, r.s.fit, r.s.Kpr, r.s.cut, r.s.Krr, 0, s.o, 0, r.s.four);
    else
      riYmon(s.Pmno, r.s.index, r.s.values, s.Y, 0, s.o);
    clock(kBackNn, '+');
    riDWYnn(s.D, s.W, fit::kRiZ, s.Y, s.p, s.C, closed ? 0.5 : 1.0, r.eemin, s.e, N, nc, s.o - nc, s.z);
    riD1oo(s.D, s.Dn, s.ao, s.C, N);
  }
  density_response(r, spins);
  for (const Spin& s : spins) {
    riF1vo(fit::kRiZ, s.Fn, fit::kRiFJnn, s.C, N, s.o, -1.0, s.z, 1);
    riW1oo(s.W, s.Fn, fit::kRiFJnn, s.C, N, s.o, -1.0);
  }

  // The response equations.
  const Spin& last = spins.back();
  scfAvo(fit::kRiA, nullptr, a.e, last.e, 0, N, 0.1, a.o, last.o, r.restricted, 0);
  int k = 0, fresh = 0;
  double g = 0.0;
  const double threshold = r.convergence;
  LinEq1(fit::kRiX, fit::kRiZ, fit::kRiXK, fit::kRiYK, fit::kRiA, fit::kRiXY, fit::kRiXZ, nullptr, &g, &threshold, nullptr, &k, &fresh, 1,
         int(L));
  if (master) std::printf(" CPHF Equations:\n");
  clock(kCphf, '-');
  // Only the trial density changes from one iteration to the next.
  const bool iterate = fresh != 0 && k < S;
  clock(kExchange, '-');
  for (const Spin& s : spins)
    if (iterate) riF1Kno_fix(s.fixed, s.C, s.half, r.metric, s.o);
  clock(kExchange, '+');
  while (fresh != 0 && k < S) {
    for (const Spin& s : spins) riD1vo(fit::kRiXK, s.Dn, s.ao, s.C, N, s.o, L * k + s.z);
    coulomb(r, spins);
    for (const Spin& s : spins) {
      clock(kToNo, '-');
      half_transform(r, s.Pmno, s.Dn, s.o);
      clock(kToNo, '+');
      clock(kExchange, '-');
      riF1Kno_fixed(s.Fn, s.C, s.fixed, s.Pmno, s.o);
      clock(kExchange, '+');
    }
    for (const Spin& s : spins) {
      riF1vo(fit::kRiYK, s.Fn, fit::kRiFJnn, s.C, N, s.o, 1.0, L * k + s.z, 0);
      if (master) riXevo(fit::kRiYK, fit::kRiXK, s.e, s.o, s.nv, L * k + s.z);
    }
    LinEq1(fit::kRiX, fit::kRiZ, fit::kRiXK, fit::kRiYK, fit::kRiA, fit::kRiXY, fit::kRiXZ, nullptr, &g, &threshold, nullptr, &k, &fresh,
           1, int(L));
    const double t = timer(kCphf, 't');
    if (master)
      std::printf(r.stored_print ? " subspace %2d: g = %11.9lf, time = %7.1lf\n"
                                 : " subspace %2d: g = %12.8lf, time = %7.1lf\n",
                  k, g, t);
    std::fflush(stdout);
  }
  clock(kCphf, '+');
  for (auto t = spins.rbegin(); t != spins.rend() && iterate; ++t) disk_free(t->fixed);
  if (master && fresh != 0) stop_at_limit("CPHF", k, "vectors", "iterations", "scf");

  // The relaxed density, its response and W.
  for (const Spin& s : spins) {
    if (master) riDWXvo(s.D, s.W, fit::kRiX, s.e, N, s.o, s.z);
    riD1vo(fit::kRiX, s.Dn, s.ao, s.C, N, s.o, s.z);
  }
  density_response(r, spins);
  for (const Spin& s : spins) riW1oo(s.W, s.Fn, fit::kRiFJnn, s.C, N, s.o, 1.0);

  // AO forms.
  const char* reference = r.s.direct ? r.s.DJ : fit::kRiD0;
  const double f = closed ? 2.0 : 1.0;
  for (size_t t = 0; t < spins.size(); ++t) riWnn(spins[t].W, r.Wao, spins[t].C, N, int(t), f);
  for (size_t t = 0; t < spins.size(); ++t)
    riDnn(spins[t].D, spins[t].ao, r.Dtotal, spins[t].D0, reference, spins[t].C, f, N, spins[t].o, int(t));

  if (r.gradient != 0) gradient_densities(r, spins);

  // Release in reverse order of creation.
  for (auto t = spins.rbegin(); t != spins.rend(); ++t) disk_free(t->Pmno);
  for (auto t = spins.rbegin(); t != spins.rend(); ++t) disk_free(t->Pmvo);
  for (auto t = spins.rbegin(); t != spins.rend(); ++t) {
    disk_free(t->Rmvo);
    disk_free(t->Rmoo);
  }
  if (master)
    for (auto t = created.rbegin(); t != created.rend(); ++t) disk_free(*t);
  // The recomputed half transforms now hold the gradient density.
  if (!(r.s.direct && r.gradient != 0))
    for (auto t = spins.rbegin(); t != spins.rend(); ++t) disk_free(t->half);

  for (const char* t : kReported) timer(t, 'r');
  clock(kTotal, '+');
  return timer(kTotal, 'r');
}

std::vector<Spin> spins_of(const Run& r, const char* Ca, const char* Cb, const char* ea, const char* eb,
                           const char* Da, const char* Db, const char* halfA, const char* halfB, int oa, int ob) {
  const int na = r.nc + oa, nb = r.nc + ob;
  std::vector<Spin> s;
  s.push_back(Spin{Ca, ea, halfA, fit::kMp2Rmaa, fit::kDftRmva, fit::kDftPmva, fit::kDftQmva, fit::kDftPmna,
                   fit::kMp2Da, fit::kMp2Wa, fit::kDftPa, fit::kMp2Ya, fit::kMp2D0a, fit::kMp2Fna, fit::kMp2Dna, Da,
                   fit::kMp2Kmna, na, r.N - na, 0});
  if (r.restricted == 0)
    s.push_back(Spin{Cb, eb, halfB, fit::kMp2Rmbb, fit::kDftRmvb, fit::kDftPmvb, fit::kDftQmvb, fit::kDftPmnb,
                     fit::kMp2Db, fit::kMp2Wb, fit::kDftPb, fit::kMp2Yb, fit::kMp2D0b, fit::kMp2Fnb, fit::kMp2Dnb, Db,
                     fit::kMp2Kmnb, nb, r.N - nb, int64_t{na} * (r.N - na)});
  return s;
}

void refuse(int restricted, int oa, int ob) {
  if (restricted != 0 && oa != ob)
    stopf(" RIMP2 needs a closed-shell or unrestricted reference (restrict=0)\n");
}

// The fields both drivers set alike.
Run common(const char* metric, const char* PMM, const char* D, const char* W, double* energy, int nc, int N, int M,
           int restricted, double eemin, double convergence, int iterations, int gradient) {
  Run r{};
  r.gradient = gradient;
  r.metric = metric;
  r.PMM = PMM;
  r.Dtotal = D;
  r.Wao = W;
  r.energy = energy;
  r.nc = nc;
  r.N = N;
  r.M = M;
  r.restricted = restricted;
  r.eemin = eemin;
  r.convergence = convergence;
  r.iterations = iterations;
  return r;
}

}  // namespace

double EriMP2(const char* molecule, const char* basis, const char* fit, const char* Kpr, const char* Krr,
              const char* metric, double cut, double eemin, double convergence, const char* PMM, const char* dJ,
              const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Da, const char* Db,
              const char* D, const char* W, const char* DJ, double* energy, int nc, int oa, int ob, int N,
              int restricted, int M, int four, int gradient, int iterations) {
  refuse(restricted, oa, ob);
  Run r = common(metric, PMM, D, W, energy, nc, N, M, restricted, eemin, convergence, iterations, gradient);
  r.s.direct = true;
  r.s.molecule = molecule;
  r.s.basis = basis;
  r.s.fit = fit;
  r.s.Kpr = Kpr;
  r.s.Krr = Krr;
  r.s.dJ = dJ;
  r.s.DJ = DJ;
  r.s.cut = cut;
  r.s.four = four;
  r.stored_print = false;
  return run_mp2(r, spins_of(r, Ca, Cb, ea, eb, Da, Db, fit::kHalfA, fit::kHalfB, oa, ob));
}

double EMP2aI(const char* index, const char* values, const char* metric, const char* PMM, const char* Ca,
              const char* Cb, double eemin, double convergence, const char* ea, const char* eb, const char* Da,
              const char* Db, const char* D, const char* W, double* energy, int nc, int oa, int ob, int N,
              int restricted, int M, int gradient, int iterations) {
  refuse(restricted, oa, ob);
  Run r = common(metric, PMM, D, W, energy, nc, N, M, restricted, eemin, convergence, iterations, gradient);
  r.s.index = index;
  r.s.values = values;
  r.stored_print = true;
  return run_mp2(r, spins_of(r, Ca, Cb, ea, eb, Da, Db, fit::kDftRmna, fit::kDftRmnb, oa, ob));
}

}  // namespace qv
