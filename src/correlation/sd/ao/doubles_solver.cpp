// The doubles linear solver: conjugate gradients with A X = 2 Fvv X - 2 X Foo
// symmetrised over the pair (the left-hand side for pair-symmetric X) and the
// denominator preconditioner -g / D. The master forms the step factors and
// the norm and decides; its decision travels as one int.
//
// An exactly zero right-hand side would make the first step 0 / 0: its norm
// is tested first and T = 0 returned. A norm that is not a number ends the
// iterations with a notice, and so does the iteration limit.
//
// Tests: tests/correlation/sd/solver_test.cpp.
#include "correlation/sd/ao/doubles_solver.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kMaxIterations = 32;

// Y = A X.
void apply(const char* Y, const char* X, const char* Foo, const char* Fvv, int No, int Nv) {
  rsd_add_vvoo(Y, Y, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  rsd_XcbijYca(Y, X, Fvv, No, Nv, 1, 2.0, 1.0);
  rsd_XabkjYki(Y, X, Foo, No, Nv, 1, -2.0, 1.0);
  rsd_Xbaji(Y, No, Nv, 0);
}

double pairing(const char* X, const char* Y, int No, int Nv) {
  double d = 0.0;
  rsd_dot_vvoo(X, Y, &d, 0, 0, 1, No, Nv);
  return d;
}

int decide(bool flag) {
  int32_t f = flag ? 1 : 0;
  mpi_message(&f, 1, kMsgInt32, 0, 'b');
  return f;
}

}  // namespace

void r_T2_it(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* G0, const char* T,
             double thr, int No, int Nv) {
  namespace r = sd_rec;
  const char* g = r::kGvvooTmp;
  const char* p = r::kXvvooTmp;
  const char* Ap = r::kYvvooTmp;
  const char* prev = r::kZvvooTmp;
  for (const char* name : {g, p, Ap, prev}) rsd_alloc(name, Nv, Nv, No, No, 1);
  const double one = 1.0;
  rsd_add_vvoo(g, G0, &one, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(T, T, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  const double g00 = pairing(g, g, No, Nv);
  if (decide(master && g00 == 0.0) != 0) {
    if (master) {
      std::printf(" it=%2d: g=%7.1e\n converged.\n", 0, 0.0);
      std::fflush(stdout);
    }
  } else {
    double pAp = 0.0, norm = 0.0;
    int it = 0;
    bool done = false;
    for (; it < kMaxIterations && !done; ++it) {
      rsd_evvoo(p, g, eo, ev, No, Nv, 0.0, -1.0, -1);
      if (it > 0) {
        const double pq_prev = pairing(p, Ap, No, Nv);
        const double beta = master ? -pq_prev / pAp : 0.0;
        rsd_add_vvoo(p, prev, &beta, 0, 0, 1, 1.0, No, Nv, 0);
      }
      apply(Ap, p, Foo, Fvv, No, Nv);
      const double pq = pairing(p, Ap, No, Nv), pg = pairing(p, g, No, Nv);
      pAp = pq;
      const double alpha = master ? -pg / pAp : 0.0;
      rsd_add_vvoo(T, p, &alpha, 0, 0, 1, 1.0, No, Nv, 0);
      rsd_add_vvoo(g, Ap, &alpha, 0, 0, 1, 1.0, No, Nv, 0);
      norm = std::sqrt(pairing(g, g, No, Nv));
      int state = 0;  // 1 converged, 2 the norm is not a number
      if (master) {
        std::printf(" it=%2d: g=%7.1e\n", it, norm);
        state = std::isnan(norm) ? 2 : thr >= norm ? 1 : 0;
        if (state == 1) std::printf(" converged.\n");
        if (state == 2) std::printf(" r_T2_it: the residual norm is not a number at it=%d; iterations stopped\n", it);
        std::fflush(stdout);
      }
      int32_t s = state;
      mpi_message(&s, 1, kMsgInt32, 0, 'b');
      done = s != 0;
      if (!done) rsd_add_vvoo(prev, p, &one, 0, 0, 1, 0.0, No, Nv, 0);
    }
    if (!done && master) {
      std::printf(" r_T2_it: g=%7.1e\n", norm);
      stop_at_limit("doubles equations", kMaxIterations, "iterations", nullptr, nullptr);
    }
  }
  for (const char* name : {prev, Ap, p, g}) disk_free(name);
}

}  // namespace qv
