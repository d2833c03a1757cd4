// Same-level blocks of the unrestricted CI: the oo and vv Fock couplings,
// the hole-pair and particle-pair couplings (same spin antisymmetrised,
// opposite spin plain), the particle-hole couplings within a sub-block and
// the moves to the neighbouring sub-blocks of the level (AB integrals).
// Elements, for target holes out j (k, l), in i; particles out a (c, d), in
// b: -f(i,j); f(b,a); <kl||ij>; <cd||ab>; (aj|ib) - (ab|ji).
// Test: tests/correlation/in_memory/unrestricted_blocks_test.cpp (against
// the spin-orbital blocks over the same integrals).
#include "correlation/in_memory/unrestricted_blocks.hpp"
#include "correlation/in_memory/unrestricted_layout.hpp"

namespace qv {

namespace {

UciIntegrals ints(const double* fA, const double* fB, const double* AA, const double* BB, const double* AB,
                  const UciDims& d) {
  const int64_t n = d.NoA + d.NvA;
  return {fA, fB, AA, BB, AB, n * (n + 1) / 2};
}

constexpr UciMove move(int hAo, int hAi, int pAo, int pAi, int hBo, int hBi, int pBo, int pBi) {
  return {{hAo, pAo, hBo, pBo}, {hAi, pAi, hBi, pBi}};
}

}  // namespace

void uCINNoo(double* Y, const double* FA, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka,
             int kb) {
  if (ka + kb == 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(FA, FB, nullptr, nullptr, nullptr, d);
  auto f = [&v](const UciChange& u) { return -uci_f(v, u.hole_in[0], u.hole_out[0]); };
  uci_couple(Y, X, d, ka, kb, move(1, 1, 0, 0, 0, 0, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 0, 0, 1, 1, 0, 0), true, f);
}

void uCINNvv(double* Y, const double* FA, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka,
             int kb) {
  if (ka + kb == 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(FA, FB, nullptr, nullptr, nullptr, d);
  auto f = [&v](const UciChange& u) { return uci_f(v, u.part_in[0], u.part_out[0]); };
  uci_couple(Y, X, d, ka, kb, move(0, 0, 1, 1, 0, 0, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 0, 0, 0, 0, 1, 1), true, f);
}

void uCINNoooo(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb) {
  if (ka + kb == 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(nullptr, nullptr, AA, BB, AB, d);
  auto f = [&v](const UciChange& u) { return uci_anti(v, u.hole_out[0], u.hole_out[1], u.hole_in[0], u.hole_in[1]); };
  uci_couple(Y, X, d, ka, kb, move(2, 2, 0, 0, 0, 0, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 0, 0, 2, 2, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(1, 1, 0, 0, 1, 1, 0, 0), true, f);
}

void uCINNvvvv(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb) {
  if (ka + kb == 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(nullptr, nullptr, AA, BB, AB, d);
  auto f = [&v](const UciChange& u) { return uci_anti(v, u.part_out[0], u.part_out[1], u.part_in[0], u.part_in[1]); };
  uci_couple(Y, X, d, ka, kb, move(0, 0, 2, 2, 0, 0, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 0, 0, 0, 0, 2, 2), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 1, 1, 0, 0, 1, 1), true, f);
}

namespace {

// (aj|ib) - (ab|ji): j, a out of the target, i, b into the source.
inline double ovov_element(const UciIntegrals& v, const UciChange& u) {
  const UciOrbital j = u.hole_out[0], i = u.hole_in[0], a = u.part_out[0], b = u.part_in[0];
  return uci_g(v, a, j, i, b) - uci_g(v, a, b, j, i);
}

}  // namespace

void uCINNovov(double* Y, const double* AA, const double* BB, const double* AB, const double* X, int NoA, int NoB,
               int NvA, int NvB, int ka, int kb) {
  if (ka + kb == 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(nullptr, nullptr, AA, BB, AB, d);
  auto f = [&v](const UciChange& u) { return ovov_element(v, u); };
  uci_couple(Y, X, d, ka, kb, move(1, 1, 1, 1, 0, 0, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(1, 1, 0, 0, 0, 0, 1, 1), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 1, 1, 1, 1, 0, 0), true, f);
  uci_couple(Y, X, d, ka, kb, move(0, 0, 0, 0, 1, 1, 1, 1), true, f);
}

void uCINNAovov(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  if (ka < 0 || kb < 1) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(nullptr, nullptr, nullptr, nullptr, AB, d);
  // The target (ka+1, kb-1) walked: one alpha hole and particle out, one
  // beta hole and particle in.
  uci_couple(Y, X, d, ka + 1, kb - 1, move(1, 0, 1, 0, 0, 1, 0, 1), true,
             [&v](const UciChange& u) { return ovov_element(v, u); });
}

void uCINNBovov(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  if (ka < 1 || kb < 0) return;
  const UciDims d{NoA, NoB, NvA, NvB};
  const UciIntegrals v = ints(nullptr, nullptr, nullptr, nullptr, AB, d);
  uci_couple(Y, X, d, ka - 1, kb + 1, move(0, 1, 0, 1, 1, 0, 1, 0), true,
             [&v](const UciChange& u) { return ovov_element(v, u); });
}

}  // namespace qv
