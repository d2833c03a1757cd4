// Densities of the closed-shell CI methods over the normalised vector
// 1 + t + T, f = 2 / <1 + t + T|1 + t + T> (2: the closed-shell spin sum),
// S(X) = 2X - X~ (X~ the virtual pair exchanged):
//   Pvvoo = f S(T) + 2 f t t + f sum_ck S(T)_acik S(T)_cbkj,
//   Doo   = -f sum_abk T_abik S(T)_abjk - f sum_a t_ai t_aj,
//   Dvv   =  f sum_cij T_acij S(T)_bcij + f sum_i t_ai t_bi,
//   Roooo = f/2 sum_ab T_abij S(T)_abkl, Rvvvv = f/2 sum_ij T_abij S(T)_cdij,
//   Rvovo = -f sum_ck [T_bcik S(T)_cakj + T_cbik (2T_ackj - T_cakj)] (- f t t),
//   Dvo   = 2 f t + 2 f sum_bj S(T)_abij t_bj,
//   Pvvvo = 2 f sum_j S(T)_abji t_cj,  Pvooo = -2 f sum_b S(T)_abjk t_bi.
// Each line is one distributed kernel of the sd kernel library.
//
// Tests: tests/decks/correlation/sd_gradient_differences.py (gradients against central
// differences of the energy).
#include "correlation/sd/densities/ci_densities.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

double broadcast(double x) {
  mpi_message(&x, 1, kMsgDouble, 0, 'b');
  return x;
}

// The doubles-by-doubles blocks both methods share; e the old-value factor
// of the first Rvovo term (the singles term of CISD comes first).
void doubles_blocks(const char* Roooo, const char* Pvvoo, const char* Rvovo, const char* Rvvvv, const char* T,
                    double f, double e, int No, int Nv) {
  rsd_XabklYabij(Roooo, T, T, No, Nv, -2, 0.5 * f, 0.0);
  if (Rvvvv != nullptr) rsd_XabijYcdij(Rvvvv, T, T, No, Nv, 0.5 * f, 0.0);
  rsd_XacikYcbkj(Rvovo, T, T, No, Nv, -1, -f, e, 1, 2);
  rsd_XacikYcbkj(Rvovo, T, T, No, Nv, -1, -f, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, T, T, No, Nv, 1, f, 1.0, 2, 2);
}

}  // namespace

void r_D_CID(const char* Doo, const char* Dvv, const char* Roooo, const char* Pvvoo, const char* Rvovo,
             const char* Rvvvv, const char* T, int No, int Nv, int full) {
  double s = 0.0;
  rsd_dot_vvoo(T, T, &s, 0, 0, 1, No, Nv);
  const double f = broadcast(master ? 2.0 / (1.0 + s) : 0.0);
  rsd_add_vvoo(Pvvoo, T, &f, 0, 0, 1, 0.0, No, Nv, 1);
  if (full != 0) {
    rsd_XabikYabjk(T, T, Doo, No, Nv, -f, 0.0);
    rsd_XacijYbcij(T, T, Dvv, No, Nv, f, 0.0);
  } else {
    rsd_dvvoo(T, T, Doo, Dvv, No, Nv, f, 0.0);
  }
  doubles_blocks(Roooo, Pvvoo, Rvovo, Rvvvv, T, f, 0.0, No, Nv);
}

void r_D_CISD(const char* Doo, const char* Dvo, const char* Dvv, const char* Roooo, const char* Pvooo,
              const char* Pvvoo, const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t, const char* T,
              int No, int Nv) {
  double s1 = 0.0, s2 = 0.0;
  rsd_dot_vo(t, t, &s1, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(T, T, &s2, 0, 0, 1, No, Nv);
  const double f = broadcast(master ? 2.0 / (1.0 + s1 + s2) : 0.0), f2 = 2.0 * f;
  rsd_add_vo(Dvo, t, &f2, 0, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(Pvvoo, T, &f, 0, 0, 1, 0.0, No, Nv, 1);
  rsd_XaiYaj(Doo, t, t, No, Nv, -f, 0.0);
  rsd_XaiYbi(Dvv, t, t, No, Nv, f, 0.0);
  rsd_XaiYbj(Pvvoo, t, t, No, Nv, 1, f, 1.0);
  rsd_XaiYbj(Rvovo, t, t, No, Nv, -1, -0.5 * f, 0.0);
  rsd_XabijYbj(T, t, Dvo, No, Nv, -2, f2, 1.0);
  rsd_XabijYci(Pvvvo, T, t, No, Nv, f2, 0.0);
  rsd_XabijYbk(Pvooo, T, t, No, Nv, -2, -f2, 0.0);
  rsd_XabikYabjk(T, T, Doo, No, Nv, -f, 1.0);
  rsd_XacijYbcij(T, T, Dvv, No, Nv, f, 1.0);
  doubles_blocks(Roooo, Pvvoo, Rvovo, Rvvvv, T, f, 1.0, No, Nv);
}

}  // namespace qv
