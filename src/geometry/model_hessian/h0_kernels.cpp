// Per-element parameters of the H0 model and its bonded kernels.
//
// Pair rules of two rows: alpha_ij = 2 a_i a_j/(a_i + a_j); r0_ij =
// ((a + b) - (a - b)^2/(2 (a + b)))/2 of the two reference lengths;
// strength k_i k_j exp(alpha_ij r0_ij); cut-off (c_i + c_j)/2. A bond of
// length r weighs exp(-alpha r) (switched off smoothly towards its cut-off),
// so a term weighs k_i k_j exp(-alpha_ij (r - r0_ij)) per bond.
// Kernels, with d = bond vectors from the centre or along the chain:
//   stretch   w d d^T;
//   bend      w/(1 - c^2) g g^T with g the gradient of the cosine c (w times
//             the Hessian of c when nearly straight, 1 - c^2 <= 1e-6), apex
//             blocks from translational invariance;
//   out-of-plane  w (1 - q^2)^2 g g^T, q the normalised triple product;
//   torsion   w g g^T, g the dihedral gradient times sin^2 t1 sin^2 t2, so
//             the term vanishes when a bond angle becomes straight.
// Table: columns 1 and 2 as published for this model (Z = 1 .. 102), the
// other columns constant; at first use the bend, out-of-plane and torsion
// strengths are scaled by 1.25, 1.5, 1.5 and the cut-offs set to r0 + 8,
// r0 + 4, r0 + 3.
//
// Tests: tests/geometry/model_hessian/h0_kernels_test.cpp (translational
// sums, the angle and dihedral gradients of the coordinate kernels, cut-offs,
// the collinear branch).
#include "geometry/model_hessian/h0_kernels.hpp"

#include <cmath>

#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

constexpr int kRows = 102;

// Reference length r0 and stretch strength k by atomic number 1 .. 102.
constexpr double kElement[kRows][2] = {
    {1.5, 0.296421}, {0.928155, 0.296421}, {2.031627, 0.375506}, {1.732927, 0.394862},  // 1
    {2.095087, 0.415988}, {1.975145, 0.441817}, {1.751327, 0.470899}, {1.888347, 0.499736},  // 5
    {1.812989, 0.526445}, {1.019344, 0.552969}, {4.149623, 0.099626}, {3.970246, 0.112963},  // 9
    {4.020214, 0.124247}, {3.804667, 0.133801}, {3.629602, 0.139055}, {3.403619, 0.142341},  // 13
    {3.33795, 0.149727}, {3.078095, 0.156378}, {5.070419, 0.104901}, {4.456843, 0.12702},  // 17
    {4.131679, 0.146207}, {4.163549, 0.160977}, {3.40826, 0.17097}, {2.43321, 0.175107},  // 21
    {3.307853, 0.173293}, {3.561771, 0.167409}, {3.14121, 0.159963}, {3.350632, 0.151721},  // 25
    {3.442106, 0.143396}, {3.71078, 0.135548}, {3.89897, 0.128192}, {3.962814, 0.122685},  // 29
    {4.051644, 0.118698}, {3.995655, 0.116462}, {3.841053, 0.118752}, {3.907728, 0.120269},  // 33
    {5.27846, 0.109325}, {4.969145, 0.124804}, {4.659945, 0.137981}, {4.617215, 0.14735},  // 37
    {3.864117, 0.152326}, {3.534953, 0.152364}, {3.778785, 0.147838}, {4.165654, 0.139988},  // 41
    {3.94101, 0.131354}, {3.763765, 0.123101}, {3.938119, 0.115616}, {4.383677, 0.108566},  // 45
    {4.520164, 0.101237}, {4.687971, 0.094228}, {4.831771, 0.089461}, {4.779966, 0.087089},  // 49
    {4.583551, 0.088434}, {5.221632, 0.085693}, {6.415157, 0.0797}, {5.888228, 0.081506},  // 53
    {5.513412, 0.082555}, {5.471742, 0.082306}, {5.350703, 0.080781}, {5.571649, 0.078441},  // 57
    {5.694384, 0.075845}, {5.739952, 0.073868}, {5.854112, 0.073455}, {5.793188, 0.075388},  // 61
    {5.68292, 0.08004}, {5.489982, 0.087549}, {5.403966, 0.097737}, {5.189169, 0.110075},  // 65
    {4.946355, 0.12362}, {4.670347, 0.137041}, {4.462264, 0.148598}, {4.598755, 0.156223},  // 69
    {4.064785, 0.159155}, {3.890317, 0.156611}, {4.207525, 0.147666}, {4.549528, 0.135451},  // 73
    {4.372484, 0.12326}, {4.296624, 0.11169}, {4.447603, 0.101028}, {4.598829, 0.090844},  // 77
    {4.719041, 0.081176}, {4.929982, 0.074432}, {5.243936, 0.070695}, {5.318239, 0.068797},  // 81
    {5.201401, 0.067828}, {5.73235, 0.068214}, {6.571384, 0.073391}, {6.253745, 0.083357},  // 85
    {5.941858, 0.09318}, {5.569803, 0.101941}, {5.113988, 0.107868}, {5.051104, 0.109362},  // 89
    {5.231398, 0.106407}, {5.409955, 0.100382}, {5.618634, 0.093127}, {5.902834, 0.086143},  // 93
    {5.95452, 0.080649}, {5.813326, 0.077312}, {5.753931, 0.076194}, {5.557456, 0.076766},  // 97
    {5.332077, 0.078243}, {5.440988, 0.08006},  // 101
};

constexpr double kAlpha = 2.019009;
constexpr double kBend = 0.796025;
constexpr double kOutOfPlane = 0.935618;
constexpr double kTorsion = 0.730309;

double table[kRows][kH0Columns];
bool prepared = false;

void prepare() {
  for (int z = 0; z < kRows; ++z) {
    double* row = table[z];
    row[0] = kAlpha;
    row[1] = kElement[z][0];
    row[2] = kElement[z][1];
    row[3] = kBend * 1.25;
    row[4] = kOutOfPlane * 1.5;
    row[5] = kTorsion * 1.5;
    row[6] = row[1] + 8;
    row[7] = row[1] + 4;
    row[8] = row[1] + 3;
  }
  prepared = true;
}

int row_of(int z) {
  if (z <= 0) return 1;
  if (z <= kRows) return z;
  return (z - 86) % 32 + 54;
}

// Reference length of a pair.
double pair_length(double a, double b) { return a + b == 0 ? 0.0 : ((a + b) - (a - b) * (a - b) / (2 * (a + b))) / 2; }

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(double* c, const double* a, const double* b) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Blocks f g_p g_q^T of m atoms in packed block order.
void outer_blocks(double* const* B, const double (*g)[3], int m, double f) {
  int b = 0;
  for (int p = 0; p < m; ++p) {
    for (int q = 0; q < p; ++q, ++b)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) B[b][3 * r + c] = f * g[p][r] * g[q][c];
    int k = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) B[b][k++] = f * g[p][r] * g[p][c];
    ++b;
  }
}

}  // namespace

void mm_H0p(const double** rows, double* radii, const int32_t* Z, int n) {
  if (!prepared) prepare();
  for (int i = 0; i < n; ++i) {
    const double* row = table[row_of(Z[i]) - 1];
    rows[i] = row;
    radii[i] = row[6] / 2;
    radii[n + i] = row[7] / 2;
    radii[2 * n + i] = row[8] / 2;
  }
}

double h0_alpha(const double* a, const double* b) { return 2 * a[0] * b[0] / (a[0] + b[0]); }

double h0_strength(const double* a, const double* b, int kind) {
  return a[2 + kind] * b[2 + kind] * std::exp(h0_alpha(a, b) * pair_length(a[1], b[1]));
}

double h0_cutoff(const double* a, const double* b, int kind) { return (a[6 + kind] + b[6 + kind]) / 2; }

double h0_weight(double r, double alpha, double rc) {
  if (rc <= 0) return std::exp(-alpha * r);
  if (r > rc) return 0.0;
  double f[4];
  expz(f, 0, 0, alpha * r, alpha * rc);
  return f[0];
}

void mm_h0ij(double* S, const double* x1, const double* x2, double alpha, double rc) {
  const double d[3] = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
  const double w = h0_weight(std::sqrt(dot3(d, d)), alpha, rc);
  int k = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c <= r; ++c) S[k++] = w * d[r] * d[c];
}

void mm_h0ijk(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
              double alpha2, double rc1, double rc2, const double* x1, const double* x2, const double* x3) {
  const double d1[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
  const double d2[3] = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
  const double r1 = std::sqrt(dot3(d1, d1)), r2 = std::sqrt(dot3(d2, d2));
  const double c = dot3(d1, d2) / (r1 * r2);
  const double w = h0_weight(r1, alpha1, rc1) * h0_weight(r2, alpha2, rc2);
  double H11[3][3], H22[3][3], H21[3][3];
  if (1 - c * c > 1e-6) {
    double g1[3], g2[3];
    for (int k = 0; k < 3; ++k) {
      g1[k] = d2[k] / (r1 * r2) - c * d1[k] / (r1 * r1);
      g2[k] = d1[k] / (r1 * r2) - c * d2[k] / (r2 * r2);
    }
    const double G = w / (1 - c * c);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        H11[a][b] = G * g1[a] * g1[b];
        H22[a][b] = G * g2[a] * g2[b];
        H21[a][b] = G * g2[a] * g1[b];
      }
  } else {
    // Nearly straight: the second derivatives of the cosine itself.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const double delta = a == b ? 1.0 : 0.0;
        H11[a][b] = w * (3 * c * d1[a] * d1[b] / std::pow(r1, 4) - (d1[a] * d2[b] + d1[b] * d2[a]) / (r1 * r1 * r1 * r2) -
                         c * delta / (r1 * r1));
        H22[a][b] = w * (3 * c * d2[a] * d2[b] / std::pow(r2, 4) - (d2[a] * d1[b] + d2[b] * d1[a]) / (r2 * r2 * r2 * r1) -
                         c * delta / (r2 * r2));
        H21[a][b] = w * (delta / (r1 * r2) - d2[a] * d2[b] / (r1 * r2 * r2 * r2) - d1[a] * d1[b] / (r1 * r1 * r1 * r2) +
                         c * d2[a] * d1[b] / (r1 * r1 * r2 * r2));
      }
  }
  int k = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b, ++k) {
      B11[k] = H11[a][b];
      B22[k] = H22[a][b];
      B33[k] = H11[a][b] + H22[a][b] + H21[a][b] + H21[b][a];
    }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      B21[3 * a + b] = H21[a][b];
      B31[3 * a + b] = -H11[a][b] - H21[a][b];
      B32[3 * a + b] = -H22[a][b] - H21[b][a];
    }
}

void mm_h0ijkl(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
               double alpha2, double alpha3, double rc1, double rc2, double rc3, double* B41, double* B42,
               double* B43, double* B44, const double* x1, const double* x2, const double* x3, const double* x4) {
  double d[3][3];
  for (int k = 0; k < 3; ++k) d[0][k] = x1[k] - x4[k], d[1][k] = x2[k] - x4[k], d[2][k] = x3[k] - x4[k];
  const double r[3] = {std::sqrt(dot3(d[0], d[0])), std::sqrt(dot3(d[1], d[1])), std::sqrt(dot3(d[2], d[2]))};
  const double V = 1 / (r[0] * r[1] * r[2]);
  double c23[3], c31[3], c12[3];
  cross3(c23, d[1], d[2]);
  cross3(c31, d[2], d[0]);
  cross3(c12, d[0], d[1]);
  const double q = dot3(d[0], c23) * V;
  double g[4][3];
  for (int k = 0; k < 3; ++k) {
    g[0][k] = c23[k] * V - q * d[0][k] / (r[0] * r[0]);
    g[1][k] = c31[k] * V - q * d[1][k] / (r[1] * r[1]);
    g[2][k] = c12[k] * V - q * d[2][k] / (r[2] * r[2]);
    g[3][k] = -(g[0][k] + g[1][k] + g[2][k]);
  }
  const double w = h0_weight(r[0], alpha1, rc1) * h0_weight(r[1], alpha2, rc2) * h0_weight(r[2], alpha3, rc3);
  double* B[10] = {B11, B21, B22, B31, B32, B33, B41, B42, B43, B44};
  outer_blocks(B, g, 4, w * (1 - q * q) * (1 - q * q));
}

void mm_h0iklj(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
               double alpha2, double alpha3, double rc1, double rc2, double rc3, double* B41, double* B42,
               double* B43, double* B44, const double* x1, const double* x2, const double* x3, const double* x4) {
  const double a[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
  const double b[3] = {x3[0] - x4[0], x3[1] - x4[1], x3[2] - x4[2]};
  const double c[3] = {x2[0] - x4[0], x2[1] - x4[1], x2[2] - x4[2]};
  const double aa = dot3(a, a), bb = dot3(b, b), cc = dot3(c, c);
  const double ab = dot3(a, b), cb = dot3(c, b);
  const double ra = std::sqrt(aa), rb = std::sqrt(bb), rc = std::sqrt(cc);
  const double s1 = 1 - ab * ab / (aa * bb), s2 = 1 - cb * cb / (cc * bb);  // sin^2 of the two bond angles
  double axb[3], cxb[3], g[4][3];
  cross3(axb, a, b);
  cross3(cxb, c, b);
  for (int k = 0; k < 3; ++k) {
    g[0][k] = s2 * axb[k] / (aa * rb);
    g[1][k] = -s1 * cxb[k] / (cc * rb);
    g[2][k] = -g[0][k] - (ab / bb) * g[0][k] - (cb / bb) * g[1][k];
    g[3][k] = -(g[0][k] + g[1][k] + g[2][k]);
  }
  const double w = h0_weight(ra, alpha1, rc1) * h0_weight(rc, alpha2, rc2) * h0_weight(rb, alpha3, rc3);
  double* B[10] = {B11, B21, B22, B31, B32, B33, B41, B42, B43, B44};
  outer_blocks(B, g, 4, w);
}

}  // namespace qv
