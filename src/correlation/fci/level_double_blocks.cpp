// cin_H2aann, cin_H2bbnn, cin_H2abnn, cin_Ha0nn: couplings of a block
// (ia, ib) that only a double excitation makes, generated from the shorter
// strings by inserting the new holes and particles (pos(x, L) the entries of
// the shorter list L below x, A and B the orbitals of the particles a, b):
//   same spin, holes i < j and particles a < b added:
//     (-1)^(pos(i,H) + pos(j,H) + pos(a,P) + pos(b,P)) [(Ai|Bj) - (Aj|Bi)];
//   one alpha (i, a) and one beta (j, b) added:
//     (-1)^(pos(i,Ha) + pos(a,Pa) + pos(j,Hb) + pos(b,Pb)) (Ai|Bj).
// The other block holds the shorter strings, except in cin_Ha0nn, where the
// current block's alpha string is the shorter one and the other block's
// beta string. Work items are the hole lists of the other block (of the
// current one in cin_Ha0nn), numbered rank(beta holes) NHa + rank(alpha holes).
// Checked element by element against determinants over bit patterns (fci tests).
#include "correlation/fci/level_blocks.hpp"
#include "correlation/fci/level_lists.hpp"

namespace qv {

namespace {

using namespace fci::lvl;

// Every list of a spin at level k, in rank order.
struct SpinLevel {
  Subsets H, P;
};
SpinLevel spin_level(int N, int n, int k) { return {subsets(N, k), subsets(n - N, k)}; }

// Two added entries y1 < y2 not in the list a; f(list with both, pos sum).
template <class F>
void add_two(const List& a, int bound, F&& f) {
  for (int y1 = 0; y1 < bound; ++y1) {
    if (has(a, y1)) continue;
    const List t = inserted(a, y1);
    for (int y2 = y1 + 1; y2 < bound; ++y2)
      if (!has(a, y2)) f(y1, y2, inserted(t, y2), below(a, y1) + below(a, y2));
  }
}
template <class F>
void add_one(const List& a, int bound, F&& f) {
  for (int y = 0; y < bound; ++y)
    if (!has(a, y)) f(y, inserted(a, y), below(a, y));
}

// spin 0: cin_H2aann, 1: cin_H2bbnn. The other block r: the current one
// with the X spin two levels lower.
void same_spin(double* H, const double* V, int Na, int Nb, int n, int ia, int ib, int spin) {
  const Choose C(std::max({Na, Nb, n - Na, n - Nb}) + 1, std::max({1, ia, ib}));
  const Shape Q = shape(C, Na, Nb, n, ia, ib), R = spin ? shape(C, Na, Nb, n, ia, ib - 2) : shape(C, Na, Nb, n, ia - 2, ib);
  const int64_t g1 = R.size(), np = packed_size(n);
  const double* ins[1] = {V};
  const int64_t lens[1] = {packed_size(np)};
  Frame fr(H, g1 * Q.size(), ins, lens, 1);
  const Integrals v{fr.in[0]};
  const int Nx = spin ? Nb : Na;
  const SpinLevel A = spin_level(Na, n, spin ? ia : ia - 2), B = spin_level(Nb, n, spin ? ib - 2 : ib);
  for (int64_t hb = 0; hb < R.NHb; ++hb)
    for (int64_t ha = 0; ha < R.NHa; ++ha) {
      if (!owned(hb * R.NHa + ha)) continue;
      const List Hx = spin ? B.H.get(hb) : A.H.get(ha);
      for (int64_t pb = 0; pb < R.NPb; ++pb)
        for (int64_t pa = 0; pa < R.NPa; ++pa) {
          const int64_t r = R.at(hb, ha, pb, pa);
          const List Px = spin ? B.P.get(pb) : A.P.get(pa);
          add_two(Hx, Nx, [&](int i, int j, const List& Hq, int sh) {
            const int64_t rh = C.rank(Hq);
            add_two(Px, n - Nx, [&](int a, int b, const List& Pq, int sp) {
              const int64_t rp = C.rank(Pq);
              const int64_t q = spin ? Q.at(rh, ha, rp, pa) : Q.at(hb, rh, pb, rp);
              const int oa = Nx + a, ob = Nx + b;
              fr.out[q * g1 + r] += parity(sh + sp) * (v(oa, i, ob, j) - v(oa, j, ob, i));
            });
          });
        }
    }
  fr.reduce();
}

}  // namespace

void cin_H2aann(double* H, const double* V, int Na, int Nb, int n, int ia, int ib) {
  same_spin(H, V, Na, Nb, n, ia, ib, 0);
}
void cin_H2bbnn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib) {
  same_spin(H, V, Na, Nb, n, ia, ib, 1);
}

// r in (ia-1, ib-1) holds both shorter strings.
void cin_H2abnn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib) {
  const Choose C(std::max({Na, Nb, n - Na, n - Nb}) + 1, std::max({1, ia, ib}));
  const Shape Q = shape(C, Na, Nb, n, ia, ib), R = shape(C, Na, Nb, n, ia - 1, ib - 1);
  const int64_t g1 = R.size(), np = packed_size(n);
  const double* ins[1] = {V};
  const int64_t lens[1] = {packed_size(np)};
  Frame fr(H, g1 * Q.size(), ins, lens, 1);
  const Integrals v{fr.in[0]};
  const SpinLevel A = spin_level(Na, n, ia - 1), B = spin_level(Nb, n, ib - 1);
  for (int64_t hb = 0; hb < R.NHb; ++hb)
    for (int64_t ha = 0; ha < R.NHa; ++ha) {
      if (!owned(hb * R.NHa + ha)) continue;
      const List Ha = A.H.get(ha), Hb = B.H.get(hb);
      for (int64_t pb = 0; pb < R.NPb; ++pb)
        for (int64_t pa = 0; pa < R.NPa; ++pa) {
          const int64_t r = R.at(hb, ha, pb, pa);
          const List Pa = A.P.get(pa), Pb = B.P.get(pb);
          add_one(Ha, Na, [&](int i, const List& Hai, int si) {
            const int64_t rha = C.rank(Hai);
            add_one(Pa, n - Na, [&](int a, const List& Paa, int sa) {
              const int64_t rpa = C.rank(Paa);
              add_one(Hb, Nb, [&](int j, const List& Hbj, int sj) {
                const int64_t rhb = C.rank(Hbj);
                add_one(Pb, n - Nb, [&](int b, const List& Pbb, int sb) {
                  const int64_t q = Q.at(rhb, rha, C.rank(Pbb), rpa);
                  fr.out[q * g1 + r] += parity(si + sa + sj + sb) * v(Na + a, i, Nb + b, j);
                });
              });
            });
          });
        }
    }
  fr.reduce();
}

// q in (ia, ib) holds the shorter alpha string, r in (ia+1, ib-1) the
// shorter beta string: r's alpha = q's + (i, a), q's beta = r's + (j, b).
void cin_Ha0nn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib) {
  const Choose C(std::max({Na, Nb, n - Na, n - Nb}) + 1, std::max({1, ia + 1, ib}));
  const Shape Q = shape(C, Na, Nb, n, ia, ib), R = shape(C, Na, Nb, n, ia + 1, ib - 1);
  const int64_t g1 = R.size(), np = packed_size(n);
  const double* ins[1] = {V};
  const int64_t lens[1] = {packed_size(np)};
  Frame fr(H, g1 * Q.size(), ins, lens, 1);
  const Integrals v{fr.in[0]};
  const SpinLevel A = spin_level(Na, n, ia), B = spin_level(Nb, n, ib);
  for (int64_t hb = 0; hb < Q.NHb; ++hb)
    for (int64_t ha = 0; ha < Q.NHa; ++ha) {
      if (!owned(hb * Q.NHa + ha)) continue;
      const List Ha = A.H.get(ha), Hb = B.H.get(hb);
      for (int64_t pb = 0; pb < Q.NPb; ++pb)
        for (int64_t pa = 0; pa < Q.NPa; ++pa) {
          const int64_t q = Q.at(hb, ha, pb, pa);
          const List Pa = A.P.get(pa), Pb = B.P.get(pb);
          for (int cj = 0; cj < Hb.len; ++cj) {
            const int64_t rhb = C.rank(removed(Hb, cj));
            for (int cb = 0; cb < Pb.len; ++cb) {
              const int64_t rpb = C.rank(removed(Pb, cb));
              const int j = Hb.x[cj], b = Nb + Pb.x[cb];
              add_one(Ha, Na, [&](int i, const List& Hai, int si) {
                const int64_t rha = C.rank(Hai);
                add_one(Pa, n - Na, [&](int a, const List& Paa, int sa) {
                  const int64_t r = R.at(rhb, rha, rpb, C.rank(Paa));
                  fr.out[q * g1 + r] += parity(si + sa + cj + cb) * v(Na + a, i, b, j);
                });
              });
            }
          }
        }
    }
  fr.reduce();
}

}  // namespace qv
