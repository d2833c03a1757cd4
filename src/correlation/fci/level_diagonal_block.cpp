// cin_H00nn: a block (ia, ib) of the level layout with itself. A row (hole
// lists Ha, Hb, particle lists Pa, Pb) couples to every determinant of the
// block reached by one or two replacements inside its lists, each list
// keeping its length, values returning to their place included (so the
// same moves give the diagonal, the singles and the doubles):
//   holes i -> j: -s F(i, j); particles b -> a: +s F(b, a) (F of the spin);
//   hole pair i<j -> k<l: s [(ki|lj) - (kj|li)]; particle pair a<b -> e<f:
//   s [(ea|fb) - (fa|eb)]; alpha and beta holes: s s' (ij|i'j'); alpha and
//   beta particles: s s' (ba|b'a'); holes and particles of one spin:
//   s s' [(aj|bi) - (ab|ij)]; a particle and a hole of the two spins:
//   -s s' (ab|ji);
// s = (-1)^(c+p) of each replacement (level_lists.hpp). The diagonal is the
// determinant's energy less E0. Moves of hole lists alone are strips over
// the rows of a hole group; rows are dealt by hole group g = hb NHa + ha.
// Checked element by element against determinants over bit patterns (fci tests).
#include "correlation/fci/level_blocks.hpp"
#include "correlation/fci/level_lists.hpp"

namespace qv {

namespace {
using namespace fci::lvl;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void cin_H00nn(double* H, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib) {
  const int va = n - Na, vb = n - Nb;
  const Choose C(std::max({Na, Nb, va, vb}) + 1, std::max({1, ia, ib}));
  const Shape S = shape(C, Na, Nb, n, ia, ib);
  const int64_t NP = S.NPa * S.NPb, D = S.size(), np = packed_size(n);
  const double* ins[3] = {Fa, Fb, V};
  const int64_t lens[3] = {np, np, packed_size(np)};
  Frame fr(H, D * D, ins, lens, 3);
  double* out = fr.out;
  const Fock fa{fr.in[0]}, fb{fr.in[1]};
  const Integrals v{fr.in[2]};
  const Subsets SHa = subsets(Na, ia), SHb = subsets(Nb, ib), SPa = subsets(va, ia), SPb = subsets(vb, ib);
  for (int64_t hb = 0; hb < S.NHb; ++hb)
    for (int64_t ha = 0; ha < S.NHa; ++ha) {
      const int64_t g = hb * S.NHa + ha;
      if (!owned(g)) continue;
      const List Ha = SHa.get(ha), Hb = SHb.get(hb);
      const std::vector<Move> ma = single_moves(Ha, Na, C), mb = single_moves(Hb, Nb, C);
      const auto strip = [&](int64_t to, double x) {
        double* e = out + g * NP * D + to * NP;
        for (int64_t t = 0; t < NP; ++t) e[t * (D + 1)] += x;
      };
      for (const Move& m : mb) strip(m.rank * S.NHa + ha, -m.s * fb(m.x, m.y));
      for (const Move& m : ma) strip(hb * S.NHa + m.rank, -m.s * fa(m.x, m.y));
      // Rows of the group: particles only change.
      const auto rows = [&](auto&& f) {
        for (int64_t pb = 0; pb < S.NPb; ++pb)
          for (int64_t pa = 0; pa < S.NPa; ++pa) f(pb, pa, out + (g * NP + pb * S.NPa + pa) * D);
      };
      rows([&](int64_t pb, int64_t pa, double* row) {
        for (const Move& m : single_moves(SPa.get(pa), va, C))
          row[g * NP + pb * S.NPa + m.rank] += m.s * fa(Na + m.x, Na + m.y);
        for (const Move& m : single_moves(SPb.get(pb), vb, C))
          row[g * NP + m.rank * S.NPa + pa] += m.s * fb(Nb + m.x, Nb + m.y);
      });
      for (const PairMove& m : pair_moves(Ha, Na, C))
        strip(hb * S.NHa + m.rank, m.s * (v(m.y1, m.x1, m.y2, m.x2) - v(m.y1, m.x2, m.y2, m.x1)));
      for (const PairMove& m : pair_moves(Hb, Nb, C))
        strip(m.rank * S.NHa + ha, m.s * (v(m.y1, m.x1, m.y2, m.x2) - v(m.y1, m.x2, m.y2, m.x1)));
      for (const Move& a : ma)
        for (const Move& b : mb) strip(b.rank * S.NHa + a.rank, a.s * b.s * v(a.x, a.y, b.x, b.y));
      rows([&](int64_t pb, int64_t pa, double* row) {
        const List Pa = SPa.get(pa), Pb = SPb.get(pb);
        for (const PairMove& m : pair_moves(Pa, va, C)) {
          const int a = Na + m.x1, b = Na + m.x2, e = Na + m.y1, f = Na + m.y2;
          row[g * NP + pb * S.NPa + m.rank] += m.s * (v(e, a, f, b) - v(f, a, e, b));
        }
        for (const PairMove& m : pair_moves(Pb, vb, C)) {
          const int a = Nb + m.x1, b = Nb + m.x2, e = Nb + m.y1, f = Nb + m.y2;
          row[g * NP + m.rank * S.NPa + pa] += m.s * (v(e, a, f, b) - v(f, a, e, b));
        }
        const std::vector<Move> pma = single_moves(Pa, va, C);
        for (const Move& y : single_moves(Pb, vb, C))
          for (const Move& x : pma)
            row[g * NP + y.rank * S.NPa + x.rank] += x.s * y.s * v(Na + x.x, Na + x.y, Nb + y.x, Nb + y.y);
      });
      for (const Move& h : mb)
        rows([&](int64_t pb, int64_t pa, double* row) {
          const int64_t to = (h.rank * S.NHa + ha) * NP;
          const int i = h.x, j = h.y;
          for (const Move& p : single_moves(SPa.get(pa), va, C))
            row[to + pb * S.NPa + p.rank] -= h.s * p.s * v(Na + p.y, Na + p.x, j, i);
          for (const Move& p : single_moves(SPb.get(pb), vb, C)) {
            const int a = Nb + p.y, b = Nb + p.x;
            row[to + p.rank * S.NPa + pa] += h.s * p.s * (v(a, j, b, i) - v(a, b, i, j));
          }
        });
      for (const Move& h : ma)
        rows([&](int64_t pb, int64_t pa, double* row) {
          const int64_t to = (hb * S.NHa + h.rank) * NP;
          const int i = h.x, j = h.y;
          for (const Move& p : single_moves(SPa.get(pa), va, C)) {
            const int a = Na + p.y, b = Na + p.x;
            row[to + pb * S.NPa + p.rank] += h.s * p.s * (v(a, j, b, i) - v(a, b, i, j));
          }
          for (const Move& p : single_moves(SPb.get(pb), vb, C))
            row[to + p.rank * S.NPa + pa] -= h.s * p.s * v(Nb + p.y, Nb + p.x, j, i);
        });
    }
  fr.reduce();
}

}  // namespace qv
