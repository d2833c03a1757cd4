// A parameter set for H (s; p), C (sp; sp) and O (sp; sp) whose every
// table holds random values, for the tests of the single-process terms.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <random>
#include <string>

#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv::test {

using namespace qmp;

// make() writes a small parameter text, lets qm_input lay out the block from it, and then
// overwrites the tables in place. The generator seed is fixed, so equal arguments give equal sets;
// adding or reordering a draw changes the values that follow it. The caller releases the returned
// block with arena_free.
class RandomSet : public test::QmParameters {
 protected:
  // Read inside make(), so a test has to set it before that call.
  bool alike_ = false;  // the records of a "vb" or "wb" list all alike
  // A set for H (s, p), C (sp, sp), O (sp, sp) with random tables; m the "m" line.
  char* make(const std::string& mline, bool set2) {
    // With set2 each n line gains one more field before its last numbers: 0 for H, 1 for C and O.
    const std::string n2 = set2 ? " 1 " : " ";
    const std::string text = "$qmdata\n" + mline + "\nn 1 0 1" + (set2 ? " 0 " : " ") + "1\nn 6 1 1" + n2 +
                             "2 2\nn 8 1 1" + n2 + "2 4\n$end\n";
    const std::string path = write("s.qm", text);
    FILE* f = std::fopen(path.c_str(), "r");
    char* b = nullptr;
    // Captured and dropped, so that what the reader prints stays out of the test output.
    testing::internal::CaptureStdout();
    qm_input(&b, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    std::mt19937 g(17);
    std::uniform_real_distribution<double> u(0.5, 1.5), s(-0.3, 0.3);
    const int nt = ntypes(b), nc = nclass(b);
    for (int t = 0; t < nt; ++t) {
      setd(getp(b, kind::r0), 8 * t, 3.0);
      for (const LRowKind& k : kLRows) {
        const int L0 = lset(b, t, 0), L1 = lset(b, t, 1), L2 = lset(b, t, 2);
        // Kinds of sets 0, 1 and 2 run to that set's highest l; the remaining kinds run to the
        // lower of sets 0 and 1. A row has k.bytes per l, so top = 1 with 16 bytes fills 4
        // doubles.
        const int top = k.set == 0 ? L0 : k.set == 1 ? L1 : k.set == 2 ? L2 : std::min(L0, L1);
        for (int x = 0; x < (top + 1) * k.bytes / 8; ++x) setd(row(b, k.byte, t), 8 * x, u(g));
      }
      for (int byte : {kind::bub, kind::bu1b, kind::bu2b, kind::beo, kind::bvb})
        for (int x = 0; x < 2; ++x) setd(getp(b, byte), 16 * t + 8 * x, u(g));
    }
    for (const PairKind& k : kPairs)
      for (int c2 = 0; c2 < nc; ++c2)
        for (int c1 = 0; c1 < nc; ++c1) {
          // Symmetric kinds are filled for c1 <= c2 only.
          if (k.symmetric && c1 > c2) continue;
          int lf[3], ls[3];
          for (int q = 0; q < 3; ++q) {
            lf[q] = mset(b, c1, q);
            ls[q] = mset(b, c2, q);
          }
          char* r = row(b, k.byte, pair_entry(k, nc, c1, c2));
          const bool same = alike_ && (k.byte == kind::vb || k.byte == kind::wb);
          // Restoring this copy before each record repeats the same draws, which makes the records
          // of the list identical. The generator then goes on from the end of one record.
          const std::mt19937 keep = g;
          for (int j = 0; j < pair_records(b, k, lf, ls); ++j) {
            if (same) g = keep;
            // A record is 48 bytes: five doubles at 0 to 32, then two integers at 40 and 44. The
            // first double lies between about 0.77 and 1.1, since u gives 0.5 to 1.5.
            char* p = r + 48 * j;
            setd(p, 0, 0.6 + 0.5 * u(g) / 1.5);
            setd(p, 8, s(g));
            setd(p, 16, s(g));
            setd(p, 24, 0.1 * s(g));
            setd(p, 32, 0.1 * u(g));
            seti(p, 40, same ? 0 : j % 2);
            seti(p, 44, same ? 1 : j % 3);
          }
        }
    for (int t = 0; t < nt; ++t)
      for (const LabelRowKind& k : kLabelRows) {
        const int slot = label_row_slot(k, lset(b, t, 0), lset(b, t, 1));
        for (int x = 0; x < list_count(b, slot); ++x) setd(row(b, k.byte, t), 8 * x, 0.3 * u(g));
      }
    for (int byte : {kind::fc, kind::uc}) {
      // These tables may be absent from the block, depending on the m line.
      if (!getp(b, byte)) continue;
      for (int t2 = 0; t2 < nt; ++t2)
        for (int t1 = 0; t1 <= t2; ++t1)
          for (int t3 = 0; t3 < nt; ++t3) {
            // The fc list is chosen by the pair t2, t1 and the uc list by the third type: values 1
            // and 0 for the pair give slot 484.
            const int slot = byte == kind::fc ? 480 + 4 * lset(b, t2, 0) + lset(b, t1, 0) : 496 + lset(b, t3, 0);
            char* r = row(b, byte, nt * tri(t1, t2) + t3);
            for (int j = 0; j < list_count(b, slot); ++j) {
              char* p = r + 296 * j;
              // Six fixed doubles come first, then 30 random ones within 0.015 of zero, then an
              // integer at byte 288; the stride is 296 bytes.
              const double d[6] = {0.4, 0.5, 0.3, 1.8, 2.0, 2.4};
              for (int x = 0; x < 6; ++x) setd(p, 8 * x, d[x]);
              for (int x = 6; x < 36; ++x) setd(p, 8 * x, 0.05 * s(g));
              seti(p, 288, 1);
            }
          }
    }
    return b;
  }
};


const int32_t kZ4[4] = {8, 1, 6, 1};
// Three coordinates per atom, in the order of kZ4.
const double kR4[12] = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};

// A rotation Q about a unit axis, and the points Q x + 0.25.
inline void turn(const double* x, double* y, int n) {
  const double angle = 0.7, ax[3] = {0.36, 0.48, 0.8};
  double Q[9];
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Rodrigues' formula: c I + (1 - c) a a^T, to which the next step adds s times the
      // cross-product matrix of the axis.
      Q[3 * i + j] = (i == j ? c : 0.0) + (1 - c) * ax[i] * ax[j];
      // k is the remaining index, 2 for i = 0, j = 1. On the diagonal it can be 3 or -1, so ax[k]
      // must stay behind the i != j test.
      const int k = 3 - i - j;
      if (i != j) Q[3 * i + j] += ((i + 1) % 3 == j ? -1.0 : 1.0) * s * ax[k];
    }
  for (int a = 0; a < n; ++a)
    for (int i = 0; i < 3; ++i) {
      // y is written while x is still being read, so the two arrays must not overlap.
      y[3 * a + i] = 0.25;
      for (int j = 0; j < 3; ++j) y[3 * a + i] += Q[3 * i + j] * x[3 * a + j];
    }
}

}  // namespace qv::test
