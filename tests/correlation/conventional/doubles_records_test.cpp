// The sliced doubles algebra and the amplitude updates on 1, 2 and 3
// processes: every process fills its own slices from closed-form tensors and
// checks its own results against dense references; sums are checked on the
// master. References: the elementwise definitions over the full tensors,
// the squared norm of the explicit spin-orbital amplitudes for the channel
// weights, and the orbital-energy denominators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/slices.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::doubles_records_test {
namespace {

using Vec = std::vector<double>;
// Element X(a, b, j; i).
using Tensor = std::function<double(int, int, int, int)>;

// Dimensions of one doubles record. A slice holds nva * nvb * noj doubles for one outer index i,
// with a running fastest, then b, then j; nout counts the slices dealt out over the processes.
struct Shape {
  int nva, nvb, noj, nout;
  // Widening the first factor keeps the whole product in 64 bits.
  int64_t slice() const { return int64_t{nva} * nvb * noj; }
};

// A closed form lets every process evaluate any element without communication. The four indices
// carry different coefficients, so exchanged indices or a misplaced slice change the value.
Tensor smooth(double seed) {
  return [seed](int a, int b, int j, int i) {
    return std::sin(seed + 0.7 * a + 1.3 * b + 0.4 * j + 2.1 * i + 0.11 * a * b + 0.05 * j * i);
  };
}

// Writes vectors fs[0], fs[1], ... of a stacked record on every process's own slices.
void write_record(const char* name, const Shape& s, const std::vector<Tensor>& fs) {
  // Each process lays its part out as K vectors of L local slices, so slice pos of vector k starts
  // at byte 8 * (k * L + pos) * S. With L = 3, vector 1 begins at local slice 3.
  const int64_t L = local_slices(s.nout), S = s.slice(), K = static_cast<int64_t>(fs.size());
  disk_alloc(name, 8 * K * L * S);
  Vec x(S);
  // Slices go round robin: with nout = 5 on three processes, process 1 holds g = 1 and 4 at pos 0
  // and 1. With nout = 2, process 2 starts at g = 2 and writes nothing.
  for (int64_t k = 0; k < K; ++k)
    for (int64_t g = Iproc, pos = 0; g < s.nout; g += Nproc, ++pos) {
      for (int j = 0; j < s.noj; ++j)
        for (int b = 0; b < s.nvb; ++b)
          for (int a = 0; a < s.nva; ++a) x[a + s.nva * (b + s.nvb * j)] = fs[k](a, b, j, static_cast<int>(g));
      disk_write(name, 8 * (k * L + pos) * S, x.data(), 8 * S);
    }
}

// Largest difference of every local slice of vector k from want.
double worst(const char* name, const Shape& s, int k, const Tensor& want) {
  // The offsets must match those of write_record. Only local slices are compared, so each process
  // asserts for itself, and one that owns no slice returns 0.
  const int64_t L = local_slices(s.nout), S = s.slice();
  Vec x(S);
  double w = 0.0;
  for (int64_t g = Iproc, pos = 0; g < s.nout; g += Nproc, ++pos) {
    disk_read(name, 8 * (k * L + pos) * S, x.data(), 8 * S);
    for (int j = 0; j < s.noj; ++j)
      for (int b = 0; b < s.nvb; ++b)
        for (int a = 0; a < s.nva; ++a)
          w = std::max(w, std::abs(x[a + s.nva * (b + s.nvb * j)] - want(a, b, j, static_cast<int>(g))));
  }
  return w;
}

// Runs over every outer index, not just the local ones, so the value is already the global sum
// that the master's products are compared with.
double full_sum(const Shape& s, const std::function<double(int, int, int, int)>& f) {
  double t = 0.0;
  for (int i = 0; i < s.nout; ++i)
    for (int j = 0; j < s.noj; ++j)
      for (int b = 0; b < s.nvb; ++b)
        for (int a = 0; a < s.nva; ++a) t += f(a, b, j, i);
  return t;
}

// Each test sets up the arena, then opens the record store; TearDown closes it. The record helpers
// above work only between the two.
class DoublesRecords : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // Master-only energy record: occupied below, virtual above, nc core first.
  static Vec energies(const char* name, int nc, int no, int nv, double shift) {
    // Every process keeps the whole vector to evaluate reference denominators, though only the
    // master stores the record.
    Vec e(nc + no + nv);
    // With nc = 1, no = 3, nv = 4 and no shift, the occupied levels run from -2.0 to -1.1 and the
    // virtual ones from 1.4 to 2.15. Every denominator e_a + e_b - e_j - e_i is then at least 5.0,
    // so no division comes near zero.
    for (int p = 0; p < nc + no + nv; ++p) e[p] = p < nc + no ? -2.0 + 0.3 * p + shift : 0.4 + 0.25 * p + shift;
    if (master) {
      disk_alloc(name, 8 * static_cast<int64_t>(e.size()));
      disk_write(name, 0, e.data(), 8 * static_cast<int64_t>(e.size()));
    }
    return e;
  }
};

TEST_F(DoublesRecords, ScaledSumsOverGarbageTildeAndStackedVectors) {
  // Two slices leave one of three processes with none; five split unevenly over two or three.
  for (const int no : {2, 5}) {
    SCOPED_TRACE(testing::Message() << "no " << no << " on " << Nproc);
    const int nv = 3;
    const Shape s{nv, nv, no, no};
    const Tensor X0 = smooth(0.2), X1 = smooth(1.9), Y = smooth(-0.6);
    write_record("X", s, {X0, X1});
    write_record("Y", s, {Y});
    // Only the master's alpha and beta count: the others pass garbage.
    const double junk = master ? 0.0 : 7.0;
    // The call targets slot 1 of X and forms alpha X + beta times 2 Y(a, b) - Y(b, a), the last
    // argument choosing this tilde form. The other processes pass 7 and 9 in place of 0 and 2, so
    // using them locally would show in their own slices.
    addvvooc("X", "Y", 1, 0, no, nv, 0.0 + junk, 2.0 + junk, 1);
    EXPECT_LT(worst("X", s, 1, [&](int a, int b, int j, int i) { return 2.0 * (2.0 * Y(a, b, j, i) - Y(b, a, j, i)); }),
              1e-14);
    // Exact equality is right here: slot 0 was not the target, and evaluating the closed form
    // again gives the same bits.
    EXPECT_EQ(worst("X", s, 0, X0), 0.0);
    // With the last argument 0, Y enters as it is, without the exchanged term.
    addvvooc("X", "Y", 0, 0, no, nv, 0.5, -1.0, 0);
    EXPECT_LT(worst("X", s, 0, [&](int a, int b, int j, int i) { return 0.5 * X0(a, b, j, i) - Y(a, b, j, i); }),
              1e-14);
    // alpha = beta = 0 clears without reading either record.
    addvvooc("X", "no such record", 0, 0, no, nv, 0.0, 0.0, 1);
    EXPECT_EQ(worst("X", s, 0, [](int, int, int, int) { return 0.0; }), 0.0);
    // Tilde on symmetric sub-matrices adds the matrix itself.
    const Tensor Z = [&](int a, int b, int j, int i) { return Y(a, b, j, i) + Y(b, a, j, i); };
    write_record("Z", s, {Z});
    // Slot 0 was cleared just above, so alpha = 1 leaves only the added term, 2 Z(a, b) - Z(b, a)
    // = Z(a, b).
    addvvooc("X", "Z", 0, 0, no, nv, 1.0, 1.0, 1);
    EXPECT_LT(worst("X", s, 0, Z), 1e-14);
    // The names are freed because the next pass allocates them again with another size.
    disk_free("Z");
    disk_free("Y");
    disk_free("X");
  }
}

TEST_F(DoublesRecords, ChannelProductsMatchTheSpinOrbitalNorm) {
  const int no = 4, nv = 3;
  const Shape s{nv, nv, no, no};
  // Pair-symmetric amplitudes T(a, b, j; i) = T(b, a, i; j), as the methods make them.
  const Tensor f = smooth(0.8);
  const Tensor T = [&](int a, int b, int j, int i) { return f(a, b, j, i) + f(b, a, i, j); };
  const Tensor U = smooth(-1.4);
  // Slot 0 of record T holds U and slot 1 holds T. The first product below is therefore U with
  // itself, and the later one with slots 1 and 1 is T with itself.
  write_record("T", s, {U, T});
  write_record("U", s, {U});
  // Both products are sums of squares here, so a -1 left on the master would reveal a result that
  // was not written.
  double p = -1, q = -1;
  mulvvooc("T", "U", &p, &q, 0, 0, no, nv);
  // The full sum meets each pair a, b and each pair j, i in both orders, so 0.25 counts every
  // distinct combination once.
  const double pw = 0.25 * full_sum(s, [&](int a, int b, int j, int i) {
    return (U(b, a, j, i) - U(a, b, j, i)) * (U(b, a, j, i) - U(a, b, j, i));
  });
  const double qw = full_sum(s, [&](int a, int b, int j, int i) { return U(a, b, j, i) * U(a, b, j, i); });
  if (master) {
    EXPECT_NEAR(p, pw, 1e-12);
    EXPECT_NEAR(q, qw, 1e-12);
  }
  // Spin-orbital amplitudes t(P Q, R S), orbital index 2p + spin, built explicitly.
  const int V = 2 * nv, O = 2 * no;
  // The index splits into orbital and spin: P = 5 is virtual 2 with spin 1.
  auto t = [&](int P, int Q, int R, int S) {
    const int a = P / 2, b = Q / 2, j = R / 2, i = S / 2, sa = P % 2, sb = Q % 2, sj = R % 2, si = S % 2;
    // Comparing the sums of the spins lets an opposite-spin virtual pair couple to occupied spins
    // in either order, while 0, 0 to 1, 1 gives zero.
    if (sa + sb != sj + si) return 0.0;
    if (sa == sb) return T(a, b, j, i) - T(b, a, j, i);
    // Opposite spins: the alpha virtual with its occupied, signs by reordering.
    if (sa == sj) return T(a, b, j, i);
    // Here b shares the spin of j, so the virtuals are exchanged to bring them into the order of
    // T, which costs one sign.
    return -T(b, a, j, i);
  };
  // Only P < Q and R < S are summed, so each antisymmetric amplitude counts once.
  double norm = 0.0;
  for (int P = 0; P < V; ++P)
    for (int Q = P + 1; Q < V; ++Q)
      for (int R = 0; R < O; ++R)
        for (int S = R + 1; S < O; ++S) norm += t(P, Q, R, S) * t(P, Q, R, S);
  mulvvooc("T", "T", &p, &q, 1, 1, no, nv);
  if (master) {
    // p is the norm of one same-spin block. The alpha-alpha and beta-beta blocks are equal, hence
    // the factor 2, and q covers the opposite-spin block once.
    EXPECT_NEAR(2.0 * p + q, norm, 1e-11);
  }
  // Symmetric sub-matrices carry no same-spin part.
  write_record("W", s, {[&](int a, int b, int j, int i) { return f(a, b, j, i) + f(b, a, j, i); }});
  mulvvooc("W", "W", &p, &q, 0, 0, no, nv);
  if (master) {
    EXPECT_NEAR(p, 0.0, 1e-13);
  }
  disk_free("W");
  disk_free("U");
  disk_free("T");
}

TEST_F(DoublesRecords, PairExchangeFillsTheUpperPairs) {
  // With one occupied orbital there is only j = i, and the record must stay unchanged.
  for (const int no : {1, 2, 5}) {
    SCOPED_TRACE(testing::Message() << "no " << no << " on " << Nproc);
    const int nv = 3;
    const Shape s{nv, nv, no, no};
    const Tensor X = smooth(0.3);
    write_record("X", s, {X});
    symvvooc("X", no, nv);
    // Slice i takes its elements with j > i from slice j, which can sit on another process: for no
    // = 2 on two processes, j = 1 of slice 0 comes from process 1. X itself is not pair-symmetric,
    // so a skipped exchange would show.
    EXPECT_LT(worst("X", s, 0, [&](int a, int b, int j, int i) { return j > i ? X(b, a, i, j) : X(a, b, j, i); }),
              1e-15);
    disk_free("X");
  }
}

TEST_F(DoublesRecords, UnrestrictedGroupsCreateAndWeigh) {
  const int noa = 3, nob = 2, nva = 4, nvb = 5;
  // In the shape names p stands for alpha and q for beta. The first letter applies to a and j, the
  // second to b and i, so qp has beta a and j and alpha outer slices.
  const Shape pp{nva, nva, noa, noa}, qp{nvb, nva, nob, noa}, qq{nvb, nvb, nob, nob}, pq{nva, nvb, noa, nob};
  const Tensor A = smooth(0.1), B = smooth(0.5), C = smooth(0.9), D = smooth(1.3);
  write_record("Ypp", pp, {A});
  write_record("Yqp", qp, {B});
  write_record("Yqq", qq, {C});
  write_record("Ypq", pq, {D});
  // Alpha group: the other spin is beta.
  addvvoou("Xpp", "Xqp", "Ypp", "Yqp", nob, noa, 0.0, 3.0, nvb, nva);
  auto times = [](const Tensor& f, double c) { return [=](int a, int b, int j, int i) { return c * f(a, b, j, i); }; };
  // Neither X record was written before the call; with alpha = 0 addvvoou creates them.
  EXPECT_LT(worst("Xpp", pp, 0, times(A, 3.0)), 1e-14);
  EXPECT_LT(worst("Xqp", qp, 0, times(B, 3.0)), 1e-14);
  double p = 0, q = 0;
  mulvvoou("Xpp", "Xqp", "Ypp", "Yqp", &p, &q, nob, noa, nvb, nva);
  auto sq = [](const Tensor& f) { return [=](int a, int b, int j, int i) { return f(a, b, j, i) * f(a, b, j, i); }; };
  if (master) {
    // X is 3 Y, and the weights are 1/4 for pp and 1/2 for qp, giving 0.75 and 1.5. The elements
    // are multiplied as stored, without the antisymmetrizing that mulvvooc applies to its
    // same-spin part.
    EXPECT_NEAR(p, 0.75 * full_sum(pp, sq(A)), 1e-12);
    EXPECT_NEAR(q, 1.5 * full_sum(qp, sq(B)), 1e-12);
  }
  // The first call creates Z = -Y and the second forms 2 Z + Y, which is -Y again. Ignoring either
  // factor in the second call would give another multiple.
  addvvoouI("Zpp", "Zqq", "Zpq", "Ypp", "Yqq", "Ypq", 0.0, -1.0, noa, nob, nva, nvb);
  addvvoouI("Zpp", "Zqq", "Zpq", "Ypp", "Yqq", "Ypq", 2.0, 1.0, noa, nob, nva, nvb);
  EXPECT_LT(worst("Zqq", qq, 0, times(C, -1.0)), 1e-14);
  EXPECT_LT(worst("Zpq", pq, 0, times(D, -1.0)), 1e-14);
  double paa = 0, pbb = 0, pab = 0;
  mulvvoouI("Zpp", "Zqq", "Zpq", "Ypp", "Yqq", "Ypq", &paa, &pbb, &pab, noa, nob, nva, nvb);
  if (master) {
    // The same-spin blocks weigh 1/4 and the mixed block 1; the signs come from Z = -Y.
    EXPECT_NEAR(paa, -0.25 * full_sum(pp, sq(A)), 1e-12);
    EXPECT_NEAR(pbb, -0.25 * full_sum(qq, sq(C)), 1e-12);
    EXPECT_NEAR(pab, -full_sum(pq, sq(D)), 1e-12);
  }
}

// The stacked three-record form of the DIIS histories: a vector written to
// slot 2 of three lands there alone, and the products read the slots named.
TEST_F(DoublesRecords, UnrestrictedStacksTakeTheirSlots) {
  const int noa = 3, nob = 2, nva = 4, nvb = 5;
  const Shape pp{nva, nva, noa, noa}, qq{nvb, nvb, nob, nob}, pq{nva, nvb, noa, nob};
  const Tensor A = smooth(0.2), C = smooth(0.6), D = smooth(1.1), Z = [](int, int, int, int) { return 0.0; };
  write_record("Ypp", pp, {A});
  write_record("Yqq", qq, {C});
  write_record("Ypq", pq, {D});
  setvvoouI("Kpp", "Kqq", "Kpq", noa, nob, nva, nvb, 3);
  // Every slot is cleared first, so the slots not written later have a known value to check.
  for (int k = 0; k < 3; ++k) addvvoouI("Kpp", "Kqq", "Kpq", "Ypp", "Yqq", "Ypq", 0.0, 0.0, noa, nob, nva, nvb, k, 0);
  // The last two arguments are the target slot and the source slot.
  addvvoouI("Kpp", "Kqq", "Kpq", "Ypp", "Yqq", "Ypq", 0.0, 2.0, noa, nob, nva, nvb, 2, 0);
  auto times = [](const Tensor& f, double c) { return [=](int a, int b, int j, int i) { return c * f(a, b, j, i); }; };
  EXPECT_LT(worst("Kpp", pp, 2, times(A, 2.0)), 1e-14);
  EXPECT_LT(worst("Kqq", qq, 2, times(C, 2.0)), 1e-14);
  EXPECT_LT(worst("Kpq", pq, 2, times(D, 2.0)), 1e-14);
  for (int k = 0; k < 2; ++k) {
    EXPECT_LT(worst("Kpp", pp, k, Z), 1e-300);
    EXPECT_LT(worst("Kpq", pq, k, Z), 1e-300);
  }
  // Slot 2 back into a one-vector record, then its products with slot 2.
  addvvoouI("Wpp", "Wqq", "Wpq", "Kpp", "Kqq", "Kpq", 0.0, 0.5, noa, nob, nva, nvb, 0, 2);
  // Slot 2 holds 2 C, so adding half of it to a new record gives C back.
  EXPECT_LT(worst("Wqq", qq, 0, C), 1e-14);
  double paa = 0, pbb = 0, pab = 0;
  mulvvoouI("Kpp", "Kqq", "Kpq", "Wpp", "Wqq", "Wpq", &paa, &pbb, &pab, noa, nob, nva, nvb, 2, 0);
  auto sq = [](const Tensor& f) { return [=](int a, int b, int j, int i) { return f(a, b, j, i) * f(a, b, j, i); }; };
  if (master) {
    // The factor 2 in slot 2 turns the weights 1/4, 1/4 and 1 into 0.5, 0.5 and 2.
    EXPECT_NEAR(paa, 0.5 * full_sum(pp, sq(A)), 1e-12);
    EXPECT_NEAR(pbb, 0.5 * full_sum(qq, sq(C)), 1e-12);
    EXPECT_NEAR(pab, 2.0 * full_sum(pq, sq(D)), 1e-12);
  }
}

TEST_F(DoublesRecords, UpdatesDivideOrMultiplyByTheDenominators) {
  const int nc = 1, no = 3, nv = 4;
  const Shape s{nv, nv, no, no};
  const Vec e = energies("ea", nc, no, nv, 0.0);
  auto delta = [&](int a, int b, int j, int i) { return e[nc + no + a] + e[nc + no + b] - e[nc + j] - e[nc + i]; };
  const Tensor R = smooth(0.4), G = smooth(2.2);
  write_record("R", s, {R});
  write_record("G", s, {G});
  write_record("T", s, {smooth(5.0)});
  // The second pass starts from the finished amplitudes and must give the same values, since alpha
  // = 0 discards what T held.
  for (int twice = 0; twice < 2; ++twice) {
    Tvvooc("T", "R", "ea", nc, no, nv, 0.0, -1.0, -1);
    EXPECT_LT(worst("T", s, 0, [&](int a, int b, int j, int i) { return -R(a, b, j, i) / delta(a, b, j, i); }), 1e-14);
  }
  // Only the added term is divided: T already holds -R / delta, and dividing it again would spoil
  // the sum.
  Tvvooc("T", "G", "ea", nc, no, nv, 1.0, -1.0, -1);
  EXPECT_LT(worst("T", s, 0,
                  [&](int a, int b, int j, int i) { return -(R(a, b, j, i) + G(a, b, j, i)) / delta(a, b, j, i); }),
            1e-14);
  // All three modes multiply the added term by the denominator and leave the old content
  // undivided.
  for (const int mode : {0, 1, 2}) {
    write_record("H", s, {G});
    Tvvooc("H", "R", "ea", nc, no, nv, 1.0, 1.0, mode);
    EXPECT_LT(worst("H", s, 0, [&](int a, int b, int j, int i) { return G(a, b, j, i) + R(a, b, j, i) * delta(a, b, j, i); }),
              1e-13);
    disk_free("H");
  }
}

TEST_F(DoublesRecords, UnrestrictedUpdatesTakeEachOrbitalsSpin) {
  const int nc = 1, noa = 3, nob = 2, nva = 3, nvb = 4;
  // The shift moves every beta level off its alpha counterpart, for instance -1.57 against -1.70
  // for the first active orbital, so a denominator using the wrong spin's energies fails.
  const Vec ea = energies("ea", nc, noa, nva, 0.0), eb = energies("eb", nc, nob, nvb, 0.13);
  auto va = [&](int a) { return ea[nc + noa + a]; };
  auto vb = [&](int a) { return eb[nc + nob + a]; };
  auto oa = [&](int i) { return ea[nc + i]; };
  auto ob = [&](int i) { return eb[nc + i]; };
  const Shape pp{nva, nva, noa, noa}, qp{nvb, nva, nob, noa}, qq{nvb, nvb, nob, nob}, pq{nva, nvb, noa, nob};
  const Tensor A = smooth(0.1), B = smooth(0.5), C = smooth(0.9), D = smooth(1.3);
  write_record("Rpp", pp, {A});
  write_record("Rqp", qp, {B});
  write_record("Rqq", qq, {C});
  write_record("Rpq", pq, {D});
  // This is the alpha outer group, so the beta energies and dimensions come first in each pair.
  Tvvoou("Tpp", "Tqp", "Rpp", "Rqp", "eb", "ea", 0.0, -1.0, nc, nob, noa, nvb, nva, -1);
  EXPECT_LT(worst("Tpp", pp, 0, [&](int a, int b, int j, int i) { return -A(a, b, j, i) / (va(a) + va(b) - oa(j) - oa(i)); }),
            1e-14);
  EXPECT_LT(worst("Tqp", qp, 0, [&](int a, int b, int j, int i) { return -B(a, b, j, i) / (vb(a) + va(b) - ob(j) - oa(i)); }),
            1e-14);
  // Mode 1 multiplies instead of dividing, and here the alpha arguments come first.
  TvvoouI("Spp", "Sqq", "Spq", "Rpp", "Rqq", "Rpq", 0.0, 1.0, "ea", "eb", nc, noa, nob, nva, nvb, 1);
  EXPECT_LT(worst("Sqq", qq, 0, [&](int a, int b, int j, int i) { return C(a, b, j, i) * (vb(a) + vb(b) - ob(j) - ob(i)); }),
            1e-13);
  EXPECT_LT(worst("Spq", pq, 0, [&](int a, int b, int j, int i) { return D(a, b, j, i) * (va(a) + vb(b) - oa(j) - ob(i)); }),
            1e-13);
}

TEST_F(DoublesRecords, DoublesDensityBlocks) {
  const int nc = 2, no = 3, nv = 4, n = nc + no + nv;
  const Shape s{nv, nv, no, no};
  const Tensor f = smooth(0.6), g = smooth(-2.3);
  // Symmetric in a and b for each j, i, so 2 T(a, b) - T(b, a) is T itself.
  const Tensor Tsym = [&](int a, int b, int j, int i) { return f(a, b, j, i) + f(b, a, j, i); };
  struct Case {
    Tensor S, T;
    const char* what;
  };
  for (const Case& c : {Case{Tsym, Tsym, "S = T, symmetric sub-matrices"}, Case{g, f, "general S, T"}}) {
    SCOPED_TRACE(c.what);
    write_record("S", s, {c.S});
    write_record("T", s, {c.T});
    if (master) {
      // D is a packed lower triangle on the master alone: n = 9 gives 45 doubles. It is filled
      // with 9.0 so that elements expected to be zero must really be written.
      disk_alloc("D", 8 * n * (n + 1) / 2);
      const Vec junk(n * (n + 1) / 2, 9.0);
      disk_write("D", 0, junk.data(), 8 * static_cast<int64_t>(junk.size()));
    }
    // All processes take part because S and T are sliced over them, though only the master has D.
    DTvvooc("S", "T", "D", nc, no, nv);
    if (master) {
      Vec D(n * (n + 1) / 2);
      disk_read("D", 0, D.data(), 8 * static_cast<int64_t>(D.size()));
      auto St = [&](int a, int b, int j, int i) { return 2.0 * c.S(a, b, j, i) - c.S(b, a, j, i); };
      double w = 0.0;
      for (int p = 0; p < n; ++p)
        for (int r = 0; r <= p; ++r) {
          double want = 0.0;
          // Since r <= p, testing r >= nc is enough to put both indices in the active occupied
          // block. Core rows and the occupied-virtual block keep want = 0.
          if (p >= nc && p < nc + no && r >= nc) {
            const int j = p - nc, k = r - nc;
            // Averaging both orders of S and T makes the block symmetric in j and k, as packed
            // storage requires even for different S and T.
            for (int i = 0; i < no; ++i)
              for (int b = 0; b < nv; ++b)
                for (int a = 0; a < nv; ++a)
                  want -= 0.5 * (St(a, b, j, i) * c.T(a, b, k, i) + c.T(a, b, j, i) * St(a, b, k, i));
          } else if (p >= nc + no && r >= nc + no) {
            // The virtual block has the opposite sign, and its trace cancels that of the occupied
            // block: both sum St * T over all four indices.
            const int a = p - nc - no, cc = r - nc - no;
            for (int i = 0; i < no; ++i)
              for (int j = 0; j < no; ++j)
                for (int b = 0; b < nv; ++b)
                  want += 0.5 * (St(a, b, j, i) * c.T(cc, b, j, i) + c.T(a, b, j, i) * St(cc, b, j, i));
          }
          w = std::max(w, std::abs(D[p * (p + 1) / 2 + r] - want));
        }
      EXPECT_LT(w, 1e-12);
      // The first letter of the label selects the S = T case, so rewording the labels changes
      // which checks run.
      if (c.what[0] == 'S') {
        // S = T with symmetric sub-matrices: the blocks are -sum T T and +sum T T.
        double w2 = 0.0;
        for (int j = 0; j < no; ++j)
          for (int k = 0; k <= j; ++k) {
            double want = 0.0;
            for (int i = 0; i < no; ++i)
              for (int b = 0; b < nv; ++b)
                for (int a = 0; a < nv; ++a) want -= Tsym(a, b, j, i) * Tsym(a, b, k, i);
            w2 = std::max(w2, std::abs(D[(nc + j) * (nc + j + 1) / 2 + nc + k] - want));
          }
        for (int a = 0; a < nv; ++a)
          for (int cc = 0; cc <= a; ++cc) {
            double want = 0.0;
            for (int i = 0; i < no; ++i)
              for (int j = 0; j < no; ++j)
                for (int b = 0; b < nv; ++b) want += Tsym(a, b, j, i) * Tsym(cc, b, j, i);
            const int p = nc + no + a, r = nc + no + cc;
            w2 = std::max(w2, std::abs(D[p * (p + 1) / 2 + r] - want));
          }
        EXPECT_LT(w2, 1e-12);
      }
      disk_free("D");
    }
    disk_free("T");
    disk_free("S");
  }
}

}  // namespace
}  // namespace qv::doubles_records_test
