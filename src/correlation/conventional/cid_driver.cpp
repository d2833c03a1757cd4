// CID on stored integrals: the (nn|n o) slices, then the (aj|bi), (ab|ji)
// and (kj|li) blocks; first-order amplitudes; passes of residual
// G = R + (H - E0) T from the ladder, ring and diagonal terms, the Rayleigh
// quotient E = (<T|G> + <T|R>) / (1 + <T|T>), the eigenvalue residual
// G - E T and the update T <- T - G / Delta, on the closed shell with DIIS
// over the last four passes. The unrestricted path keeps the two groups of
// outer alpha and outer beta orbitals (doubles_records.hpp) and no history.
// Scalars are formed on the master; the kernels broadcast them. Records are
// freed in the reverse order of creation.
#include "correlation/conventional/cid_driver.hpp"

#include <cmath>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/density_back_transform.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/hole_ladder.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/relaxed_density.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace conv_rec;
using namespace conv_timers;

constexpr char kTimerCI[] = "Configuration Interaction";
constexpr char kTimerResponse[] = "Response Contributions";

void run_timer(const char* name, int op) { timer(name, op); }

void closing_lines(bool converged, int maxit, double N, double E, double* energy) {
  if (!master) return;
  if (!converged) std::printf(" CID did not converge in %d iterations; the last energy stands\n", maxit);
  const double w = 1.0 / (1.0 + N);
  std::printf(" T0  = %12.8lf\n", std::sqrt(w));
  *energy += E;
  std::printf(" Total Energy = %16.10lf\n", *energy);
}

// The closed-shell response part: S = w T, the doubles density, the
// two-particle density blocks and the orbital Lagrangian, the orbital
// response (DMP2I: relaxed D, energy-weighted W), and the two-particle
// density written over the integral record for the gradient. The
// half-transformed slices are made again here rather than held through the
// iterations. w is the master's 1 / (1 + <T|T>).
void response(const char* ints, const char* Ca, const char* ea, const char* Da, double thr, const char* D,
              const char* W, double w, int nc, int no, int n) {
  const int nv = n - nc - no;
  RnnnoI(kRnnnop, ints, Ca, n, nc, no);
  RnnooI(kRnonopq, kRnnoopq, kRnnnop, Ca, n, nc, no);
  closed_density_blocks(Ca, Da, w, nc, no, nv, n);
  YRnnnoc(kPnonopq, kPnnoopq, kRnnnop, kYnop, n, nc, no);
  YRnnnnc(kSvovopq, kTvovopq, ints, Ca, kYnop, kAnn, kDnn, kFnn, nc, no, nv, n);
  run_timer(kTimerResponse, '0');
  run_timer(kTimerResponse, '-');
  DMP2I(kD0p, kD0p, Da, Da, D, kWoop, thr, kWoop, W, kYnop, kYnop, Ca, Ca, ea, ea, ints, nc, no, no, n, 1);
  run_timer(kTimerResponse, '+');
  run_timer(kTimerResponse, 'r');
  Pnnooc(kPnonopq, kPnnoopq, kRnnnop, Ca, n, nc, no);
  DJKrI(ints, kD0p, Da, n);
  PnnnoI(kRnnnop, ints, Ca, n, nc, no);
  TPnnnnc(kSvovopq, kTvovopq, ints, Ca, kAnn, kDnn, nc, no, nv, n);
  for (const char* r : {kPnnoopq, kPnonopq, kRnnoopq, kRnonopq, kRnnnop}) disk_free(r);
}

void closed_shell(const char* ints, const char* Ca, const char* ea, const char* Da, double thr, const char* D,
                  const char* W, double* energy, int nc, int no, int n, int maxit) {
  const int nv = n - nc - no;
  const int64_t np = packed_size(n);
  if (master) {
    disk_alloc(kYnop, 8 * int64_t{n} * n);
    disk_alloc(kWoop, 8 * np);
    disk_alloc(kD0p, 8 * np);
  }
  setvvooc(kRoooopq, no, no, 1);
  setvvooc(kRvovopq, no, nv, 1);
  setvvooc(kRvvoopq, no, nv, 1);
  setvvooc(kTvovopq, no, nv, 1);
  setvvooc(kGvovopq, no, nv, 1);
  setvvooc(kSvovopq, no, nv, 1);
  setvvooc(kPoooopq, no, no, 1);
  setvvooc(kPvovopq, no, nv, 1);
  setvvooc(kPvvoopq, no, nv, 1);
  // The response part makes the half-transformed slices again.
  closed_blocks(ints, Ca, nc, no, n);
  const ClosedDoublesEnd end = closed_doubles({ints, Ca, ea, thr, nc, no, n, maxit, false});
  closing_lines(end.converged, maxit, end.N, end.E, energy);
  response(ints, Ca, ea, Da, thr, D, W, 1.0 / (1.0 + end.N), nc, no, n);
  for (const char* r : {kPvvoopq, kPvovopq, kPoooopq, kSvovopq, kGvovopq, kTvovopq, kRvvoopq, kRvovopq, kRoooopq})
    disk_free(r);
  if (master) {
    disk_free(kD0p);
    disk_free(kWoop);
    disk_free(kYnop);
  }
}

// The records of the group of one outer spin s (o the other spin).
struct Group {
  const char *oooo_ss, *oooo_os, *vovo_ss, *vovo_os, *vvoo_ss, *vvoo_os, *T_ss, *T_os, *G_ss, *G_os, *nnno;
  const char *C_o, *C_s, *eps_o, *eps_s;
  int no_o, no_s, nv_o, nv_s;
};

// <X|Y> of both groups: same-spin parts p[0] (alpha), p[1] (beta), the opposite-spin sum q.
void dots(const Group (&g)[2], const char* (Group::*x_ss), const char* (Group::*x_os), const char* (Group::*y_ss),
          const char* (Group::*y_os), double p[2], double* q) {
  double h[2] = {};
  for (int s = 0; s < 2; ++s)
    mulvvoou(g[s].*x_ss, g[s].*x_os, g[s].*y_ss, g[s].*y_os, &p[s], &h[s], g[s].no_o, g[s].no_s, g[s].nv_o,
             g[s].nv_s);
  *q = h[0] + h[1];
}

void unrestricted(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double thr,
                  double* energy, int nc, int noa, int nob, int n, int maxit) {
  const int nva = n - nc - noa, nvb = n - nc - nob;
  const Group g[2] = {
      {kRoooopp, kRooooqp, kRvovopp, kRvovoqp, kRvvoopp, kRvvooqp, kTvovopp, kTvovoqp, kGvovopp, kGvovoqp, kRnnnop, Cb,
       Ca, eb, ea, nob, noa, nvb, nva},
      {kRooooqq, kRoooopq, kRvovoqq, kRvovopq, kRvvooqq, kRvvoopq, kTvovoqq, kTvovopq, kGvovoqq, kGvovopq, kRnnnoq, Ca,
       Cb, ea, eb, noa, nob, nva, nvb},
  };
  run_timer(kTimerNNNJ, '0');
  run_timer(kTimerNNNJ, '-');
  RnnnoI(kRnnnop, ints, Ca, n, nc, noa);
  RnnnoI(kRnnnoq, ints, Cb, n, nc, nob);
  run_timer(kTimerNNNJ, '+');
  run_timer(kTimerNNNJ, 'r');
  run_timer(kTimerAIBJ, '0');
  run_timer(kTimerAIBJ, '-');
  for (const Group& x : g)
    Rvvoou(x.oooo_ss, x.oooo_os, x.vovo_ss, x.vovo_os, x.vvoo_ss, x.vvoo_os, x.nnno, x.C_o, x.C_s, n, nc, x.no_o,
           x.no_s, x.nv_o, x.nv_s);
  run_timer(kTimerAIBJ, '+');
  run_timer(kTimerAIBJ, 'r');
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, '0');

  for (const Group& x : g)
    Tvvoou(x.T_ss, x.T_os, x.vovo_ss, x.vovo_os, x.eps_o, x.eps_s, 0.0, -1.0, nc, x.no_o, x.no_s, x.nv_o, x.nv_s, -1);
  double Ep[2] = {}, Np[2] = {}, Eab = 0, Nab = 0;
  dots(g, &Group::vovo_ss, &Group::vovo_os, &Group::T_ss, &Group::T_os, Ep, &Eab);
  dots(g, &Group::T_ss, &Group::T_os, &Group::T_ss, &Group::T_os, Np, &Nab);
  if (master)
    std::printf(" E2aa = %12.8lf  T2aa = %10.8lf\n E2bb = %12.8lf  T2bb = %10.8lf\n E2ab = %12.8lf  T2ab = %10.8lf\n"
                " E2   = %12.8lf  T2   = %10.8lf\n",
                Ep[0], std::sqrt(Np[0]), Ep[1], std::sqrt(Np[1]), Eab, std::sqrt(Nab), Ep[0] + Ep[1] + Eab,
                std::sqrt(Np[0] + Np[1] + Nab));
  double E = 0.0, N = 0.0;
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    if (master) {
      std::printf(" Iteration %2d:\n", it);
      std::fflush(stdout);
    }
    for (const Group& x : g) {
      addvvoou(x.G_ss, x.G_os, x.vovo_ss, x.vovo_os, x.no_o, x.no_s, 0.0, 1.0, x.nv_o, x.nv_s);
      Tvvoou(x.G_ss, x.G_os, x.T_ss, x.T_os, x.eps_o, x.eps_s, 1.0, 1.0, nc, x.no_o, x.no_s, x.nv_o, x.nv_s, 1);
    }
    run_timer(kTimerOOOO, '-');
    for (const Group& x : g)
      TRoooou(x.G_ss, x.G_os, x.T_ss, x.T_os, x.oooo_ss, x.oooo_os, x.no_o, x.no_s, x.nv_o, x.nv_s);
    run_timer(kTimerOOOO, '+');
    if (it == 0) run_timer(kTimerOOOO, 'r');
    run_timer(kTimerVVOO, '-');
    for (int s = 0; s < 2; ++s) {
      const Group &x = g[s], &y = g[1 - s];
      TRvvoou(x.G_ss, x.G_os, y.T_ss, x.T_ss, x.T_os, y.vvoo_ss, x.vvoo_ss, x.vvoo_os, y.vvoo_os, x.vovo_os, x.no_o,
              x.no_s, x.nv_o, x.nv_s);
    }
    run_timer(kTimerVVOO, '+');
    if (it == 0) run_timer(kTimerVVOO, 'r');
    run_timer(kTimerVVVV, '-');
    TRnnnnu(kGvovopp, kGvovopp, kTvovopp, ints, Ca, Ca, kAnn, kDnn, kFnn, nc, noa, noa, nva, nva, n, 1);
    TRnnnnu(kGvovoqq, kGvovoqq, kTvovoqq, ints, Cb, Cb, kAnn, kDnn, kFnn, nc, nob, nob, nvb, nvb, n, 1);
    TRnnnnu(kGvovopq, kGvovoqp, kTvovopq, ints, Ca, Cb, kAnn, kDnn, kFnn, nc, noa, nob, nva, nvb, n, 0);
    run_timer(kTimerVVVV, '+');
    if (it == 0) run_timer(kTimerVVVV, 'r');
    double Fp[2] = {}, Fab = 0, Gp[2] = {}, Gab = 0;
    dots(g, &Group::T_ss, &Group::T_os, &Group::T_ss, &Group::T_os, Np, &Nab);
    dots(g, &Group::vovo_ss, &Group::vovo_os, &Group::T_ss, &Group::T_os, Ep, &Eab);
    dots(g, &Group::G_ss, &Group::G_os, &Group::T_ss, &Group::T_os, Fp, &Fab);
    if (master) {
      N = Np[0] + Np[1] + Nab;
      E = (Ep[0] + Ep[1] + Eab + Fp[0] + Fp[1] + Fab) / (1 + N);
    }
    for (const Group& x : g) addvvoou(x.G_ss, x.G_os, x.T_ss, x.T_os, x.no_o, x.no_s, 1.0, -E, x.nv_o, x.nv_s);
    dots(g, &Group::G_ss, &Group::G_os, &Group::G_ss, &Group::G_os, Gp, &Gab);
    int flag = 0;
    if (master) {
      const double r = std::sqrt(Gp[0] + Gp[1] + Gab);
      std::printf(" Eaa = %12.8lf Taa = %12.8lf Gaa = %12.8lf\n Ebb = %12.8lf Tbb = %12.8lf Gbb = %12.8lf\n"
                  " Eab = %12.8lf Tab = %12.8lf Gab = %12.8lf\n E   = %12.8lf T   = %12.8lf G   = %12.8lf\n",
                  Ep[0], std::sqrt(Np[0]), std::sqrt(Gp[0]), Ep[1], std::sqrt(Np[1]), std::sqrt(Gp[1]), Eab,
                  std::sqrt(Nab), std::sqrt(Gab), E, std::sqrt(N), r);
      std::fflush(stdout);
      flag = r <= thr ? 1 : 0;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it == maxit - 1) break;
    for (const Group& x : g)
      Tvvoou(x.T_ss, x.T_os, x.G_ss, x.G_os, x.eps_o, x.eps_s, 1.0, -1.0, nc, x.no_o, x.no_s, x.nv_o, x.nv_s, -1);
  }
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, 'r');
  closing_lines(converged, maxit, N, E, energy);
  for (int s = 1; s >= 0; --s)
    for (const char* r : {g[s].G_os, g[s].G_ss}) disk_free(r);
  for (int s = 1; s >= 0; --s)
    for (const char* r : {g[s].T_os, g[s].T_ss}) disk_free(r);
  for (int s = 1; s >= 0; --s)
    for (const char* r : {g[s].vvoo_os, g[s].vvoo_ss, g[s].vovo_os, g[s].vovo_ss, g[s].oooo_os, g[s].oooo_ss})
      disk_free(r);
  disk_free(kRnnnoq);
  disk_free(kRnnnop);
}

}  // namespace

void ECIDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Da, double thr,
           const char* D, const char* W, double* energy, int nc, int noa, int nob, int n, int restricted, int maxit) {
  if (restricted != 0 && noa != nob)
    stopf(" theory CID_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n");
  const int nva = n - nc - noa, nvb = n - nc - nob;
  if (master) {
    const int nt = restricted != 0 ? (noa * nva) * (noa * nva)
                                   : (noa * nva) * (noa * nva) + (nob * nvb) * (nob * nvb) + 2 * noa * nob * nva * nvb;
    std::printf("\n\n Configuration Interaction with Double Substitutions:\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, "
                "Nvb= %3d, NT= %d\n",
                nc, noa, nob, nva, nvb, nt);
    std::fflush(stdout);
  }
  run_timer(kTimerCI, '0');
  run_timer(kTimerCI, '-');
  if (restricted != 0)
    closed_shell(ints, Ca, ea, Da, thr, D, W, energy, nc, noa, n, maxit);
  else
    unrestricted(ints, Ca, Cb, ea, eb, thr, energy, nc, noa, nob, n, maxit);
  run_timer(kTimerCI, '+');
  run_timer(kTimerCI, 'r');
}

}  // namespace qv
