// Blocks of the unrestricted CI between levels N-1 and N: the Fock block
// f(i,a), the ooov elements (ia|jk) - (ja|ik) (holes i < j in, k out) and
// the ovvv elements (ca|ib) - (cb|ia) (particles a < b in, c out, hole i
// in), each family over one spin's raised level, the replaced orbital of
// the same or of the other spin. The walk runs over the lower sub-block:
// gather for the blocks into level N-1, scatter for their transposes.
// Test: tests/correlation/in_memory/unrestricted_blocks_test.cpp.
#include "correlation/in_memory/unrestricted_blocks.hpp"
#include "correlation/in_memory/unrestricted_layout.hpp"

namespace qv {

namespace {

// Fills the Fock and same-spin slots of the raised spin and leaves the other spin's null, so an
// element function may read just what its caller passed. The last member counts unordered pairs of
// alpha orbitals, repeats included: NoA = 2 and NvA = 3 give n = 5 and 15 pairs.
UciIntegrals ints(const double* f, const double* same, const double* AB, int spin, const UciDims& d) {
  const int64_t n = d.NoA + d.NvA;
  UciIntegrals v{nullptr, nullptr, nullptr, nullptr, AB, n * (n + 1) / 2};
  (spin == 0 ? v.fA : v.fB) = f;
  (spin == 0 ? v.AA : v.BB) = same;
  return v;
}

// The arguments come as out, in for each string, while UciMove takes the four out counts and then
// the four in counts, in the order alpha holes, alpha particles, beta holes, beta particles that
// uci_couple indexes. So move(1, 2, 0, 1, 0, 0, 0, 0) becomes out {1, 0, 0, 0} and in {2, 1, 0,
// 0}.
constexpr UciMove move(int hAo, int hAi, int pAo, int pAi, int hBo, int hBi, int pBo, int pBi) {
  return {{hAo, pAo, hBo, pBo}, {hAi, pAi, hBi, pBi}};
}

// The lower sub-block of the higher (ka, kb) for the raised spin.
void lower(int spin, int ka, int kb, int* la, int* lb) {
  *la = spin == 0 ? ka - 1 : ka;
  *lb = spin == 0 ? kb : kb - 1;
}

// ka and kb name the higher sub-block in both directions; gather decides whether X or Y lives
// there. Raising a spin whose level is 0 gives a lower level of -1, which uci_couple turns away
// before it touches Y.
void ov(double* Y, const double* F, const double* X, const UciDims& d, int spin, int ka, int kb, bool gather) {
  int la = 0, lb = 0;
  lower(spin, ka, kb, &la, &lb);
  const UciIntegrals v = ints(F, nullptr, nullptr, spin, d);
  const UciMove m = spin == 0 ? move(0, 1, 0, 1, 0, 0, 0, 0) : move(0, 0, 0, 0, 0, 1, 0, 1);
  uci_couple(Y, X, d, la, lb, m, gather, [&v](const UciChange& u) { return uci_f(v, u.hole_in[0], u.part_in[0]); });
}

void ooov(double* Y, const double* same, const double* AB, const double* X, const UciDims& d, int spin, int ka, int kb,
          bool gather) {
  int la = 0, lb = 0;
  lower(spin, ka, kb, &la, &lb);
  const UciIntegrals v = ints(nullptr, same, AB, spin, d);
  auto f = [&v](const UciChange& u) {
    // uci_couple puts alpha orbitals before beta ones in these slots, so in the mixed moves i is
    // alpha and j beta. With alpha raised, a is alpha and (ia|jk) pairs like spins; with beta
    // raised, a is beta and (ja|ik) does.
    const UciOrbital i = u.hole_in[0], j = u.hole_in[1], k = u.hole_out[0], a = u.part_in[0];
    return uci_g(v, i, a, j, k) - uci_g(v, j, a, i, k);
  };
  if (spin == 0) {
    uci_couple(Y, X, d, la, lb, move(1, 2, 0, 1, 0, 0, 0, 0), gather, f);
    // One beta hole leaves and one enters, so the beta strings keep their length while the alpha
    // holes and particles both grow by one.
    uci_couple(Y, X, d, la, lb, move(0, 1, 0, 1, 1, 1, 0, 0), gather, f);
  } else {
    uci_couple(Y, X, d, la, lb, move(0, 0, 0, 0, 1, 2, 0, 1), gather, f);
    uci_couple(Y, X, d, la, lb, move(1, 1, 0, 0, 0, 1, 0, 1), gather, f);
  }
}

void ovvv(double* Y, const double* same, const double* AB, const double* X, const UciDims& d, int spin, int ka, int kb,
          bool gather) {
  int la = 0, lb = 0;
  lower(spin, ka, kb, &la, &lb);
  const UciIntegrals v = ints(nullptr, same, AB, spin, d);
  auto f = [&v](const UciChange& u) {
    const UciOrbital c = u.part_out[0], a = u.part_in[0], b = u.part_in[1], i = u.hole_in[0];
    return uci_g(v, c, a, i, b) - uci_g(v, c, b, i, a);
  };
  if (spin == 0) {
    // This move takes a particle out of the lower alpha string, so from la = 0 it adds nothing.
    // From la = 1 it leaves 1 - 1 + 2 = 2 particles beside 1 + 1 = 2 holes, the equal counts
    // uci_couple demands.
    uci_couple(Y, X, d, la, lb, move(0, 1, 1, 2, 0, 0, 0, 0), gather, f);
    uci_couple(Y, X, d, la, lb, move(0, 1, 0, 1, 0, 0, 1, 1), gather, f);
  } else {
    uci_couple(Y, X, d, la, lb, move(0, 0, 0, 0, 0, 1, 1, 2), gather, f);
    uci_couple(Y, X, d, la, lb, move(0, 0, 1, 1, 0, 1, 0, 1), gather, f);
  }
}

}  // namespace

void uCI1NAov(double* Y, const double* FA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  ov(Y, FA, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, true);
}
void uCI1NBov(double* Y, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  ov(Y, FB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, true);
}
// Shares element and sign with uCI1NAov, but Y now spans the sub-block (ka, kb) and X the one
// below it. Y is added to, not cleared.
void uCIN1Aov(double* Y, const double* FA, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  ov(Y, FA, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, false);
}
void uCIN1Bov(double* Y, const double* FB, const double* X, int NoA, int NoB, int NvA, int NvB, int ka, int kb) {
  ov(Y, FB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, false);
}
void uCI1NAooov(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ooov(Y, AA, AB, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, true);
}
void uCI1NBooov(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ooov(Y, BB, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, true);
}
void uCIN1Aooov(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ooov(Y, AA, AB, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, false);
}
void uCIN1Booov(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ooov(Y, BB, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, false);
}
void uCI1NAovvv(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ovvv(Y, AA, AB, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, true);
}
void uCI1NBovvv(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ovvv(Y, BB, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, true);
}
void uCIN1Aovvv(double* Y, const double* AA, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ovvv(Y, AA, AB, X, {NoA, NoB, NvA, NvB}, 0, ka, kb, false);
}
void uCIN1Bovvv(double* Y, const double* BB, const double* AB, const double* X, int NoA, int NoB, int NvA, int NvB,
                int ka, int kb) {
  ovvv(Y, BB, AB, X, {NoA, NoB, NvA, NvB}, 1, ka, kb, false);
}

}  // namespace qv
