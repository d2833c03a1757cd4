// cin_H1ann, cin_H1bnn: a block (ia, ib) with the block one level lower in
// one spin (the spin X that moves; Y the other). A source J of the lower
// block (X lists Hx, Px, Y lists Hy, Py) reaches the upper block by one new
// X pair: an electron from q (reference-occupied, not in Hx) to p
// (reference-virtual, not in Px), sign sigma(H, P) = (-1)^(u+t), u and t the
// entries of H below q and of P below p; alone (F(p, q)) or with a second
// move s -> r that keeps that spin's level:
//   X hole r filled from s:   m sigma(Hx - r + s, Px) [(pq|rs) - (ps|rq)]
//   X particle s moved to r:  m sigma(Hx, Px - s + r) [(pq|rs) - (ps|rq)]
//   Y hole or Y particle:     sigma(Hx, Px) m (pq|rs)
// with m = -(-1)^(c+c') for a hole move and (-1)^(c+c') for a particle
// move (c the position of the leaving entry, c' the entries of the rest
// below the new one); r = s gives the diagonal members (m = -1 hole, +1
// particle), which with F(p, q) make the single-excitation element, added
// in the order Fock, X holes, Y holes, X particles, Y particles. Two new X
// holes (or particles) form one target: the pair is taken once, the second
// new one below the pair's. Columns are dealt by source hole group
// g = rank(Hb) NHa + rank(Ha) of the lower block.
// Checked element by element against determinants over bit patterns (fci tests).
#include "correlation/fci/level_blocks.hpp"
#include "correlation/fci/level_lists.hpp"

namespace qv {

namespace {

using namespace fci::lvl;

// spin 0: X alpha (cin_H1ann), 1: X beta (cin_H1bnn); kx, ky the upper
// block's levels of X and Y.
void single_block(double* H, const double* F, const double* V, int Na, int Nb, int n, int ia, int ib, int spin) {
  const int Nx = spin ? Nb : Na, Ny = spin ? Na : Nb, vx = n - Nx, vy = n - Ny;
  const int kx = spin ? ib : ia, ky = spin ? ia : ib;
  const Choose C(std::max({Na, Nb, n - Na, n - Nb}) + 1, std::max({1, ia, ib}));
  const Shape U = shape(C, Na, Nb, n, ia, ib), L = spin ? shape(C, Na, Nb, n, ia, ib - 1) : shape(C, Na, Nb, n, ia - 1, ib);
  const int64_t N1 = L.size(), np = packed_size(n);
  const double* ins[2] = {F, V};
  const int64_t lens[2] = {np, packed_size(np)};
  Frame fr(H, N1 * U.size(), ins, lens, 2);
  double* out = fr.out;
  const Fock f{fr.in[0]};
  const Integrals v{fr.in[1]};
  const Subsets SHx = subsets(Nx, kx - 1), SPx = subsets(vx, kx - 1), SHy = subsets(Ny, ky), SPy = subsets(vy, ky);
  // Index in a shape from the X and Y ranks.
  const auto at = [&](const Shape& S, int64_t hx, int64_t px, int64_t hy, int64_t py) {
    return spin ? S.at(hx, hy, px, py) : S.at(hy, hx, py, px);
  };
  const int64_t NHx = SHx.count, NHy = SHy.count;
  for (int64_t hb = 0; hb < (spin ? NHx : NHy); ++hb)
    for (int64_t ha = 0; ha < (spin ? NHy : NHx); ++ha) {
      if (!owned(hb * (spin ? NHy : NHx) + ha)) continue;
      const int64_t hx = spin ? hb : ha, hy = spin ? ha : hb;
      const List Hx = SHx.get(hx), Hy = SHy.get(hy);
      for (int64_t pb = 0; pb < (spin ? SPx.count : SPy.count); ++pb)
        for (int64_t pa = 0; pa < (spin ? SPy.count : SPx.count); ++pa) {
          const int64_t px = spin ? pb : pa, py = spin ? pa : pb;
          const List Px = SPx.get(px), Py = SPy.get(py);
          const int64_t J = at(L, hx, px, hy, py), rHy = C.rank(Hy), rPy = C.rank(Py);
          const auto add = [&](const List& h, const List& pl, int64_t rhy, int64_t rpy, double x) {
            out[at(U, C.rank(h), C.rank(pl), rhy, rpy) * N1 + J] += x;
          };
          for (int q = 0; q < Nx; ++q) {
            if (has(Hx, q)) continue;
            const List Hq = inserted(Hx, q);
            for (int pv = 0; pv < vx; ++pv) {
              if (has(Px, pv)) continue;
              const int p = Nx + pv;
              const List Pp = inserted(Px, pv);
              const double sg = parity(below(Hx, q) + below(Px, pv));
              double* e = out + at(U, C.rank(Hq), C.rank(Pp), rHy, rPy) * N1 + J;
              const auto bracket = [&](int r, int s) { return v(p, q, r, s) - v(p, s, r, q); };
              *e += sg * f(p, q);
              // X hole moves: r a hole of Hx, s an occupied X orbital.
              for (int c = 0; c < Hx.len; ++c) {
                const int r = Hx.x[c];
                *e += -sg * bracket(r, r);
                const List Hr = removed(Hx, c);
                for (int s = 0; s < q; ++s) {
                  if (has(Hx, s)) continue;
                  const List Hs = inserted(Hr, s);
                  const double m = -parity(c + below(Hr, s));
                  add(inserted(Hs, q), Pp, rHy, rPy, m * parity(below(Hs, q) + below(Px, pv)) * bracket(r, s));
                }
              }
              // Y hole moves.
              for (int c = 0; c < Hy.len; ++c) {
                const int r = Hy.x[c];
                *e += -sg * v(p, q, r, r);
                const List Hr = removed(Hy, c);
                for (int s = 0; s < Ny; ++s) {
                  if (has(Hy, s)) continue;
                  const double m = -parity(c + below(Hr, s));
                  add(Hq, Pp, C.rank(inserted(Hr, s)), rPy, sg * m * v(p, q, r, s));
                }
              }
              // X particle moves: s a particle of Px, r an empty X virtual.
              for (int c = 0; c < Px.len; ++c) {
                const int s = Nx + Px.x[c];
                *e += sg * bracket(s, s);
                const List Ps = removed(Px, c);
                for (int rv = 0; rv < pv; ++rv) {
                  if (has(Px, rv)) continue;
                  const List Pr = inserted(Ps, rv);
                  const double m = parity(c + below(Ps, rv));
                  add(Hq, inserted(Pr, pv), rHy, rPy, m * parity(below(Hx, q) + below(Pr, pv)) * bracket(Nx + rv, s));
                }
              }
              // Y particle moves.
              for (int c = 0; c < Py.len; ++c) {
                const int s = Ny + Py.x[c];
                *e += sg * v(p, q, s, s);
                const List Ps = removed(Py, c);
                for (int rv = 0; rv < vy; ++rv) {
                  if (has(Py, rv)) continue;
                  const double m = parity(c + below(Ps, rv));
                  add(Hq, Pp, rHy, C.rank(inserted(Ps, rv)), sg * m * v(p, q, Ny + rv, s));
                }
              }
            }
          }
        }
    }
  fr.reduce();
}

}  // namespace

void cin_H1ann(double* H, const double* Fa, const double* V, int Na, int Nb, int n, int ia, int ib) {
  single_block(H, Fa, V, Na, Nb, n, ia, ib, 0);
}
void cin_H1bnn(double* H, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib) {
  single_block(H, Fb, V, Na, Nb, n, ia, ib, 1);
}

}  // namespace qv
