// IM instances and poses: names map atoms to instances in template order
// whatever the molecule's order; a template rotated by a random quaternion
// and shifted gives that pose back; a fitted pose of a distorted instance is
// a minimum of the template term (every small move of c or q raises it); the
// names that do not make complete instances fail.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/structures/rotation_kernels.hpp"
#include "models/mm/im/im_fixture.hpp"

namespace qv::im_instances_test {
namespace {

using namespace im_test;

std::unique_ptr<ImData> water_block() {
  auto b = read_text(kWaterIon);
  im_set(b.get());
  return b;
}

struct Mapping {
  int K;
  std::vector<int32_t> order, start, frag;
};

Mapping map(const ImData* b, const std::vector<std::string>& names, const std::vector<int32_t>& z) {
  const int n = static_cast<int>(names.size());
  Mapping m{0, std::vector<int32_t>(n), std::vector<int32_t>(n + 1), std::vector<int32_t>(n)};
  const std::vector<char> s = pack(names);
  m.K = im_str(m.order.data(), m.start.data(), m.frag.data(), z.data(), s.data(), b, n);
  return m;
}

void random_unit_q(std::mt19937& gen, double* q) {
  std::normal_distribution<double> g;
  double n = 0.0;
  for (int r = 0; r < 4; ++r) {
    q[r] = g(gen);
    n += q[r] * q[r];
  }
  for (int r = 0; r < 4; ++r) q[r] /= std::sqrt(n) * (q[3] < 0 ? -1.0 : 1.0);
}

// x of the atoms listed, the template placed by pose.
void place_instance(double* x, const ImFragment& f, const int32_t* list, const ImPose& p) {
  double R[9];
  rot33q(R, p.q);
  for (int j = 0; j < f.n; ++j)
    for (int r = 0; r < 3; ++r)
      x[3 * list[j] + r] = R[3 * r] * f.xa[j][0] + R[3 * r + 1] * f.xa[j][1] + R[3 * r + 2] * f.xa[j][2] + p.c[r];
}

TEST(ImInstances, NamesMapAtomsInTemplateOrder) {
  auto b = water_block();
  // Two waters and an ion, shuffled.
  const std::vector<std::string> names = {"water:HW#2", "ion:NA#3", "water:OW#1", "water:HW#1",
                                          "water:OW#2", "water:HW#2", "water:HW#1"};
  const std::vector<int32_t> z = {1, 11, 8, 1, 8, 1, 1};
  // Both H carry the type "HW": the first match wins, so one of them cannot
  // be placed and the mapping fails.
  EXPECT_EQ(map(b.get(), names, z).K, -1);
  std::strcpy(b->frag[0].type[2], "HW2");
  const std::vector<std::string> named = {"water:HW2#2", "ion:NA#3", "water:OW#1", "water:HW#1",
                                          "water:OW#2", "water:HW#2", "water:HW2#1"};
  const Mapping m = map(b.get(), named, z);
  ASSERT_EQ(m.K, 3);
  const std::vector<int32_t> order = {2, 3, 6, 4, 5, 0, 1}, start = {0, 3, 6, 7}, frag = {0, 0, 1};
  EXPECT_EQ(m.order, order);
  EXPECT_EQ(std::vector<int32_t>(m.start.begin(), m.start.begin() + 4), start);
  EXPECT_EQ(std::vector<int32_t>(m.frag.begin(), m.frag.begin() + 3), frag);
  EXPECT_EQ(map(b.get(), {}, {}).K, 0);
}

TEST(ImInstances, BadNamesFail) {
  auto b = water_block();
  std::strcpy(b->frag[0].type[2], "HW2");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<int32_t> z;
  };
  const Case cases[] = {
      {"no colon", {"water OW#1", "water:HW#1", "water:HW2#1"}, {8, 1, 1}},
      {"no number sign", {"water:OW1", "water:HW#1", "water:HW2#1"}, {8, 1, 1}},
      {"no number", {"water:OW#", "water:HW#1", "water:HW2#1"}, {8, 1, 1}},
      {"instance 0", {"water:OW#0", "water:HW#0", "water:HW2#0"}, {8, 1, 1}},
      {"unknown fragment", {"steam:OW#1", "water:HW#1", "water:HW2#1"}, {8, 1, 1}},
      {"unknown type", {"water:OX#1", "water:HW#1", "water:HW2#1"}, {8, 1, 1}},
      {"other element", {"water:OW#1", "water:HW#1", "water:HW2#1"}, {7, 1, 1}},
      {"instance short of an atom", {"water:OW#1", "water:HW#1"}, {8, 1}},
      {"template atom twice", {"water:OW#1", "water:HW#1", "water:HW#1"}, {8, 1, 1}},
      {"instances 1 and 3 without 2", {"ion:NA#1", "ion:NA#3"}, {11, 11}},
      {"two fragments in one instance", {"water:OW#1", "water:HW#1", "ion:NA#1"}, {8, 1, 11}},
  };
  for (const Case& c : cases) EXPECT_EQ(map(b.get(), c.names, c.z).K, -1) << c.what;
  ImData empty{};
  EXPECT_EQ(map(&empty, {"ion:NA#1"}, {11}).K, -1);
}

TEST(ImInstances, RotatedTemplateGivesItsPoseBack) {
  auto b = water_block();
  const ImFragment& w = b->frag[0];
  std::mt19937 gen(91);
  std::uniform_real_distribution<double> shift(-5.0, 5.0);
  const int32_t list[3] = {2, 0, 1};  // the atoms in the molecule, by template atom
  for (int trial = 0; trial < 20; ++trial) {
    ImPose p{};
    random_unit_q(gen, p.q);
    for (double& c : p.c) c = shift(gen);
    double x[9];
    place_instance(x, w, list, p);
    ImPose fit{};
    im_zr(&fit, x, list, &w);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(fit.c[r], p.c[r], 1e-12) << trial;
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(fit.q[r], p.q[r], 1e-12) << trial;
    EXPECT_GE(fit.q[3], 0.0);
    double e = 0.0;
    im_Exz(&e, &fit, x, list, &w);
    EXPECT_NEAR(e, 0.0, 1e-22);
    // The sites follow: the O site stays on the O atom.
    double s[9];
    im_xz(s, &fit, &w);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(s[r], x[3 * list[0] + r], 1e-12);
  }
}

TEST(ImInstances, FittedPoseMinimisesTheTemplateTerm) {
  auto b = water_block();
  b->frag[0].h = 2.0;
  const ImFragment& w = b->frag[0];
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  ImPose p{{1.0, -2.0, 0.5}, {}};
  random_unit_q(gen, p.q);
  const int32_t list[3] = {0, 1, 2};
  double x[9];
  place_instance(x, w, list, p);
  for (double& v : x) v += noise(gen);
  ImPose fit{};
  im_zr(&fit, x, list, &w);
  double e0 = 0.0;
  im_Exz(&e0, &fit, x, list, &w);
  EXPECT_GT(e0, 1e-5);
  // Moves of 1e-4 along each translation and each rotation axis (q times a
  // small unit rotation) raise the term.
  for (int k = 0; k < 6; ++k)
    for (double h : {1e-4, -1e-4}) {
      ImPose m = fit;
      if (k < 3) {
        m.c[k] += h;
      } else {
        const double d[4] = {k == 3 ? h : 0.0, k == 4 ? h : 0.0, k == 5 ? h : 0.0, 1.0};
        const double* q = fit.q;
        // Quaternion product q d, then normalised.
        double r[4] = {q[3] * d[0] + q[0] * d[3] + q[1] * d[2] - q[2] * d[1],
                       q[3] * d[1] - q[0] * d[2] + q[1] * d[3] + q[2] * d[0],
                       q[3] * d[2] + q[0] * d[1] - q[1] * d[0] + q[2] * d[3],
                       q[3] * d[3] - q[0] * d[0] - q[1] * d[1] - q[2] * d[2]};
        const double nr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        for (int s = 0; s < 4; ++s) m.q[s] = r[s] / nr;
      }
      double e = 0.0;
      im_Exz(&e, &m, x, list, &w);
      EXPECT_GT(e, e0) << k << " " << h;
    }
}

TEST(ImInstances, PosesOfAllInstancesAndTheirTerm) {
  auto b = water_block();
  std::strcpy(b->frag[0].type[2], "HW2");
  b->frag[0].h = 1.5;
  const Mapping m = map(b.get(), {"water:OW#2", "water:HW#2", "water:HW2#2", "water:HW2#1", "water:OW#1", "water:HW#1"},
                        {8, 1, 1, 1, 8, 1});
  ASSERT_EQ(m.K, 2);
  std::mt19937 gen(3);
  ImPose p[2] = {{{0.0, 0.0, 0.0}, {}}, {{3.0, 0.0, 0.0}, {}}};
  double x[18];
  for (int k = 0; k < 2; ++k) {
    random_unit_q(gen, p[k].q);
    place_instance(x, b->frag[0], m.order.data() + m.start[k], p[k]);
  }
  x[0] += 0.01;  // instance 2's O moved off its template
  ImPose fit[2];
  im_zn(fit, x, m.order.data(), m.start.data(), m.frag.data(), b.get(), 6, 2);
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(fit[0].q[r], p[0].q[r], 1e-12);
  double e = 0.0, e2 = 0.0;
  im_Ex(&e, x, fit, m.order.data(), m.start.data(), m.frag.data(), b.get(), 2);
  im_Exz(&e2, &fit[1], x, m.order.data() + m.start[1], &b->frag[0]);
  EXPECT_NEAR(e, e2, 1e-18);  // instance 1 adds nothing
  EXPECT_GT(e2, 0.0);
  EXPECT_LT(e2, 1.5 * 1e-4);  // below h |moved|^2: the fit takes up part of it
}

}  // namespace
}  // namespace qv::im_instances_test
