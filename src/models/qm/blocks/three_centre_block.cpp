// Three-centre Hamiltonian block. With v = (r13, r23, t) (t = r12, or
// R13.R23 for form 0), the transverse position (x, y) of atom 3 in the
// frame of R12 = r1 - r2 and the local block A = Phi(f(v), x, y), linear in
// the radial values f, the block B = Rot_la A Rot_lb^T is differentiated by
// the chain rule over the six coordinates q of atoms 1 and 2:
//   A_q = Phi(f_q) + Phi_x x_q + Phi_y y_q, and to second order likewise,
// with the rotation's derivatives through R12 (sign +1 for atom 1, -1 for
// atom 2). Tests: tests/models/qm/blocks/three_centre_block_test.cpp.
#include "models/qm/blocks/three_centre_block.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/local_frame/three_centre_blocks.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/parameters/parameter_block.hpp"

namespace qv {

namespace {

// Packed index of a symmetric pair, M (M + 1) / 2 + m, so (1, 2) and (2, 1) both give 4. The
// second derivatives of distances, frame, rotations and radial functions are all read through it.
constexpr int kTwo[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

// X += s P A Q^T (P da x da, Q db x db row by row; A, X first index fastest).
void sandwich_add(double* X, const double* P, const double* A, const double* Q, int da, int db, double s) {
  // Room for 7 x 7 values, so da and db must not exceed 7, that is degree 3.
  double T[49];
  for (int n = 0; n < db; ++n)
    for (int p = 0; p < da; ++p) {
      double t = 0;
      for (int m = 0; m < da; ++m) t += P[p * da + m] * A[m + da * n];
      T[p + da * n] = t;
    }
  // Q is stored row by row, so reading Q[q * db + n] with n summed applies Q^T without forming a
  // transpose.
  for (int q = 0; q < db; ++q)
    for (int p = 0; p < da; ++p) {
      double t = 0;
      for (int n = 0; n < db; ++n) t += T[p + da * n] * Q[q * db + n];
      // The result is added, so the caller must start from a zeroed X; this lets the product rule
      // pile its terms into one block.
      X[p + da * q] += s * t;
    }
}

// Coordinate q = 3 atom + c of atoms 1 (atom 0) and 2 (atom 1).
struct Coord {
  int atom, c;
  // Everything that depends on R12 = r1 - r2 changes sign when the derivative is taken by atom 2
  // instead of atom 1.
  double sign() const { return atom == 0 ? 1.0 : -1.0; }
};
// For example q = 4 gives atom 1, c = 1, the y coordinate of the second atom.
Coord coord(int q) { return {q / 3, q % 3}; }

}  // namespace

void qm_Hijk(double* out, const double* r1, const double* r2, const double* r3, const char* records, int LA, int LB,
             int mode, int order) {
  // Leaves out untouched. LA is tested in pair mode alone, because in centre mode the loop over la
  // is bounded by lb.
  if (LB < 0 || (mode != 0 && LA < 0)) return;
  const int form = qmp::geti(records, qmp::kTrForm);
  const double R13[3] = {r1[0] - r3[0], r1[1] - r3[1], r1[2] - r3[2]};
  const double R23[3] = {r2[0] - r3[0], r2[1] - r3[1], r2[2] - r3[2]};
  const double R12[3] = {r1[0] - r2[0], r1[1] - r2[1], r1[2] - r2[2]};
  double c13, u13[3], h13[6], c23, u23[3], h23[6], c12, u12[3], h12[6];
  qm_rxx(&c13, u13, h13, R13, 2);
  qm_rxx(&c23, u23, h23, R23, 2);
  qm_rxx(&c12, u12, h12, R12, 2);
  // The third radial variable is the dot product R13.R23 for form 0 and the distance r12
  // otherwise; its derivatives below must follow the same choice.
  const double t3 = form == 0 ? R13[0] * R23[0] + R13[1] * R23[1] + R13[2] * R23[2] : c12;
  // Ten 3 x 3 blocks of 9 numbers: the frame, its 3 first derivatives by R12 and its 6 packed
  // second ones.
  double frame[90];
  Axyz2c(frame, R12, order);
  double rot[4][10 * 49];
  double* H[4] = {rot[0], rot[1], rot[2], rot[3]};
  rotCll(H, frame, std::max(LA, LB), order);
  // Vector from the midpoint of atoms 1 and 2 to atom 3. Moving either atom by d changes w by -d /
  // 2, the same for both, which is why the -1/2 terms below carry no atom sign of their own.
  const double w[3] = {r3[0] - (r1[0] + r2[0]) / 2, r3[1] - (r1[1] + r2[1]) / 2, r3[2] - (r1[2] + r2[2]) / 2};
  auto dotw = [&](const double* e) { return e[0] * w[0] + e[1] * w[1] + e[2] * w[2]; };
  // Transverse axes: rows 0 and 1 of the frame blocks (value, d/dR_c, d2/dR_c dR_c').
  const double x = dotw(frame), y = dotw(frame + 3);
  // First and second derivatives of v, x, y by the six coordinates.
  double vq[6][3] = {}, xq[6] = {}, yq[6] = {}, vqq[21][3] = {}, xqq[21] = {}, yqq[21] = {};
  const int nq = order >= 1 ? 6 : 0;
  for (int q = 0; q < nq; ++q) {
    const Coord a = coord(q);
    // r13 moves with atom 1 alone and r23 with atom 2 alone, so the other atom's entries are zero.
    vq[q][0] = a.atom == 0 ? u13[a.c] : 0.0;
    vq[q][1] = a.atom == 1 ? u23[a.c] : 0.0;
    // For form 0 the product rule on R13.R23 gives R23 for atom 1 and R13 for atom 2; otherwise t
    // = r12 gives the unit vector with the atom's sign.
    vq[q][2] = form == 0 ? (a.atom == 0 ? R23[a.c] : R13[a.c]) : a.sign() * u12[a.c];
    const double* de0 = frame + 9 * (1 + a.c);
    // Product rule on e.w: the axis turns with R12 (signed term) and the midpoint shifts (half the
    // axis component).
    xq[q] = a.sign() * dotw(de0) - frame[a.c] / 2;
    yq[q] = a.sign() * dotw(de0 + 3) - frame[3 + a.c] / 2;
  }
  // Second derivatives in the output order: pairs (q, q') as listed.
  struct Pair2 {
    int q, p;  // q the later coordinate index of the layout
  };
  // This order fixes the layout of out and must match the header: 0 to 5 atom 1, 6 to 14 mixed, 15
  // to 20 atom 2. With s = 1, t = 2 the mixed entry is 6 + 3 + 2 = 11.
  std::vector<Pair2> pairs;
  if (order == 2) {
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b) pairs.push_back({a, b});
    for (int s = 0; s < 3; ++s)
      for (int t = 0; t < 3; ++t) pairs.push_back({3 + s, t});
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b) pairs.push_back({3 + a, 3 + b});
    for (int k = 0; k < 21; ++k) {
      const Coord A = coord(pairs[k].q), B = coord(pairs[k].p);
      const double ss = A.sign() * B.sign();
      vqq[k][0] = A.atom == 0 && B.atom == 0 ? h13[kTwo[A.c][B.c]] : 0.0;
      vqq[k][1] = A.atom == 1 && B.atom == 1 ? h23[kTwo[A.c][B.c]] : 0.0;
      // R13.R23 is bilinear, so its second derivative is 1 for equal components of different atoms
      // and 0 elsewhere.
      if (form == 0)
        vqq[k][2] = A.atom != B.atom && A.c == B.c ? 1.0 : 0.0;
      else
        vqq[k][2] = ss * h12[kTwo[A.c][B.c]];
      const double* d2 = frame + 9 * (4 + kTwo[A.c][B.c]);
      const double* dA = frame + 9 * (1 + A.c);
      const double* dB = frame + 9 * (1 + B.c);
      // Second derivative of e.w. Since w is linear in the positions it has no second derivative,
      // leaving the turned axis twice and two mixed terms with the midpoint shift of one atom and
      // the axis change by the other.
      xqq[k] = ss * dotw(d2) - 0.5 * A.sign() * dA[B.c] - 0.5 * B.sign() * dB[A.c];
      yqq[k] = ss * dotw(d2 + 3) - 0.5 * A.sign() * dA[3 + B.c] - 0.5 * B.sign() * dB[3 + A.c];
    }
  }
  const int RA = (LA + 1) * (LA + 1), nout = RA * (LB + 1) * (LB + 1);
  const int nres = order == 0 ? 1 : order == 1 ? 6 : 21;
  const char* rec = records;
  for (int lb = 0; lb <= LB; ++lb)
    for (int la = 0; la <= (mode != 0 ? LA : lb); ++la) {
      const int da = 2 * la + 1, db = 2 * lb + 1, size = da * db;
      // Records used by this degree pair. For la = 1, lb = 2 it is (15 + 1) / 2 = 8 in pair mode
      // and 2 * 3 = 6 in centre mode.
      const int count = mode != 0 ? (size + 1) / 2 : (la + 1) * (lb + 1);
      std::vector<double> f(count), fv(3 * count), fvv(6 * count);
      for (int n = 0; n < count; ++n) {
        const char* p = rec + qmp::kTripleRecordBytes * n;
        double* g = order >= 1 ? &fv[3 * n] : nullptr;
        double* hh = order >= 2 ? &fvv[6 * n] : nullptr;
        if (form == 0)
          qm_fsijk(&f[n], g, hh, c13, c23, t3, p);
        else if (form == 5)
          qm_fcmijk(&f[n], g, hh, c13, c23, t3, p);
        else
          qm_fcijk(&f[n], g, hh, c13, c23, t3, p);
      }
      // The records lie one degree pair after another in the order of these loops, so changing the
      // loop order or skipping this step would give later pairs the wrong records.
      rec += qmp::kTripleRecordBytes * count;
      // Because the local block is linear in the radial values, the same assembly serves f, its
      // first derivatives fq and its second ones fqq.
      auto phi = [&](double* A, const double* values) {
        if (mode != 0)
          am_vmmijk(A, values, la, lb, x, y);
        else
          am_vmmiijk(A, values, la, lb, la + lb, x, y);
      };
      auto phi_x = [&](double* Ax, double* Ay, const double* values) {
        if (mode != 0)
          am_vmmijkx(Ax, Ay, values, la, lb, x, y);
        else
          am_vmmiijkx(Ax, Ay, values, la, lb, la + lb, x, y);
      };
      const double* Ra = rot[la];
      const double* Rb = rot[lb];
      // Derivative of the rotation by component c of R12 without the atom's sign, which the caller
      // has to supply.
      auto dR = [&](const double* R, int l, int q) { return R + (2 * l + 1) * (2 * l + 1) * (1 + coord(q).c); };
      std::vector<double> blocks(nres * size, 0.0);
      std::vector<double> A0(size);
      phi(A0.data(), f.data());
      if (order == 0) {
        sandwich_add(blocks.data(), Ra, A0.data(), Rb, da, db, 1.0);
      } else {
        std::vector<double> Ax(size), Ay(size), Aq(6 * size), fq(6 * count);
        phi_x(Ax.data(), Ay.data(), f.data());
        for (int q = 0; q < 6; ++q) {
          // Chain rule through the three radial variables; the transverse part of A_q is added
          // after the assembly.
          for (int n = 0; n < count; ++n)
            fq[q * count + n] = fv[3 * n] * vq[q][0] + fv[3 * n + 1] * vq[q][1] + fv[3 * n + 2] * vq[q][2];
          double* a = &Aq[q * size];
          phi(a, &fq[q * count]);
          for (int k = 0; k < size; ++k) a[k] += Ax[k] * xq[q] + Ay[k] * yq[q];
        }
        if (order == 1) {
          for (int q = 0; q < 6; ++q) {
            double* o = &blocks[q * size];
            const double s = coord(q).sign();
            // Product rule over the three factors. The sign goes with the rotations alone, since
            // Aq already holds it through vq, xq and yq.
            sandwich_add(o, dR(Ra, la, q), A0.data(), Rb, da, db, s);
            sandwich_add(o, Ra, &Aq[q * size], Rb, da, db, 1.0);
            sandwich_add(o, Ra, A0.data(), dR(Rb, lb, q), da, db, s);
          }
        } else {
          std::vector<double> Axx(size), Axy(size), Ayy(size), Aqx(6 * size), Aqy(6 * size), fqq(count), Aqq(size);
          if (mode != 0)
            am_vmmijkxx(Axx.data(), Axy.data(), Ayy.data(), f.data(), la, lb, x, y);
          else
            am_vmmiijkxx(Axx.data(), Axy.data(), Ayy.data(), f.data(), la, lb, la + lb, x, y);
          // Assembling the x and y derivatives from fq gives the mixed terms, radial by q and
          // transverse by x or y.
          for (int q = 0; q < 6; ++q) phi_x(&Aqx[q * size], &Aqy[q * size], &fq[q * count]);
          for (int k2 = 0; k2 < 21; ++k2) {
            const int q = pairs[k2].q, p = pairs[k2].p;
            const Coord cq = coord(q), cp = coord(p);
            for (int n = 0; n < count; ++n) {
              double s = 0;
              for (int a = 0; a < 3; ++a) {
                s += fv[3 * n + a] * vqq[k2][a];
                // The double sum runs over all nine (a, b), so off-diagonal entries of the packed
                // fvv enter twice, once for each assignment of q and p.
                for (int b = 0; b < 3; ++b) s += fvv[6 * n + kTwo[a][b]] * vq[q][a] * vq[p][b];
              }
              fqq[n] = s;
            }
            phi(Aqq.data(), fqq.data());
            // Adds the mixed radial and transverse terms, the second derivatives by x and y, and
            // the curvature of x and y themselves. Axy appears with both products because q and p
            // can each act on either coordinate.
            for (int k = 0; k < size; ++k)
              Aqq[k] += Aqx[q * size + k] * xq[p] + Aqx[p * size + k] * xq[q] + Aqy[q * size + k] * yq[p] +
                        Aqy[p * size + k] * yq[q] + Axx[k] * xq[q] * xq[p] + Axy[k] * (xq[q] * yq[p] + yq[q] * xq[p]) +
                        Ayy[k] * yq[q] * yq[p] + Ax[k] * xqq[k2] + Ay[k] * yqq[k2];
            const double sq = cq.sign(), sp = cp.sign();
            const int l2 = kTwo[cq.c][cp.c];
            const double* d2a = Ra + da * da * (4 + l2);
            const double* d2b = Rb + db * db * (4 + l2);
            double* o = &blocks[k2 * size];
            // Nine terms of the second product rule: each factor twice, then each pair of factors
            // in both orders of q and p. Every rotation derivative brings the sign of its own
            // atom, so two of them give sq * sp, which is -1 for mixed atoms.
            sandwich_add(o, d2a, A0.data(), Rb, da, db, sq * sp);
            sandwich_add(o, Ra, Aqq.data(), Rb, da, db, 1.0);
            sandwich_add(o, Ra, A0.data(), d2b, da, db, sq * sp);
            sandwich_add(o, dR(Ra, la, q), &Aq[p * size], Rb, da, db, sq);
            sandwich_add(o, dR(Ra, la, p), &Aq[q * size], Rb, da, db, sp);
            sandwich_add(o, dR(Ra, la, q), A0.data(), dR(Rb, lb, p), da, db, sq * sp);
            sandwich_add(o, dR(Ra, la, p), A0.data(), dR(Rb, lb, q), da, db, sq * sp);
            sandwich_add(o, Ra, &Aq[q * size], dR(Rb, lb, p), da, db, sp);
            sandwich_add(o, Ra, &Aq[p * size], dR(Rb, lb, q), da, db, sq);
          }
        }
      }
      for (int k = 0; k < nres; ++k)
        for (int c = 0; c < db; ++c)
          for (int p = 0; p < da; ++p) {
            const double v = blocks[k * size + p + da * c];
            // Degree l starts at index l * l, so la = 1, lb = 2 fills rows 1 to 3 and columns 4 to
            // 8.
            out[k * nout + (la * la + p) + RA * (lb * lb + c)] = v;
            // Centre mode visits la <= lb alone, so the transposed part is written here; it uses
            // RA as the leading dimension and therefore needs LA = LB. For la = lb the full block
            // is already there.
            if (mode == 0 && la != lb) out[k * nout + (lb * lb + c) + RA * (la * la + p)] = v;
          }
    }
}

}  // namespace qv
