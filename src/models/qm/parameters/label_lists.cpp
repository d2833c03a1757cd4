// Label lists of the QM parameter set. Coupled pairs (x, y) take a total L
// from R(x, y) = |x - y|, |x - y| + 2, ..., x + y. Pairs are enumerated as
// ordered pairs O(n): (lo, hi), hi outer, lo 0 .. hi; or mixed pairs
// X(p, q): (x, y), y 0 .. q outer, x 0 .. p inner; "up to P" stops the inner
// enumeration at the outer pair P. Counts and orders are checked against
// hand-listed tuples and count tables: tests/models/qm/parameters.
#include "models/qm/parameters/label_lists.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

// Enumerates the label tuples of each numbered list slot as small signed integers in a flat array.
// qm_slot_list decodes a slot number into shell maxima and calls one generator; the generator
// builds pair enumerations, loops over the totals they allow and passes each tuple to a Writer.
// The return value counts tuples, not bytes, so the space needed is that count times qm_slot_bytes
// of the slot. The fit binding uses a tuple's position in its slot's list as a record index, so
// loop order matters as much as the set of tuples.
struct Writer {
  LabelList at;
  int count = 0;
  template <class... T>
  void put(T... v) {
    ++count;
    // A null list still counts, so a generator can be run once for the size and again to fill,
    // with the same loops deciding both.
    if (!at) return;
    for (int x : {static_cast<int>(v)...}) *at++ = static_cast<signed char>(x);
  }
};

struct Pair {
  int x, y;
};

// Gives (n + 1)(n + 2) / 2 pairs; n = 1 gives (0,0), (0,1), (1,1).
std::vector<Pair> ordered(int n) {
  std::vector<Pair> p;
  for (int hi = 0; hi <= n; ++hi)
    for (int lo = 0; lo <= hi; ++lo) p.push_back({lo, hi});
  return p;
}

// Unlike ordered, (0,1) and (1,0) are separate entries here, because x and y have their own
// maxima.
std::vector<Pair> mixed(int p, int q) {
  std::vector<Pair> v;
  for (int y = 0; y <= q; ++y)
    for (int x = 0; x <= p; ++x) v.push_back({x, y});
  return v;
}

// The parity term is needed because totals step by 2 from |x - y|: (1,1) allows 0 and 2 but not 1.
bool in_range(int x, int y, int L) { return L >= std::abs(x - y) && L <= x + y && (x + y + L) % 2 == 0; }

// One-centre four-label lists: P2 over outer, P1 over inner (up to P2 when
// upto), one common total L.
int four_label(LabelList list, const std::vector<Pair>& outer, const std::vector<Pair>& inner, bool upto) {
  Writer w{list};
  for (size_t j = 0; j < outer.size(); ++j) {
    const Pair p2 = outer[j];
    // With upto, the outer index also limits the inner one, so both vectors must be the same
    // enumeration. For ordered(1) the three outer pairs give 1, 1 and 3 tuples, 5 in all.
    const size_t last = upto ? j + 1 : inner.size();
    for (size_t i = 0; i < last; ++i) {
      const Pair p1 = inner[i];
      for (int L = std::abs(p2.x - p2.y); L <= p2.x + p2.y; L += 2)
        if (in_range(p1.x, p1.y, L)) w.put(p1.x, p1.y, p2.x, p2.y, L);
    }
  }
  return w.count;
}

// Two-centre seven-label records: totals L1 of (a1, a2) and L2 of (b1, b2),
// by sum then L1, then m 0 .. min(L1, L2).
void seven_label(Writer& w, int l1, int l2, int l3, int l4, int a1, int a2, int b1, int b2) {
  const int lo1 = std::abs(a1 - a2), hi1 = a1 + a2, lo2 = std::abs(b1 - b2), hi2 = b1 + b2;
  for (int sum = lo1 + lo2; sum <= hi1 + hi2; sum += 2)
    for (int L1 = lo1; L1 <= hi1; L1 += 2) {
      // L2 needs only the range test: sum has the parity of lo1 + lo2 and L1 that of lo1, so L2
      // always has the parity of lo2. With all four labels 1, the (L1, L2) order is (0,0), (0,2),
      // (2,0), (2,2), which gives 1 + 1 + 1 + 3 = 6 records.
      const int L2 = sum - L1;
      if (L2 < lo2 || L2 > hi2) continue;
      for (int m = 0; m <= std::min(L1, L2); ++m) w.put(l1, l2, l3, l4, L1, L2, m);
    }
}

int two_centre(LabelList list, const std::vector<Pair>& outer, const std::vector<Pair>& inner) {
  Writer w{list};
  for (const Pair b : outer)
    for (const Pair a : inner) seven_label(w, a.x, a.y, b.x, b.y, a.x, a.y, b.x, b.y);
  return w.count;
}

}  // namespace

int qm_lga(LabelList list, int n) {
  if (n < 0) return 0;
  return four_label(list, ordered(n), ordered(n), true);
}
// The full product of pairs is kept even for p == q, so the count there exceeds that of qm_lga
// once p > 0.
int qm_lg20a(LabelList list, int p, int q) {
  if (p < 0 || q < 0) return 0;
  return four_label(list, ordered(q), ordered(p), false);
}
int qm_lg10a(LabelList list, int p, int q) {
  if (p < 0 || q < 0) return 0;
  return four_label(list, ordered(q), mixed(p, q), false);
}
// The ordered pairs run to p here, whereas qm_lg10a runs them to q; the mixed pairs are the same
// in both.
int qm_lg12a(LabelList list, int p, int q) {
  if (p < 0 || q < 0) return 0;
  return four_label(list, ordered(p), mixed(p, q), false);
}
int qm_lg11a(LabelList list, int p, int q) {
  if (p < 0 || q < 0) return 0;
  return four_label(list, mixed(p, q), mixed(p, q), true);
}

int qm_lha(LabelList list, int n) {
  if (n < 0) return 0;
  Writer w{list};
  const auto o = ordered(n);
  for (size_t k = 0; k < o.size(); ++k)
    for (size_t j = 0; j <= k; ++j)
      for (size_t i = 0; i <= j; ++i) {
        // The indices satisfy i <= j <= k, so each unordered triple of pairs appears once, and its
        // three totals must also obey the triangle and parity rules among themselves.
        const Pair p1 = o[i], p2 = o[j], p3 = o[k];
        for (int L3 = std::abs(p3.x - p3.y); L3 <= p3.x + p3.y; L3 += 2)
          for (int L2 = std::abs(p2.x - p2.y); L2 <= p2.x + p2.y; L2 += 2)
            for (int L1 = std::abs(p1.x - p1.y); L1 <= p1.x + p1.y; L1 += 2)
              if (std::abs(L1 - L2) <= L3 && L3 <= L1 + L2 && (L1 + L2 + L3) % 2 == 0)
                w.put(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, L1, L2, L3);
      }
  return w.count;
}

int qm_lfb(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  Writer w{list};
  for (int l2 = 0; l2 <= b; ++l2)
    for (int l1 = 0; l1 <= a; ++l1)
      for (int m = 0; m <= std::min(l1, l2); ++m) w.put(l1, l2, m);
  return w.count;
}

int qm_lub(LabelList list, int n) {
  if (n < 0) return 0;
  Writer w{list};
  for (const Pair p : ordered(n))
    for (int L = std::abs(p.x - p.y); L <= p.x + p.y; L += 2) w.put(p.x, p.y, L);
  return w.count;
}

int qm_lu1b(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  Writer w{list};
  for (const Pair p : mixed(a, b))
    for (int L = std::abs(p.x - p.y); L <= p.x + p.y; L += 2) w.put(p.x, p.y, L);
  return w.count;
}

int qm_lgb(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  return two_centre(list, ordered(b), ordered(a));
}
int qm_lg10b(LabelList list, int a, int b, int c) {
  if (a < 0 || b < 0 || c < 0) return 0;
  return two_centre(list, ordered(c), mixed(a, b));
}
int qm_lg11b(LabelList list, int a, int b, int c, int d) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
  return two_centre(list, mixed(c, d), mixed(a, b));
}

int qm_lwb(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  Writer w{list};
  const auto x = mixed(a, b);
  for (size_t j = 0; j < x.size(); ++j)
    for (size_t i = 0; i <= j; ++i) {
      // The coupling crosses the pairs: L1 comes from (l1, l3) and L2 from (l2, l4), while the
      // labels are still written as l1, l2, l3, l4.
      const Pair p1 = x[i], p2 = x[j];  // (l1, l2) and (l3, l4)
      seven_label(w, p1.x, p1.y, p2.x, p2.y, p1.x, p2.x, p1.y, p2.y);
    }
  return w.count;
}

int qm_lvb(LabelList list, int n) {
  if (n < 0) return 0;
  Writer w{list};
  const auto o = ordered(n);
  for (size_t j = 0; j < o.size(); ++j)
    for (size_t i = 0; i <= j; ++i) {
      const Pair p1 = o[i], p2 = o[j];
      for (int L2 = std::abs(p2.x - p2.y); L2 <= p2.x + p2.y; L2 += 2)
        for (int L1 = std::abs(p1.x - p1.y); L1 <= p1.x + p1.y; L1 += 2)
          for (int L3 = std::abs(L1 - L2); L3 <= L1 + L2; L3 += 2) w.put(p1.x, p1.y, p2.x, p2.y, L1, L2, L3);
    }
  return w.count;
}

int qm_lyb(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  Writer w{list};
  // Here L1 is the total of the ordered pair and L2 couples l2 to that L1, so m is bounded by l1
  // and L2. The maximum a limits l1 alone.
  for (const Pair p : ordered(b))
    for (int l2 = 0; l2 <= b; ++l2)
      for (int l1 = 0; l1 <= a; ++l1)
        for (int L1 = std::abs(p.x - p.y); L1 <= p.x + p.y; L1 += 2)
          for (int L2 = std::abs(l2 - L1); L2 <= l2 + L1; L2 += 2)
            for (int m = 0; m <= std::min(l1, L2); ++m) w.put(l1, l2, p.x, p.y, L1, L2, m);
  return w.count;
}

int qm_lfc(LabelList list, int a, int b) {
  if (a < 0 || b < 0) return 0;
  Writer w{list};
  for (int l2 = 0; l2 <= b; ++l2)
    for (int l1 = 0; l1 <= a; ++l1)
      for (int m2 = 0; m2 <= l2; ++m2) {
        if (m2 == 0) {
          for (int m1 = 0; m1 <= l1; ++m1) w.put(l1, l2, m1, m2);
        } else {
          // For m2 > 0 both signs of m1 are listed, and for m2 = 0 only m1 >= 0, so one of each
          // (m1, m2), (-m1, -m2) pair is kept. l1 = l2 = 1 gives 2 + 3 = 5 tuples.
          w.put(l1, l2, 0, m2);
          for (int m1 = 1; m1 <= l1; ++m1) {
            w.put(l1, l2, m1, m2);
            w.put(l1, l2, -m1, m2);
          }
        }
      }
  return w.count;
}

int qm_luc(LabelList list, int n) {
  if (n < 0) return 0;
  Writer w{list};
  for (const Pair p : ordered(n))
    for (int L = std::abs(p.x - p.y); L <= p.x + p.y; L += 2)
      for (int m = 0; m <= L; ++m) w.put(p.x, p.y, L, m);
  return w.count;
}

// Tuple width by slot; the limits must match the generators chosen in qm_slot_list. The slot is
// not range-checked here: negative numbers give 5 and those past the end give 4.
int qm_slot_bytes(int s) {
  if (s < 68) return 5;
  if (s < 72) return 9;
  if (s < 108) return 3;
  if (s < 480) return 7;
  return 4;
}

// Within a family the offset is a base-4 number whose lowest digit is the first maximum, so each
// maximum runs 0 .. 3. Slot 486 has offset 6 = 2 + 4 * 1 and yields qm_lfc(list, 2, 1). Slots
// outside 0 .. 499 yield an empty list.
int qm_slot_list(LabelList list, int s) {
  if (s < 0) return 0;
  if (s < 4) return qm_lga(list, s);
  if (s < 20) return qm_lg20a(list, (s - 4) % 4, (s - 4) / 4);
  if (s < 36) return qm_lg10a(list, (s - 20) % 4, (s - 20) / 4);
  if (s < 52) return qm_lg12a(list, (s - 36) % 4, (s - 36) / 4);
  if (s < 68) return qm_lg11a(list, (s - 52) % 4, (s - 52) / 4);
  if (s < 72) return qm_lha(list, s - 68);
  if (s < 88) return qm_lfb(list, (s - 72) % 4, (s - 72) / 4);
  if (s < 92) return qm_lub(list, s - 88);
  if (s < 108) return qm_lu1b(list, (s - 92) % 4, (s - 92) / 4);
  if (s < 112) return qm_lvb(list, s - 108);
  if (s < 128) return qm_lgb(list, (s - 112) % 4, (s - 112) / 4);
  if (s < 192) return qm_lg10b(list, (s - 128) % 4, (s - 128) / 4 % 4, (s - 128) / 16);
  // Four digits: slot 300 has offset 108 = 0 + 4 * 3 + 16 * 2 + 64 * 1, hence the maxima 0, 3, 2,
  // 1.
  if (s < 448) return qm_lg11b(list, (s - 192) % 4, (s - 192) / 4 % 4, (s - 192) / 16 % 4, (s - 192) / 64);
  if (s < 464) return qm_lyb(list, (s - 448) % 4, (s - 448) / 4);
  if (s < 480) return qm_lwb(list, (s - 464) % 4, (s - 464) / 4);
  if (s < 496) return qm_lfc(list, (s - 480) % 4, (s - 480) / 4);
  if (s < 500) return qm_luc(list, s - 496);
  return 0;
}

}  // namespace qv
