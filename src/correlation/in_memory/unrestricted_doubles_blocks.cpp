// Doubles blocks of the unrestricted CI between levels N-2 and N: the pair
// elements <ij||ab> = (ia|jb) - (ib|ja) for two alpha or two beta holes and
// particles, (ia|jb) for one of each spin. Walk over the lower sub-block.
// Test: tests/correlation/in_memory/unrestricted_blocks_test.cpp.
#include "correlation/in_memory/unrestricted_blocks.hpp"
#include "correlation/in_memory/unrestricted_layout.hpp"

namespace qv {

namespace {

// Nothing goes out: the walked strings only gain orbitals, so every move leads from the lower
// sub-block up to (ka, kb).
constexpr UciMove move(int hAi, int pAi, int hBi, int pBi) { return {{0, 0, 0, 0}, {hAi, pAi, hBi, pBi}}; }

// kind 0 AA, 1 AB, 2 BB.
void oovv(double* Y, const double* W, const double* X, const UciDims& d, int kind, int ka, int kb, bool gather) {
  const int64_t n = d.NoA + d.NvA;
  // The last member is the stride of AB from one beta pair to the next; the Fock pointers stay
  // null because the element below reads only two-electron integrals.
  UciIntegrals v{nullptr, nullptr, nullptr, nullptr, nullptr, n * (n + 1) / 2};
  (kind == 0 ? v.AA : kind == 1 ? v.AB : v.BB) = W;
  // For kind 1 and (ka, kb) = (2, 1) the walk runs over (1, 0). With too few excitations, such as
  // kind 0 at ka = 1, la becomes -1 and uci_couple does nothing.
  const int la = kind == 0 ? ka - 2 : kind == 1 ? ka - 1 : ka;
  const int lb = kind == 0 ? kb : kind == 1 ? kb - 1 : kb - 2;
  const UciMove m = kind == 0 ? move(2, 2, 0, 0) : kind == 1 ? move(1, 1, 1, 1) : move(0, 0, 2, 2);
  // For kind 1 the incoming holes and particles are ordered alpha, then beta, so the exchange term
  // pairs orbitals of unlike spin and vanishes, leaving (ia|jb) from AB.
  uci_couple(Y, X, d, la, lb, m, gather,
             [&v](const UciChange& u) { return uci_anti(v, u.hole_in[0], u.hole_in[1], u.part_in[0], u.part_in[1]); });
}

}  // namespace

// Gathers: X is sub-block (ka, kb), and Y is the sub-block two alpha excitations lower, which is
// added to.
void uCI2NAAoovv(double* Y, const double* AA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, AA, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, true);
}
void uCI2NABoovv(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, true);
}
void uCI2NBBoovv(double* Y, const double* BB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, BB, X, {NoA, NoB, NvA, NvB}, 2, ka, kb, true);
}
// The transpose of uCI2NAAoovv: X is now the lower sub-block and its elements are scattered into Y
// at (ka, kb).
void uCIN2AAoovv(double* Y, const double* AA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, AA, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, false);
}
void uCIN2ABoovv(double* Y, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, false);
}
void uCIN2BBoovv(double* Y, const double* BB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  oovv(Y, BB, X, {NoA, NoB, NvA, NvB}, 2, ka, kb, false);
}

// Subtracts from c the residual r divided by (particle energies - hole energies - E), using Fock
// diagonals only, so E must be measured on that same excitation scale.
void uCITN(double* c, const double* r, const double* FA, const double* FB, int NoA, int NoB, double E, int NvA, int NvB,
           int ka, int kb) {
  if (ka < 0 || kb < 0 || ka > NoA || kb > NoB || ka > NvA || kb > NvB) return;
  const int32_t* s[4] = {so_strings(NoA, ka), so_strings(NvA, ka), so_strings(NoB, kb), so_strings(NvB, kb)};
  const int64_t n[4] = {so_binomial(NoA, ka), so_binomial(NvA, ka), so_binomial(NoB, kb), so_binomial(NvB, kb)};
  // Diagonal of the packed triangle, p(p+1)/2 + p; p = 2 gives element 5.
  auto eA = [FA](int p) { return FA[static_cast<int64_t>(p) * (p + 3) / 2]; };
  auto eB = [FB](int p) { return FB[static_cast<int64_t>(p) * (p + 3) / 2]; };
  // Runs through c and r in storage order, so the loops must stay nested hB, hA, pB, pA with pA
  // fastest.
  int64_t at = 0;
  for (int64_t hB = 0; hB < n[2]; ++hB) {
    double sB = 0.0;
    for (int q = 0; q < kb; ++q) sB += eB(s[2][hB * kb + q]);
    for (int64_t hA = 0; hA < n[0]; ++hA) {
      double sA = 0.0;
      for (int q = 0; q < ka; ++q) sA += eA(s[0][hA * ka + q]);
      for (int64_t pB = 0; pB < n[3]; ++pB)
        for (int64_t pA = 0; pA < n[1]; ++pA, ++at) {
          double p = 0.0;
          // Particle strings count from the first virtual, hence the shift by NoB; hole strings
          // need none.
          for (int q = 0; q < kb; ++q) p += eB(NoB + s[3][pB * kb + q]);
          for (int q = 0; q < ka; ++q) p += eA(NoA + s[1][pA * ka + q]);
          c[at] -= r[at] / (p - sA - sB - E);
        }
    }
  }
  arena_free(const_cast<int32_t*>(s[0]));
}

}  // namespace qv
