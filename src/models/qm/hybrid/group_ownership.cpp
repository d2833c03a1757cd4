// Group owners and the atom-pair patterns of the owned groups. The majority
// rule keeps a group's Hamiltonian blocks on the process that holds most of
// its atom rows; the loads (m_g^3, the cost of diagonalising the group)
// only settle ties. The density pattern splits a pair of atoms on two
// processes by the parity of the sum of their domain numbers, alternating
// with the order of the two processes, so that the pairs of two processes
// are shared between them rather than all landing on the lower one.
//
// Tests: tests/models/qm/hybrid/group_ownership_test.cpp (the owners of
// small cases, the patterns against the group-sharing relation) and
// hybrid_distributed_mpi_test.cpp (every shared pair once over 1, 2 and 4
// processes).
#include "models/qm/hybrid/group_ownership.hpp"

#include <algorithm>
#include <vector>

#include "runtime/process.hpp"

namespace qv {

namespace {

double cost(const int32_t* groupOffsets, int g) {
  const double m = groupOffsets[g + 1] - groupOffsets[g];
  return m * m * m;
}

// The groups that hold each atom (an inverted list with offsets).
struct AtomGroups {
  std::vector<int32_t> first, list;
  AtomGroups(const int32_t* atomLists, const int32_t* atomListOffsets, int N, int G) : first(N + 1, 0) {
    for (int g = 0; g < G; ++g)
      for (int k = atomListOffsets[g]; k < atomListOffsets[g + 1]; ++k) ++first[atomLists[k] + 1];
    for (int i = 0; i < N; ++i) first[i + 1] += first[i];
    list.resize(first[N]);
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int g = 0; g < G; ++g)
      for (int k = atomListOffsets[g]; k < atomListOffsets[g + 1]; ++k) list[fill[atomLists[k]]++] = g;
  }
};

// Row i of a pattern: the sorted union of the atom lists of the groups of
// atom i that take(g) accepts, filtered by keep(j); appended when cols is
// given; returns its length.
template <class Take, class Keep>
int row(int32_t* cols, std::vector<int32_t>& mark, const AtomGroups& ag, const int32_t* atomLists,
        const int32_t* atomListOffsets, int i, Take take, Keep keep) {
  std::vector<int32_t> atoms;
  for (int k = ag.first[i]; k < ag.first[i + 1]; ++k) {
    const int g = ag.list[k];
    if (!take(g)) continue;
    for (int e = atomListOffsets[g]; e < atomListOffsets[g + 1]; ++e) {
      const int j = atomLists[e];
      if (mark[j] == i || !keep(j)) continue;
      mark[j] = i;
      atoms.push_back(j);
    }
  }
  if (cols) {
    std::sort(atoms.begin(), atoms.end());
    std::copy(atoms.begin(), atoms.end(), cols);
  }
  return static_cast<int>(atoms.size());
}

}  // namespace

void qm_pHm(int32_t* groupOwner, const int32_t* atomOwner, const int32_t* atomLists, const int32_t* atomListOffsets,
            const int32_t* groupOffsets, int G, int P) {
  // Per group its candidates (owner, count), by decreasing count, the lower
  // process first among equal counts.
  std::vector<std::vector<std::pair<int, int>>> cand(G);
  std::vector<double> load(P, 0.0);
  for (int g = 0; g < G; ++g) {
    if (atomListOffsets[g + 1] <= atomListOffsets[g])
      stopf(" QM hybrid orbitals: orbital group %d has no atoms\n", g + 1);
    std::vector<int> owners;
    for (int k = atomListOffsets[g]; k < atomListOffsets[g + 1]; ++k) owners.push_back(atomOwner[atomLists[k]]);
    std::sort(owners.begin(), owners.end());
    auto& c = cand[g];
    for (size_t k = 0; k < owners.size(); ++k) {
      if (owners[k] < 0 || owners[k] >= P)
        stopf(" QM hybrid orbitals: atom owner %d of orbital group %d is not a process of %d\n", owners[k], g + 1, P);
      if (c.empty() || c.back().first != owners[k])
        c.emplace_back(owners[k], 1);
      else
        ++c.back().second;
    }
    std::stable_sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (c.size() == 1 || c[0].second > c[1].second) {
      groupOwner[g] = c[0].first;
      load[c[0].first] += cost(groupOffsets, g);
    } else {
      groupOwner[g] = -1;
    }
  }
  for (int g = 0; g < G; ++g) {
    if (groupOwner[g] >= 0) continue;
    const auto& c = cand[g];
    int best = c[0].first;
    for (size_t k = 1; k < c.size() && c[k].second == c[0].second; ++k)
      if (load[c[k].first] < load[best]) best = c[k].first;
    groupOwner[g] = best;
    load[best] += cost(groupOffsets, g);
  }
}

void qm_p0Hm(int32_t* groupOwner, const int32_t* groupOffsets, int P, int G) {
  std::vector<int> order(G);
  for (int g = 0; g < G; ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cost(groupOffsets, a) > cost(groupOffsets, b); });
  std::vector<double> load(std::max(P, 1), 0.0);
  for (int g : order) {
    const int p = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    groupOwner[g] = p;
    load[p] += cost(groupOffsets, g);
  }
}

void qm_n1_kHm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
               const int32_t* groupOwner, int N, int G) {
  const AtomGroups ag(atomLists, atomListOffsets, N, G);
  std::vector<int32_t> mark(N, -1);
  rowOffsets[0] = 0;
  for (int i = 0; i < N; ++i) {
    const int len = row(
        cols ? cols + rowOffsets[i] : nullptr, mark, ag, atomLists, atomListOffsets, i,
        [&](int g) { return groupOwner[g] == Iproc; }, [&](int j) { return j <= i; });
    rowOffsets[i + 1] = rowOffsets[i] + len;
  }
}

void qm_n1_kDm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
               const int32_t* domainOfAtom, const int32_t* domainOwner, int N, int G) {
  const AtomGroups ag(atomLists, atomListOffsets, N, G);
  std::vector<int32_t> mark(N, -1);
  rowOffsets[0] = 0;
  for (int i = 0; i < N; ++i) {
    const int Di = domainOfAtom[i];
    int len = 0;
    if (domainOwner[Di] == Iproc) {
      len = row(
          cols ? cols + rowOffsets[i] : nullptr, mark, ag, atomLists, atomListOffsets, i, [](int) { return true; },
          [&](int j) {
            const int Dj = domainOfAtom[j], q = domainOwner[Dj];
            if (q != Iproc) return ((Di + Dj) % 2 == 1) == (q < Iproc);
            return Di > Dj || (Di == Dj && j <= i);
          });
    }
    rowOffsets[i + 1] = rowOffsets[i] + len;
  }
}

}  // namespace qv
