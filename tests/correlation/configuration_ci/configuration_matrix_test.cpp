// The Hamiltonian of the configuration lists against an explicit CI over bit
// patterns (tests/correlation/determinant_ci/explicit_ci.hpp, which applies
// a+ a and a+ a+ a a to each pattern and shares nothing with the library):
// the dense matrices of gci_Hnn and gsci_Hnn, the diagonals of gci2_Hn and
// gsci2_Hn, and the element list of gci2_HI, which must hold every element
// that differs in at most two orbitals exactly once (all 36 classes, Nv = 1,
// 2, 3, the f space with room for the pairs of kinds (4, 1) and (4, 2)).
// Run alone and under mpiexec with 2 and 3 processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

// No, Nf and Nv count the o, f and v orbitals, in that order of numbering; Na and Nb are the
// electrons of each spin beyond a filled o. Level 0 admits no holes or particles, 1 and 2 limit
// the excitation, and 4 admits up to two holes and two particles.
struct Space {
  int No, Nf, Na, Nb, Nv, level;
};

struct Lists {
  Ints full, of;
  int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
  ExcitationClass classes[kMaxClasses];
  int nclass = 0;
  // A row of either list holds La ascending alpha orbitals followed by Lb ascending beta orbitals,
  // all numbered from 0 to m - 1.
  int La = 0, Lb = 0, m = 0;
  int64_t nt() const { return NT[nclass]; }
};

Lists make(const Space& s) {
  Lists l;
  // This first pass fills only the offsets and classes. The lists cannot be sized before it, since
  // NT[nclass] and NTo[nclass] give their numbers of rows.
  gci_conf(nullptr, nullptr, nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
  l.La = s.No + s.Na;
  l.Lb = s.No + s.Nb;
  l.m = s.No + s.Nf + s.Nv;
  const int Wn = l.La + l.Lb;
  l.full.assign(std::max<int64_t>(1, int64_t{l.NT[l.nclass]} * Wn), 0);
  l.of.assign(std::max<int64_t>(1, int64_t{l.NTo[l.nclass]} * Wn), 0);
  gci_conf(l.full.data(), l.of.data(), nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv,
           s.level);
  return l;
}

class ConfigurationMatrix : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -512);
  }
  void TearDown() override { disk_close(); }
  template <class T>
  static void put(const char* name, const std::vector<T>& v) {
    disk_alloc(name, int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
  }
  static Vec get(const char* name, int64_t n) {
    Vec v(n);
    if (master) disk_read(name, 0, v.data(), 8 * n);
    return v;
  }
  // Dense packed matrix of gci_Hnn over the full list (master only).
  static Vec dense(const Lists& l, const Vec& h, const Vec& V) {
    // The four records live only inside this function. Callers put h and R again under the same
    // names, so they must be freed before it returns.
    put("h", h);
    put("R", V);
    put("Kn", l.full);
    const int64_t n = l.nt();
    disk_alloc("H", 8 * n * (n + 1) / 2);
    gci_Hnn("H", "h", "R", "Kn", l.m, l.La, l.Lb, static_cast<int>(n));
    Vec H = get("H", n * (n + 1) / 2);
    disk_free("H");
    disk_free("Kn");
    disk_free("R");
    disk_free("h");
    return H;
  }
};

// The explicit CI of the configurations as bit patterns, each with phase +1
// (the ascending product of its alpha, then beta orbitals).
test::ExplicitCi explicit_space(const Ints& list, int64_t n, int W, int La, int m) {
  test::ExplicitCi e{0, 0, m, 0, {}, {}, {}};
  // Row c of the list becomes row c of the explicit CI, so both matrices can be compared element
  // by element. With m = 6, alpha orbital 1 is bit 1 and beta orbital 1 is bit 7. Passing La = W
  // puts all electrons into the alpha half.
  for (int64_t c = 0; c < n; ++c) {
    uint64_t bits = 0;
    for (int i = 0; i < W; ++i) bits |= uint64_t{1} << (list[c * W + i] + (i < La ? 0 : m));
    e.index[bits] = c;
    e.bits.push_back(bits);
    e.phase.push_back(1.0);
  }
  return e;
}

const Space kSpaces[] = {{2, 3, 1, 1, 1, 4}, {2, 3, 1, 1, 2, 4}, {2, 3, 1, 0, 3, 4}, {2, 2, 1, 1, 2, 2},
                         {1, 2, 1, 1, 3, 1}, {0, 3, 2, 1, 2, 4}, {2, 1, 1, 1, 2, 4}, {3, 0, 0, 0, 2, 4}};

TEST_F(ConfigurationMatrix, DenseMatrixIsTheExplicitCi) {
  for (const Space& s : kSpaces) {
    SCOPED_TRACE(testing::Message() << "No=" << s.No << " Nf=" << s.Nf << " Na=" << s.Na << " Nb=" << s.Nb
                                    << " Nv=" << s.Nv << " level=" << s.level);
    const Lists l = make(s);
    Vec h, V;
    test::model_integrals(l.m, 11 + s.Nv, &h, &V);
    const Vec H = dense(l, h, V);
    // The other processes hold only the zeros from get, but they must still take part in dense
    // before they leave.
    if (!master) continue;
    const int64_t n = l.nt();
    const Vec X = test::hamiltonian(explicit_space(l.full, n, l.La + l.Lb, l.La, l.m), h, V);
    double worst = 0;
    // H is packed and X is a full n by n square, hence the two index forms. Only the lower
    // triangle is compared, as H stores nothing else.
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) worst = std::max(worst, std::fabs(H[i * (i + 1) / 2 + j] - X[i * n + j]));
    EXPECT_LT(worst, 1e-13);
  }
}

TEST_F(ConfigurationMatrix, DiagonalIsTheMatrixDiagonal) {
  for (const Space& s : kSpaces) {
    const Lists l = make(s);
    Vec h, V;
    test::model_integrals(l.m, 3, &h, &V);
    const Vec H = dense(l, h, V);
    put("h", h);
    put("R", V);
    put("Ko", l.of);
    const int64_t n = l.nt();
    disk_alloc("d", 8 * n);
    // The diagonal is built from the shorter o+f list, with the particles supplied by the classes,
    // yet d has one element for each row of the full list and in the same order.
    gci2_Hn("d", "h", "R", "Ko", l.NTo, l.classes, l.m, l.La, l.Lb, s.No + s.Nf, l.nclass);
    const Vec d = get("d", n);
    for (const char* name : {"d", "Ko", "R", "h"}) disk_free(name);
    if (!master) continue;
    // The packed position of element (i, i) is i(i + 1)/2 + i = i(i + 3)/2; for i = 3 it is 9.
    for (int64_t i = 0; i < n; ++i) ASSERT_NEAR(d[i], H[i * (i + 3) / 2], 1e-13) << i;
  }
}

// Every element within two differences once, none beyond, the values of the
// dense matrix; the entries of all processes summed.
TEST_F(ConfigurationMatrix, ElementListHoldsEveryConnectedElementOnce) {
  // The last space has level 0 and a single f orbital filled by both spins, so it holds one
  // configuration and its list must be just the diagonal element.
  const Space spaces[] = {{2, 3, 1, 1, 1, 4}, {2, 3, 1, 1, 2, 4}, {2, 3, 1, 1, 3, 4}, {2, 3, 1, 0, 2, 4},
                          {2, 2, 1, 1, 2, 2}, {1, 2, 1, 1, 3, 1}, {2, 1, 1, 1, 3, 4}, {3, 1, 1, 1, 2, 0}};
  for (const Space& s : spaces) {
    SCOPED_TRACE(testing::Message() << "No=" << s.No << " Nf=" << s.Nf << " Na=" << s.Na << " Nb=" << s.Nb
                                    << " Nv=" << s.Nv << " level=" << s.level);
    const Lists l = make(s);
    Vec h, V;
    test::model_integrals(l.m, 5, &h, &V);
    const Vec H = dense(l, h, V);
    put("h", h);
    put("R", V);
    put("Kn", l.full);
    put("Ko", l.of);
    gci2_HI("HI", "h", "R", "Kn", "Ko", l.NT, l.NTo, l.classes, l.m, l.La, l.Lb, s.Nv, l.nclass);
    // The record starts with an 8-byte count, followed by entries of 16 bytes. Every process reads
    // its own part here, not just master, and a part may be empty.
    int64_t count = 0;
    disk_read("HI", 0, &count, 8);
    std::vector<GciElement> entries(count);
    if (count) disk_read("HI", 8, entries.data(), 16 * count);
    const int64_t n = l.nt();
    Vec sum(n * (n + 1) / 2, 0.0), times(n * (n + 1) / 2, 0.0);
    for (const GciElement& x : entries) {
      // Entries lie in the upper triangle, i <= j, so the packed index is taken from j: (1, 3)
      // goes to 6 + 1 = 7, the place of (3, 1) in H.
      ASSERT_TRUE(x.i <= x.j && x.j < n);
      // Columns are dealt out in turn: with 3 processes, column 5 belongs to process 2.
      EXPECT_EQ(x.j % Nproc, Iproc);
      // Adding instead of assigning makes a repeated entry spoil the value as well as the count in
      // times.
      sum[int64_t{x.j} * (x.j + 1) / 2 + x.i] += x.value;
      times[int64_t{x.j} * (x.j + 1) / 2 + x.i] += 1;
    }
    mpi_message(sum.data(), static_cast<int64_t>(sum.size()), kMsgDouble, 0, '+');
    mpi_message(times.data(), static_cast<int64_t>(times.size()), kMsgDouble, 0, '+');
    for (const char* name : {"HI", "Ko", "Kn", "R", "h"}) disk_free(name);
    if (!master) continue;
    const int W = l.La + l.Lb;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i <= j; ++i) {
        // Only the numbers of differences are used; the second comparison may overwrite the
        // orbitals and sign of the first.
        int32_t pa[16], pb[16];
        int ka = 0, kb = 0, sg = 0;
        cicmp(&l.full[i * W], &l.full[j * W], pa, pb, &ka, &sg, l.La);
        cicmp(&l.full[i * W + l.La], &l.full[j * W + l.La], pa, pb, &kb, &sg, l.Lb);
        const int64_t at = j * (j + 1) / 2 + i;
        // One alpha and one beta difference make 2, so the element must be listed even if its
        // value is 0. Two alpha and one beta make 3: it must be absent, and the next check then
        // requires H to vanish there.
        ASSERT_EQ(times[at], ka + kb <= 2 ? 1.0 : 0.0) << i << " " << j;
        ASSERT_NEAR(sum[at], H[at], 1e-13);
      }
  }
}

// Spin-orbital integrals of a restricted set: spin orbital 2p + s.
void spin_orbital(const Vec& h, const Vec& V, int m, Vec* hs, Vec* Vs) {
  const int ms = 2 * m;
  const int64_t M = int64_t{ms} * (ms + 1) / 2;
  hs->assign(M, 0.0);
  Vs->assign(M * (M + 1) / 2, 0.0);
  for (int P = 0; P < ms; ++P)
    for (int Q = 0; Q <= P; ++Q) {
      // Spin is compared within a pair, not between pairs, so the repulsion of opposite spins
      // survives: P = Q = 1 with R = S = 0 takes V(0, 0, 0, 0). For m = 1, hs is h(0, 0), 0, h(0,
      // 0).
      if (P % 2 != Q % 2) continue;
      (*hs)[test::pk(P, Q)] = h[test::pk(P / 2, Q / 2)];
      for (int R = 0; R < ms; ++R)
        for (int S = 0; S <= R; ++S)
          if (R % 2 == S % 2) (*Vs)[test::vk(P, Q, R, S)] = V[test::vk(P / 2, Q / 2, R / 2, S / 2)];
    }
}

TEST_F(ConfigurationMatrix, SpinOrbitalMatrixIsTheExplicitCi) {
  const Space spaces[] = {{1, 2, 2, 0, 2, 2}, {2, 1, 2, 0, 1, 2}, {1, 1, 1, 0, 2, 1}};
  for (const Space& s : spaces) {
    const int m = s.No + s.Nf + s.Nv, ms = 2 * m, ne = s.Na, W = 2 * s.No + ne;
    int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
    SpinExcitationClass classes[kMaxSpinClasses];
    int nclass = 0;
    const int64_t n =
        gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, ne, 2 * s.Nv, s.level);
    Ints full(n * W), of(int64_t{NTo[nclass]} * W);
    gsci_conf(full.data(), of.data(), nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, ne, 2 * s.Nv,
              s.level);
    Vec h, V, hs, Vs;
    test::model_integrals(m, 9, &h, &V);
    spin_orbital(h, V, m, &hs, &Vs);
    put("h", hs);
    put("R", Vs);
    put("Kn", full);
    put("Ko", of);
    disk_alloc("H", 8 * n * (n + 1) / 2);
    disk_alloc("d", 8 * n);
    gsci_Hnn("H", "h", "R", "Kn", ms, W, static_cast<int>(n));
    // The boundary 2No + 2Nf is the first v spin orbital, counted in spin orbitals like ms and W.
    gsci2_Hn("d", "h", "R", "Ko", NTo, classes, nclass, ms, W, 2 * s.No + 2 * s.Nf);
    const Vec H = get("H", n * (n + 1) / 2), d = get("d", n);
    for (const char* name : {"d", "H", "Ko", "Kn", "R", "h"}) disk_free(name);
    if (!master) continue;
    // One spin over the spin orbitals: the explicit CI of ms orbitals and W alpha electrons.
    const Vec X = test::hamiltonian(explicit_space(full, n, W, W, ms), hs, Vs);
    for (int64_t i = 0; i < n; ++i) {
      // The diagonal is checked against the explicit CI directly, so an error shared by gsci_Hnn
      // and gsci2_Hn would still show.
      ASSERT_NEAR(d[i], X[i * n + i], 1e-13);
      for (int64_t j = 0; j <= i; ++j) ASSERT_NEAR(H[i * (i + 1) / 2 + j], X[i * n + j], 1e-13) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace qv
