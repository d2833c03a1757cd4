// The QM_N2 set-up over 1, 2 and 3 processes on a chain of H, C and O atoms
// whose far ends lie beyond every near radius: the atom lists equal the
// pairs counted here by distance, the product pattern the one formed from
// d by hand, every pair of a list has one owner (the owner of its domain
// pair, one of the two processes of its domains, the mirror alike), the
// local lists of all processes together cover each list exactly once, and
// the far pairs are all the pairs outside f.
#include "models/qm/energy/n2/n2_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;

class QmN2SetupMpi : public test::RandomSet {};

// Marks (n x n) of a local list summed over the processes.
ivec coverage(const QmN2Pattern& p, int n) {
  ivec m(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i)
    for (int k = p.rows[i]; k < p.rows[i + 1]; ++k) ++m[static_cast<size_t>(i) * n + p.cols[k]];
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, '+');
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, 'b');
  return m;
}

bool has(const QmN2Pattern& p, int i, int k) {
  for (int e = p.rows[i]; e < p.rows[i + 1]; ++e)
    if (p.cols[e] == k) return true;
  return false;
}

TEST_F(QmN2SetupMpi, ListsOwnersAndLocalListsOverTheProcesses) {
  char* qd = make("m 1 0 0 0", false);  // every "r0" 3 bohr
  const int n = 14;
  std::vector<int32_t> Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  qm_rec::QmControl ctrl{};
  ctrl.distance[0] = 8.0, ctrl.distance[1] = 1.0;
  ctrl.penalty[0] = 0.5, ctrl.penalty[1] = 2.0;
  const int32_t mc = 5;
  ctrl.mc = mc;
  QmN2Setup s;
  if (master) testing::internal::CaptureStdout();
  qm_n2_setup(&s, xyz.data(), Z.data(), qd, ctrl, n, 1, 1);
  const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();

  // Counts: H has one set-0 function, C and O four (5 O, 5 H, 4 C atoms);
  // charge 1 takes one electron of the neutral atoms.
  EXPECT_EQ(s.N, 5 * 4 + 5 * 1 + 4 * 4);
  EXPECT_EQ(s.Na + s.Nb, qm_Ne0(Z.data(), qd, n) - 1);
  EXPECT_EQ(s.Na, s.Nb);
  EXPECT_EQ(s.per_process, ((s.N + Nproc - 1) / Nproc + mc - 1) / mc);
  EXPECT_EQ(s.nd, Nproc * s.per_process);

  // Lists by distance (diagonal included) and the product pattern.
  auto dist2 = [&](int i, int k) {
    double r = 0;
    for (int c = 0; c < 3; ++c) r += (xyz[3 * i + c] - xyz[3 * k + c]) * (xyz[3 * i + c] - xyz[3 * k + c]);
    return r;
  };
  int nh = 0, nfl = 0, nfar = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const bool inh = dist2(i, k) < 36.0, ind = dist2(i, k) < 64.0;
      EXPECT_EQ(has(s.h, i, k), inh) << i << " " << k;
      EXPECT_EQ(has(s.d, i, k), ind) << i << " " << k;
      EXPECT_EQ(has(s.f, i, k), inh || ind);
      bool indd = false;
      for (int j = 0; j < n; ++j) indd = indd || (dist2(i, j) < 64.0 && dist2(j, k) < 64.0);
      EXPECT_EQ(has(s.dd, i, k), indd) << i << " " << k;
      nh += inh;
      if (k <= i) nfl += inh || ind, nfar += !(inh || ind);
    }
  ASSERT_GT(nfar, 0);  // the chain has far pairs

  // The same global lists on every process.
  for (const QmN2Pattern* p : {&s.h, &s.d, &s.dd, &s.f, &s.cf, &s.cdd}) {
    ivec c = p->cols, r = p->rows;
    mpi_message(c.data(), static_cast<int64_t>(c.size()), kMsgInt32, 0, 'b');
    mpi_message(r.data(), static_cast<int64_t>(r.size()), kMsgInt32, 0, 'b');
    EXPECT_EQ(c, p->cols);
    EXPECT_EQ(r, p->rows);
  }

  // Domains: contiguous runs of the order, each on its process; every
  // process holds per_process of them.
  for (int d = 0; d < s.nd; ++d) {
    EXPECT_EQ(s.dproc[d], d / s.per_process);
    for (int q = s.dstart[d]; q < s.dstart[d + 1]; ++q) {
      EXPECT_EQ(s.domain[s.order[q]], d);
      EXPECT_EQ(s.process[s.order[q]], s.dproc[d]);
    }
  }
  EXPECT_EQ(s.dstart[s.nd], n);

  // Owners: of the domain pair, one of its two processes, mirrors alike.
  auto owner_of = [](const QmN2Pattern& p, const ivec& o, int i, int k) {
    for (int e = p.rows[i]; e < p.rows[i + 1]; ++e)
      if (p.cols[e] == k) return o[e];
    return -2;
  };
  for (int i = 0; i < n; ++i)
    for (int e = s.f.rows[i]; e < s.f.rows[i + 1]; ++e) {
      const int k = s.f.cols[e], di = s.domain[i], dk = s.domain[k], o = s.of[e];
      EXPECT_TRUE(o == s.dproc[di] || o == s.dproc[dk]);
      EXPECT_EQ(o, owner_of(s.cf, s.ocf, di, dk));
      EXPECT_EQ(o, owner_of(s.f, s.of, k, i));
      if (has(s.h, i, k)) {
        EXPECT_EQ(owner_of(s.h, s.oh, i, k), o);
      }
      if (has(s.d, i, k)) {
        EXPECT_EQ(owner_of(s.d, s.od, i, k), o);
      }
    }

  // Local lists: every pair once over all processes.
  const ivec ch = coverage(s.h_full, n), cdl = coverage(s.d_lower, n), cddf = coverage(s.dd_full, n),
             cv = coverage(s.v, n), cu = coverage(s.u, n), cff = coverage(s.f_full, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const size_t at = static_cast<size_t>(i) * n + k;
      EXPECT_EQ(ch[at], has(s.h, i, k) ? 1 : 0);
      EXPECT_EQ(cff[at], has(s.f, i, k) ? 1 : 0);
      EXPECT_EQ(cddf[at], has(s.dd, i, k) ? 1 : 0);
      EXPECT_EQ(cdl[at], k <= i && has(s.d, i, k) ? 1 : 0);
      EXPECT_EQ(cv[at], k <= i && has(s.f, i, k) ? 1 : 0);
      EXPECT_EQ(cu[at], k <= i && !has(s.f, i, k) ? 1 : 0) << i << " " << k;
    }
  for (int i = 0; i < n; ++i) {
    for (int e = s.d_lower.rows[i]; e < s.d_lower.rows[i + 1]; ++e)
      EXPECT_EQ(owner_of(s.d, s.od, i, s.d_lower.cols[e]), Iproc);
    for (int e = s.dd_lower.rows[i]; e < s.dd_lower.rows[i + 1]; ++e) {
      EXPECT_LE(s.dd_lower.cols[e], i);
      EXPECT_EQ(owner_of(s.dd, s.odd, i, s.dd_lower.cols[e]), Iproc);
    }
    for (int e = s.h_lower.rows[i]; e < s.h_lower.rows[i + 1]; ++e) EXPECT_LE(s.h_lower.cols[e], i);
  }

  if (master) {
    EXPECT_NE(out.find("\n SCF: No=" + std::to_string(s.Na) + "," + std::to_string(s.Nb) +
                       " N=" + std::to_string(s.N) + " N1=" + std::to_string(s.N1) + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" m=5 n=" + std::to_string(s.nd) + "\n"), std::string::npos);
    EXPECT_NE(out.find(" rd =  8.000000, 1.000000  p =  0.500000,  2.000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Nrrh=" + std::to_string(nh) + "\n"), std::string::npos);
    char line[64];
    std::snprintf(line, sizeof line, "Nrrd=%d\n", s.d.count());
    EXPECT_NE(out.find(line), std::string::npos);
    if (Nproc == 1) {
      std::snprintf(line, sizeof line, "Nrrv=%8d\nNrru=%8d\n", nfl, nfar);
      EXPECT_NE(out.find(line), std::string::npos) << out;
    }
  }
  arena_free(qd);
}

// The integral storage lines by "direct": explicit far blocks (0), far
// pairs by multipoles (1), near blocks twice (2); sizes by the pair rule
// (packed function pairs t = a (a + 1) / 2 of set 0, a and b functions of
// sets 0 and 1 on each atom).
TEST_F(QmN2SetupMpi, IntegralStorageByTheTreatmentOfFarPairs) {
  char* qd = make("m 1 0 0 0", false);
  const int n = 12;
  std::vector<int32_t> Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  for (int32_t direct : {0, 1, 2}) {
    qm_rec::QmControl ctrl{};
    ctrl.distance[0] = 8.0, ctrl.distance[1] = 1.0;
    ctrl.mc = 5, ctrl.direct = direct;
    QmN2Setup s;
    if (master) testing::internal::CaptureStdout();
    qm_n2_setup(&s, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    if (!master) continue;
    auto sizes = [&](const QmN2Pattern& l, long long* t3) {
      t3[0] = t3[1] = t3[2] = 0;
      for (int i = 0; i < n; ++i)
        for (int e = l.rows[i]; e < l.rows[i + 1]; ++e) {
          const int j = l.cols[e];
          const long long ai = s.off0[i + 1] - s.off0[i], aj = s.off0[j + 1] - s.off0[j];
          const long long bi = s.off1[i + 1] - s.off1[i], bj = s.off1[j + 1] - s.off1[j];
          const long long ti = ai * (ai + 1) / 2, tj = aj * (aj + 1) / 2;
          t3[0] += j == i ? ti * (ti + 1) / 2 : ti * tj;
          t3[1] += j == i ? ti * ai * bi : ti * aj * bj + tj * ai * bi;
          t3[2] += ai * aj;
        }
    };
    long long v[3], u[3];
    sizes(s.v, v);
    sizes(s.u, u);
    ASSERT_GT(u[0], 0);
    char line[200];
    if (direct == 2) {
      std::snprintf(line, sizeof line, "NR0 = %8lld + %8lld\nNR1 = %8lld + %8lld\nNR6 = %8lld + %8lld\n", v[0], v[0],
                    v[1], v[1], v[2], v[2]);
    } else {
      std::snprintf(line, sizeof line, "NR = %8lld + %8lld\n", v[0] + v[1] + v[2],
                    direct == 0 ? u[0] + u[1] + u[2] : 0LL);
    }
    EXPECT_NE(out.find(line), std::string::npos) << direct << "\n" << out;
    std::snprintf(line, sizeof line, "M=%9lld\n", static_cast<long long>(s.storage));
    EXPECT_NE(out.find(line), std::string::npos);
  }
  arena_free(qd);
}

}  // namespace
}  // namespace qv
