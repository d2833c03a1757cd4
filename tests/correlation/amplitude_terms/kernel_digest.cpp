// Bit digests of the amplitude-term kernels: each kernel runs on seeded
// random inputs over accumulating outputs (filled with random values first,
// so the order of the additions shows) and with its optional blocks both
// given and null; one line per output block with the FNV-1a digest of its
// bits. Two builds agree to the last bit where their listings are equal:
// tools/gen/compare_outputs.py compares them (how: tools/gen/README.md).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_energy.hpp"
#include "correlation/amplitude_terms/triples_fifth_order.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;

// A linear congruential generator in plain integer arithmetic, so its numbers do not hang on the
// standard library, whose distributions may differ between implementations. All arrays of a run
// come from one stream, which makes the order of the draws part of the input: a draw that is
// added, dropped or moved changes the values of every later array of that run, and so its digests.
struct Random {
  std::uint64_t state;
  double next() {
    // Unsigned overflow wraps, which gives the reduction modulo 2^64 that the generator relies on.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly. Scaled by 2^-52 they lie in [0, 2), and the
    // subtraction moves them to [-1, 1), again without rounding: 3 * 2^51 becomes 1.5 and then
    // 0.5.
    return static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
  }
  // Fills in index order, one draw for each element; n = 0 leaves the stream where it was.
  Vec vec(std::size_t n) {
    Vec v(n);
    for (double& x : v) x = next();
    return v;
  }
};

// Works on bit patterns and not on values, so numbers that compare equal can still be told apart:
// 0.0 and -0.0 feed different bytes. The position of an element counts as well, since each step
// depends on the state left by the one before.
std::uint64_t digest(const Vec& v) {
  std::uint64_t h = 1469598103934665603ULL;
  for (double x : v) {
    std::uint64_t bits;
    // Copying the bytes reads the pattern of the double without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &x, sizeof bits);
    // Shifts take the low byte first whatever the byte order of the machine. For 1.0, with the
    // pattern 0x3ff0000000000000, six zero bytes go in, then 0xf0 and 0x3f.
    for (int k = 0; k < 8; ++k) {
      h ^= (bits >> (8 * k)) & 0xff;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

// One run: named outputs, each may be left null.
struct Outputs {
  // The same stream that supplies the inputs. A runner therefore has to take its inputs and its
  // outputs in a fixed order, and two draws must not stand in one argument list, where the order
  // of evaluation is not fixed.
  Random& rng;
  // True in the first run of a kernel and false in the second. Besides steering out, it is read by
  // runners that pass null for optional input blocks.
  bool with_optional;
  // Owns the output arrays until main has digested them. They stand in the order of the calls to
  // out, which is also the order of the printed lines and need not be the order of the kernel's
  // arguments.
  std::vector<std::pair<std::string, Vec>> blocks;
  // Adds a block of n random numbers and returns its storage for the kernel to work on. An
  // optional block that is left out draws nothing, so blocks requested after it start from other
  // numbers than in the full run; their lines can then differ between the two runs of a kernel
  // even if it treats them alike. Requesting optional blocks last avoids this.
  double* out(const char* name, std::size_t n, bool optional = false) {
    if (optional && !with_optional) return nullptr;
    blocks.emplace_back(name, rng.vec(n));
    // Points into the buffer of the Vec itself. That buffer goes along when a Vec is moved, so the
    // address does not depend on where the pair sits in blocks.
    return blocks.back().second.data();
  }
};

// The spin counts differ within each class, 3 against 2 occupied and 4 against 5 virtual, so alpha
// and beta blocks have different sizes and strides. A kernel that took the count of one spin for
// the other would address other elements.
constexpr int No = 3, Nv = 4, Noa = 3, Nob = 2, Nva = 4, Nvb = 5;
// The sizes of a singles block: 12, 12 and 10. Larger blocks are products of these, such as 12 *
// 12 * 10 = 1440 elements for triples with two alpha and one beta excitation.
constexpr std::size_t ov = No * Nv, oova = Noa * Nva, oovb = Nob * Nvb;
// The parameters are size_t, so the int counts are widened before they are multiplied. With the
// counts here a vooo block has 4 * 3 * 3 * 3 = 108 elements and a vvvo block 4 * 4 * 4 * 3 = 192.
std::size_t p4(std::size_t a, std::size_t b, std::size_t c, std::size_t d) { return a * b * c * d; }
// The quadruples couplings need four distinct indices of each class.
constexpr int Qo = 4, Qv = 5;
// 20 elements for singles, hence 20^4 = 160000 for a quadruples array.
constexpr std::size_t qv4 = Qo * Qv;

// One row of the table. The name is what main prints and what the command line is matched against,
// and its length goes into the seed, so renaming a row to a name of another length changes its
// numbers. The run function draws the inputs, requests the outputs and calls the kernel; it prints
// nothing itself.
struct Kernel {
  const char* name;
  std::function<void(Random&, Outputs&)> run;
};

// The CCSDT products and sweeps over Qo occupied and Qv virtual spin orbitals,
// whole (split false) and with the alpha ones first (2 occupied, 3 virtual);
// with_optional false leaves the Fock blocks out where a kernel takes null.
void ccsdt_products(Random& r, Outputs& o, bool split) {
  using qv::Copies;
  // Of the 4 occupied and 5 virtual orbitals the split leaves 2 and 2 for beta, after the alpha
  // ones.
  const qv::SpinSplit sp = split ? qv::SpinSplit{2, 3} : qv::SpinSplit{};
  const std::size_t n1 = qv4, n2 = qv4 * qv4, n3 = qv4 * qv4 * qv4;
  // One set of inputs serves all the calls below, while each output is drawn as its call is
  // reached. A product inserted in the middle would shift the fills of those after it and change
  // their lines; one added at the end leaves the earlier lines as they are.
  Vec t1 = r.vec(n1), t2 = r.vec(n2), y2 = r.vec(n2), t3 = r.vec(n3), foo = r.vec(Qo * Qo), fvv = r.vec(Qv * Qv),
      fvo = r.vec(n1), oooo = r.vec(p4(Qo, Qo, Qo, Qo)), vooo = r.vec(p4(Qv, Qo, Qo, Qo)), vovo = r.vec(qv4 * qv4),
      vvoo = r.vec(qv4 * qv4), vvvo = r.vec(p4(Qv, Qv, Qv, Qo)), vvvv = r.vec(p4(Qv, Qv, Qv, Qv));
  // Both blocks are drawn above even when they are not passed on, so that the rest of the stream,
  // and with it every output fill, is the same in both runs.
  const double* Foo = o.with_optional ? foo.data() : nullptr;
  const double* Fvv = o.with_optional ? fvv.data() : nullptr;
  // The second run changes the treatment of the copies along with the Fock blocks, so a difference
  // between its lines and those of the first run can come from either. The argument goes to calls
  // with a triples output; the products into doubles and singles do not take it.
  const Copies left = o.with_optional ? Copies::written : Copies::left;
  // Seventeen blocks follow, within the room reserved, so blocks does not grow while c, taken
  // further down, is still in use.
  o.blocks.reserve(20);
  qv::sci_H3T3_mm(o.out("H3T3", n3), t3.data(), Foo, Fvv, oooo.data(), vovo.data(), vvvv.data(), Qo, Qv, left, sp);
  qv::sci_H2T3_mm(o.out("H2T3", n2), t3.data(), fvo.data(), vooo.data(), vvvo.data(), Qo, Qv, sp);
  qv::sci_H3T22_mm(o.out("H3T22", n3), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, Qo, Qv, left,
                   sp);
  qv::sci_H2T13_mm(o.out("H2T13", n2), t1.data(), t3.data(), vvoo.data(), 0.75, Qo, Qv, sp);
  qv::sci_H3T13_mm(o.out("H3T13", n3), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), 0.75, Qo, Qv, left,
                   sp);
  qv::sci_H3T23_mm(o.out("H3T23", n3), t2.data(), t3.data(), vvoo.data(), Qo, Qv, left, sp);
  qv::sci_H2T2_mm(o.out("H2T2", n2), t2.data(), Foo, Fvv, oooo.data(), vovo.data(), vvvv.data(), Qo, Qv, sp);
  qv::sci_H2T22_mm(o.out("H2T22", n2), t2.data(), y2.data(), vvoo.data(), 0.75, Qo, Qv, sp);
  qv::sci_H1T3_mm(o.out("H1T3", n1), t3.data(), vvoo.data(), Qo, Qv, sp);
  qv::sci_T12_spread(o.out("T12", n3), t1.data(), t2.data(), 0.75, Qo, Qv, left, sp);
  qv::sci_H3T1_spread(o.out("H3T1", n3), t1.data(), vvoo.data(), Qo, Qv, left, sp);
  qv::sci_H3T2_spread(o.out("H3T2", n3), t2.data(), fvo.data(), vooo.data(), vvvo.data(), Qo, Qv, left, sp);
  // The Fock blocks are passed directly here, not through Foo and Fvv, so this call has them in
  // both runs.
  qv::sci_T3_spread(o.out("T3", n3), t3.data(), foo.data(), fvv.data(), 0.25, Qo, Qv, sp);
  // The pointer is kept because the block serves twice: sci_T3_copies works on it in place, with
  // the random fill as its only data, and the result is the second factor of the dot product at
  // the end. Changing the copies step can therefore change two lines.
  double* c = o.out("copies", n3);
  qv::sci_T3_copies(c, Qo, Qv, sp);
  // This call and the next read the same t3 with the same factor but start from different fills,
  // each drawn for its own block.
  qv::sci_T3_canonical(o.out("canonical", n3), t3.data(), 0.75, Qo, Qv, sp);
  qv::sci_T3_canonical_add(o.out("canonical_add", n3), t3.data(), 0.75, Qo, Qv, sp);
  *o.out("canonical_dot", 1) = qv::sci_T3_canonical_dot(t3.data(), c, Qo, Qv, sp);
}

// The fifth-order triples terms: factorised triples from Avooo, Avvvo and T2,
// one two-electron block of n elements.
void h3t3a(Random& r, Outputs& o, std::size_t n,
           void (*kernel)(double*, double*, const double*, const double*, const double*, const double*, int, int)) {
  // g is the one array whose shape differs between the kernels run here, so its size comes from
  // the table row: 81 elements for oooo, 256 for vvvv and 144 for vovo. A wrong n would let the
  // kernel read past the end of g.
  Vec ao = r.vec(p4(Nv, No, No, No)), av = r.vec(p4(Nv, Nv, Nv, No)), t2 = r.vec(ov * ov), g = r.vec(n);
  o.blocks.reserve(2);
  // Both outputs have the shapes of ao and av, the vooo and vvvo blocks that are contracted.
  double* Hvooo = o.out("Hvooo", p4(Nv, No, No, No));
  double* Hvvvo = o.out("Hvvvo", p4(Nv, Nv, Nv, No));
  kernel(Hvooo, Hvvvo, ao.data(), av.data(), t2.data(), g.data(), No, Nv);
}

// The triples sources from T2, Rvooo and Rvvvo into pre-filled Gvooo, Gvvvo.
void g32ta(Random& r, Outputs& o,
           void (*kernel)(double*, double*, const double*, const double*, const double*, int, int)) {
  // The two kernels run through here have the same signature but row names of 9 and 12 characters.
  // Their seeds differ, so the lines of one cannot be held against those of the other, only
  // against its own lines from another build.
  Vec t2 = r.vec(ov * ov), ro = r.vec(p4(Nv, No, No, No)), rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(2);
  double* Gvooo = o.out("Gvooo", p4(Nv, No, No, No));
  double* Gvvvo = o.out("Gvvvo", p4(Nv, Nv, Nv, No));
  kernel(Gvooo, Gvvvo, t2.data(), ro.data(), rv.data(), No, Nv);
}

// The cubic-singles terms of the singles equations, W1 apart from U1.
void h1111t2(Random& r, Outputs& o,
             void (*kernel)(double*, const double*, const double*, const double*, const double*, int, double, int)) {
  // U1 and W1 are separate draws, so the digest depends on which of the two a kernel uses in each
  // factor. In this signature the scalar stands between the two counts, after No and before Nv.
  Vec u1 = r.vec(ov), w1 = r.vec(ov), x2 = r.vec(ov * ov), y2 = r.vec(ov * ov);
  kernel(o.out("R1", ov), u1.data(), w1.data(), x2.data(), y2.data(), No, 0.75, Nv);
}

// The terms bilinear in X1 X2 and Y2: R1 and R2 both accumulated.
void h12t2(Random& r, Outputs& o,
           void (*kernel)(double*, double*, const double*, const double*, const double*, const double*, double,
                          const double*, const double*, int, int)) {
  // Three rows come through here. sci_H12T2 and rci_H12T2 have names of equal length and thus get
  // identical inputs and fills, while rci_H12T2_mm, with a longer name, gets others; its lines are
  // not expected to equal those of rci_H12T2.
  Vec x1 = r.vec(ov), x2 = r.vec(ov * ov), y2 = r.vec(ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(2);
  double* R1 = o.out("R1", ov);
  double* R2 = o.out("R2", ov * ov);
  kernel(R1, R2, x1.data(), x2.data(), y2.data(), fvo.data(), 0.75, ro.data(), rv.data(), No, Nv);
}

// The quadratic doubles term of X2 and Y2 through V2.
void h2t22(Random& r, Outputs& o, void (*kernel)(double*, const double*, const double*, const double*, double, int, int)) {
  // The factor 0.75 is exact in binary and different from one, so a kernel that dropped it would
  // give another digest.
  Vec x2 = r.vec(ov * ov), y2 = r.vec(ov * ov), v2 = r.vec(ov * ov);
  kernel(o.out("R2", ov * ov), x2.data(), y2.data(), v2.data(), 0.75, No, Nv);
}

// The quartic singles term of X1 and Y1 through V2.
void h2t1111(Random& r, Outputs& o,
             void (*kernel)(double*, const double*, const double*, const double*, double, int, int)) {
  // X1 and Y1 are different arrays, although a caller may well use one for both. With equal
  // factors, exchanging them would go unnoticed.
  Vec x1 = r.vec(ov), y1 = r.vec(ov), v2 = r.vec(ov * ov);
  kernel(o.out("R2", ov * ov), x1.data(), y1.data(), v2.data(), 0.75, No, Nv);
}

// The density contributions of Z1 or Z2 with T1 T2.
void d1t12(Random& r, Outputs& o, void (*kernel)(const double*, const double*, const double*, double*, double, int,
                                                 int)) {
  // The density kernels take their target after the inputs, the reverse of the residual kernels,
  // where it comes first.
  Vec z1 = r.vec(ov), t1 = r.vec(ov), t2 = r.vec(ov * ov);
  kernel(z1.data(), t1.data(), t2.data(), o.out("Pvvoo", ov * ov), 0.75, No, Nv);
}

void d2t12(Random& r, Outputs& o,
           void (*kernel)(const double*, const double*, const double*, double*, double*, double*, double, int, int)) {
  // Z2 is contracted into three targets of different shapes, 12, 108 and 192 elements. They are
  // taken in the order of the argument list, each with its own part of the stream.
  Vec z2 = r.vec(ov * ov), t1 = r.vec(ov), t2 = r.vec(ov * ov);
  o.blocks.reserve(3);
  double* Dvo = o.out("Dvo", ov);
  double* Pvooo = o.out("Pvooo", p4(Nv, No, No, No));
  double* Pvvvo = o.out("Pvvvo", p4(Nv, Nv, Nv, No));
  kernel(z2.data(), t1.data(), t2.data(), Dvo, Pvooo, Pvvvo, 0.75, No, Nv);
}

// The Fock coupling of the factorised triples: Yvooo, Yvvvo added, the diagonal set.
void f33ta(Random& r, Outputs& o) {
  // The Fock blocks are general random matrices with no symmetry, so foo(i, j) and foo(j, i)
  // differ and the digest records which one the kernel reads.
  Vec xo = r.vec(p4(Nv, No, No, No)), xv = r.vec(p4(Nv, Nv, Nv, No)), t2 = r.vec(ov * ov), foo = r.vec(No * No),
      fvv = r.vec(Nv * Nv);
  o.blocks.reserve(2);
  double* Yvooo = o.out("Yvooo", p4(Nv, No, No, No));
  double* Yvvvo = o.out("Yvvvo", p4(Nv, Nv, Nv, No));
  qv::sci_F33TA(Yvooo, Yvvvo, xo.data(), xv.data(), t2.data(), foo.data(), fvv.data(), No, Nv);
}

void f330(Random& r, Outputs& o) {
  // No X arrays here: the two targets depend only on T2 and the Fock blocks.
  Vec t2 = r.vec(ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
  o.blocks.reserve(2);
  double* Dvooo = o.out("Dvooo", p4(Nv, No, No, No));
  double* Dvvvo = o.out("Dvvvo", p4(Nv, Nv, Nv, No));
  qv::sci_F330(Dvooo, Dvvvo, t2.data(), foo.data(), fvv.data(), No, Nv);
}

// Products into triples: R3 accumulated on its canonical elements and their copies.
void h3t22(Random& r, Outputs& o) {
  // The amplitudes are not antisymmetric, unlike those of the gtest files. Elements that would be
  // equal up to sign in real use are independent here, so the digest also records which of them
  // the kernel reads. A rewrite that is exact for antisymmetric amplitudes but reads another copy
  // changes the line.
  Vec x2 = r.vec(ov * ov), y2 = r.vec(ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* R3 = o.out("R3", ov * ov * ov);
  qv::sci_H3T22(R3, x2.data(), y2.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
}

void h3t13(Random& r, Outputs& o) {
  // X3 has 12^3 = 1728 elements, like the R3 it is accumulated into, but the two are separate
  // arrays; nothing here runs the kernel with its input and output overlapping.
  Vec x1 = r.vec(ov), x3 = r.vec(ov * ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* R3 = o.out("R3", ov * ov * ov);
  qv::sci_H3T13(R3, x1.data(), x3.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
}

void h3t23(Random& r, Outputs& o) {
  // The one of these three products without a scalar factor, and with a vvoo block in place of the
  // Fock, vooo and vvvo blocks.
  Vec x2 = r.vec(ov * ov), x3 = r.vec(ov * ov * ov), v2 = r.vec(ov * ov);
  o.blocks.reserve(1);
  double* R3 = o.out("R3", ov * ov * ov);
  qv::sci_H3T23(R3, x2.data(), x3.data(), v2.data(), No, Nv);
}

// The singles-triples product into doubles: R2 on its canonical elements and copies.
void h2t13(Random& r, Outputs& o,
           void (*kernel)(double*, const double*, const double*, const double*, double, int, int)) {
  // Both sci_H2T13 and sci_H2T13_n8 pass through here with the same signature, but with seeds that
  // differ by the length of the suffix.
  Vec x1 = r.vec(ov), t3 = r.vec(ov * ov * ov), v = r.vec(ov * ov);
  o.blocks.reserve(1);
  double* R2 = o.out("R2", ov * ov);
  kernel(R2, x1.data(), t3.data(), v.data(), 0.75, No, Nv);
}

// The factorised triples from a vooo or vvvo block, and the projections back
// (Gvvoo optional).
void t3a(Random& r, Outputs& o, std::size_t n, void (*kernel)(double*, const double*, const double*, int, int)) {
  // n is the size of the block a: 108 for the vooo form, 192 for the vvvo form. The target has
  // 1728 elements either way.
  Vec t2 = r.vec(ov * ov), a = r.vec(n);
  o.blocks.reserve(1);
  double* T3 = o.out("T3", ov * ov * ov);
  kernel(T3, t2.data(), a.data(), No, Nv);
}

void g3a(Random& r, Outputs& o, std::size_t n,
         void (*kernel)(const double*, double*, double*, const double*, const double*, int, int)) {
  // n gives the size of both a and its projection G, which have the same shape.
  Vec z3 = r.vec(ov * ov * ov), t2 = r.vec(ov * ov), a = r.vec(n);
  o.blocks.reserve(2);
  double* G = o.out("G", n);
  // Requested after G although the kernel takes it before G. In this order G starts from the same
  // fill in both runs, so its two lines can be compared directly to see whether a null Gvvoo
  // disturbs G.
  double* Gvvoo = o.out("Gvvoo", ov * ov, true);
  kernel(z3.data(), Gvvoo, G, t2.data(), a.data(), No, Nv);
}

// The factorised quadruples terms: R2 on its canonical elements and copies.
void s22t22(Random& r, Outputs& o) {
  // The largest input is a doubles array of 144 elements; no quadruples array appears in the
  // interface.
  Vec l2 = r.vec(ov * ov), x2 = r.vec(ov * ov), y2 = r.vec(ov * ov);
  o.blocks.reserve(1);
  double* R2 = o.out("R2", ov * ov);
  qv::sci_S22T22(R2, l2.data(), x2.data(), y2.data(), 0.75, No, Nv);
}

void h22t3(Random& r, Outputs& o) {
  // The scalar follows the integrals in this signature, whereas sci_H22T22 below takes it between
  // the Fock and the two-electron blocks.
  Vec l2 = r.vec(ov * ov), x3 = r.vec(ov * ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* R2 = o.out("R2", ov * ov);
  qv::sci_H22T3(R2, l2.data(), x3.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
}

// The factorised quadruples terms by matrix products.
void h22t22(Random& r, Outputs& o) {
  // The Fock blocks are given in both runs. Nothing here reads with_optional, so the second run
  // repeats the first with the same seed and its line carries the same digest if the kernel is
  // deterministic.
  Vec l2 = r.vec(ov * ov), x2 = r.vec(ov * ov), y2 = r.vec(ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv),
      roooo = r.vec(No * No * No * No), rvovo = r.vec(ov * ov), rvvvv = r.vec(Nv * Nv * Nv * Nv);
  o.blocks.reserve(1);
  double* R2 = o.out("R2", ov * ov);
  qv::sci_H22T22(R2, l2.data(), x2.data(), y2.data(), foo.data(), fvv.data(), 0.75, roooo.data(), rvovo.data(),
                 rvvvv.data(), No, Nv);
}

// The unrestricted doubles and triples updates (the denominators kept away from zero by the shift).
void uci_t2(Random& r, Outputs& o) {
  // The Fock elements are at most 1 in size, so four of them, one for each index of a double, add
  // up to at most 4 and the shift of 9.5 leaves at least 5.5. Random diagonals without a shift
  // could come close to cancelling, and the quotients would then be dominated by rounding.
  Vec gaa = r.vec(oova * oova), gbb = r.vec(oovb * oovb), gab = r.vec(oova * oovb), fooa = r.vec(Noa * Noa),
      foob = r.vec(Nob * Nob), fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb);
  o.blocks.reserve(3);
  double* T2aa = o.out("T2aa", oova * oova);
  double* T2bb = o.out("T2bb", oovb * oovb);
  double* T2ab = o.out("T2ab", oova * oovb);
  qv::uci_T2(T2aa, T2bb, T2ab, gaa.data(), gbb.data(), gab.data(), fooa.data(), foob.data(), fvva.data(),
             fvvb.data(), 9.5, Noa, Nob, Nva, Nvb);
}

// The spin-orbital and restricted triples updates (G, and T before, with no symmetry).
void t3(Random& r, Outputs& o, void (*kernel)(double*, const double*, const double*, const double*, double, int, int)) {
  // Six Fock elements add up to at most 6 in size, which under the shift of 9.5 still leaves 3.5.
  // The G and the fill of T3 are unsymmetric, so it matters to the digest which permutation of an
  // element a kernel reads or writes.
  Vec g3 = r.vec(ov * ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
  kernel(o.out("T3", ov * ov * ov), g3.data(), foo.data(), fvv.data(), 9.5, No, Nv);
}

void uci_t3(Random& r, Outputs& o) {
  // The four spin blocks have 1728, 1000, 1440 and 1200 elements. With 2 occupied beta orbitals
  // there are no three distinct ones, so the bbb block has no element with all its indices
  // different.
  Vec gaaa = r.vec(oova * oova * oova), gbbb = r.vec(oovb * oovb * oovb), gaab = r.vec(oova * oova * oovb),
      gabb = r.vec(oova * oovb * oovb), fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob), fvva = r.vec(Nva * Nva),
      fvvb = r.vec(Nvb * Nvb);
  o.blocks.reserve(4);
  double* T3aaa = o.out("T3aaa", oova * oova * oova);
  double* T3bbb = o.out("T3bbb", oovb * oovb * oovb);
  double* T3aab = o.out("T3aab", oova * oova * oovb);
  double* T3abb = o.out("T3abb", oova * oovb * oovb);
  qv::uci_T3(T3aaa, T3bbb, T3aab, T3abb, gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), fooa.data(),
             foob.data(), fvva.data(), fvvb.data(), 9.5, Noa, Nob, Nva, Nvb);
}

// The restricted first-order solvers on a symmetric, diagonally dominant Fock
// operator (Svv the unit matrix, every pair weight one).
void solver_fock(Random& r, Vec& foo, Vec& fvv) {
  // Fills the two references and leaves them symmetric. It is called before the other draws of a
  // runner, so the Fock blocks come first in the stream.
  foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
  // Each pair is visited once with j < i. The element at j * No + i is scaled by 0.1 and copied to
  // its mirror image, whose own random value is dropped: for i = 1, j = 0 element 1 is scaled and
  // element 3 overwritten. The diagonal is not touched yet.
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < i; ++j) foo[i * No + j] = foo[j * No + i] = 0.1 * foo[j * No + i];
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < a; ++b) fvv[a * Nv + b] = fvv[b * Nv + a] = 0.1 * fvv[b * Nv + a];
  // The occupied diagonal moves from [-1, 1) to [-3, -1) and the virtual one to [1, 3). The
  // off-diagonal elements of a row add up to at most 0.2 and 0.3 in size, so the diagonal
  // dominates, and each virtual diagonal element lies at least 2 above each occupied one. An
  // iterative solver needs such a gap; plain random blocks would not give it.
  for (int i = 0; i < No; ++i) foo[i * No + i] -= 2;
  for (int a = 0; a < Nv; ++a) fvv[a * Nv + a] += 2;
}

void t2it(Random& r, Outputs& o) {
  // The vectors start empty and get their sizes in solver_fock.
  Vec foo, fvv;
  solver_fock(r, foo, fvv);
  Vec g2 = r.vec(ov * ov);
  qv::rci_T2it(o.out("T2", ov * ov), g2.data(), foo.data(), fvv.data(), No, Nv);
}

void t2it_n(Random& r, Outputs& o) {
  Vec foo, fvv;
  solver_fock(r, foo, fvv);
  // svv and w are set by hand and draw nothing from the stream. Only the diagonal of svv is filled
  // in, which gives the unit matrix named above; w is one throughout.
  Vec g2 = r.vec(ov * ov), svv(Nv * Nv, 0.0), w(ov * ov, 1.0);
  for (int a = 0; a < Nv; ++a) svv[a * Nv + a] = 1;
  qv::rci_T2it_n(o.out("T2", ov * ov), g2.data(), foo.data(), fvv.data(), svv.data(), w.data(), No, Nv);
}

// The restricted doubles projection of H T1 T2 by its matrix-product rings.
void rci_h2t12(Random& r, Outputs& o) {
  // No reserve is needed when, as here, a single output is requested inside the call itself. It is
  // the only draw in the argument list, so the unspecified order of evaluation has no effect on
  // the numbers.
  Vec x1 = r.vec(ov), x2 = r.vec(ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  qv::rci_H2T12(o.out("R2", ov * ov), x1.data(), x2.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
}

// The second-order CIS matrix (set, packed) on the diagonally dominant Fock blocks of the solvers.
void h_cis2(Random& r, Outputs& o) {
  Vec foo, fvv;
  solver_fock(r, foo, fvv);
  Vec fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov),
      rv = r.vec(p4(Nv, Nv, Nv, No));
  // 13 rows, one more than the number of singles, stored as a packed triangle of 13 * 14 / 2 = 91
  // numbers.
  const std::size_t n = ov + 1;
  qv::sci_H_CIS2(o.out("H", n * (n + 1) / 2), foo.data(), fvo.data(), fvv.data(), ro.data(), rvovo.data(),
                 rvvoo.data(), rv.data(), No, Nv);
}

// The CIS matrices (set, packed over the singles) and the restricted sums of
// squares and normal equations formed from the same elements.
void h11(Random& r, Outputs& o, bool unrestricted_same_spin) {
  // The CIS matrix over 12 singles needs 12 * 13 / 2 = 78 numbers in packed form. Since it is set
  // and not accumulated, any trace of the random fill in the digest would mean an element that the
  // kernel did not write.
  Vec foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov);
  // The conditional works on function pointers, so both kernels must keep the same signature; a
  // change to one of them stops this line from compiling.
  auto kernel = unrestricted_same_spin ? qv::uci_Hm11 : qv::sci_H11;
  kernel(o.out("H", ov * (ov + 1) / 2), foo.data(), fvv.data(), rvovo.data(), No, Nv);
}

void uci_h11(Random& r, Outputs& o) {
  Vec fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob), fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb),
      raa = r.vec(oova * oova), rbb = r.vec(oovb * oovb), rab = r.vec(oova * oovb);
  // The alpha and beta singles together span one matrix of 12 + 10 = 22 rows, packed into 253
  // numbers. The mixed block rab is passed once, as alpha against beta.
  const std::size_t n = oova + oovb;
  qv::uci_H11(o.out("H", n * (n + 1) / 2), fooa.data(), foob.data(), fvva.data(), fvvb.data(), raa.data(),
              rbb.data(), rab.data(), Noa, Nob, Nva, Nvb);
}

void rci_h11(Random& r, Outputs& o, int flag) {
  // flag is handed to the kernel as it is. The table has one row for 0 and one for 1, with names
  // of different lengths, so the two forms also run on different numbers.
  Vec foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov);
  qv::rci_H11(o.out("H", ov * (ov + 1) / 2), foo.data(), fvv.data(), rvovo.data(), rvvoo.data(), No, Nv, flag);
}

void rci_fh11(Random& r, Outputs& o) {
  // The same four inputs as for rci_H11, reduced to a single number.
  Vec foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov);
  qv::rci_fH11(o.out("f", 1), foo.data(), fvv.data(), rvovo.data(), rvvoo.data(), No, Nv);
}

void rci_h11vo(Random& r, Outputs& o) {
  Vec foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov);
  // The length of g: a packed occupied triangle of 6 and a packed virtual triangle of 10, together
  // 16. M is in turn the packed triangle over these, with 16 * 17 / 2 = 136 numbers.
  const std::size_t n = No * (No + 1) / 2 + Nv * (Nv + 1) / 2;
  double* f = o.out("f", 1);
  double* g = o.out("g", n);
  double* M = o.out("M", n * (n + 1) / 2);
  qv::rci_H11vo(f, g, M, foo.data(), fvv.data(), rvovo.data(), rvvoo.data(), No, Nv);
}

// Singles into doubles and doubles into singles, spin-orbital or restricted
// (the Fock block null for the forms without it) and unrestricted.
void h2t1(Random& r, Outputs& o, bool fock, bool restricted) {
  // All inputs are drawn for each form, although rci_H2T1c does not take fvo. fock matters only
  // when restricted is true; the spin-orbital form takes the Fock block in any case.
  Vec t1 = r.vec(ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)), rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* G2 = o.out("G2", ov * ov);
  if (!restricted)
    qv::sci_H2T1(G2, t1.data(), fvo.data(), ro.data(), rv.data(), No, Nv);
  else if (fock)
    qv::rci_H2T1(G2, t1.data(), fvo.data(), ro.data(), rv.data(), No, Nv);
  else
    qv::rci_H2T1c(G2, t1.data(), ro.data(), rv.data(), No, Nv);
}

void h1t2(Random& r, Outputs& o, bool fock, bool restricted) {
  // The counterpart of h2t1, from doubles into singles, with the same meaning of the two flags and
  // the same integral blocks.
  Vec t2 = r.vec(ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)), rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* G1 = o.out("G1", ov);
  if (!restricted)
    qv::sci_H1T2(G1, t2.data(), fvo.data(), ro.data(), rv.data(), No, Nv);
  else if (fock)
    qv::rci_H1T2(G1, t2.data(), fvo.data(), ro.data(), rv.data(), No, Nv);
  else
    qv::rci_H1T2c(G1, t2.data(), ro.data(), rv.data(), No, Nv);
}

// The unrestricted integrals of the singles-doubles couplings, in the order
// of the argument lists.
struct SpinIntegrals {
  // Members are initialised in the order of this declaration, whatever the order of the
  // initialiser list, so this line decides which part of the stream each block gets. Reordering it
  // would change the digests of the kernels that use the struct.
  Vec fa, fb, ooaa, oobb, ooab, ooba, vvaa, vvbb, vvab, vvba;
  // In the mixed blocks the first and third index have the first spin of the name and the second
  // and fourth the other: ooab has 4 * 2 * 3 * 2 = 48 elements and ooba 5 * 3 * 2 * 3 = 90. With
  // unequal counts the two are not interchangeable even in size.
  explicit SpinIntegrals(Random& r)
      : fa(r.vec(oova)), fb(r.vec(oovb)), ooaa(r.vec(p4(Nva, Noa, Noa, Noa))), oobb(r.vec(p4(Nvb, Nob, Nob, Nob))),
        ooab(r.vec(p4(Nva, Nob, Noa, Nob))), ooba(r.vec(p4(Nvb, Noa, Nob, Noa))),
        vvaa(r.vec(p4(Nva, Nva, Nva, Noa))), vvbb(r.vec(p4(Nvb, Nvb, Nvb, Nob))),
        vvab(r.vec(p4(Nva, Nvb, Nva, Nob))), vvba(r.vec(p4(Nvb, Nva, Nvb, Noa))) {}
};

void uci_h2t1(Random& r, Outputs& o) {
  // The amplitudes are drawn before the integrals, then the output fills. Both arguments of the
  // mixed target come from here: G2ab has 12 * 10 elements and, unlike the same-spin blocks, is
  // not square.
  Vec t1a = r.vec(oova), t1b = r.vec(oovb);
  SpinIntegrals v(r);
  o.blocks.reserve(3);
  double* G2aa = o.out("G2aa", oova * oova);
  double* G2bb = o.out("G2bb", oovb * oovb);
  double* G2ab = o.out("G2ab", oova * oovb);
  qv::uci_H2T1(G2aa, G2bb, G2ab, t1a.data(), t1b.data(), v.fa.data(), v.fb.data(), v.ooaa.data(), v.oobb.data(),
               v.ooab.data(), v.ooba.data(), v.vvaa.data(), v.vvbb.data(), v.vvab.data(), v.vvba.data(), Noa, Nob,
               Nva, Nvb);
}

void uci_h1t2(Random& r, Outputs& o) {
  // The three spin blocks of T2 feed two singles targets. The integrals are passed one by one in
  // the order in which SpinIntegrals declares them.
  Vec t2aa = r.vec(oova * oova), t2bb = r.vec(oovb * oovb), t2ab = r.vec(oova * oovb);
  SpinIntegrals v(r);
  o.blocks.reserve(2);
  double* G1a = o.out("G1a", oova);
  double* G1b = o.out("G1b", oovb);
  qv::uci_H1T2(G1a, G1b, t2aa.data(), t2bb.data(), t2ab.data(), v.fa.data(), v.fb.data(), v.ooaa.data(),
               v.oobb.data(), v.ooab.data(), v.ooba.data(), v.vvaa.data(), v.vvbb.data(), v.vvab.data(),
               v.vvba.data(), Noa, Nob, Nva, Nvb);
}

// Doubles into doubles, the Fock blocks given in the first run and null in
// the second.
void h2t2(Random& r, Outputs& o, bool restricted) {
  // vvoo is drawn for both forms but passed only to the restricted one. Drawing it regardless
  // keeps the stream the same for sci_H2T2 and rci_H2T2, whose names have equal length.
  Vec t2 = r.vec(ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), oooo = r.vec(p4(No, No, No, No)),
      vovo = r.vec(ov * ov), vvoo = r.vec(ov * ov), vvvv = r.vec(p4(Nv, Nv, Nv, Nv));
  // Null replaces both Fock blocks together; a run with just one of them missing is not made here.
  const double* Foo = o.with_optional ? foo.data() : nullptr;
  const double* Fvv = o.with_optional ? fvv.data() : nullptr;
  o.blocks.reserve(1);
  double* G2 = o.out("G2", ov * ov);
  if (restricted)
    qv::rci_H2T2(G2, t2.data(), Foo, Fvv, oooo.data(), vovo.data(), vvoo.data(), vvvv.data(), No, Nv);
  else
    qv::sci_H2T2(G2, t2.data(), Foo, Fvv, oooo.data(), vovo.data(), vvvv.data(), No, Nv);
}

void uci_h2t2(Random& r, Outputs& o) {
  Vec t2aa = r.vec(oova * oova), t2bb = r.vec(oovb * oovb), t2ab = r.vec(oova * oovb), fooa = r.vec(Noa * Noa),
      foob = r.vec(Nob * Nob), fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), ooaa = r.vec(p4(Noa, Noa, Noa, Noa)),
      oobb = r.vec(p4(Nob, Nob, Nob, Nob)), ooab = r.vec(p4(Noa, Nob, Noa, Nob)), ovaa = r.vec(oova * oova),
      ovbb = r.vec(oovb * oovb), ovab = r.vec(p4(Nva, Nob, Nva, Nob)), ovba = r.vec(p4(Nvb, Noa, Nvb, Noa)),
      vvooab = r.vec(oova * oovb), vvaa = r.vec(p4(Nva, Nva, Nva, Nva)), vvbb = r.vec(p4(Nvb, Nvb, Nvb, Nvb)),
      vvab = r.vec(p4(Nva, Nvb, Nva, Nvb));
  // Chooses between the data of a block and null without affecting the draw, which has already
  // happened. It is used for the four Fock blocks; the two-electron blocks are passed in both
  // runs.
  auto given = [&](const Vec& v) { return o.with_optional ? v.data() : nullptr; };
  o.blocks.reserve(3);
  double* G2aa = o.out("G2aa", oova * oova);
  double* G2bb = o.out("G2bb", oovb * oovb);
  double* G2ab = o.out("G2ab", oova * oovb);
  qv::uci_H2T2(G2aa, G2bb, G2ab, t2aa.data(), t2bb.data(), t2ab.data(), given(fooa), given(foob), given(fvva),
               given(fvvb), ooaa.data(), oobb.data(), ooab.data(), ovaa.data(), ovbb.data(), ovab.data(), ovba.data(),
               vvooab.data(), vvaa.data(), vvbb.data(), vvab.data(), Noa, Nob, Nva, Nvb);
}

// Products of singles: the energy into a seeded E, the residual terms into G1.
void h0t11(Random& r, Outputs& o) {
  // The energy is a block of one number. Its random start makes an addition to E distinguishable
  // from an assignment.
  Vec x1 = r.vec(ov), y1 = r.vec(ov), vvoo = r.vec(ov * ov);
  o.blocks.reserve(1);
  double* E = o.out("E", 1);
  qv::sci_H0T11(E, x1.data(), y1.data(), vvoo.data(), 0.75, No, Nv);
}

void h1t11(Random& r, Outputs& o) {
  // X1 and Y1 are independent, so both ways of assigning the two factors to the indices of the
  // integrals contribute separately to the digest.
  Vec x1 = r.vec(ov), y1 = r.vec(ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)), rv = r.vec(p4(Nv, Nv, Nv, No));
  o.blocks.reserve(1);
  double* G1 = o.out("G1", ov);
  qv::sci_H1T11(G1, x1.data(), y1.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
}

void h1t111(Random& r, Outputs& o) {
  // Three different singles arrays, so the digest depends on the place of each in the product. The
  // only integrals are the vvoo block.
  Vec x1 = r.vec(ov), y1 = r.vec(ov), u1 = r.vec(ov), vvoo = r.vec(ov * ov);
  o.blocks.reserve(1);
  double* G1 = o.out("G1", ov);
  qv::sci_H1T111(G1, x1.data(), y1.data(), u1.data(), vvoo.data(), 0.75, No, Nv);
}

// The singles projection of H T1 T2 and its transposes.
void h1t12(Random& r, Outputs& o, bool restricted) {
  Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), vvoo = r.vec(ov * ov);
  o.blocks.reserve(1);
  // The function is picked by the flag before the call, so both forms must have the same parameter
  // list. Their row names are equally long, which gives them the same inputs, but the spin-orbital
  // and the restricted sums are different formulas and their lines need not agree.
  double* Y1 = o.out("Y1", ov);
  (restricted ? qv::rci_H1T12 : qv::sci_H1T12)(Y1, t1.data(), t2.data(), vvoo.data(), 0.75, No, Nv);
}

void h12t1(Random& r, Outputs& o, bool restricted) {
  Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), z1 = r.vec(ov), vvoo = r.vec(ov * ov);
  o.blocks.reserve(2);
  // Y1 is requested ahead of Y2, in the order of the arguments, and neither is optional, so both
  // fills are the same in the two runs.
  double* Y1 = o.out("Y1", ov);
  double* Y2 = o.out("Y2", ov * ov);
  (restricted ? qv::rci_H12T1 : qv::sci_H12T1)(Y1, Y2, t1.data(), t2.data(), z1.data(), vvoo.data(), 0.75, No, Nv);
}

void uci_h1t12(Random& r, Outputs& o) {
  // Here vaa, vbb and vab are the integral blocks, with the same sizes as the corresponding spin
  // blocks of T2: 144, 100 and 120.
  Vec t1a = r.vec(oova), t1b = r.vec(oovb), t2aa = r.vec(oova * oova), t2bb = r.vec(oovb * oovb),
      t2ab = r.vec(oova * oovb), vaa = r.vec(oova * oova), vbb = r.vec(oovb * oovb), vab = r.vec(oova * oovb);
  o.blocks.reserve(2);
  double* Y1a = o.out("Y1a", oova);
  double* Y1b = o.out("Y1b", oovb);
  qv::uci_H1T12(Y1a, Y1b, t1a.data(), t1b.data(), t2aa.data(), t2bb.data(), t2ab.data(), vaa.data(), vbb.data(),
                vab.data(), 0.75, Noa, Nob, Nva, Nvb);
}

// The overlap products of X1 X2 with T1 T2, each half given in the first run
// and only the doubles half in the second.
void s12t12(Random& r, Outputs& o, bool restricted) {
  Vec x1 = r.vec(ov), x2 = r.vec(ov * ov), t1 = r.vec(ov), t2 = r.vec(ov * ov);
  o.blocks.reserve(2);
  // The optional block comes first here. In the second run its 12 numbers are not drawn, so Y2
  // starts from a fill taken 12 places earlier in the stream, and its two lines differ for that
  // reason alone.
  double* Y1 = o.out("Y1", ov, true);
  double* Y2 = o.out("Y2", ov * ov);
  (restricted ? qv::rci_S12T12 : qv::sci_S12T12)(Y1, Y2, x1.data(), x2.data(), t1.data(), t2.data(), No, Nv);
}

void uci_s12t12(Random& r, Outputs& o) {
  Vec x1a = r.vec(oova), x1b = r.vec(oovb), x2aa = r.vec(oova * oova), x2bb = r.vec(oovb * oovb),
      x2ab = r.vec(oova * oovb), t1a = r.vec(oova), t1b = r.vec(oovb), t2aa = r.vec(oova * oova),
      t2bb = r.vec(oovb * oovb), t2ab = r.vec(oova * oovb);
  o.blocks.reserve(5);
  // Y1a and Y1b are dropped together in the second run, which moves the fills of the three doubles
  // blocks 22 places forward in the stream, 12 for alpha and 10 for beta.
  double* Y1a = o.out("Y1a", oova, true);
  double* Y1b = o.out("Y1b", oovb, true);
  double* Y2aa = o.out("Y2aa", oova * oova);
  double* Y2bb = o.out("Y2bb", oovb * oovb);
  double* Y2ab = o.out("Y2ab", oova * oovb);
  qv::uci_S12T12(Y1a, Y1b, Y2aa, Y2bb, Y2ab, x1a.data(), x1b.data(), x2aa.data(), x2bb.data(), x2ab.data(),
                 t1a.data(), t1b.data(), t2aa.data(), t2bb.data(), t2ab.data(), Noa, Nob, Nva, Nvb);
}

// The explicit products and contractions, each into a seeded output.
void s2t11(Random& r, Outputs& o, void (*kernel)(double*, const double*, const double*, double, int, int)) {
  // The spin-orbital and the restricted product of two singles arrays share this runner; the
  // unrestricted one has more arguments and its own row.
  Vec u1 = r.vec(ov), v1 = r.vec(ov);
  kernel(o.out("R2", ov * ov), u1.data(), v1.data(), 0.75, No, Nv);
}

void u1x2(Random& r, Outputs& o, std::size_t n,
          void (*kernel)(double*, const double*, const double*, double, int, int)) {
  // n is the size of the target: 12 where the singles are contracted with the doubles, 1728 where
  // the product is written out as triples.
  Vec u1 = r.vec(ov), x2 = r.vec(ov * ov);
  kernel(o.out("R", n), u1.data(), x2.data(), 0.75, No, Nv);
}

void x3(Random& r, Outputs& o, std::size_t n, std::size_t m,
        void (*kernel)(double*, const double*, const double*, double, int, int)) {
  // m is the size of the factor contracted with X3 and n that of the result. The two are
  // complementary: a factor of 12 leaves 144 elements, a factor of 144 leaves 12.
  Vec y = r.vec(m), x3 = r.vec(ov * ov * ov);
  kernel(o.out("R", n), y.data(), x3.data(), 0.75, No, Nv);
}

// The table is built on the first call and kept until the program ends. Its order is the order of
// the listing, but it has no influence on the numbers of a row, so rows can be added or moved
// without changing the digests of the others. Lambdas wrap the shared runners to fix the kernel,
// the sizes or the flags.
const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> table = {
      {"sci_D1T1",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov);
         // Blocks are reserved before the pointers are taken.
         o.blocks.reserve(3);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         // Taken last, so Doo and Dvv have the same fill whether Pvovo is given or not, and their
         // pairs of lines can be compared.
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         qv::sci_D1T1(x.data(), y.data(), Doo, Dvv, Pvovo, No, Nv);
       }},
      {"uci_D11",
       [](Random& r, Outputs& o) {
         Vec xa = r.vec(oova), xb = r.vec(oovb), ya = r.vec(oova), yb = r.vec(oovb);
         o.blocks.reserve(7);
         double* Dooa = o.out("Dooa", Noa * Noa);
         double* Doob = o.out("Doob", Nob * Nob);
         double* Dvva = o.out("Dvva", Nva * Nva);
         double* Dvvb = o.out("Dvvb", Nvb * Nvb);
         double* Paa = o.out("Pvovoaa", oova * oova, true);
         double* Pbb = o.out("Pvovobb", oovb * oovb, true);
         // Not optional, but requested after two blocks that are. In the second run their 144 +
         // 100 numbers are not drawn, so this block starts from a fill 244 places earlier in the
         // stream.
         double* Pab = o.out("Pvvooab", oova * oovb);
         qv::uci_D11(xa.data(), xb.data(), ya.data(), yb.data(), Dooa, Doob, Dvva, Dvvb, Paa, Pbb, Pab, Noa, Nob, Nva,
                     Nvb);
       }},
      {"rci_D11",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov);
         o.blocks.reserve(4);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         double* Pvovo = o.out("Pvovo", ov * ov);
         // In the restricted form this is the block that may be null, while Pvovo is given in both
         // runs; for sci_D1T1 it is Pvovo that may be missing.
         double* Pvvoo = o.out("Pvvoo", ov * ov, true);
         qv::rci_D11(x.data(), y.data(), Doo, Dvv, Pvovo, Pvvoo, No, Nv);
       }},
      {"sci_D1T2",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov * ov);
         o.blocks.reserve(3);
         double* Dvo = o.out("Dvo", ov);
         // ov * No * No is the same 108 as p4(Nv, No, No, No) in other rows, and ov * Nv * Nv the
         // same 192 as p4(Nv, Nv, Nv, No).
         double* Pvooo = o.out("Pvooo", ov * No * No);
         double* Pvvvo = o.out("Pvvvo", ov * Nv * Nv);
         qv::sci_D1T2(x.data(), y.data(), Dvo, Pvooo, Pvvvo, No, Nv);
       }},
      {"uci_D12",
       [](Random& r, Outputs& o) {
         Vec xa = r.vec(oova), xb = r.vec(oovb), yaa = r.vec(oova * oova), ybb = r.vec(oovb * oovb),
             yab = r.vec(oova * oovb);
         o.blocks.reserve(10);
         double* Dvoa = o.out("Dvoa", oova);
         double* Dvob = o.out("Dvob", oovb);
         double* Pvoooaa = o.out("Pvoooaa", p4(Nva, Noa, Noa, Noa));
         double* Pvooobb = o.out("Pvooobb", p4(Nvb, Nob, Nob, Nob));
         // The name gives the spins of the first and second index, and the third and fourth repeat
         // them. The ab block is therefore 4 * 2 * 3 * 2 = 48 numbers long and the ba block below
         // 5 * 3 * 2 * 3 = 90; passing one for the other would run past the shorter one.
         double* Pvoooab = o.out("Pvoooab", p4(Nva, Nob, Noa, Nob));
         double* Pvoooba = o.out("Pvoooba", p4(Nvb, Noa, Nob, Noa));
         double* Pvvvoaa = o.out("Pvvvoaa", p4(Nva, Nva, Nva, Noa));
         double* Pvvvobb = o.out("Pvvvobb", p4(Nvb, Nvb, Nvb, Nob));
         double* Pvvvoab = o.out("Pvvvoab", p4(Nva, Nvb, Nva, Nob));
         double* Pvvvoba = o.out("Pvvvoba", p4(Nvb, Nva, Nvb, Noa));
         qv::uci_D12(xa.data(), xb.data(), yaa.data(), ybb.data(), yab.data(), Dvoa, Dvob, Pvoooaa, Pvooobb, Pvoooab,
                     Pvoooba, Pvvvoaa, Pvvvobb, Pvvvoab, Pvvvoba, Noa, Nob, Nva, Nvb);
       }},
      {"rci_D12",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov * ov);
         o.blocks.reserve(3);
         // Optional and first, so in the second run the fills of Pvooo and Pvvvo move up by the 12
         // numbers that are not drawn.
         double* Dvo = o.out("Dvo", ov, true);
         double* Pvooo = o.out("Pvooo", ov * No * No);
         double* Pvvvo = o.out("Pvvvo", ov * Nv * Nv);
         qv::rci_D12(x.data(), y.data(), Dvo, Pvooo, Pvvvo, No, Nv);
       }},
      {"sci_D2T2",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov * ov), y = r.vec(ov * ov);
         o.blocks.reserve(5);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         // From here on the blocks are optional. The second run passes null for the three of them
         // and lists just Doo and Dvv, from unchanged fills.
         double* Poooo = o.out("Poooo", p4(No, No, No, No), true);
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         double* Pvvvv = o.out("Pvvvv", p4(Nv, Nv, Nv, Nv), true);
         qv::sci_D2T2(x.data(), y.data(), Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
       }},
      {"uci_D22",
       [](Random& r, Outputs& o) {
         Vec xaa = r.vec(oova * oova), xbb = r.vec(oovb * oovb), xab = r.vec(oova * oovb), yaa = r.vec(oova * oova),
             ybb = r.vec(oovb * oovb), yab = r.vec(oova * oovb);
         o.blocks.reserve(15);
         double* Dooa = o.out("Dooa", Noa * Noa);
         double* Doob = o.out("Doob", Nob * Nob);
         double* Dvva = o.out("Dvva", Nva * Nva);
         double* Dvvb = o.out("Dvvb", Nvb * Nvb);
         double* Pooooaa = o.out("Pooooaa", p4(Noa, Noa, Noa, Noa), true);
         double* Poooobb = o.out("Poooobb", p4(Nob, Nob, Nob, Nob), true);
         // Follows two optional blocks of 81 and 16 elements, so its fill in the second run is
         // taken 97 places earlier in the stream. For Pvvvvab at the end the shift grows to 978,
         // with the 256 and 625 elements of the same-spin blocks before it.
         double* Pooooab = o.out("Pooooab", p4(Noa, Nob, Noa, Nob));
         double* Pvovoaa = o.out("Pvovoaa", oova * oova);
         double* Pvovobb = o.out("Pvovobb", oovb * oovb);
         double* Pvovoab = o.out("Pvovoab", p4(Nva, Nob, Nva, Nob));
         double* Pvovoba = o.out("Pvovoba", p4(Nvb, Noa, Nvb, Noa));
         double* Pvvooab = o.out("Pvvooab", oova * oovb);
         double* Pvvvvaa = o.out("Pvvvvaa", p4(Nva, Nva, Nva, Nva), true);
         double* Pvvvvbb = o.out("Pvvvvbb", p4(Nvb, Nvb, Nvb, Nvb), true);
         double* Pvvvvab = o.out("Pvvvvab", p4(Nva, Nvb, Nva, Nvb));
         qv::uci_D22(xaa.data(), xbb.data(), xab.data(), yaa.data(), ybb.data(), yab.data(), Dooa, Doob, Dvva, Dvvb,
                     Pooooaa, Poooobb, Pooooab, Pvovoaa, Pvovobb, Pvovoab, Pvovoba, Pvvooab, Pvvvvaa, Pvvvvbb, Pvvvvab,
                     Noa, Nob, Nva, Nvb);
       }},
      {"rci_D22",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov * ov), y = r.vec(ov * ov);
         o.blocks.reserve(6);
         // Every target of this kernel is optional. In the second run it gets null for all of them
         // and blocks stays empty, so the run adds no line; it only exercises the call.
         double* Doo = o.out("Doo", No * No, true);
         double* Dvv = o.out("Dvv", Nv * Nv, true);
         double* Poooo = o.out("Poooo", p4(No, No, No, No), true);
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         double* Pvvoo = o.out("Pvvoo", ov * ov, true);
         double* Pvvvv = o.out("Pvvvv", p4(Nv, Nv, Nv, Nv), true);
         qv::rci_D22(x.data(), y.data(), Doo, Dvv, Poooo, Pvovo, Pvvoo, Pvvvv, No, Nv);
       }},
      {"rci_D10",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov);
         // Drawn in a statement of its own, ahead of the call. Placed in the argument list beside
         // o.out, which draws from the same stream, it could be evaluated before or after it, and
         // the digests could depend on the compiler.
         const double x = r.next();
         qv::rci_D10(t.data(), o.out("Dvo", ov), x, No, Nv);
       }},
      {"rci_D20",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov * ov);
         // As for rci_D10, the factor is taken from the stream before the output is filled.
         const double x = r.next();
         qv::rci_D20(t.data(), o.out("Pvvoo", ov * ov), x, No, Nv);
       }},
      {"rci_d22",
       [](Random& r, Outputs& o) {
         Vec x2 = r.vec(ov * ov), y2 = r.vec(ov * ov);
         const double x = r.next();
         o.blocks.reserve(2);
         // Both targets are optional, so here too the second run makes the call with null pointers
         // and prints nothing.
         double* Doo = o.out("Doo", No * No, true);
         double* Dvv = o.out("Dvv", Nv * Nv, true);
         qv::rci_d22(x2.data(), y2.data(), Doo, Dvv, x, No, Nv);
       }},
      {"sci_H1T1",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov);
         // Both Fock blocks go together in this row, whereas the restricted forms that follow
         // leave out one at a time.
         const bool all = o.with_optional;
         qv::sci_H1T1(o.out("G1", ov), t.data(), all ? foo.data() : nullptr, all ? fvv.data() : nullptr,
                      rvovo.data(), No, Nv);
       }},
      {"rci_H1T1",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov);
         // Only foo becomes null here; fvv is passed in both runs. The next row does the opposite
         // for rci_h11T, dropping fvv and keeping foo.
         const bool all = o.with_optional;
         qv::rci_H1T1(o.out("G1", ov), t.data(), all ? foo.data() : nullptr, fvv.data(), rvovo.data(), rvvoo.data(),
                      No, Nv);
       }},
      {"rci_h11T",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
         const bool all = o.with_optional;
         qv::rci_h11T(o.out("G1", ov), t.data(), foo.data(), all ? fvv.data() : nullptr, No, Nv);
       }},
      {"uci_H1T1",
       [](Random& r, Outputs& o) {
         Vec ta = r.vec(oova), tb = r.vec(oovb), fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob),
             fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), raa = r.vec(oova * oova), rbb = r.vec(oovb * oovb),
             rab = r.vec(oova * oovb);
         // The second run drops the occupied block of alpha and the virtual block of beta and
         // keeps the other two, so the null checks are exercised separately for each spin and not
         // as a pair.
         const bool all = o.with_optional;
         o.blocks.reserve(2);
         double* G1a = o.out("G1a", oova);
         double* G1b = o.out("G1b", oovb);
         qv::uci_H1T1(G1a, G1b, ta.data(), tb.data(), all ? fooa.data() : nullptr, foob.data(), fvva.data(),
                      all ? fvvb.data() : nullptr, raa.data(), rbb.data(), rab.data(), Noa, Nob, Nva, Nvb);
       }},
      {"oci_H1T1",
       [](Random& r, Outputs& o) {
         // Counts of their own for the two occupied classes of this kernel, used with the Nv of
         // the other rows. Since 3, 2 and 4 all differ, no two kinds of block can be exchanged
         // without a change of shape: Gsd has 6 elements, Gvda and Gvdb 12 and Gvsa 8.
         constexpr int Nd = 3, Ns = 2;
         Vec tsd = r.vec(Ns * Nd), tvda = r.vec(Nv * Nd), tvdb = r.vec(Nv * Nd), tvsa = r.vec(Nv * Ns);
         Vec fdda = r.vec(Nd * Nd), fddb = r.vec(Nd * Nd), fsda = r.vec(Ns * Nd), fssa = r.vec(Ns * Ns),
             fssb = r.vec(Ns * Ns), fvsb = r.vec(Nv * Ns), fvva = r.vec(Nv * Nv), fvvb = r.vec(Nv * Nv);
         o.blocks.reserve(4);
         double* Gsd = o.out("Gsd", Ns * Nd);
         double* Gvda = o.out("Gvda", Nv * Nd);
         double* Gvdb = o.out("Gvdb", Nv * Nd);
         double* Gvsa = o.out("Gvsa", Nv * Ns);
         qv::oci_H1T1(Gsd, Gvda, Gvdb, Gvsa, tsd.data(), tvda.data(), tvdb.data(), tvsa.data(), fdda.data(),
                      fddb.data(), fsda.data(), fssa.data(), fssb.data(), fvsb.data(), fvva.data(), fvvb.data(), Nd,
                      Ns, Nv);
       }},
      {"sci_H12T12",
       [](Random& r, Outputs& o) {
         Vec x1 = r.vec(ov), x2 = r.vec(ov * ov), t1 = r.vec(ov), t2 = r.vec(ov * ov), foo = r.vec(No * No),
             fvv = r.vec(Nv * Nv), roooo = r.vec(p4(No, No, No, No)), rvovo = r.vec(ov * ov),
             rvvvv = r.vec(p4(Nv, Nv, Nv, Nv));
         // The flag affects the Fock inputs only. Y1 and Y2 are always requested, so their fills
         // are equal in both runs and the lines differ by the Fock terms.
         const bool all = o.with_optional;
         o.blocks.reserve(2);
         double* Y1 = o.out("Y1", ov);
         double* Y2 = o.out("Y2", ov * ov);
         qv::sci_H12T12(Y1, Y2, x1.data(), x2.data(), t1.data(), t2.data(), all ? foo.data() : nullptr,
                        all ? fvv.data() : nullptr, roooo.data(), rvovo.data(), rvvvv.data(), No, Nv);
       }},
      {"rci_H12T12",
       [](Random& r, Outputs& o) {
         // The restricted form needs rvvoo in addition, drawn between rvovo and rvvvv. The last
         // block thus gets other numbers than in sci_H12T12, although the two names have the same
         // length.
         Vec x1 = r.vec(ov), x2 = r.vec(ov * ov), t1 = r.vec(ov), t2 = r.vec(ov * ov), foo = r.vec(No * No),
             fvv = r.vec(Nv * Nv), roooo = r.vec(p4(No, No, No, No)), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov),
             rvvvv = r.vec(p4(Nv, Nv, Nv, Nv));
         const bool all = o.with_optional;
         o.blocks.reserve(2);
         double* Y1 = o.out("Y1", ov);
         double* Y2 = o.out("Y2", ov * ov);
         qv::rci_H12T12(Y1, Y2, x1.data(), x2.data(), t1.data(), t2.data(), all ? foo.data() : nullptr,
                        all ? fvv.data() : nullptr, roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), No, Nv);
       }},
      {"uci_H12T12",
       [](Random& r, Outputs& o) {
         Vec x1a = r.vec(oova), x1b = r.vec(oovb), x2aa = r.vec(oova * oova), x2bb = r.vec(oovb * oovb),
             x2ab = r.vec(oova * oovb), t1a = r.vec(oova), t1b = r.vec(oovb), t2aa = r.vec(oova * oova),
             t2bb = r.vec(oovb * oovb), t2ab = r.vec(oova * oovb), fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob),
             fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), oaa = r.vec(p4(Noa, Noa, Noa, Noa)),
             obb = r.vec(p4(Nob, Nob, Nob, Nob)), oab = r.vec(p4(Noa, Nob, Noa, Nob)), raa = r.vec(oova * oova),
             rbb = r.vec(oovb * oovb), rab = r.vec(p4(Nva, Nob, Nva, Nob)), rba = r.vec(p4(Nvb, Noa, Nvb, Noa)),
             dab = r.vec(oova * oovb), vaa = r.vec(p4(Nva, Nva, Nva, Nva)), vbb = r.vec(p4(Nvb, Nvb, Nvb, Nvb)),
             vab = r.vec(p4(Nva, Nvb, Nva, Nvb));
         // Every Fock block given: the unrestricted form reads them all.
         o.blocks.reserve(5);
         // The mixed vovo blocks passed with these targets are rab with 4 * 2 * 4 * 2 = 64 and rba
         // with 5 * 3 * 5 * 3 = 225 elements; dab, with 120, is of the vvoo kind.
         double* Y1a = o.out("Y1a", oova);
         double* Y1b = o.out("Y1b", oovb);
         double* Y2aa = o.out("Y2aa", oova * oova);
         double* Y2bb = o.out("Y2bb", oovb * oovb);
         double* Y2ab = o.out("Y2ab", oova * oovb);
         qv::uci_H12T12(Y1a, Y1b, Y2aa, Y2bb, Y2ab, x1a.data(), x1b.data(), x2aa.data(), x2bb.data(), x2ab.data(),
                        t1a.data(), t1b.data(), t2aa.data(), t2bb.data(), t2ab.data(), fooa.data(), foob.data(),
                        fvva.data(), fvvb.data(), oaa.data(), obb.data(), oab.data(),
                        raa.data(), rbb.data(), rab.data(), rba.data(), dab.data(), vaa.data(), vbb.data(), vab.data(),
                        Noa, Nob, Nva, Nvb);
       }},
      {"sci_H3T1",
       [](Random& r, Outputs& o) {
         // With 3 occupied orbitals there is exactly one set i < j < k and with 4 virtual ones
         // there are four sets a < b < c, so the triples array has 4 canonical elements among its
         // 1728.
         Vec t = r.vec(ov), rvvoo = r.vec(ov * ov);
         qv::sci_H3T1(o.out("G3", ov * ov * ov), t.data(), rvvoo.data(), No, Nv);
       }},
      {"uci_H3T1",
       [](Random& r, Outputs& o) {
         Vec ta = r.vec(oova), tb = r.vec(oovb), raa = r.vec(oova * oova), rbb = r.vec(oovb * oovb),
             rab = r.vec(oova * oovb);
         o.blocks.reserve(4);
         // The four spin blocks in the order of the argument list. The mixed ones differ in size,
         // 1440 for aab and 1200 for abb.
         double* G3aaa = o.out("G3aaa", oova * oova * oova);
         double* G3bbb = o.out("G3bbb", oovb * oovb * oovb);
         double* G3aab = o.out("G3aab", oova * oova * oovb);
         double* G3abb = o.out("G3abb", oova * oovb * oovb);
         qv::uci_H3T1(G3aaa, G3bbb, G3aab, G3abb, ta.data(), tb.data(), raa.data(), rbb.data(), rab.data(), Noa, Nob,
                      Nva, Nvb);
       }},
      {"rci_H3T1",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), rvvoo = r.vec(ov * ov);
         qv::rci_H3T1(o.out("G3", ov * ov * ov), t.data(), rvvoo.data(), No, Nv);
       }},
      {"sci_H1T3",
       [](Random& r, Outputs& o) {
         // T3 is random without antisymmetry, so the digest depends on which of the permuted
         // elements the contraction picks.
         Vec t3 = r.vec(ov * ov * ov), rvvoo = r.vec(ov * ov);
         qv::sci_H1T3(o.out("G1", ov), t3.data(), rvvoo.data(), No, Nv);
       }},
      {"uci_H1T3",
       [](Random& r, Outputs& o) {
         // All four spin blocks of T3 are inputs here, while the targets are just the two singles
         // blocks of 12 and 10 elements.
         Vec taaa = r.vec(oova * oova * oova), tbbb = r.vec(oovb * oovb * oovb), taab = r.vec(oova * oova * oovb),
             tabb = r.vec(oova * oovb * oovb), raa = r.vec(oova * oova), rbb = r.vec(oovb * oovb),
             rab = r.vec(oova * oovb);
         o.blocks.reserve(2);
         double* G1a = o.out("G1a", oova);
         double* G1b = o.out("G1b", oovb);
         qv::uci_H1T3(G1a, G1b, taaa.data(), tbbb.data(), taab.data(), tabb.data(), raa.data(), rbb.data(),
                      rab.data(), Noa, Nob, Nva, Nvb);
       }},
      {"rci_H1T3",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(ov * ov * ov), rvvoo = r.vec(ov * ov);
         qv::rci_H1T3(o.out("G1", ov), t3.data(), rvvoo.data(), No, Nv);
       }},
      {"sci_H3T2",
       [](Random& r, Outputs& o) {
         // The 1728 elements of G3 start from random values, so an element that the kernel does
         // not touch shows its fill in the digest, and a change in which elements are written is
         // noticed too.
         Vec t2 = r.vec(ov * ov), f = r.vec(ov), ro = r.vec(ov * No * No), rv = r.vec(ov * Nv * Nv);
         qv::sci_H3T2(o.out("G3", ov * ov * ov), t2.data(), f.data(), ro.data(), rv.data(), No, Nv);
       }},
      {"rci_H3T2",
       [](Random& r, Outputs& o) {
         Vec t2 = r.vec(ov * ov), f = r.vec(ov), ro = r.vec(ov * No * No), rv = r.vec(ov * Nv * Nv);
         qv::rci_H3T2(o.out("G3", ov * ov * ov), t2.data(), f.data(), ro.data(), rv.data(), No, Nv);
       }},
      {"sci_H2T3",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(ov * ov * ov), f = r.vec(ov), ro = r.vec(ov * No * No), rv = r.vec(ov * Nv * Nv);
         qv::sci_H2T3(o.out("G2", ov * ov), t3.data(), f.data(), ro.data(), rv.data(), No, Nv);
       }},
      {"rci_H2T3",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(ov * ov * ov), f = r.vec(ov), ro = r.vec(ov * No * No), rv = r.vec(ov * Nv * Nv);
         qv::rci_H2T3(o.out("G2", ov * ov), t3.data(), f.data(), ro.data(), rv.data(), No, Nv);
       }},
      {"uci_H3T2",
       [](Random& r, Outputs& o) {
         // The integrals are drawn in the order of the arguments, Fock blocks first, then the four
         // vooo and the four vvvo blocks, same spin before mixed spin. This matches SpinIntegrals,
         // although that struct is not used here.
         Vec taa = r.vec(oova * oova), tbb = r.vec(oovb * oovb), tab = r.vec(oova * oovb), fa = r.vec(oova),
             fb = r.vec(oovb), oaa = r.vec(p4(Nva, Noa, Noa, Noa)), obb = r.vec(p4(Nvb, Nob, Nob, Nob)),
             oab = r.vec(p4(Nva, Nob, Noa, Nob)), oba = r.vec(p4(Nvb, Noa, Nob, Noa)),
             vaa = r.vec(p4(Nva, Nva, Nva, Noa)), vbb = r.vec(p4(Nvb, Nvb, Nvb, Nob)),
             vab = r.vec(p4(Nva, Nvb, Nva, Nob)), vba = r.vec(p4(Nvb, Nva, Nvb, Noa));
         o.blocks.reserve(4);
         double* G3aaa = o.out("G3aaa", oova * oova * oova);
         double* G3bbb = o.out("G3bbb", oovb * oovb * oovb);
         double* G3aab = o.out("G3aab", oova * oova * oovb);
         double* G3abb = o.out("G3abb", oova * oovb * oovb);
         qv::uci_H3T2(G3aaa, G3bbb, G3aab, G3abb, taa.data(), tbb.data(), tab.data(), fa.data(), fb.data(),
                      oaa.data(), obb.data(), oab.data(), oba.data(), vaa.data(), vbb.data(), vab.data(), vba.data(),
                      Noa, Nob, Nva, Nvb);
       }},
      {"uci_H2T3",
       [](Random& r, Outputs& o) {
         // The reverse coupling takes the same integral blocks as uci_H3T2. The two names are
         // equally long, so the streams are identical, but the amplitudes drawn first have other
         // sizes and the integrals end up with different numbers.
         Vec taaa = r.vec(oova * oova * oova), tbbb = r.vec(oovb * oovb * oovb), taab = r.vec(oova * oova * oovb),
             tabb = r.vec(oova * oovb * oovb), fa = r.vec(oova), fb = r.vec(oovb),
             oaa = r.vec(p4(Nva, Noa, Noa, Noa)), obb = r.vec(p4(Nvb, Nob, Nob, Nob)),
             oab = r.vec(p4(Nva, Nob, Noa, Nob)), oba = r.vec(p4(Nvb, Noa, Nob, Noa)),
             vaa = r.vec(p4(Nva, Nva, Nva, Noa)), vbb = r.vec(p4(Nvb, Nvb, Nvb, Nob)),
             vab = r.vec(p4(Nva, Nvb, Nva, Nob)), vba = r.vec(p4(Nvb, Nva, Nvb, Noa));
         o.blocks.reserve(3);
         double* G2aa = o.out("G2aa", oova * oova);
         double* G2bb = o.out("G2bb", oovb * oovb);
         double* G2ab = o.out("G2ab", oova * oovb);
         qv::uci_H2T3(G2aa, G2bb, G2ab, taaa.data(), tbbb.data(), taab.data(), tabb.data(), fa.data(), fb.data(),
                      oaa.data(), obb.data(), oab.data(), oba.data(), vaa.data(), vbb.data(), vab.data(), vba.data(),
                      Noa, Nob, Nva, Nvb);
       }},
      {"sci_H2T11",
       [](Random& r, Outputs& o) {
         Vec x1 = r.vec(ov), y1 = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv),
             roooo = r.vec(p4(No, No, No, No)), rvovo = r.vec(ov * ov), rvvvv = r.vec(p4(Nv, Nv, Nv, Nv));
         // The factor comes from the stream here instead of the fixed 0.75. It is drawn after the
         // input arrays and before the fill of R2, which is drawn in the call.
         const double x = r.next();
         qv::sci_H2T11(o.out("R2", ov * ov), x1.data(), y1.data(), foo.data(), fvv.data(), roooo.data(), x,
                       rvovo.data(), rvvvv.data(), No, Nv);
       }},
      {"sci_E3",
       [](Random& r, Outputs& o) {
         Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), fvo = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv),
             rvvoo = r.vec(ov * ov), rvooo = r.vec(p4(Nv, No, No, No)), rvvvo = r.vec(p4(Nv, Nv, Nv, No));
         // The energy is the argument after the integrals. Like the arrays it starts from a random
         // number, so setting it and adding to it give different digests.
         qv::sci_E3(t1.data(), t2.data(), fvo.data(), foo.data(), fvv.data(), rvvoo.data(), rvooo.data(), rvvvo.data(),
                    o.out("e", 1), No, Nv);
       }},
      {"rci_E3",
       [](Random& r, Outputs& o) {
         Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), fvo = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv),
             rvvoo = r.vec(ov * ov), rvooo = r.vec(p4(Nv, No, No, No)), rvvvo = r.vec(p4(Nv, Nv, Nv, No));
         qv::rci_E3(t1.data(), t2.data(), fvo.data(), foo.data(), fvv.data(), rvvoo.data(), rvooo.data(), rvvvo.data(),
                    o.out("e", 1), No, Nv);
       }},
      {"uci_E3",
       [](Random& r, Outputs& o) {
         Vec t1a = r.vec(oova), t1b = r.vec(oovb), t2aa = r.vec(oova * oova), t2bb = r.vec(oovb * oovb),
             t2ab = r.vec(oova * oovb), fvoa = r.vec(oova), fvob = r.vec(oovb), fooa = r.vec(Noa * Noa),
             foob = r.vec(Nob * Nob), fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), raa = r.vec(oova * oova),
             rbb = r.vec(oovb * oovb), rab = r.vec(oova * oovb), oaa = r.vec(p4(Nva, Noa, Noa, Noa)),
             obb = r.vec(p4(Nvb, Nob, Nob, Nob)), oab = r.vec(p4(Nva, Nob, Noa, Nob)),
             oba = r.vec(p4(Nvb, Noa, Nob, Noa)), vaa = r.vec(p4(Nva, Nva, Nva, Noa)),
             vbb = r.vec(p4(Nvb, Nvb, Nvb, Nob)), vab = r.vec(p4(Nva, Nvb, Nva, Nob)),
             vba = r.vec(p4(Nvb, Nva, Nvb, Noa));
         // The inputs of all spin blocks end in the one number e, so a last-bit change in any
         // contribution can show up only through this single line.
         qv::uci_E3(t1a.data(), t1b.data(), t2aa.data(), t2bb.data(), t2ab.data(), fvoa.data(), fvob.data(),
                    fooa.data(), foob.data(), fvva.data(), fvvb.data(), raa.data(), rbb.data(), rab.data(), oaa.data(),
                    obb.data(), oab.data(), oba.data(), vaa.data(), vbb.data(), vab.data(), vba.data(), o.out("e", 1),
                    Noa, Nob, Nva, Nvb);
       }},
      {"sci_H3T3",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(ov * ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), roooo = r.vec(p4(No, No, No, No)),
             rvovo = r.vec(ov * ov), rvvvv = r.vec(p4(Nv, Nv, Nv, Nv));
         // Both Fock blocks or neither, as for sci_H2T2. sci_h33T in the next row takes the Fock
         // blocks alone and has them in both runs.
         const bool all = o.with_optional;
         qv::sci_H3T3(o.out("G3", ov * ov * ov), t3.data(), all ? foo.data() : nullptr, all ? fvv.data() : nullptr,
                      roooo.data(), rvovo.data(), rvvvv.data(), No, Nv);
       }},
      {"sci_h33T",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(ov * ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
         qv::sci_h33T(o.out("G3", ov * ov * ov), t3.data(), foo.data(), fvv.data(), No, Nv);
       }},
      {"uci_H3T3",
       [](Random& r, Outputs& o) {
         // Besides the four vovo-type blocks, vaa to vba, the mixed vvoo-type block rab is passed
         // on its own between vba and waa; the order of the call follows the order of the draws.
         Vec taaa = r.vec(oova * oova * oova), tbbb = r.vec(oovb * oovb * oovb), taab = r.vec(oova * oova * oovb),
             tabb = r.vec(oova * oovb * oovb), fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob),
             fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), oaa = r.vec(p4(Noa, Noa, Noa, Noa)),
             obb = r.vec(p4(Nob, Nob, Nob, Nob)), oab = r.vec(p4(Noa, Nob, Noa, Nob)), vaa = r.vec(oova * oova),
             vbb = r.vec(oovb * oovb), vab = r.vec(p4(Nva, Nob, Nva, Nob)), vba = r.vec(p4(Nvb, Noa, Nvb, Noa)),
             rab = r.vec(oova * oovb),
             waa = r.vec(p4(Nva, Nva, Nva, Nva)), wbb = r.vec(p4(Nvb, Nvb, Nvb, Nvb)),
             wab = r.vec(p4(Nva, Nvb, Nva, Nvb));
         o.blocks.reserve(4);
         double* G3aaa = o.out("G3aaa", oova * oova * oova);
         double* G3bbb = o.out("G3bbb", oovb * oovb * oovb);
         double* G3aab = o.out("G3aab", oova * oova * oovb);
         double* G3abb = o.out("G3abb", oova * oovb * oovb);
         qv::uci_H3T3(G3aaa, G3bbb, G3aab, G3abb, taaa.data(), tbbb.data(), taab.data(), tabb.data(), fooa.data(),
                      foob.data(), fvva.data(), fvvb.data(), oaa.data(), obb.data(), oab.data(), vaa.data(),
                      vbb.data(), vab.data(), vba.data(), rab.data(), waa.data(), wbb.data(), wab.data(), Noa, Nob,
                      Nva, Nvb);
       }},
      {"rci_H3T3",
       [](Random& r, Outputs& o) {
         // rvvoo is drawn before rvvvv and passed in the same place; the spin-orbital row has no
         // such block.
         Vec t3 = r.vec(ov * ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), roooo = r.vec(p4(No, No, No, No)),
             rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov), rvvvv = r.vec(p4(Nv, Nv, Nv, Nv));
         const bool all = o.with_optional;
         qv::rci_H3T3(o.out("G3", ov * ov * ov), t3.data(), all ? foo.data() : nullptr, all ? fvv.data() : nullptr,
                      roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), No, Nv);
       }},
      {"sci_H2T4",
       [](Random& r, Outputs& o) {
         // T4 is an input of 12^4 = 20736 numbers, the largest array drawn with the smaller counts
         // No and Nv.
         Vec t4 = r.vec(ov * ov * ov * ov), rvvoo = r.vec(ov * ov);
         qv::sci_H2T4(o.out("G2", ov * ov), t4.data(), rvvoo.data(), No, Nv);
       }},
      {"sci_H3T3A_oooo",
       [](Random& r, Outputs& o) { h3t3a(r, o, p4(No, No, No, No), qv::sci_H3T3A_oooo); }},
      {"sci_H3T3A_vvvv",
       [](Random& r, Outputs& o) { h3t3a(r, o, p4(Nv, Nv, Nv, Nv), qv::sci_H3T3A_vvvv); }},
      {"sci_H3T3A_vovo", [](Random& r, Outputs& o) { h3t3a(r, o, ov * ov, qv::sci_H3T3A_vovo); }},
      {"sci_G32TA", [](Random& r, Outputs& o) { g32ta(r, o, qv::sci_G32TA); }},
      {"sci_G32TA_n7", [](Random& r, Outputs& o) { g32ta(r, o, qv::sci_G32TA_n7); }},
      {"sci_F33TA", f33ta},
      {"sci_F330", f330},
      {"sci_H3T22", h3t22},
      {"sci_H3T13", h3t13},
      {"sci_H3T23", h3t23},
      {"sci_T3vooo", [](Random& r, Outputs& o) { t3a(r, o, p4(Nv, No, No, No), qv::sci_T3vooo); }},
      {"sci_T3vvvo", [](Random& r, Outputs& o) { t3a(r, o, p4(Nv, Nv, Nv, No), qv::sci_T3vvvo); }},
      {"sci_G3vooo", [](Random& r, Outputs& o) { g3a(r, o, p4(Nv, No, No, No), qv::sci_G3vooo); }},
      {"sci_G3vvvo", [](Random& r, Outputs& o) { g3a(r, o, p4(Nv, Nv, Nv, No), qv::sci_G3vvvo); }},
      {"sci_H2T1", [](Random& r, Outputs& o) { h2t1(r, o, true, false); }},
      {"rci_H2T1", [](Random& r, Outputs& o) { h2t1(r, o, true, true); }},
      {"rci_H2T1c", [](Random& r, Outputs& o) { h2t1(r, o, false, true); }},
      {"uci_H2T1", uci_h2t1},
      {"sci_H1T2", [](Random& r, Outputs& o) { h1t2(r, o, true, false); }},
      {"rci_H1T2", [](Random& r, Outputs& o) { h1t2(r, o, true, true); }},
      {"rci_H1T2c", [](Random& r, Outputs& o) { h1t2(r, o, false, true); }},
      {"uci_H1T2", uci_h1t2},
      {"sci_F2T2",
       [](Random& r, Outputs& o) {
         Vec t2 = r.vec(ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
         qv::sci_F2T2(o.out("G2", ov * ov), t2.data(), foo.data(), fvv.data(), No, Nv);
       }},
      {"rci_F2T2",
       [](Random& r, Outputs& o) {
         // This form takes a scalar, 0.75, between the Fock blocks and the counts; sci_F2T2 above
         // has no such argument.
         Vec t2 = r.vec(ov * ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
         qv::rci_F2T2(o.out("G2", ov * ov), t2.data(), foo.data(), fvv.data(), 0.75, No, Nv);
       }},
      {"sci_H2T2", [](Random& r, Outputs& o) { h2t2(r, o, false); }},
      {"rci_H2T2", [](Random& r, Outputs& o) { h2t2(r, o, true); }},
      {"uci_H2T2", uci_h2t2},
      {"sci_H0T11", h0t11},
      {"sci_H1T11", h1t11},
      {"sci_H1T111", h1t111},
      {"sci_H1T12", [](Random& r, Outputs& o) { h1t12(r, o, false); }},
      {"rci_H1T12", [](Random& r, Outputs& o) { h1t12(r, o, true); }},
      {"uci_H1T12", uci_h1t12},
      {"sci_H12T1", [](Random& r, Outputs& o) { h12t1(r, o, false); }},
      {"rci_H12T1", [](Random& r, Outputs& o) { h12t1(r, o, true); }},
      {"sci_S12T12", [](Random& r, Outputs& o) { s12t12(r, o, false); }},
      {"rci_S12T12", [](Random& r, Outputs& o) { s12t12(r, o, true); }},
      {"uci_S12T12", uci_s12t12},
      {"sci_H2T111",
       [](Random& r, Outputs& o) {
         // U1 and T1 are different arrays, so the kernel's treatment of the two roles shows in the
         // digest.
         Vec u1 = r.vec(ov), t1 = r.vec(ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
             rv = r.vec(p4(Nv, Nv, Nv, No));
         qv::sci_H2T111(o.out("Y2", ov * ov), u1.data(), t1.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
       }},
      {"sci_H1111T2", [](Random& r, Outputs& o) { h1111t2(r, o, qv::sci_H1111T2); }},
      {"rci_H1111T2", [](Random& r, Outputs& o) { h1111t2(r, o, qv::rci_H1111T2); }},
      {"sci_H2T112",
       [](Random& r, Outputs& o) {
         Vec u1 = r.vec(ov), v1 = r.vec(ov), t2 = r.vec(ov * ov), v = r.vec(ov * ov);
         qv::sci_H2T112(o.out("R2", ov * ov), u1.data(), v1.data(), t2.data(), v.data(), 0.75, No, Nv);
       }},
      {"rci_H112T2c",
       [](Random& r, Outputs& o) {
         Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), v = r.vec(ov * ov);
         // Both targets are requested before the call. Taking them inside the argument list would
         // leave the order of their fills to the compiler.
         o.blocks.reserve(2);
         double* R1 = o.out("R1", ov);
         double* R2 = o.out("R2", ov * ov);
         qv::rci_H112T2c(R1, R2, t1.data(), t2.data(), v.data(), 0.75, No, Nv);
       }},
      {"sci_S2T11", [](Random& r, Outputs& o) { s2t11(r, o, qv::sci_S2T11); }},
      {"rci_S2T11", [](Random& r, Outputs& o) { s2t11(r, o, qv::rci_S2T11); }},
      {"uci_S2T11",
       [](Random& r, Outputs& o) {
         Vec u1a = r.vec(oova), u1b = r.vec(oovb), v1a = r.vec(oova), v1b = r.vec(oovb);
         o.blocks.reserve(3);
         double* aa = o.out("R2aa", oova * oova);
         double* bb = o.out("R2bb", oovb * oovb);
         double* ab = o.out("R2ab", oova * oovb);
         // In this signature the scalar stands between the alpha and the beta block of the second
         // factor, v1a and v1b.
         qv::uci_S2T11(aa, bb, ab, u1a.data(), u1b.data(), v1a.data(), 0.75, v1b.data(), Noa, Nob, Nva, Nvb);
       }},
      {"sci_S11T2", [](Random& r, Outputs& o) { u1x2(r, o, ov, qv::sci_S11T2); }},
      {"rci_S11T2", [](Random& r, Outputs& o) { u1x2(r, o, ov, qv::rci_S11T2); }},
      {"sci_T12", [](Random& r, Outputs& o) { u1x2(r, o, ov * ov * ov, qv::sci_T12); }},
      {"rci_T12", [](Random& r, Outputs& o) { u1x2(r, o, ov * ov * ov, qv::rci_T12); }},
      {"sci_S21T3", [](Random& r, Outputs& o) { x3(r, o, ov * ov, ov, qv::sci_S21T3); }},
      {"sci_S12T3", [](Random& r, Outputs& o) { x3(r, o, ov, ov * ov, qv::sci_S12T3); }},
      {"rci_S12T3", [](Random& r, Outputs& o) { x3(r, o, ov, ov * ov, qv::rci_S12T3); }},
      {"sci_S22T4",
       [](Random& r, Outputs& o) {
         // Uses the counts No and Nv, because T4 is only read and the target is a doubles array.
         Vec x2 = r.vec(ov * ov), x4 = r.vec(ov * ov * ov * ov);
         qv::sci_S22T4(o.out("R2", ov * ov), x2.data(), x4.data(), 0.75, No, Nv);
       }},
      {"sci_T22",
       [](Random& r, Outputs& o) {
         // Here the quadruples array is the target, so the larger counts are used: with 4 occupied
         // and 5 virtual orbitals there is one set i < j < k < l and there are five sets a < b < c
         // < d.
         Vec x2 = r.vec(qv4 * qv4), y2 = r.vec(qv4 * qv4);
         qv::sci_T22(o.out("T4", qv4 * qv4 * qv4 * qv4), x2.data(), y2.data(), 0.75, Qo, Qv);
       }},
      {"sci_T1T3",
       [](Random& r, Outputs& o) {
         Vec x1 = r.vec(qv4), x3 = r.vec(qv4 * qv4 * qv4);
         qv::sci_T1T3(o.out("T4", qv4 * qv4 * qv4 * qv4), x1.data(), x3.data(), 0.75, Qo, Qv);
       }},
      {"sci_H4T2",
       [](Random& r, Outputs& o) {
         // No scalar and no Fock block; the 160000 elements of R4 are accumulated from T2 and the
         // vvoo integrals.
         Vec t2 = r.vec(qv4 * qv4), rvvoo = r.vec(qv4 * qv4);
         qv::sci_H4T2(o.out("R4", qv4 * qv4 * qv4 * qv4), t2.data(), rvvoo.data(), Qo, Qv);
       }},
      {"sci_H4T4",
       [](Random& r, Outputs& o) {
         // The Fock blocks are passed in both runs, unlike in sci_H3T3. Input and target are two
         // separate quadruples arrays of 160000 doubles each.
         Vec t4 = r.vec(qv4 * qv4 * qv4 * qv4), foo = r.vec(Qo * Qo), fvv = r.vec(Qv * Qv),
             roooo = r.vec(p4(Qo, Qo, Qo, Qo)), rvovo = r.vec(qv4 * qv4), rvvvv = r.vec(p4(Qv, Qv, Qv, Qv));
         qv::sci_H4T4(o.out("R4", qv4 * qv4 * qv4 * qv4), t4.data(), foo.data(), fvv.data(), roooo.data(),
                      rvovo.data(), rvvvv.data(), Qo, Qv);
       }},
      {"sci_H4T3",
       [](Random& r, Outputs& o) {
         Vec t3 = r.vec(qv4 * qv4 * qv4), fvo = r.vec(qv4), rvooo = r.vec(p4(Qv, Qo, Qo, Qo)),
             rvvvo = r.vec(p4(Qv, Qv, Qv, Qo));
         qv::sci_H4T3(o.out("R4", qv4 * qv4 * qv4 * qv4), t3.data(), fvo.data(), rvooo.data(), rvvvo.data(), Qo, Qv);
       }},
      {"sci_H3T4",
       [](Random& r, Outputs& o) {
         // Reads quadruples and writes triples over the same 4 and 5 orbitals, so R3 has 20^3 =
         // 8000 elements and not the 1728 of the other triples rows.
         Vec t4 = r.vec(qv4 * qv4 * qv4 * qv4), fvo = r.vec(qv4), rvooo = r.vec(p4(Qv, Qo, Qo, Qo)),
             rvvvo = r.vec(p4(Qv, Qv, Qv, Qo));
         qv::sci_H3T4(o.out("R3", qv4 * qv4 * qv4), t4.data(), fvo.data(), rvooo.data(), rvvvo.data(), Qo, Qv);
       }},
      {"sci_E4",
       [](Random& r, Outputs& o) {
         Vec t2 = r.vec(qv4 * qv4), rvvoo = r.vec(qv4 * qv4), foo = r.vec(Qo * Qo), fvv = r.vec(Qv * Qv);
         // e is taken inside the call, after the four inputs, and is the only output.
         qv::sci_E4(t2.data(), rvvoo.data(), foo.data(), fvv.data(), o.out("e", 1), Qo, Qv);
       }},
      {"sci_H12T2", [](Random& r, Outputs& o) { h12t2(r, o, qv::sci_H12T2); }},
      {"rci_H12T2", [](Random& r, Outputs& o) { h12t2(r, o, qv::rci_H12T2); }},
      {"rci_H12T2_mm", [](Random& r, Outputs& o) { h12t2(r, o, qv::rci_H12T2_mm); }},
      {"sci_ccsdt_mm", [](Random& r, Outputs& o) { ccsdt_products(r, o, false); }},
      {"sci_ccsdt_mm_split", [](Random& r, Outputs& o) { ccsdt_products(r, o, true); }},
      {"sci_H2T12",
       [](Random& r, Outputs& o) {
         Vec t1 = r.vec(ov), t2 = r.vec(ov * ov), fvo = r.vec(ov), ro = r.vec(p4(Nv, No, No, No)),
             rv = r.vec(p4(Nv, Nv, Nv, No));
         qv::sci_H2T12(o.out("Y2", ov * ov), t1.data(), t2.data(), fvo.data(), ro.data(), rv.data(), 0.75, No, Nv);
       }},
      {"uci_H2T12",
       [](Random& r, Outputs& o) {
         // Nva * Noa is written out here for what other rows call oova; the sizes are the same.
         Vec t1a = r.vec(Nva * Noa), t1b = r.vec(Nvb * Nob), t2aa = r.vec(oova * oova), t2bb = r.vec(oovb * oovb),
             t2ab = r.vec(oova * oovb), fvoa = r.vec(Nva * Noa), fvob = r.vec(Nvb * Nob),
             oaa = r.vec(p4(Nva, Noa, Noa, Noa)), obb = r.vec(p4(Nvb, Nob, Nob, Nob)),
             oab = r.vec(p4(Nva, Nob, Noa, Nob)), oba = r.vec(p4(Nvb, Noa, Nob, Noa)),
             vaa = r.vec(p4(Nva, Nva, Nva, Noa)), vbb = r.vec(p4(Nvb, Nvb, Nvb, Nob)),
             vab = r.vec(p4(Nva, Nvb, Nva, Nob)), vba = r.vec(p4(Nvb, Nva, Nvb, Noa));
         o.blocks.reserve(3);
         double* Y2aa = o.out("Y2aa", oova * oova);
         double* Y2bb = o.out("Y2bb", oovb * oovb);
         double* Y2ab = o.out("Y2ab", oova * oovb);
         qv::uci_H2T12(Y2aa, Y2bb, Y2ab, t1a.data(), t1b.data(), t2aa.data(), t2bb.data(), t2ab.data(), fvoa.data(),
                       fvob.data(), oaa.data(), obb.data(), oab.data(), oba.data(), vaa.data(), vbb.data(),
                       vab.data(), vba.data(), 0.75, Noa, Nob, Nva, Nvb);
       }},
      {"sci_H2T22", [](Random& r, Outputs& o) { h2t22(r, o, qv::sci_H2T22); }},
      {"rci_H2T22", [](Random& r, Outputs& o) { h2t22(r, o, qv::rci_H2T22); }},
      {"uci_H2T22",
       [](Random& r, Outputs& o) {
         // X2, Y2 and the integrals have the same three block sizes, 144, 100 and 120, so
         // exchanging one for another would not fail but would change the digests.
         Vec xaa = r.vec(oova * oova), xbb = r.vec(oovb * oovb), xab = r.vec(oova * oovb), yaa = r.vec(oova * oova),
             ybb = r.vec(oovb * oovb), yab = r.vec(oova * oovb), vaa = r.vec(oova * oova), vbb = r.vec(oovb * oovb),
             vab = r.vec(oova * oovb);
         o.blocks.reserve(3);
         double* R2aa = o.out("R2aa", oova * oova);
         double* R2bb = o.out("R2bb", oovb * oovb);
         double* R2ab = o.out("R2ab", oova * oovb);
         // The scalar follows the X blocks and precedes the Y blocks, as this signature demands.
         qv::uci_H2T22(R2aa, R2bb, R2ab, xaa.data(), xbb.data(), xab.data(), 0.75, yaa.data(), ybb.data(), yab.data(),
                       vaa.data(), vbb.data(), vab.data(), Noa, Nob, Nva, Nvb);
       }},
      {"sci_H2T1111", [](Random& r, Outputs& o) { h2t1111(r, o, qv::sci_H2T1111); }},
      {"rci_H2T1111", [](Random& r, Outputs& o) { h2t1111(r, o, qv::rci_H2T1111); }},
      {"uci_H2T1111",
       [](Random& r, Outputs& o) {
         Vec xa = r.vec(Nva * Noa), xb = r.vec(Nvb * Nob), ya = r.vec(Nva * Noa), yb = r.vec(Nvb * Nob),
             vaa = r.vec(oova * oova), vbb = r.vec(oovb * oovb), vab = r.vec(oova * oovb);
         o.blocks.reserve(3);
         double* R2aa = o.out("R2aa", oova * oova);
         double* R2bb = o.out("R2bb", oovb * oovb);
         double* R2ab = o.out("R2ab", oova * oovb);
         // The scalar stands between ya and yb, inside the second factor, just as in uci_S2T11.
         qv::uci_H2T1111(R2aa, R2bb, R2ab, xa.data(), xb.data(), ya.data(), 0.75, yb.data(), vaa.data(), vbb.data(),
                         vab.data(), Noa, Nob, Nva, Nvb);
       }},
      {"sci_D1T12", [](Random& r, Outputs& o) { d1t12(r, o, qv::sci_D1T12); }},
      {"rci_D1T12", [](Random& r, Outputs& o) { d1t12(r, o, qv::rci_D1T12); }},
      {"sci_D2T12", [](Random& r, Outputs& o) { d2t12(r, o, qv::sci_D2T12); }},
      {"rci_D2T12", [](Random& r, Outputs& o) { d2t12(r, o, qv::rci_D2T12); }},
      {"sci_S22T22", s22t22},
      {"sci_H22T3", h22t3},
      {"sci_H22T22", h22t22},
      {"uci_T2", uci_t2},
      {"uci_T3", uci_t3},
      {"sci_T3", [](Random& r, Outputs& o) { t3(r, o, qv::sci_T3); }},
      {"rci_T3", [](Random& r, Outputs& o) { t3(r, o, qv::rci_T3); }},
      {"rci_T2it", t2it},
      {"rci_T2it_n", t2it_n},
      {"rci_H2T12", rci_h2t12},
      {"sci_H_CIS2", h_cis2},
      {"sci_H11", [](Random& r, Outputs& o) { h11(r, o, false); }},
      {"uci_Hm11", [](Random& r, Outputs& o) { h11(r, o, true); }},
      {"uci_H11", uci_h11},
      {"rci_H11", [](Random& r, Outputs& o) { rci_h11(r, o, 0); }},
      {"rci_H11_triplet", [](Random& r, Outputs& o) { rci_h11(r, o, 1); }},
      {"rci_fH11", rci_fh11},
      {"rci_H11vo", rci_h11vo},
      {"sci_H2T13", [](Random& r, Outputs& o) { h2t13(r, o, qv::sci_H2T13); }},
      {"sci_H2T13_n8", [](Random& r, Outputs& o) { h2t13(r, o, qv::sci_H2T13_n8); }},
  };
  return table;
}

}  // namespace

// With a kernel name, only that kernel.
int main(int argc, char** argv) {
  // Done once and ahead of the first kernel; the tests that call these kernels make the same call
  // before theirs.
  qv::memm(nullptr, std::uint64_t{1} << 24, 0);
  int found = 0;
  for (const Kernel& k : kernels()) {
    // The whole name must match, so rci_H11 does not select rci_H11_triplet. Only the first
    // argument is looked at.
    if (argc > 1 && std::strcmp(argv[1], k.name) != 0) continue;
    ++found;
    for (bool with_optional : {true, false}) {
      // Each run starts a new generator, seeded by the length of the name: sci_D1T1 has 8
      // characters and gets 24301 + 8 = 24309. Both runs of a kernel thus see the same inputs, and
      // a kernel run alone draws the same numbers as in the full listing. Names of equal length
      // share a seed.
      Random rng{0x5eedULL + std::strlen(k.name)};
      // Holds a reference to rng, so the fills continue the stream at the point where the inputs
      // have left it.
      Outputs o{rng, with_optional, {}};
      k.run(rng, o);
      // One line for each block that was requested: kernel, run, block and the digest as 16
      // hexadecimal digits with leading zeros, so the lines keep a fixed form for comparison as
      // text. The run is called all with the optional blocks present and given without them.
      for (const auto& [name, v] : o.blocks)
        std::printf("%s %s %s %016llx\n", k.name, with_optional ? "all" : "given", name.c_str(),
                    static_cast<unsigned long long>(digest(v)));
    }
  }
  // An unknown name must not pass for an empty but successful listing, so it is reported on
  // stderr, away from the lines to be compared, and the exit status is 1.
  if (found == 0) {
    std::fprintf(stderr, "kernel_digest: no kernel %s\n", argc > 1 ? argv[1] : "");
    return 1;
  }
  return 0;
}
