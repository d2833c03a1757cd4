// Speed of the restricted doubles term in its two forms, the plain loops
// (rci_H2T2) and the matrix products (rci_H2T2_mm), at No = 10 occupied and
// Nv = 60 virtual orbitals, beside mulmm on a square product of the ring
// terms' order No Nv = 600.
//
// The counter GFLOPS counts the products of the matrix form for both
// kernels (Fock 2 Nv^3 No^2 + 2 Nv^2 No^3, rings 3 x 2 (No Nv)^3, ladders
// Nv^4 No (No + 1) + No^4 Nv (Nv + 1)), so the two rates compare times;
// mulmm counts 2 n^3.
//
// The restricted doubles-doubles term by matrix products (rci_H2T22_mm),
// the restricted singles-doubles term (rci_H2T12) and the singles-doubles
// couplings (sci_, rci_ H2T1 then H1T2; uci_ at half of No, Nv per spin) run
// at the same No, Nv;
// the first counts its eight products (two ladders 2 No^4 Nv^2, six rings
// 2 (No Nv)^3), the second its leading multiply-adds (the Rvvvo doubles
// contraction No^3 Nv^3, the four rings of pass 2 4 No^3 Nv^3, the Rvooo
// rings 2 No^4 Nv^2 and the oooo ladder No^4 Nv^2), 2 flops each.
//
// The products into triples (sci_H3T22, sci_H3T13, sci_H3T23), the
// singles-triples product into doubles (sci_H2T13) and the factorised
// quadruples terms (sci_S22T22, sci_H22T3, sci_H22T22, one order each) run at
// No = Nv = 8 spin orbitals, sci_S22T22 and sci_H22T22 beside their explicit
// routes through a stored quadruples array (sci_T22 then sci_S22T4, with
// sci_H4T4 between for the Hamiltonian term); the ratio of the times is the
// figure of merit.
//
// The projected fourth-order source terms of the factorised triples
// (sci_G32TA) and their Fock coupling (sci_F33TA) run at No = 8, Nv = 24 spin
// orbitals, the factorised triples and their projections (sci_T3vooo,
// sci_T3vvvo, sci_G3vooo, sci_G3vvvo, one pass of each) at No = Nv = 8.
//
// The spin-orbital doubles-into-triples and quadruples-into-quadruples
// terms run at No = Nv = 8 spin orbitals; their GFLOPS count the
// multiply-adds of the canonical elements (2 per product).
// The doubles and triples into quadruples and the quadruples into triples
// (sci_H4T2, sci_H4T3, sci_H3T4) run at the same size, the MP4 quadruples
// energy (sci_E4) at No = Nv = 6.
// The explicit quadruples of T2 T2 and T1 T3 (sci_T22, sci_T1T3) run at
// No = Nv = 8.
// The bilinear terms by matrix products (rci_H12T2_mm) run beside sci_, rci_H12T2
// at No = 8, Nv = 24; the second-order CIS matrix (sci_H_CIS2) at No = 6, Nv = 18, the
// CIS matrices and their restricted fit sums (cis_matrices) at No = 20, Nv = 60
// and the unrestricted triples update (uci_T3) at 4 and 12 orbitals of each spin.
// The terms bilinear in a singles-doubles vector and a doubles vector
// (sci_H12T2, rci_H12T2) run at No = 8, Nv = 24.
// The doubles projection of H T1 T2 runs at 5 + 5 occupied, 15 + 15
// virtual orbitals (uci_H2T12) and at No = 8, Nv = 24 (sci_H2T12).
// The quadratic doubles term in its loop forms runs at No = 8, Nv = 24
// (sci_, rci_H2T22) and at 5 + 5 occupied, 15 + 15 virtual (uci_H2T22).
// The quartic singles term runs at the same sizes (sci_, rci_, uci_H2T1111).
// The density contributions with T1 T2 (sci_, rci_D1T12, D2T12) run at
// No = 8, Nv = 24.
//
// The Hamiltonian terms bilinear in a singles-doubles vector and T1 T2
// (sci_H12T12, rci_H12T12 at No = 8, Nv = 24; uci_H12T12 at 4 + 3 occupied,
// 12 + 13 virtual orbitals) time their element sums.
//
// The singles-triples couplings (sci_H3T1, uci_H3T1, rci_H1T3) and the
// doubles-triples couplings (uci_H3T2, rci_H3T2, uci_H2T3, rci_H2T3) run at
// No = 8, Nv = 16 spin orbitals and at 4 + 4 occupied, 8 + 8 virtual orbitals.
//
// The triples-triples terms run at No = 8, Nv = 16 spin orbitals (sci_H3T3),
// 6 + 6 occupied, 12 + 12 virtual orbitals (rci_H3T3) and 4 + 4, 8 + 8
// (uci_H3T3); the quadruples-doubles term sci_H2T4 at No = Nv = 6. The
// fourth-order triples energy runs at No = 8, Nv = 16 spin orbitals (sci_E3),
// 8 + 8 occupied, 24 + 24 virtual orbitals (rci_E3) and 4 + 4, 8 + 8 (uci_E3).
//
// The CCSDT terms in their two routes, the generated loops and the matrix
// products (sci_H3T3, sci_H3T22, sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13,
// sci_H2T22, sci_H1T3 beside their _mm forms; sci_T12, sci_H3T2 beside their
// _spread forms, the copies by one sweep), run at No = 8, Nv = 16 spin orbitals
// (water 6-31G, the oxygen 1s frozen), the product forms also over the spin
// blocks of the closed shell (_spin); the ratio of the times is the figure of
// merit.
//
//   bench_amplitude_terms --benchmark_filter=H2T2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_energy.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "uniform_values.hpp"

namespace {

// These two sizes drive the benchmarks whose names end in 10_60, while other names carry their own
// literal sizes. kNo * kNv = 600 is the matrix order of the ring terms. kNo / 2 and kNv / 2 feed
// the per-spin benchmark, so both values should stay even. The arena sizes passed to memm are
// written out separately and do not follow these constants.
constexpr int kNo = 10;
constexpr int kNv = 60;

using bench::fill;

// Works in double because the total leaves the int range. With o = 10 and v = 60 the five terms
// are 43.2e6, 7.2e6, 1296e6, 1425.6e6 and 36.6e6, together 2.8086e9 operations a pass, more than
// the 2.147e9 that a 32-bit int holds. The rings and the virtual ladder make up almost all of it,
// so a change to one of those two terms moves the reported rate directly.
double products() {
  const double o = kNo, v = kNv;
  return 2 * v * v * v * o * o + 2 * v * v * o * o * o + 6 * (o * v) * (o * v) * (o * v) +
         v * v * v * v * o * (o + 1) + o * o * o * o * v * (v + 1);
}

// Owns the operands of the restricted doubles benchmarks. Constructing one fills 60^4 = 12,960,000
// doubles for vvvv alone, about 104 MB, so each benchmark builds it before its timed loop. t2 and
// vvoo hold 60 * 60 * 10 * 10 = 360,000 elements each, and g2 takes its length from t2.
struct Doubles {
  // Members are initialised in the order of this line, not in the order of the constructor's list.
  // g2 is sized with t2.size(), so t2 has to stay in front of it; with the two swapped, g2 would
  // read the size of a vector that does not exist yet.
  std::vector<double> t2, g2, foo, fvv, oooo, vovo, vvoo, vvvv;
  // The second argument of each fill is a seed, a different one for each array, so operands of
  // equal size such as t2, vovo and vvoo are drawn separately. The braces in int64_t{kNv} make the
  // whole product 64-bit from its first factor, which matters once the sizes are raised: vvvv at
  // 60^4 still fits an int, at 220^4 it would not.
  Doubles()
      : t2(fill(int64_t{kNv} * kNv * kNo * kNo, 1)),
        g2(t2.size(), 0.0),
        foo(fill(kNo * kNo, 2)),
        fvv(fill(kNv * kNv, 3)),
        oooo(fill(int64_t{kNo} * kNo * kNo * kNo, 4)),
        vovo(fill(int64_t{kNv} * kNo * kNv * kNo, 5)),
        vvoo(fill(int64_t{kNv} * kNv * kNo * kNo, 6)),
        vvvv(fill(int64_t{kNv} * kNv * kNv * kNv, 7)) {}
};

// Times the plain loops on the operands that the matrix form also gets, so the two can be set side
// by side. The construction of Doubles lies outside the state loop and does not count. g2 starts
// at zero and is not cleared between passes, which keeps the cost of a clear out of the figure.
void H2T2_loops(benchmark::State& state) {
  Doubles d;
  for (auto _ : state) {
    qv::rci_H2T2(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), d.oooo.data(), d.vovo.data(), d.vvoo.data(),
                 d.vvvv.data(), kNo, kNv);
    // Marks the buffer as used after each pass, so the compiler cannot treat the work that fills
    // it as dead. The result itself is not checked in this benchmark.
    benchmark::DoNotOptimize(d.g2.data());
  }
  // With kIsIterationInvariantRate the library multiplies the value by the number of iterations
  // and divides by the measured time. The value therefore has to be the work of a single pass,
  // here 2.8086 in units of 1e9 operations; a pass of 2 s would show as about 1.4.
  state.counters["GFLOPS"] = benchmark::Counter(products() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
// A fixed count of two passes replaces the library's own search for an iteration number, which
// bounds the run time of this slow form at the price of a noisier figure.
BENCHMARK(H2T2_loops)->Unit(benchmark::kMillisecond)->Iterations(2);

// The spin-orbital doubles term at No = 8, Nv = 24 spin orbitals (canonical
// elements) and the unrestricted one at 4 + 4 occupied, 12 + 12 virtual
// orbitals (the alpha-beta block through uci_H2T2ab_coupled).
void sci_H2T2_8_24(benchmark::State& state) {
  // The sizes are 64-bit so that the products below are formed without narrowing: t2 has 24 * 24 *
  // 8 * 8 = 36,864 elements and vvvv 24^4 = 331,776. The call further down repeats the sizes as
  // the literals 8 and 24, so a new size has to be entered in both places, and in the benchmark's
  // name.
  const int64_t o = 8, v = 24;
  const auto t2 = fill(v * v * o * o, 70), foo = fill(o * o, 71), fvv = fill(v * v, 72), oooo = fill(o * o * o * o, 73),
             vovo = fill(v * o * v * o, 74), vvvv = fill(v * v * v * v, 75);
  // A vector built from a size alone is value-initialised, so g2 starts as zeros just as the
  // arrays elsewhere that spell out 0.0.
  std::vector<double> g2(t2.size());
  for (auto _ : state) {
    qv::sci_H2T2(g2.data(), t2.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), 8, 24);
    benchmark::DoNotOptimize(g2.data());
  }
}
BENCHMARK(sci_H2T2_8_24)->Unit(benchmark::kMillisecond);

// The Fock-only doubles terms at the restricted No, Nv: sci_F2T2 (canonical
// elements) and rci_F2T2.
void F2T2_10_60(benchmark::State& state) {
  // Takes the full Doubles set although the two kernels read just t2 and the two Fock blocks. The
  // unused integrals cost memory and set-up time, not measured time.
  Doubles d;
  for (auto _ : state) {
    // Both kernels write into the same g2 and share one timed pass, so the reported figure is the
    // sum of the spin-orbital and the restricted form. To compare them, they would have to be
    // registered separately.
    qv::sci_F2T2(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), kNo, kNv);
    qv::rci_F2T2(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), 0.5, kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
}
BENCHMARK(F2T2_10_60)->Unit(benchmark::kMillisecond);

void uci_H2T2_4_12(benchmark::State& state) {
  // With equal counts for both spins, the aa, bb and ab blocks all have n2 = 12 * 12 * 4 * 4 =
  // 2,304 elements. That is what allows one array to stand in for several arguments below,
  // including t2, which is passed a fourth time between the vovo and vvvv arguments. Unequal spin
  // counts would need separate arrays, as in uci_H12T12_7_25.
  const int64_t o = 4, v = 12, n2 = v * v * o * o;
  const auto t2 = fill(n2, 76), foo = fill(o * o, 77), fvv = fill(v * v, 78), oooo = fill(o * o * o * o, 79),
             vovo = fill(n2, 80), vvvv = fill(v * v * v * v, 81);
  std::vector<double> aa(n2), bb(n2), ab(n2);
  for (auto _ : state) {
    qv::uci_H2T2(aa.data(), bb.data(), ab.data(), t2.data(), t2.data(), t2.data(), foo.data(), foo.data(), fvv.data(),
                 fvv.data(), oooo.data(), oooo.data(), oooo.data(), vovo.data(), vovo.data(), vovo.data(), vovo.data(),
                 t2.data(), vvvv.data(), vvvv.data(), vvvv.data(), 4, 4, 12, 12);
    benchmark::DoNotOptimize(ab.data());
  }
}
BENCHMARK(uci_H2T2_4_12)->Unit(benchmark::kMillisecond);

void H2T2_matrix_products(benchmark::State& state) {
  // The arena call stands before the loop, so its cost is not timed. The size is a fixed 2^27,
  // independent of kNo and kNv, and has to be looked at again if those grow. The uint64_t operand
  // keeps the shift in 64 bits.
  qv::memm(nullptr, uint64_t{1} << 27, 0);
  Doubles d;
  for (auto _ : state) {
    qv::rci_H2T2_mm(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), d.oooo.data(), d.vovo.data(),
                    d.vvoo.data(), d.vvvv.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
  state.counters["GFLOPS"] = benchmark::Counter(products() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
// No fixed iteration count here, unlike the plain loops: the library repeats the pass until its
// minimum measuring time is reached, so this figure is averaged over as many passes as that takes.
BENCHMARK(H2T2_matrix_products)->Unit(benchmark::kMillisecond);

void mulmm_ring_order(benchmark::State& state) {
  // n = 10 * 60 = 600, so each factor has 360,000 elements, as many as one doubles array. The rate
  // of this bare product is the yardstick for the ring part of the matrix form, which works on
  // matrices of the same order.
  const int n = kNo * kNv;
  const std::vector<double> a = fill(int64_t{n} * n, 8), b = fill(int64_t{n} * n, 9);
  std::vector<double> c(int64_t{n} * n);
  for (auto _ : state) {
    qv::mulmm(a.data(), b.data(), c.data(), n, n, n, 1, 0, -1, 1, 1);
    benchmark::DoNotOptimize(c.data());
  }
  // The leading 2.0 makes the whole product floating point, evaluated from the left, so no integer
  // n * n * n is formed. One pass counts 2 * 600^3 = 4.32e8 operations, or 0.432 in the counter's
  // unit.
  state.counters["GFLOPS"] =
      benchmark::Counter(2.0 * n * n * n * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(mulmm_ring_order)->Unit(benchmark::kMillisecond);

// A pair-symmetric random doubles array, T(a,b,i,j) = T(b,a,j,i).
std::vector<double> pair_symmetric(uint64_t seed) {
  const int64_t v = kNv, o = kNo;
  // The random draws go into r and the symmetric result into a separate t. Adding the mirrored
  // element in place would read entries that were already updated, and the two partners would end
  // up different.
  std::vector<double> r = fill(v * v * o * o, seed), t(r.size());
  // The first index runs fastest, so with a innermost t is written consecutively. Example with v =
  // 60: element (a,b,i,j) = (1,0,0,0) sits at index 1 and becomes r[1] + r[60]; its partner
  // (0,1,0,0) at index 60 becomes r[60] + r[1]. Floating-point addition commutes, so the symmetry
  // holds bit for bit. An element with a = b and i = j is its own partner and comes out as twice
  // its draw.
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          t[a + v * (b + v * (i + o * j))] = r[a + v * (b + v * (i + o * j))] + r[b + v * (a + v * (j + o * i))];
  return t;
}

// The amplitudes and the integrals are both made pair-symmetric before the loop, and the same t2
// is passed for both amplitude arguments. The symmetrisation touches 360,000 elements per array
// and is not timed.
void rci_H2T22_mm_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const auto t2 = pair_symmetric(20), vvoo = pair_symmetric(21);
  std::vector<double> r2(t2.size(), 0.0);
  for (auto _ : state) {
    qv::rci_H2T22_mm(r2.data(), t2.data(), t2.data(), vvoo.data(), 1.0, kNo, kNv);
    benchmark::DoNotOptimize(r2.data());
  }
  const double o = kNo, v = kNv;
  // The 4 is two ladders at 2 operations each and the 12 is six rings at 2 each. At o = 10, v = 60
  // this gives 1.44e8 + 2.592e9 = 2.736e9 operations a pass, so the rings account for about 95
  // percent of the count.
  const double work = 4 * o * o * o * o * v * v + 12 * (o * v) * (o * v) * (o * v);
  state.counters["GFLOPS"] = benchmark::Counter(work * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(rci_H2T22_mm_10_60)->Unit(benchmark::kMillisecond);

// Only t2 is symmetrised here; the singles, Fock and three-index-class integrals are plain draws.
// The largest operand is vvvo with 60^3 * 10 = 2,160,000 elements, about 17 MB, which is built
// before the loop.
void rci_H2T12_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const auto t2 = pair_symmetric(22), t1 = fill(kNv * kNo, 23), fvo = fill(kNv * kNo, 24),
             vooo = fill(int64_t{kNv} * kNo * kNo * kNo, 25), vvvo = fill(int64_t{kNv} * kNv * kNv * kNo, 26);
  std::vector<double> r2(t2.size(), 0.0);
  for (auto _ : state) {
    qv::rci_H2T12(r2.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 1.0, kNo, kNv);
    benchmark::DoNotOptimize(r2.data());
  }
  const double o = kNo, v = kNv;
  // The factor 5 joins the one vvvo contraction and the four rings, which all scale as o^3 v^3;
  // the factor 3 joins the two vooo rings and the one oooo ladder at o^4 v^2. In numbers, 2 * (5 *
  // 2.16e8 + 3 * 3.6e7) = 2.376e9 operations. Lower-order work is left out, so the rate is
  // slightly understated.
  const double work = 2 * (5 * o * o * o * v * v * v + 3 * o * o * o * o * v * v);
  state.counters["GFLOPS"] = benchmark::Counter(work * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(rci_H2T12_10_60)->Unit(benchmark::kMillisecond)->Iterations(1);

// The singles-doubles couplings (H2T1 then H1T2) in spin-orbital, restricted
// and unrestricted storage.
struct SinglesDoubles {
  // o and v come first because the initialisers of the arrays below use them, and members are
  // initialised in declaration order. Being const, they also make the struct non-assignable, so
  // the sizes cannot drift away from the arrays.
  const int64_t o = kNo, v = kNv;
  // The inputs are t1 and the three integral classes plus t2; g1 and g2 start as zeros and take
  // the results. Sizes at 10 and 60: singles 600, doubles 360,000, vooo 60,000 and vvvo 2,160,000
  // elements. Benchmarks that need further vectors add them locally, sized from d.o and d.v.
  std::vector<double> t1 = fill(v * o, 60), t2 = fill(v * v * o * o, 61), fvo = fill(v * o, 62),
                      vooo = fill(v * o * o * o, 63), vvvo = fill(v * v * v * o, 64), g1 = std::vector<double>(v * o),
                      g2 = std::vector<double>(v * v * o * o);
};

// The two kernels are independent of each other: the first reads t1 and writes g2, the second
// reads t2 and writes g1. Their order does not matter, and the reported time is the sum of both
// directions of the coupling.
void sci_H2T1_H1T2_10_60(benchmark::State& state) {
  SinglesDoubles d;
  for (auto _ : state) {
    qv::sci_H2T1(d.g2.data(), d.t1.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), kNo, kNv);
    qv::sci_H1T2(d.g1.data(), d.t2.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g1.data());
  }
}
BENCHMARK(sci_H2T1_H1T2_10_60)->Unit(benchmark::kMillisecond);

// Uses the same struct, seeds and sizes as the spin-orbital version, so the two times can be
// compared directly. The doubles in it are plain draws without pair symmetry, which concerns the
// values and not the array shapes.
void rci_H2T1_H1T2_10_60(benchmark::State& state) {
  SinglesDoubles d;
  for (auto _ : state) {
    qv::rci_H2T1(d.g2.data(), d.t1.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), kNo, kNv);
    qv::rci_H1T2(d.g1.data(), d.t2.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g1.data());
  }
}
BENCHMARK(rci_H2T1_H1T2_10_60)->Unit(benchmark::kMillisecond);

// Alpha and beta blocks of 5 occupied and 30 virtual orbitals each.
void uci_H2T1_H1T2_5_30(benchmark::State& state) {
  // Integer division: an odd kNo or kNv would silently lose one orbital. At the present values o =
  // 5 and v = 30, giving n1 = 150, n2 = 22,500, no3 = 3,750 and nv3 = 135,000 elements.
  const int o = kNo / 2, v = kNv / 2;
  const int64_t n1 = int64_t{v} * o, n2 = n1 * n1, no3 = n1 * o * o, nv3 = n1 * v * v;
  const auto t1 = fill(n1, 65), t2 = fill(n2, 66), fvo = fill(n1, 67), vooo = fill(no3, 68), vvvo = fill(nv3, 69);
  // Five separate result arrays, although the inputs are shared between the spins. Sharing an
  // input costs nothing in correctness of shape, while a shared output would mix the contributions
  // of different blocks.
  std::vector<double> g1a(n1), g1b(n1), g2aa(n2), g2bb(n2), g2ab(n2);
  for (auto _ : state) {
    qv::uci_H2T1(g2aa.data(), g2bb.data(), g2ab.data(), t1.data(), t1.data(), fvo.data(), fvo.data(), vooo.data(),
                 vooo.data(), vooo.data(), vooo.data(), vvvo.data(), vvvo.data(), vvvo.data(), vvvo.data(), o, o, v, v);
    qv::uci_H1T2(g1a.data(), g1b.data(), t2.data(), t2.data(), t2.data(), fvo.data(), fvo.data(), vooo.data(),
                 vooo.data(), vooo.data(), vooo.data(), vvvo.data(), vvvo.data(), vvvo.data(), vvvo.data(), o, o, v, v);
    benchmark::DoNotOptimize(g1a.data());
  }
}
BENCHMARK(uci_H2T1_H1T2_5_30)->Unit(benchmark::kMillisecond);

// The products of singles (sci_H0T11, sci_H1T11, sci_H1T111, one pass each)
// at the same No, Nv.
void sci_H1T11_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 26, 0);
  SinglesDoubles d;
  const auto y1 = fill(d.v * d.o, 82), u1 = fill(d.v * d.o, 83), vvoo = fill(d.v * d.v * d.o * d.o, 84);
  // Declared outside the loop and passed by address, so it keeps its value from one pass to the
  // next. It is handed to DoNotOptimize by itself because it is not part of the g1 buffer.
  double e = 0;
  for (auto _ : state) {
    // Three products in one timed pass. The first gives a number, the other two both write g1; the
    // pass is dominated by whichever of them is slowest, and the figure does not tell them apart.
    qv::sci_H0T11(&e, d.t1.data(), y1.data(), vvoo.data(), 0.5, kNo, kNv);
    qv::sci_H1T11(d.g1.data(), d.t1.data(), y1.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), 0.5, kNo, kNv);
    qv::sci_H1T111(d.g1.data(), d.t1.data(), y1.data(), u1.data(), vvoo.data(), 0.5, kNo, kNv);
    benchmark::DoNotOptimize(d.g1.data());
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(sci_H1T11_10_60)->Unit(benchmark::kMillisecond);

// The singles projection of H T1 T2 and its transposes (sci_, rci_ H1T12 then
// H12T1) at the same No, Nv.
void H1T12_H12T1_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 26, 0);
  SinglesDoubles d;
  // z1 is used by the two H12T1 calls alone. Seeds 85 and 86 differ from the 60 to 64 of
  // SinglesDoubles, so neither new array repeats one of the struct's.
  const auto z1 = fill(d.v * d.o, 85), vvoo = fill(d.v * d.v * d.o * d.o, 86);
  for (auto _ : state) {
    // All four calls write g1, and the last two also g2. The spin-orbital and restricted forms run
    // alternately on identical inputs, and the single time covers both of them.
    qv::sci_H1T12(d.g1.data(), d.t1.data(), d.t2.data(), vvoo.data(), 0.5, kNo, kNv);
    qv::rci_H1T12(d.g1.data(), d.t1.data(), d.t2.data(), vvoo.data(), 0.5, kNo, kNv);
    qv::sci_H12T1(d.g1.data(), d.g2.data(), d.t1.data(), d.t2.data(), z1.data(), vvoo.data(), 0.5, kNo, kNv);
    qv::rci_H12T1(d.g1.data(), d.g2.data(), d.t1.data(), d.t2.data(), z1.data(), vvoo.data(), 0.5, kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
}
BENCHMARK(H1T12_H12T1_10_60)->Unit(benchmark::kMillisecond);

// The overlap products of a singles-doubles vector with T1 T2 (sci_, rci_
// S12T12, both halves) at the same No, Nv.
void S12T12_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 26, 0);
  SinglesDoubles d;
  // x1 and x2 form the left-hand singles-doubles vector, d.t1 and d.t2 the right-hand factors.
  // They are given the same lengths, 600 and 360,000, but other seeds, so the overlap is not that
  // of a vector with itself.
  const auto x1 = fill(d.v * d.o, 87), x2 = fill(d.v * d.v * d.o * d.o, 88);
  for (auto _ : state) {
    qv::sci_S12T12(d.g1.data(), d.g2.data(), x1.data(), x2.data(), d.t1.data(), d.t2.data(), kNo, kNv);
    qv::rci_S12T12(d.g1.data(), d.g2.data(), x1.data(), x2.data(), d.t1.data(), d.t2.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
}
BENCHMARK(S12T12_10_60)->Unit(benchmark::kMillisecond);

// The doubles term cubic in the singles (sci_H2T111) at the same No, Nv.
void sci_H2T111_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  SinglesDoubles d;
  const auto u1 = fill(d.v * d.o, 89);
  for (auto _ : state) {
    // The result goes to the doubles array g2, and u1 and d.t1 are the two different singles
    // vectors. The scale 0.5 follows the last integral and precedes the counts.
    qv::sci_H2T111(d.g2.data(), u1.data(), d.t1.data(), d.fvo.data(), d.vooo.data(), d.vvvo.data(), 0.5, kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
}
BENCHMARK(sci_H2T111_10_60)->Unit(benchmark::kMillisecond);

// The cubic-singles terms of the singles equations (sci_, rci_H1111T2) at the same No, Nv.
void H1111T2_10_60(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  SinglesDoubles d;
  const auto u1 = fill(d.v * d.o, 93), x2 = fill(d.v * d.v * d.o * d.o, 94);
  for (auto _ : state) {
    // The scale factor sits between the two orbital counts here, not in front of them as in most
    // of the other calls. Since int and double convert into each other implicitly, a call with 0.5
    // and kNo exchanged could compile quietly and pass 0 as the occupied count, so keep to this
    // order.
    qv::sci_H1111T2(d.g1.data(), d.t1.data(), u1.data(), x2.data(), d.t2.data(), kNo, 0.5, kNv);
    qv::rci_H1111T2(d.g1.data(), d.t1.data(), u1.data(), x2.data(), d.t2.data(), kNo, 0.5, kNv);
    benchmark::DoNotOptimize(d.g1.data());
  }
}
BENCHMARK(H1111T2_10_60)->Unit(benchmark::kMillisecond);

// The terms quadratic in the singles through Rvvoo (sci_H2T112, rci_H112T2c) at No = 8, Nv = 40.
void H2T112_8_40(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  // With 8 and 40 a doubles array has 40 * 40 * 8 * 8 = 102,400 elements and a singles vector 320.
  // The calls below repeat 8 and 40 as literals, which must be changed together with these.
  const int64_t o = 8, v = 40;
  const auto u1 = fill(v * o, 95), v1 = fill(v * o, 96), t2 = fill(v * v * o * o, 97), r = fill(v * v * o * o, 98);
  std::vector<double> g1(v * o), g2(v * v * o * o);
  for (auto _ : state) {
    // Both kernels write g2, the restricted one g1 as well, and the time is their sum. The
    // restricted call takes one singles vector, the spin-orbital call two.
    qv::sci_H2T112(g2.data(), u1.data(), v1.data(), t2.data(), r.data(), 0.5, 8, 40);
    qv::rci_H112T2c(g1.data(), g2.data(), u1.data(), t2.data(), r.data(), 0.5, 8, 40);
    benchmark::DoNotOptimize(g2.data());
  }
}
BENCHMARK(H2T112_8_40)->Unit(benchmark::kMillisecond);

// The explicit products (sci_T12, rci_T12, sci_S21T3, sci_S12T3, rci_S12T3,
// one pass each) at No = Nv = 8 spin orbitals.
void explicit_products_8(benchmark::State& state) {
  const int n = 8;
  // The powers are built from one 64-bit factor and then from each other, so none is formed as
  // int: n2 = 64, n4 = 4,096, n6 = 262,144. Equal occupied and virtual counts let one length serve
  // each excitation level, whatever the order of its indices.
  const int64_t n2 = int64_t{n} * n, n4 = n2 * n2, n6 = n4 * n2;
  const auto u1 = fill(n2, 90), x2 = fill(n4, 91), x3 = fill(n6, 92);
  std::vector<double> r1(n2), r2(n4), r3(n6);
  for (auto _ : state) {
    // The first two calls fill the triples buffer r3; the next three contract the fixed random x3,
    // not r3. The calls do not depend on each other's results, and the time is the sum over all
    // five.
    qv::sci_T12(r3.data(), u1.data(), x2.data(), 0.5, n, n);
    qv::rci_T12(r3.data(), u1.data(), x2.data(), 0.5, n, n);
    qv::sci_S21T3(r2.data(), u1.data(), x3.data(), 0.5, n, n);
    qv::sci_S12T3(r1.data(), x2.data(), x3.data(), 0.5, n, n);
    qv::rci_S12T3(r1.data(), x2.data(), x3.data(), 0.5, n, n);
    benchmark::DoNotOptimize(r1.data());
  }
}
BENCHMARK(explicit_products_8)->Unit(benchmark::kMillisecond);

// Raise this with care, since the quadruples arrays grow as its eighth power. At 8 such an array
// has 8^8 = 16,777,216 doubles, or 128 MiB; at 10 it would already be 800 MB, and
// sci_H22T22_8_explicit holds two of them at once.
constexpr int kSo = 8;  // spin orbitals of each class

// Builds the binomial coefficient step by step: after step q the value is itself the binomial of n
// over q + 1, so for whole n each division comes out exact. For n = 10, k = 3 it runs 10, 45, 120,
// and for n = 8, k = 4 it runs 8, 28, 56, 70. A whole n smaller than k reaches the factor zero and
// gives 0; k = 0 gives 1.
double choose(double n, int k) {
  double c = 1;
  for (int q = 0; q < k; ++q) c = c * (n - q) / (q + 1);
  return c;
}

void sci_H3T2_8(benchmark::State& state) {
  const int n = kSo;
  // Because both orbital classes have 8 members, vooo and vvvo have the same length n^4 = 4,096 as
  // t2. The Fock block is 64 elements, small enough for plain int arithmetic.
  const auto t2 = fill(int64_t{n} * n * n * n, 10), fvo = fill(n * n, 11), vooo = fill(int64_t{n} * n * n * n, 12),
             vvvo = fill(int64_t{n} * n * n * n, 13);
  std::vector<double> g3(int64_t{n} * n * n * n * n * n, 0.0);
  for (auto _ : state) {
    qv::sci_H3T2(g3.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), n, n);
    benchmark::DoNotOptimize(g3.data());
  }
  // Canonical elements (with repeats) times 9 (1 + 2 n) products.
  const double work = choose(n + 2, 3) * choose(n + 2, 3) * 9 * (1 + 2 * n) * 2;
  // For n = 8 the count is 120 * 120 canonical elements times 9 * 17 products times 2, that is
  // 4,406,400 operations a pass. The value enters scaled by 1e-9, so it is about 0.0044 before the
  // library forms the rate.
  state.counters["GFLOPS"] = benchmark::Counter(work * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(sci_H3T2_8)->Unit(benchmark::kMillisecond);

void sci_H4T4_8(benchmark::State& state) {
  const int n = kSo;
  // The 64-bit factor comes first so that the whole chain is 64-bit. t4 and r4 each have this
  // length, which makes 256 MiB for the pair, all of it allocated and written before the timing
  // starts.
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  const auto t4 = fill(n8, 14), foo = fill(n * n, 15), fvv = fill(n * n, 16), oooo = fill(int64_t{n} * n * n * n, 17),
             vovo = fill(int64_t{n} * n * n * n, 18), vvvv = fill(int64_t{n} * n * n * n, 19);
  std::vector<double> r4(n8, 0.0);
  for (auto _ : state) {
    qv::sci_H4T4(r4.data(), t4.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), n, n);
    benchmark::DoNotOptimize(r4.data());
  }
  // Counts strictly increasing index sets, 70 for each class, unlike the triples count above that
  // admits repeats. The bracket at n = 8 is 64 + 768 + 1,024 = 1,856 products an element, so a
  // pass is 4,900 * 1,856 * 2 = 18,188,800 operations.
  const double work = choose(n, 4) * choose(n, 4) * (8.0 * n + 6.0 * n * n * 2 + 16.0 * n * n) * 2;
  state.counters["GFLOPS"] = benchmark::Counter(work * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(sci_H4T4_8)->Unit(benchmark::kMillisecond);

// The terms bilinear in a singles-doubles vector and a doubles vector
// (sci_H12T2, rci_H12T2) at No = 8, Nv = 24.
template <void (*Kernel)(double*, double*, const double*, const double*, const double*, const double*, double,
                         const double*, const double*, int, int)>
void h12t2_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  // ov = 192 is the length of a singles vector, and the other sizes are written as multiples of
  // it: doubles 36,864, vooo 12,288, vvvo 110,592. Starting from a 64-bit value keeps the later
  // products 64-bit although no and nv are int.
  const int64_t ov = int64_t{no} * nv;
  const auto x1 = fill(ov, 60), x2 = fill(ov * ov, 61), y2 = fill(ov * ov, 62), fvo = fill(ov, 63),
             vooo = fill(ov * no * no, 64), vvvo = fill(ov * nv * nv, 65);
  std::vector<double> r1(ov, 0.0), r2(ov * ov, 0.0);
  for (auto _ : state) {
    // Kernel is a template argument, so each registered kernel gets its own benchmark function and
    // one body serves all three. The factor 0.5 stands between two pointers in the signature; a
    // double does not convert to a pointer, so a misplaced argument fails to compile instead of
    // running with wrong data.
    Kernel(r1.data(), r2.data(), x1.data(), x2.data(), y2.data(), fvo.data(), 0.5, vooo.data(), vvvo.data(), no,
           nv);
    benchmark::DoNotOptimize(r2.data());
  }
}
// Name replaces the default label, which would be the text of the template expression. The chosen
// names are what --benchmark_filter matches, so the filter H12T2 selects all three forms together.
BENCHMARK(h12t2_8_24<qv::sci_H12T2>)->Name("sci_H12T2_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(h12t2_8_24<qv::rci_H12T2>)->Name("rci_H12T2_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(h12t2_8_24<qv::rci_H12T2_mm>)->Name("rci_H12T2_mm_8_24")->Unit(benchmark::kMillisecond);

// The second-order CIS matrix (sci_H_CIS2) at No = 6, Nv = 18 spin orbitals,
// on Fock blocks whose diagonals keep the denominators away from zero.
void sci_H_CIS2_6_18(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 6, nv = 18;
  // The matrix has one row more than there are singles: n = 6 * 18 + 1 = 109. It is held as a
  // packed triangle of 109 * 110 / 2 = 5,995 elements, which is the length given to h below.
  const int64_t ov = int64_t{no} * nv, n = ov + 1;
  auto foo = fill(int64_t{no} * no, 70), fvv = fill(int64_t{nv} * nv, 71);
  // Lowers each occupied diagonal by 2, and the next line raises each virtual one by 2, so every
  // virtual minus occupied difference grows by 4. This is why foo and fvv are not const while the
  // remaining inputs are. The index i + no * i steps along the diagonal.
  for (int i = 0; i < no; ++i) foo[i + no * i] -= 2;
  for (int a = 0; a < nv; ++a) fvv[a + nv * a] += 2;
  const auto fvo = fill(ov, 72), vooo = fill(ov * no * no, 73), vovo = fill(ov * ov, 74), vvoo = fill(ov * ov, 75),
             vvvo = fill(ov * nv * nv, 76);
  std::vector<double> h(n * (n + 1) / 2, 0.0);
  for (auto _ : state) {
    qv::sci_H_CIS2(h.data(), foo.data(), fvo.data(), fvv.data(), vooo.data(), vovo.data(), vvoo.data(), vvvo.data(),
                   no, nv);
    benchmark::DoNotOptimize(h.data());
  }
}
BENCHMARK(sci_H_CIS2_6_18)->Unit(benchmark::kMillisecond);

// The CIS matrices (sci_H11, rci_H11 both flags, rci_fH11, rci_H11vo) at No = 20,
// Nv = 60 and the unrestricted one (uci_H11) at 10 + 10 occupied, 30 + 30 virtual.
void cis_matrices_20_60(benchmark::State& state) {
  const int no = 20, nv = 60;
  // At 20 and 60 these are ov = 1,200, lo = 210 and lv = 1,830, the last two being packed
  // triangles of the occupied and the virtual block.
  const int64_t ov = int64_t{no} * nv, lo = no * (no + 1) / 2, lv = nv * (nv + 1) / 2;
  const auto foo = fill(int64_t{no} * no, 60), fvv = fill(int64_t{nv} * nv, 61), vovo = fill(ov * ov, 62),
             vvoo = fill(ov * ov, 63);
  // The unrestricted matrix runs at half of each count per spin, 10 and 30, so that both spins
  // together have the orbitals of the other calls. hov = 300 is the singles length of one spin.
  const int ho = no / 2, hv = nv / 2;
  const int64_t hov = int64_t{ho} * hv;
  // h is a packed triangle over the 1,200 singles, 720,600 elements. g has one entry for each
  // element of the two packed orbital blocks, 210 + 1,830 = 2,040, and m is a packed triangle over
  // those, 2,081,820 elements.
  std::vector<double> h(ov * (ov + 1) / 2), g(lo + lv), m((lo + lv) * (lo + lv + 1) / 2);
  double f = 0;
  for (auto _ : state) {
    qv::sci_H11(h.data(), foo.data(), fvv.data(), vovo.data(), no, nv);
    // The same call appears twice with the last flag 0 and then 1, so both variants are in the
    // measured time. The results go to the same h, which is used as scratch by the first four
    // calls.
    qv::rci_H11(h.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv, 0);
    qv::rci_H11(h.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv, 1);
    // The half-size call is given the front parts of the full-size arrays. The second vovo block
    // starts hov * hov = 90,000 elements in, well inside the 1,440,000 available, so the two
    // blocks of that size do not overlap.
    qv::uci_H11(h.data(), foo.data(), foo.data(), fvv.data(), fvv.data(), vovo.data(), vovo.data() + hov * hov,
                vvoo.data(), ho, ho, hv, hv);
    qv::rci_fH11(&f, foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv);
    qv::rci_H11vo(&f, g.data(), m.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv);
    benchmark::DoNotOptimize(h.data());
    benchmark::DoNotOptimize(m.data());
  }
}
BENCHMARK(cis_matrices_20_60)->Unit(benchmark::kMillisecond);

// The unrestricted triples update (uci_T3) at 4 occupied and 12 virtual
// orbitals of each spin.
void uci_T3_4_12(benchmark::State& state) {
  const int no = 4, nv = 12;
  // (4 * 12)^3 = 110,592 elements for each of the four spin blocks. They are equal in length
  // because both spins have the same counts, and so a single source array g can serve for all
  // four, while the four results stay separate.
  const int64_t t = int64_t{no} * nv * no * nv * no * nv;
  const auto g = fill(t, 80), foo = fill(int64_t{no} * no, 81), fvv = fill(int64_t{nv} * nv, 82);
  std::vector<double> aaa(t, 0.0), bbb(t, 0.0), aab(t, 0.0), abb(t, 0.0);
  for (auto _ : state) {
    qv::uci_T3(aaa.data(), bbb.data(), aab.data(), abb.data(), g.data(), g.data(), g.data(), g.data(), foo.data(),
               foo.data(), fvv.data(), fvv.data(), 9.5, no, no, nv, nv);
    benchmark::DoNotOptimize(aaa.data());
  }
}
BENCHMARK(uci_T3_4_12)->Unit(benchmark::kMillisecond);

// The unrestricted doubles projection of H T1 T2 (uci_H2T12) at 5 + 5
// occupied, 15 + 15 virtual orbitals.
void uci_H2T12_5_15(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 5, nv = 15;
  const int64_t ov = int64_t{no} * nv;
  std::vector<std::vector<double>> in;
  // The sizes must follow the argument order of the call below: in[0] and in[1] are singles of 75
  // elements, in[2] to in[4] doubles of 5,625, and in[5] and in[6] again 75. The two lines after
  // it append four arrays of 1,875 (in[7] to in[10]) and four of 16,875 (in[11] to in[14]).
  // Inserting an array shifts every later index in the call.
  for (int k = 0; k < 7; ++k) in.push_back(fill(k < 2 ? ov : k < 5 ? ov * ov : ov, 70 + k));
  for (int k = 0; k < 4; ++k) in.push_back(fill(ov * no * no, 80 + k));
  for (int k = 0; k < 4; ++k) in.push_back(fill(ov * nv * nv, 90 + k));
  std::vector<double> yaa(ov * ov, 0.0), ybb(ov * ov, 0.0), yab(ov * ov, 0.0);
  for (auto _ : state) {
    qv::uci_H2T12(yaa.data(), ybb.data(), yab.data(), in[0].data(), in[1].data(), in[2].data(), in[3].data(),
                  in[4].data(), in[5].data(), in[6].data(), in[7].data(), in[8].data(), in[9].data(), in[10].data(),
                  in[11].data(), in[12].data(), in[13].data(), in[14].data(), 0.5, no, no, nv, nv);
    benchmark::DoNotOptimize(yab.data());
  }
}
BENCHMARK(uci_H2T12_5_15)->Unit(benchmark::kMillisecond);

void sci_H2T12_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const int64_t ov = int64_t{no} * nv;
  // Same orbital counts as the other 8 and 24 benchmarks: singles 192, doubles 36,864, vooo
  // 12,288, vvvo 110,592 elements. The kernel has a single doubles result, so the unrestricted
  // version's three spin blocks collapse into y2 here.
  const auto t1 = fill(ov, 150), t2 = fill(ov * ov, 151), fvo = fill(ov, 152), vooo = fill(ov * no * no, 153),
             vvvo = fill(ov * nv * nv, 154);
  std::vector<double> y2(ov * ov, 0.0);
  for (auto _ : state) {
    qv::sci_H2T12(y2.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(y2.data());
  }
}
BENCHMARK(sci_H2T12_8_24)->Unit(benchmark::kMillisecond);


// The quadratic doubles term in its loop forms (sci_, rci_H2T22 at No = 8,
// Nv = 24; uci_H2T22 at 5 + 5 occupied, 15 + 15 virtual orbitals).
template <void (*Kernel)(double*, const double*, const double*, const double*, double, int, int)>
void h2t22_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  // All four arrays are doubles of 8 * 24 * 8 * 24 = 36,864 elements, so this body fits kernels
  // that are quadratic in the doubles and take one integral class.
  const int64_t n = int64_t{no} * nv * no * nv;
  const auto x2 = fill(n, 100), y2 = fill(n, 101), v2 = fill(n, 102);
  std::vector<double> r2(n, 0.0);
  for (auto _ : state) {
    Kernel(r2.data(), x2.data(), y2.data(), v2.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(r2.data());
  }
}
// The signature demanded here is the same as that of h2t1111_8_24, so the compiler would accept a
// quartic singles kernel too. The two bodies differ in what they pass: doubles for x and y here,
// singles vectors there. Register a kernel with the body whose array lengths it expects.
BENCHMARK(h2t22_8_24<qv::sci_H2T22>)->Name("sci_H2T22_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(h2t22_8_24<qv::rci_H2T22>)->Name("rci_H2T22_8_24")->Unit(benchmark::kMillisecond);

void uci_H2T22_5_15(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 5, nv = 15;
  const int64_t n = int64_t{no} * nv * no * nv;
  std::vector<std::vector<double>> in;
  // Nine arrays of one length, 75 * 75 = 5,625, so only their order in the call matters. The first
  // three go in before the factor 0.5 and the other six after it.
  for (int k = 0; k < 9; ++k) in.push_back(fill(n, 110 + k));
  std::vector<double> raa(n, 0.0), rbb(n, 0.0), rab(n, 0.0);
  for (auto _ : state) {
    qv::uci_H2T22(raa.data(), rbb.data(), rab.data(), in[0].data(), in[1].data(), in[2].data(), 0.5, in[3].data(),
                  in[4].data(), in[5].data(), in[6].data(), in[7].data(), in[8].data(), no, no, nv, nv);
    benchmark::DoNotOptimize(rab.data());
  }
}
BENCHMARK(uci_H2T22_5_15)->Unit(benchmark::kMillisecond);

// The quartic singles term (sci_, rci_H2T1111 at No = 8, Nv = 24; uci_H2T1111
// at 5 + 5 occupied, 15 + 15 virtual orbitals).
template <void (*Kernel)(double*, const double*, const double*, const double*, double, int, int)>
void h2t1111_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const int64_t ov = int64_t{no} * nv;
  // x1 and y1 are singles of 192 elements and v2 holds doubles of 36,864. This difference in
  // length is what sets the body apart from h2t22_8_24.
  const auto x1 = fill(ov, 120), y1 = fill(ov, 121), v2 = fill(ov * ov, 122);
  std::vector<double> r2(ov * ov, 0.0);
  for (auto _ : state) {
    Kernel(r2.data(), x1.data(), y1.data(), v2.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(r2.data());
  }
}
BENCHMARK(h2t1111_8_24<qv::sci_H2T1111>)->Name("sci_H2T1111_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(h2t1111_8_24<qv::rci_H2T1111>)->Name("rci_H2T1111_8_24")->Unit(benchmark::kMillisecond);

void uci_H2T1111_5_15(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 5, nv = 15;
  const int64_t ov = int64_t{no} * nv;
  // Each spin has its own singles vectors and each pair of spins its own integral block, seven
  // arrays with seven seeds. In the call the factor 0.5 sits between ya and yb; it cannot slip
  // into a pointer's place without a compile error.
  const auto xa = fill(ov, 130), xb = fill(ov, 131), ya = fill(ov, 132), yb = fill(ov, 133), vaa = fill(ov * ov, 134),
             vbb = fill(ov * ov, 135), vab = fill(ov * ov, 136);
  std::vector<double> raa(ov * ov, 0.0), rbb(ov * ov, 0.0), rab(ov * ov, 0.0);
  for (auto _ : state) {
    qv::uci_H2T1111(raa.data(), rbb.data(), rab.data(), xa.data(), xb.data(), ya.data(), 0.5, yb.data(), vaa.data(),
                    vbb.data(), vab.data(), no, no, nv, nv);
    benchmark::DoNotOptimize(rab.data());
  }
}
BENCHMARK(uci_H2T1111_5_15)->Unit(benchmark::kMillisecond);

// The density contributions with T1 T2 (sci_, rci_D1T12 and D2T12) at
// No = 8, Nv = 24.
template <void (*Kernel)(const double*, const double*, const double*, double*, double, int, int)>
void d1t12_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const int64_t ov = int64_t{no} * nv;
  const auto z1 = fill(ov, 140), t1 = fill(ov, 141), t2 = fill(ov * ov, 142);
  // Unlike most kernels here, these take the inputs first and the result last among the arrays.
  // The const in the template's signature shows it: p is the fourth pointer and the first that may
  // be written.
  std::vector<double> p(ov * ov, 0.0);
  for (auto _ : state) {
    Kernel(z1.data(), t1.data(), t2.data(), p.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(d1t12_8_24<qv::sci_D1T12>)->Name("sci_D1T12_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(d1t12_8_24<qv::rci_D1T12>)->Name("rci_D1T12_8_24")->Unit(benchmark::kMillisecond);

template <void (*Kernel)(const double*, const double*, const double*, double*, double*, double*, double, int, int)>
void d2t12_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const int64_t ov = int64_t{no} * nv;
  const auto z2 = fill(ov * ov, 143), t1 = fill(ov, 144), t2 = fill(ov * ov, 145);
  // Three results of different shape: 192, 12,288 and 110,592 elements. They follow the three
  // const inputs in the signature, and as all are double*, exchanging two of them would compile
  // and send the largest block into a smaller buffer.
  std::vector<double> dvo(ov, 0.0), pvooo(ov * no * no, 0.0), pvvvo(ov * nv * nv, 0.0);
  for (auto _ : state) {
    Kernel(z2.data(), t1.data(), t2.data(), dvo.data(), pvooo.data(), pvvvo.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(pvvvo.data());
  }
}
BENCHMARK(d2t12_8_24<qv::sci_D2T12>)->Name("sci_D2T12_8_24")->Unit(benchmark::kMillisecond);
BENCHMARK(d2t12_8_24<qv::rci_D2T12>)->Name("rci_D2T12_8_24")->Unit(benchmark::kMillisecond);

// The other couplings of the quadruples and the MP4 quadruples energy: the
// doubles and triples into quadruples and the quadruples into triples at
// No = Nv = 8, the energy (every tuple, its element formed afresh) at 6.
void sci_H4T2_8(benchmark::State& state) {
  const int n = kSo;
  // 8^8 = 16,777,216. The vector below is filled with zeros before the loop starts, so its 128 MiB
  // are already written once and the first-touch cost of that memory is not part of the first
  // timed pass.
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  const auto t2 = fill(int64_t{n} * n * n * n, 20), vvoo = fill(int64_t{n} * n * n * n, 21);
  std::vector<double> r4(n8, 0.0);
  for (auto _ : state) {
    qv::sci_H4T2(r4.data(), t2.data(), vvoo.data(), n, n);
    benchmark::DoNotOptimize(r4.data());
  }
}
BENCHMARK(sci_H4T2_8)->Unit(benchmark::kMillisecond);

void sci_H4T3_8(benchmark::State& state) {
  const int n = kSo;
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  // The inputs are small beside the result: t3 has 262,144 elements, the integrals 4,096 each, and
  // r4 16,777,216. The pass is thus governed by the elements written, not by the data read.
  const auto t3 = fill(int64_t{n} * n * n * n * n * n, 22), fvo = fill(n * n, 23),
             vooo = fill(int64_t{n} * n * n * n, 24), vvvo = fill(int64_t{n} * n * n * n, 25);
  std::vector<double> r4(n8, 0.0);
  for (auto _ : state) {
    qv::sci_H4T3(r4.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), n, n);
    benchmark::DoNotOptimize(r4.data());
  }
}
BENCHMARK(sci_H4T3_8)->Unit(benchmark::kMillisecond);

void sci_H3T4_8(benchmark::State& state) {
  const int n = kSo;
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  // The reverse of the case above: the large quadruples array is the input and the result has
  // 262,144 elements. t4 is filled with draws over its full length before the loop.
  const auto t4 = fill(n8, 26), fvo = fill(n * n, 27), vooo = fill(int64_t{n} * n * n * n, 28),
             vvvo = fill(int64_t{n} * n * n * n, 29);
  std::vector<double> r3(int64_t{n} * n * n * n * n * n, 0.0);
  for (auto _ : state) {
    qv::sci_H3T4(r3.data(), t4.data(), fvo.data(), vooo.data(), vvvo.data(), n, n);
    benchmark::DoNotOptimize(r3.data());
  }
}
BENCHMARK(sci_H3T4_8)->Unit(benchmark::kMillisecond);

void sci_E4_6(benchmark::State& state) {
  // A local size in place of kSo. The energy needs no quadruples array in this benchmark, just
  // doubles of 6^4 = 1,296 elements and two Fock blocks of 36, with one number coming back through
  // a pointer.
  const int n = 6;
  const auto t2 = fill(int64_t{n} * n * n * n, 30), vvoo = fill(int64_t{n} * n * n * n, 31), foo = fill(n * n, 32),
             fvv = fill(n * n, 33);
  double e = 0;
  for (auto _ : state) {
    qv::sci_E4(t2.data(), vvoo.data(), foo.data(), fvv.data(), &e, n, n);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(sci_E4_6)->Unit(benchmark::kMillisecond);

// The explicit quadruples of T2 T2 and T1 T3 at No = Nv = 8.
void sci_T22_8(benchmark::State& state) {
  const int n = kSo;
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  // Two different doubles arrays, so the product is timed for unlike factors and not for the
  // special case of a square.
  const auto x2 = fill(int64_t{n} * n * n * n, 34), y2 = fill(int64_t{n} * n * n * n, 35);
  std::vector<double> t4(n8, 0.0);
  for (auto _ : state) {
    qv::sci_T22(t4.data(), x2.data(), y2.data(), 0.5, n, n);
    benchmark::DoNotOptimize(t4.data());
  }
}
BENCHMARK(sci_T22_8)->Unit(benchmark::kMillisecond);

void sci_T1T3_8(benchmark::State& state) {
  const int n = kSo;
  const int64_t n8 = int64_t{n} * n * n * n * n * n * n * n;
  // The factors are a singles vector of 64 elements and a triples array of 262,144, giving the
  // same 8^8 result as the product of two doubles above; the two benchmarks can be read side by
  // side.
  const auto x1 = fill(int64_t{n} * n, 36), x3 = fill(int64_t{n} * n * n * n * n * n, 37);
  std::vector<double> t4(n8, 0.0);
  for (auto _ : state) {
    qv::sci_T1T3(t4.data(), x1.data(), x3.data(), 0.5, n, n);
    benchmark::DoNotOptimize(t4.data());
  }
}
BENCHMARK(sci_T1T3_8)->Unit(benchmark::kMillisecond);

void sci_H3T23_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int n = kSo;
  // Seeds may repeat those of other benchmarks without harm, since each function owns its arrays;
  // what matters is that t2, t3 and vvoo differ within this one.
  const auto t2 = fill(int64_t{n} * n * n * n, 30), t3 = fill(int64_t{n} * n * n * n * n * n, 31),
             vvoo = fill(int64_t{n} * n * n * n, 32);
  std::vector<double> r3(t3.size(), 0.0);
  for (auto _ : state) {
    qv::sci_H3T23(r3.data(), t2.data(), t3.data(), vvoo.data(), n, n);
    benchmark::DoNotOptimize(r3.data());
  }
}
BENCHMARK(sci_H3T23_8)->Unit(benchmark::kMillisecond);

void sci_H3T22_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int n = kSo;
  const auto x2 = fill(int64_t{n} * n * n * n, 33), y2 = fill(int64_t{n} * n * n * n, 34),
             fvo = fill(int64_t{n} * n, 35), vooo = fill(int64_t{n} * n * n * n, 36),
             vvvo = fill(int64_t{n} * n * n * n, 37);
  std::vector<double> r3(int64_t{n} * n * n * n * n * n, 0.0);
  for (auto _ : state) {
    qv::sci_H3T22(r3.data(), x2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, n, n);
    benchmark::DoNotOptimize(r3.data());
  }
}
BENCHMARK(sci_H3T22_8)->Unit(benchmark::kMillisecond);

void sci_H3T13_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int n = kSo;
  const auto x1 = fill(int64_t{n} * n, 38), x3 = fill(int64_t{n} * n * n * n * n * n, 39),
             fvo = fill(int64_t{n} * n, 40), vooo = fill(int64_t{n} * n * n * n, 41),
             vvvo = fill(int64_t{n} * n * n * n, 42);
  std::vector<double> r3(x3.size(), 0.0);
  for (auto _ : state) {
    qv::sci_H3T13(r3.data(), x1.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, n, n);
    benchmark::DoNotOptimize(r3.data());
  }
}
BENCHMARK(sci_H3T13_8)->Unit(benchmark::kMillisecond);

void sci_H2T13_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int n = kSo;
  // v is the integral array here, not a count. With equal orbital classes its length n^4 = 4,096
  // is also that of a doubles array, which is why r2 can be sized from it.
  const auto x1 = fill(int64_t{n} * n, 43), t3 = fill(int64_t{n} * n * n * n * n * n, 44),
             v = fill(int64_t{n} * n * n * n, 45);
  std::vector<double> r2(v.size(), 0.0);
  for (auto _ : state) {
    qv::sci_H2T13(r2.data(), x1.data(), t3.data(), v.data(), 0.5, n, n);
    benchmark::DoNotOptimize(r2.data());
  }
}
BENCHMARK(sci_H2T13_8)->Unit(benchmark::kMillisecond);

// Shared operands of the factorised and the explicit quadruples routes. Both routes draw them with
// the same seeds, so their times refer to the same problem. This struct relies on equal occupied
// and virtual counts: the four-index arrays all take the one length 8^4 = 4,096.
struct Quadruples {
  const int n = kSo;
  // l2 must be declared first, because the arrays after it call l2.size() in their initialisers
  // and members are initialised in declaration order. r2 is the zeroed result, the other arrays
  // are inputs.
  std::vector<double> l2 = fill(int64_t{kSo} * kSo * kSo * kSo, 40), x2 = fill(l2.size(), 41),
                      y2 = fill(l2.size(), 42), foo = fill(kSo * kSo, 43), fvv = fill(kSo * kSo, 44),
                      oooo = fill(l2.size(), 45), vovo = fill(l2.size(), 46), vvvv = fill(l2.size(), 47),
                      r2 = std::vector<double>(l2.size(), 0.0);
};

void sci_S22T22_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  Quadruples q;
  // Contracts l2 with the product of x2 and y2 without holding a quadruples array in this
  // function: the buffers passed have 4,096 elements each, against 16,777,216 for the explicit
  // route below.
  for (auto _ : state) {
    qv::sci_S22T22(q.r2.data(), q.l2.data(), q.x2.data(), q.y2.data(), 0.5, q.n, q.n);
    benchmark::DoNotOptimize(q.r2.data());
  }
}
BENCHMARK(sci_S22T22_8)->Unit(benchmark::kMillisecond);

void sci_H22T3_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  Quadruples q;
  // Adds the triples factor, 262,144 elements, and the integrals that Quadruples lacks. Seeds 48
  // to 51 continue the struct's 40 to 47, so no two operands here are equal.
  const auto x3 = fill(int64_t{q.n} * q.n * q.n * q.n * q.n * q.n, 48), fvo = fill(int64_t{q.n} * q.n, 49),
             vooo = fill(q.l2.size(), 50), vvvo = fill(q.l2.size(), 51);
  for (auto _ : state) {
    qv::sci_H22T3(q.r2.data(), q.l2.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, q.n, q.n);
    benchmark::DoNotOptimize(q.r2.data());
  }
}
BENCHMARK(sci_H22T3_8)->Unit(benchmark::kMillisecond);

void sci_S22T22_8_explicit(benchmark::State& state) {
  Quadruples q;
  const int64_t n8 = int64_t{q.n} * q.n * q.n * q.n * q.n * q.n * q.n * q.n;
  std::vector<double> q4(n8);
  for (auto _ : state) {
    // The clear is inside the timed loop and its 128 MiB count towards the explicit route. Each
    // pass thus starts from an empty q4, whatever an earlier pass left behind, and the product
    // formed is the same however many passes run.
    std::fill(q4.begin(), q4.end(), 0.0);
    qv::sci_T22(q4.data(), q.x2.data(), q.y2.data(), 0.5, q.n, q.n);
    // The factor 0.5 has gone in with sci_T22, so this contraction gets 1.0. With 0.5 in both
    // places the explicit route would carry 0.25 and no longer match the factorised call.
    qv::sci_S22T4(q.r2.data(), q.l2.data(), q4.data(), 1.0, q.n, q.n);
    benchmark::DoNotOptimize(q.r2.data());
  }
}
BENCHMARK(sci_S22T22_8_explicit)->Unit(benchmark::kMillisecond)->Iterations(1);

void sci_H22T22_8(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  Quadruples q;
  for (auto _ : state) {
    // One call covers what the explicit version does in three. The factor 0.5 is passed between
    // the Fock blocks and the oooo integrals, whereas sci_S22T22 takes it after the amplitudes.
    qv::sci_H22T22(q.r2.data(), q.l2.data(), q.x2.data(), q.y2.data(), q.foo.data(), q.fvv.data(), 0.5,
                   q.oooo.data(), q.vovo.data(), q.vvvv.data(), q.n, q.n);
    benchmark::DoNotOptimize(q.r2.data());
  }
}
BENCHMARK(sci_H22T22_8)->Unit(benchmark::kMillisecond);

void sci_H22T22_8_explicit(benchmark::State& state) {
  Quadruples q;
  const int64_t n8 = int64_t{q.n} * q.n * q.n * q.n * q.n * q.n * q.n * q.n;
  // Two quadruples arrays at once, 256 MiB in all: q4 holds the product of the doubles and h4 the
  // Hamiltonian applied to it. They have to be distinct, since the second is formed while the
  // first is read.
  std::vector<double> q4(n8), h4(n8);
  for (auto _ : state) {
    std::fill(q4.begin(), q4.end(), 0.0);
    std::fill(h4.begin(), h4.end(), 0.0);
    // The three calls form a chain and their order is fixed: q4 comes from x2 and y2, h4 from q4,
    // and the final contraction reads h4. The scale enters in the first step alone. Both buffers
    // are cleared ahead of the chain in each pass, and these clears are timed too.
    qv::sci_T22(q4.data(), q.x2.data(), q.y2.data(), 0.5, q.n, q.n);
    qv::sci_H4T4(h4.data(), q4.data(), q.foo.data(), q.fvv.data(), q.oooo.data(), q.vovo.data(), q.vvvv.data(), q.n,
                 q.n);
    qv::sci_S22T4(q.r2.data(), q.l2.data(), h4.data(), 1.0, q.n, q.n);
    benchmark::DoNotOptimize(q.r2.data());
  }
}
BENCHMARK(sci_H22T22_8_explicit)->Unit(benchmark::kMillisecond)->Iterations(1);

void sci_G32TA_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const auto t2 = fill(int64_t{nv} * nv * no * no, 50), vooo = fill(int64_t{nv} * no * no * no, 51),
             vvvo = fill(int64_t{nv} * nv * nv * no, 52);
  // The two results have the shapes of the two integral classes, 12,288 and 110,592 elements, and
  // take their lengths from vooo and vvvo so that they follow a change of no or nv.
  std::vector<double> go(vooo.size(), 0.0), gv(vvvo.size(), 0.0);
  for (auto _ : state) {
    qv::sci_G32TA(go.data(), gv.data(), t2.data(), vooo.data(), vvvo.data(), no, nv);
    benchmark::DoNotOptimize(go.data());
  }
}
BENCHMARK(sci_G32TA_8_24)->Unit(benchmark::kMillisecond);

void sci_F33TA_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = 8, nv = 24;
  const auto t2 = fill(int64_t{nv} * nv * no * no, 53), xo = fill(int64_t{nv} * no * no * no, 54),
             xv = fill(int64_t{nv} * nv * nv * no, 55), foo = fill(int64_t{no} * no, 56),
             fvv = fill(int64_t{nv} * nv, 57);
  std::vector<double> yo(xo.size(), 0.0), yv(xv.size(), 0.0);
  for (auto _ : state) {
    // Results first, then the source terms xo and xv in the same shapes. They are separate arrays,
    // so the coupling reads unchanged sources in each pass.
    qv::sci_F33TA(yo.data(), yv.data(), xo.data(), xv.data(), t2.data(), foo.data(), fvv.data(), no, nv);
    benchmark::DoNotOptimize(yo.data());
  }
}
BENCHMARK(sci_F33TA_8_24)->Unit(benchmark::kMillisecond);

void sci_T3G3_8(benchmark::State& state) {
  const int n = kSo;
  const auto t2 = fill(int64_t{n} * n * n * n, 58), ao = fill(int64_t{n} * n * n * n, 59),
             av = fill(int64_t{n} * n * n * n, 60);
  // go and gv are sized from ao and av, and g2 from t2, all 4,096 elements here because both
  // classes have 8 orbitals. The triples array is the large one with 262,144.
  std::vector<double> t3(int64_t{n} * n * n * n * n * n, 0.0), go(ao.size()), gv(av.size()), g2(t2.size());
  for (auto _ : state) {
    // t3 is the first argument of all four calls: the two T3 calls fill it, then it is handed to
    // the two G3 calls, so the order within a pass matters. g2 is shared by the G3 calls, while go
    // and gv each belong to one of them. The time is the sum of the four.
    qv::sci_T3vooo(t3.data(), t2.data(), ao.data(), n, n);
    qv::sci_T3vvvo(t3.data(), t2.data(), av.data(), n, n);
    qv::sci_G3vooo(t3.data(), g2.data(), go.data(), t2.data(), ao.data(), n, n);
    qv::sci_G3vvvo(t3.data(), g2.data(), gv.data(), t2.data(), av.data(), n, n);
    benchmark::DoNotOptimize(gv.data());
  }
}
BENCHMARK(sci_T3G3_8)->Unit(benchmark::kMillisecond);

// The inputs of the Hamiltonian overlaps, one seeded array per argument.
std::vector<std::vector<double>> overlap_inputs(const std::vector<int64_t>& sizes) {
  std::vector<std::vector<double>> v;
  // Element k of the result has length sizes[k] and seed 60 + k, so the list given by a caller
  // must be in the kernel's argument order. Arrays that a kernel writes to come from here too and
  // therefore start with random values, not zeros. Two benchmarks with the same list of sizes get
  // identical data.
  for (size_t k = 0; k < sizes.size(); ++k) v.push_back(fill(sizes[k], 60 + k));
  return v;
}

void sci_H12T12_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int64_t o = 8, v = 24, vo = v * o;
  // Eleven arrays: three singles-doubles pairs of 192 and 36,864 elements, then Fock blocks of 64
  // and 576, and integrals of 4,096, 36,864 and 331,776. The call passes a[0] to a[10] in just
  // this order.
  auto a = overlap_inputs({vo, vo * vo, vo, vo * vo, vo, vo * vo, o * o, v * v, o * o * o * o, vo * vo, v * v * v * v});
  for (auto _ : state) {
    qv::sci_H12T12(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                   a[7].data(), a[8].data(), a[9].data(), a[10].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(sci_H12T12_8_24)->Unit(benchmark::kMillisecond);

void rci_H12T12_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int64_t o = 8, v = 24, vo = v * o;
  auto a = overlap_inputs(
      {vo, vo * vo, vo, vo * vo, vo, vo * vo, o * o, v * v, o * o * o * o, vo * vo, vo * vo, v * v * v * v});
  // One array more than the spin-orbital version: a second integral block of vo * vo elements
  // before the virtual one, which moves the v^4 block from a[10] to a[11].
  for (auto _ : state) {
    qv::rci_H12T12(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                   a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(rci_H12T12_8_24)->Unit(benchmark::kMillisecond);

void uci_H12T12_7_25(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  // Unequal spin counts on purpose of shape: blocks aa, bb and ab have 2,304, 1,521 and 1,872
  // elements, so an exchanged argument no longer has a matching length. The 7 and 25 in the name
  // are the sums 4 + 3 and 12 + 13.
  const int64_t oa = 4, ob = 3, va = 12, vb = 13;
  const int64_t a1 = va * oa, b1 = vb * ob;
  auto a = overlap_inputs({a1, b1, a1 * a1, b1 * b1, a1 * b1, a1, b1, a1 * a1, b1 * b1, a1 * b1, a1, b1, a1 * a1,
                           b1 * b1, a1 * b1, oa * oa, ob * ob, va * va, vb * vb, oa * oa * oa * oa, ob * ob * ob * ob,
                           oa * ob * oa * ob, a1 * a1, b1 * b1, va * ob * va * ob, vb * oa * vb * oa, a1 * b1,
                           va * va * va * va, vb * vb * vb * vb, va * vb * va * vb});
  // Gathers raw pointers to the 30 arrays to keep the call readable. The loop below has to bind by
  // reference; with a copy, each pointer would refer to a vector destroyed at the end of its
  // iteration. a is complete at this point and does not change afterwards, so the pointers stay
  // valid.
  std::vector<double*> p;
  for (auto& x : a) p.push_back(x.data());
  for (auto _ : state) {
    qv::uci_H12T12(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14],
                   p[15], p[16], p[17], p[18], p[19], p[20], p[21], p[22], p[23], p[24], p[25], p[26], p[27], p[28],
                   p[29], oa, ob, va, vb);
    benchmark::DoNotOptimize(p[0]);
  }
}
BENCHMARK(uci_H12T12_7_25)->Unit(benchmark::kMillisecond);

void sci_H3T1_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  // vo = 128, so the triples array has 128^3 = 2,097,152 doubles, 16 MiB, against 128 and 16,384
  // elements for the two inputs.
  auto a = overlap_inputs({vo * vo * vo, vo, vo * vo});
  for (auto _ : state) {
    qv::sci_H3T1(a[0].data(), a[1].data(), a[2].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(sci_H3T1_8_16)->Unit(benchmark::kMillisecond);

void uci_H3T1_4_8(benchmark::State& state) {
  const int64_t o = 4, v = 8, vo = v * o;
  // Four triples blocks of 32^3 = 32,768 elements, one for each spin case, then two singles
  // vectors and three blocks of 1,024. The equal spin counts make the blocks of each level equal
  // in length.
  auto a = overlap_inputs({vo * vo * vo, vo * vo * vo, vo * vo * vo, vo * vo * vo, vo, vo, vo * vo, vo * vo, vo * vo});
  for (auto _ : state) {
    qv::uci_H3T1(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                 a[7].data(), a[8].data(), o, o, v, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(uci_H3T1_4_8)->Unit(benchmark::kMillisecond);

void rci_H1T3_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  // The opposite direction to the singles-into-triples benchmarks: the triples of 2,097,152
  // elements are read and a vector of 128 is the result.
  auto a = overlap_inputs({vo, vo * vo * vo, vo * vo});
  for (auto _ : state) {
    qv::rci_H1T3(a[0].data(), a[1].data(), a[2].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(rci_H1T3_8_16)->Unit(benchmark::kMillisecond);

void uci_H3T2_4_8(benchmark::State& state) {
  const int64_t o = 4, v = 8, vo = v * o;
  // Seventeen arrays in argument order: four triples, three doubles, two singles-shaped Fock
  // blocks, then four blocks of 512 elements and four of 2,048 for the two integral classes.
  auto a = overlap_inputs({vo * vo * vo, vo * vo * vo, vo * vo * vo, vo * vo * vo, vo * vo, vo * vo, vo * vo, vo, vo,
                           vo * o * o, vo * o * o, vo * o * o, vo * o * o, vo * v * v, vo * v * v, vo * v * v,
                           vo * v * v});
  for (auto _ : state) {
    qv::uci_H3T2(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                 a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), a[12].data(), a[13].data(),
                 a[14].data(), a[15].data(), a[16].data(), o, o, v, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(uci_H3T2_4_8)->Unit(benchmark::kMillisecond);

void uci_H2T3_4_8(benchmark::State& state) {
  const int64_t o = 4, v = 8, vo = v * o;
  // Mirrors uci_H3T2 with the roles exchanged: the three doubles blocks lead the list and the four
  // triples blocks follow, while the ten Fock and integral arrays keep their places a[7] to a[16].
  auto a = overlap_inputs({vo * vo, vo * vo, vo * vo, vo * vo * vo, vo * vo * vo, vo * vo * vo, vo * vo * vo, vo, vo,
                           vo * o * o, vo * o * o, vo * o * o, vo * o * o, vo * v * v, vo * v * v, vo * v * v,
                           vo * v * v});
  for (auto _ : state) {
    qv::uci_H2T3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                 a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), a[12].data(), a[13].data(),
                 a[14].data(), a[15].data(), a[16].data(), o, o, v, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(uci_H2T3_4_8)->Unit(benchmark::kMillisecond);

void rci_H3T2_H2T3_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  auto a = overlap_inputs({vo * vo * vo, vo * vo, vo, vo * o * o, vo * v * v, vo * vo});
  for (auto _ : state) {
    qv::rci_H3T2(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), o, v);
    // Takes as input the triples array a[0] that the call before it has just been given as its
    // result, so the two form a round trip from doubles a[1] through triples to doubles a[5]. Fock
    // and integral arrays are shared, and the time is for both directions together.
    qv::rci_H2T3(a[5].data(), a[0].data(), a[2].data(), a[3].data(), a[4].data(), o, v);
    benchmark::DoNotOptimize(a[5].data());
  }
}
BENCHMARK(rci_H3T2_H2T3_8_16)->Unit(benchmark::kMillisecond);

void sci_H3T2_H2T3_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  // The same sizes in the same order as in the restricted round trip, hence the same data from
  // overlap_inputs. The two benchmarks differ in the kernels alone.
  auto a = overlap_inputs({vo * vo * vo, vo * vo, vo, vo * o * o, vo * v * v, vo * vo});
  for (auto _ : state) {
    qv::sci_H3T2(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), o, v);
    qv::sci_H2T3(a[5].data(), a[0].data(), a[2].data(), a[3].data(), a[4].data(), o, v);
    benchmark::DoNotOptimize(a[5].data());
  }
}
BENCHMARK(sci_H3T2_H2T3_8_16)->Unit(benchmark::kMillisecond);

void sci_H3T3_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  auto a = overlap_inputs({vo * vo * vo, vo * vo * vo, o * o, v * v, o * o * o * o, vo * vo, v * v * v * v});
  for (auto _ : state) {
    qv::sci_H3T3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(sci_H3T3_8_16)->Unit(benchmark::kMillisecond);

void rci_H3T3_6_12(benchmark::State& state) {
  const int64_t o = 6, v = 12, vo = v * o;
  auto a = overlap_inputs({vo * vo * vo, vo * vo * vo, o * o, v * v, o * o * o * o, vo * vo, vo * vo, v * v * v * v});
  for (auto _ : state) {
    qv::rci_H3T3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                 a[7].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(rci_H3T3_6_12)->Unit(benchmark::kMillisecond);

void uci_H3T3_4_8(benchmark::State& state) {
  const int64_t o = 4, v = 8, vo = v * o, t3 = vo * vo * vo;
  // Twenty-three arrays: eight triples blocks of 32,768 elements, four Fock blocks, three of o^4 =
  // 256, five of vo * vo = 1,024 and three of v^4 = 4,096. The call must list a[0] to a[22]
  // without a gap; since equal spins make many lengths agree, a swap would not show as an overrun.
  auto a = overlap_inputs({t3, t3, t3, t3, t3, t3, t3, t3, o * o, o * o, v * v, v * v, o * o * o * o, o * o * o * o,
                           o * o * o * o, vo * vo, vo * vo, vo * vo, vo * vo, vo * vo, v * v * v * v, v * v * v * v,
                           v * v * v * v});
  for (auto _ : state) {
    qv::uci_H3T3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                 a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), a[12].data(), a[13].data(),
                 a[14].data(), a[15].data(), a[16].data(), a[17].data(), a[18].data(), a[19].data(), a[20].data(),
                 a[21].data(), a[22].data(), o, o, v, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(uci_H3T3_4_8)->Unit(benchmark::kMillisecond);

void sci_H2T4_6(benchmark::State& state) {
  const int64_t o = 6, v = 6, vo = v * o;
  // With vo = 36 the quadruples input has 36^4 = 1,679,616 elements, about 13 MB, while the result
  // and the integrals have 1,296 each.
  auto a = overlap_inputs({vo * vo, vo * vo * vo * vo, vo * vo});
  for (auto _ : state) {
    qv::sci_H2T4(a[0].data(), a[1].data(), a[2].data(), o, v);
    benchmark::DoNotOptimize(a[0].data());
  }
}
BENCHMARK(sci_H2T4_6)->Unit(benchmark::kMillisecond);

void sci_E3_8_16(benchmark::State& state) {
  const int64_t o = 8, v = 16, vo = v * o;
  // No array of vo^3 elements is passed, so the caller holds just doubles-sized inputs and the two
  // three-to-one integral classes. The energy returns through the pointer that follows the eight
  // arrays.
  auto a = overlap_inputs({vo, vo * vo, vo, o * o, v * v, vo * vo, vo * o * o, vo * v * v});
  double e = 0;
  for (auto _ : state) {
    qv::sci_E3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
               a[7].data(), &e, o, v);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(sci_E3_8_16)->Unit(benchmark::kMillisecond);

void rci_E3_8_24(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 24, 0);
  const int64_t o = 8, v = 24, vo = v * o;
  // The same list of eight shapes as for sci_E3, now at 24 virtual orbitals. A stored triples
  // array would take 192^3 = 7,077,888 elements here; the largest array passed is vvvo with
  // 110,592.
  auto a = overlap_inputs({vo, vo * vo, vo, o * o, v * v, vo * vo, vo * o * o, vo * v * v});
  double e = 0;
  for (auto _ : state) {
    qv::rci_E3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
               a[7].data(), &e, o, v);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(rci_E3_8_24)->Unit(benchmark::kMillisecond);

void uci_E3_4_8(benchmark::State& state) {
  const int64_t o = 4, v = 8, vo = v * o;
  // Twenty-two arrays, a[0] to a[21]: singles and doubles by spin, the Fock blocks, three
  // doubles-shaped integral blocks and four each of the vooo and vvvo shapes. The energy pointer
  // comes after them and before the four counts.
  auto a = overlap_inputs({vo, vo, vo * vo, vo * vo, vo * vo, vo, vo, o * o, o * o, v * v, v * v, vo * vo, vo * vo,
                           vo * vo, vo * o * o, vo * o * o, vo * o * o, vo * o * o, vo * v * v, vo * v * v,
                           vo * v * v, vo * v * v});
  double e = 0;
  for (auto _ : state) {
    qv::uci_E3(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
               a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), a[12].data(), a[13].data(),
               a[14].data(), a[15].data(), a[16].data(), a[17].data(), a[18].data(), a[19].data(), a[20].data(),
               a[21].data(), &e, o, o, v, v);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(uci_E3_4_8)->Unit(benchmark::kMillisecond);

// The CCSDT triples terms at the spin orbitals of water 6-31G with a frozen core.
constexpr int kCcsdtNo = 8, kCcsdtNv = 16;

// Read-only operands common to all terms and routes. o, v and vo stand first because the array
// initialisers use them. Every benchmark builds the full set, including arrays its term does not
// touch; the largest is t3 with 128^3 = 2,097,152 elements. The fixed seeds give each route the
// same numbers.
struct CcsdtBlocks {
  const int64_t o = kCcsdtNo, v = kCcsdtNv, vo = v * o;
  const std::vector<double> t1 = fill(vo, 60), t2 = fill(vo * vo, 61), t3 = fill(vo * vo * vo, 62),
                            foo = fill(o * o, 63), fvv = fill(v * v, 64), fvo = fill(vo, 65),
                            oooo = fill(o * o * o * o, 66), vooo = fill(vo * o * o, 67), vvoo = fill(vo * vo, 68),
                            vovo = fill(vo * vo, 69), vvvo = fill(vo * v * v, 70), vvvv = fill(v * v * v * v, 71);
};

// Selects the case in ccsdt_term. A new term needs an enumerator, a case with both forms of the
// kernel, and one registration per route.
enum class CcsdtTerm { H3T3, H3T22, H3T13, H3T23, H2T3, H2T13, H2T22, H1T3, T12, H3T2 };

// The routes: the generated loops, the products over the whole arrays, and
// the products over the spin blocks of the closed shell (alpha spin orbitals
// first, 4 + 4 occupied, 8 + 8 virtual; timing only, on the same blocks).
enum class CcsdtRoute { loops, whole, spin_blocks };

// Term and route are template parameters, so the switch and the loops flag are constants within
// each instantiation and the choice of kernel adds nothing measurable to a pass. All
// instantiations share the same set-up, including the arena call, which keeps the routes
// comparable.
template <CcsdtTerm term, CcsdtRoute route>
void ccsdt_term(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const CcsdtBlocks b;
  const int o = kCcsdtNo, v = kCcsdtNv;
  const bool loops = route == CcsdtRoute::loops;
  // Spin blocks means 4 of the 8 occupied and 8 of the 16 virtual orbitals in the first spin; the
  // other routes pass a default-constructed split. The loop kernels take no split, so the value is
  // unused there.
  const qv::SpinSplit spins = route == CcsdtRoute::spin_blocks ? qv::SpinSplit{o / 2, v / 2} : qv::SpinSplit{};
  const qv::Copies copies = qv::Copies::written;
  // Both result buffers exist for every term, and each case writes one of them: r3 for the terms
  // into triples, r2 for those into doubles or singles.
  std::vector<double> r3(b.t3.size(), 0.0), r2(b.t2.size(), 0.0);
  for (auto _ : state) {
    switch (term) {
      case CcsdtTerm::H3T3:
        if (loops)
          qv::sci_H3T3(r3.data(), b.t3.data(), b.foo.data(), b.fvv.data(), b.oooo.data(), b.vovo.data(),
                       b.vvvv.data(), o, v);
        else
          qv::sci_H3T3_mm(r3.data(), b.t3.data(), b.foo.data(), b.fvv.data(), b.oooo.data(), b.vovo.data(),
                          b.vvvv.data(), o, v, copies, spins);
        break;
      // Passes t2 for both factors with the scale 0.5. The other terms use 1.0 where they take a
      // scale. Both forms of a term must get the same scale and operands, otherwise their times
      // would belong to different problems.
      case CcsdtTerm::H3T22:
        if (loops)
          qv::sci_H3T22(r3.data(), b.t2.data(), b.t2.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), 0.5, o, v);
        else
          qv::sci_H3T22_mm(r3.data(), b.t2.data(), b.t2.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), 0.5, o,
                           v, copies, spins);
        break;
      case CcsdtTerm::H3T13:
        if (loops)
          qv::sci_H3T13(r3.data(), b.t1.data(), b.t3.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), 1.0, o, v);
        else
          qv::sci_H3T13_mm(r3.data(), b.t1.data(), b.t3.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), 1.0, o,
                           v, copies, spins);
        break;
      case CcsdtTerm::H3T23:
        if (loops)
          qv::sci_H3T23(r3.data(), b.t2.data(), b.t3.data(), b.vvoo.data(), o, v);
        else
          qv::sci_H3T23_mm(r3.data(), b.t2.data(), b.t3.data(), b.vvoo.data(), o, v, copies, spins);
        break;
      // The product forms with a doubles result take the spin split but not the copies argument,
      // which goes to the forms that write triples.
      case CcsdtTerm::H2T3:
        if (loops)
          qv::sci_H2T3(r2.data(), b.t3.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), o, v);
        else
          qv::sci_H2T3_mm(r2.data(), b.t3.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), o, v, spins);
        break;
      case CcsdtTerm::H2T13:
        if (loops)
          qv::sci_H2T13(r2.data(), b.t1.data(), b.t3.data(), b.vvoo.data(), 1.0, o, v);
        else
          qv::sci_H2T13_mm(r2.data(), b.t1.data(), b.t3.data(), b.vvoo.data(), 1.0, o, v, spins);
        break;
      // The product form takes neither copies nor a spin split, so the spin-block route would time
      // exactly the same call as the whole route. That is why just two routes are registered for
      // this term.
      case CcsdtTerm::H2T22:
        if (loops)
          qv::sci_H2T22(r2.data(), b.t2.data(), b.t2.data(), b.vvoo.data(), 1.0, o, v);
        else
          qv::sci_H2T22_mm(r2.data(), b.t2.data(), b.t2.data(), b.vvoo.data(), 1.0, o, v);
        break;
      // A singles result of vo = 128 elements goes to the front of r2, which has 16,384, so no
      // third buffer is needed.
      case CcsdtTerm::H1T3:
        if (loops)
          qv::sci_H1T3(r2.data(), b.t3.data(), b.vvoo.data(), o, v);
        else
          qv::sci_H1T3_mm(r2.data(), b.t3.data(), b.vvoo.data(), o, v, spins);
        break;
      case CcsdtTerm::T12:
        if (loops)
          qv::sci_T12(r3.data(), b.t1.data(), b.t2.data(), 1.0, o, v);
        else
          qv::sci_T12_spread(r3.data(), b.t1.data(), b.t2.data(), 1.0, o, v, copies, spins);
        break;
      case CcsdtTerm::H3T2:
        if (loops)
          qv::sci_H3T2(r3.data(), b.t2.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), o, v);
        else
          qv::sci_H3T2_spread(r3.data(), b.t2.data(), b.fvo.data(), b.vooo.data(), b.vvvo.data(), o, v, copies,
                              spins);
        break;
    }
    // Both buffers are marked as used whatever the term, so a new case needs no change here.
    benchmark::DoNotOptimize(r3.data());
    benchmark::DoNotOptimize(r2.data());
  }
}
// The template argument list contains a comma outside parentheses, which the preprocessor takes as
// a separator between macro arguments. The line therefore relies on BENCHMARK accepting a variable
// number of arguments.
BENCHMARK(ccsdt_term<CcsdtTerm::H3T3, CcsdtRoute::loops>)->Name("sci_H3T3_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T3, CcsdtRoute::whole>)->Name("sci_H3T3_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T3, CcsdtRoute::spin_blocks>)
    ->Name("sci_H3T3_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T22, CcsdtRoute::loops>)->Name("sci_H3T22_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T22, CcsdtRoute::whole>)->Name("sci_H3T22_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T22, CcsdtRoute::spin_blocks>)
    ->Name("sci_H3T22_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T13, CcsdtRoute::loops>)->Name("sci_H3T13_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T13, CcsdtRoute::whole>)->Name("sci_H3T13_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T13, CcsdtRoute::spin_blocks>)
    ->Name("sci_H3T13_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T23, CcsdtRoute::loops>)->Name("sci_H3T23_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T23, CcsdtRoute::whole>)->Name("sci_H3T23_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T23, CcsdtRoute::spin_blocks>)
    ->Name("sci_H3T23_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T3, CcsdtRoute::loops>)->Name("sci_H2T3_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T3, CcsdtRoute::whole>)->Name("sci_H2T3_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T3, CcsdtRoute::spin_blocks>)
    ->Name("sci_H2T3_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T13, CcsdtRoute::loops>)->Name("sci_H2T13_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T13, CcsdtRoute::whole>)->Name("sci_H2T13_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T13, CcsdtRoute::spin_blocks>)
    ->Name("sci_H2T13_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T22, CcsdtRoute::loops>)->Name("sci_H2T22_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H2T22, CcsdtRoute::whole>)->Name("sci_H2T22_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H1T3, CcsdtRoute::loops>)->Name("sci_H1T3_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H1T3, CcsdtRoute::whole>)->Name("sci_H1T3_mm_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H1T3, CcsdtRoute::spin_blocks>)
    ->Name("sci_H1T3_mm_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::T12, CcsdtRoute::loops>)->Name("sci_T12_loops_8_16")->Unit(benchmark::kMillisecond);
// For this term and for H3T2 the second route is the spread form, not an _mm kernel, and the
// registered name says so. The route enumerator is still whole.
BENCHMARK(ccsdt_term<CcsdtTerm::T12, CcsdtRoute::whole>)->Name("sci_T12_spread_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::T12, CcsdtRoute::spin_blocks>)
    ->Name("sci_T12_spread_spin_8_16")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T2, CcsdtRoute::loops>)->Name("sci_H3T2_loops_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T2, CcsdtRoute::whole>)->Name("sci_H3T2_spread_8_16")->Unit(benchmark::kMillisecond);
BENCHMARK(ccsdt_term<CcsdtTerm::H3T2, CcsdtRoute::spin_blocks>)
    ->Name("sci_H3T2_spread_spin_8_16")
    ->Unit(benchmark::kMillisecond);

}  // namespace
