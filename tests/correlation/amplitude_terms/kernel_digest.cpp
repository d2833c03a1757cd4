// Bit digests of the amplitude-term kernels: each kernel runs on seeded
// random inputs over accumulating outputs (filled with random values first,
// so the order of the additions shows) and with its optional blocks both
// given and null; one line per output block with the FNV-1a digest of its
// bits. Two builds agree to the last bit where their listings are equal:
// tools/gen/compare_outputs.py compares them (how: tools/gen/README.md).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"

namespace {

using Vec = std::vector<double>;

struct Random {
  std::uint64_t state;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
  }
  Vec vec(std::size_t n) {
    Vec v(n);
    for (double& x : v) x = next();
    return v;
  }
};

std::uint64_t digest(const Vec& v) {
  std::uint64_t h = 1469598103934665603ULL;
  for (double x : v) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 8; ++k) {
      h ^= (bits >> (8 * k)) & 0xff;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

// One run: named outputs, each may be left null.
struct Outputs {
  Random& rng;
  bool with_optional;
  std::vector<std::pair<std::string, Vec>> blocks;
  double* out(const char* name, std::size_t n, bool optional = false) {
    if (optional && !with_optional) return nullptr;
    blocks.emplace_back(name, rng.vec(n));
    return blocks.back().second.data();
  }
};

constexpr int No = 3, Nv = 4, Noa = 3, Nob = 2, Nva = 4, Nvb = 5;
constexpr std::size_t ov = No * Nv, oova = Noa * Nva, oovb = Nob * Nvb;
std::size_t p4(std::size_t a, std::size_t b, std::size_t c, std::size_t d) { return a * b * c * d; }

struct Kernel {
  const char* name;
  std::function<void(Random&, Outputs&)> run;
};

const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> table = {
      {"sci_D1T1",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov);
         // Blocks are reserved before the pointers are taken.
         o.blocks.reserve(3);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         qv::sci_D1T1(x.data(), y.data(), Doo, Dvv, Pvovo, No, Nv);
       }},
      {"uci_D11",
       [](Random& r, Outputs& o) {
         Vec xa = r.vec(oova), xb = r.vec(oovb), ya = r.vec(oova), yb = r.vec(oovb);
         o.blocks.reserve(7);
         double* Dooa = o.out("Dooa", Noa * Noa);
         double* Doob = o.out("Doob", Nob * Nob);
         double* Dvva = o.out("Dvva", Nva * Nva);
         double* Dvvb = o.out("Dvvb", Nvb * Nvb);
         double* Paa = o.out("Pvovoaa", oova * oova, true);
         double* Pbb = o.out("Pvovobb", oovb * oovb, true);
         double* Pab = o.out("Pvvooab", oova * oovb);
         qv::uci_D11(xa.data(), xb.data(), ya.data(), yb.data(), Dooa, Doob, Dvva, Dvvb, Paa, Pbb, Pab, Noa, Nob, Nva,
                     Nvb);
       }},
      {"rci_D11",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov);
         o.blocks.reserve(4);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         double* Pvovo = o.out("Pvovo", ov * ov);
         double* Pvvoo = o.out("Pvvoo", ov * ov, true);
         qv::rci_D11(x.data(), y.data(), Doo, Dvv, Pvovo, Pvvoo, No, Nv);
       }},
      {"sci_D1T2",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov * ov);
         o.blocks.reserve(3);
         double* Dvo = o.out("Dvo", ov);
         double* Pvooo = o.out("Pvooo", ov * No * No);
         double* Pvvvo = o.out("Pvvvo", ov * Nv * Nv);
         qv::sci_D1T2(x.data(), y.data(), Dvo, Pvooo, Pvvvo, No, Nv);
       }},
      {"uci_D12",
       [](Random& r, Outputs& o) {
         Vec xa = r.vec(oova), xb = r.vec(oovb), yaa = r.vec(oova * oova), ybb = r.vec(oovb * oovb),
             yab = r.vec(oova * oovb);
         o.blocks.reserve(10);
         double* Dvoa = o.out("Dvoa", oova);
         double* Dvob = o.out("Dvob", oovb);
         double* Pvoooaa = o.out("Pvoooaa", p4(Nva, Noa, Noa, Noa));
         double* Pvooobb = o.out("Pvooobb", p4(Nvb, Nob, Nob, Nob));
         double* Pvoooab = o.out("Pvoooab", p4(Nva, Nob, Noa, Nob));
         double* Pvoooba = o.out("Pvoooba", p4(Nvb, Noa, Nob, Noa));
         double* Pvvvoaa = o.out("Pvvvoaa", p4(Nva, Nva, Nva, Noa));
         double* Pvvvobb = o.out("Pvvvobb", p4(Nvb, Nvb, Nvb, Nob));
         double* Pvvvoab = o.out("Pvvvoab", p4(Nva, Nvb, Nva, Nob));
         double* Pvvvoba = o.out("Pvvvoba", p4(Nvb, Nva, Nvb, Noa));
         qv::uci_D12(xa.data(), xb.data(), yaa.data(), ybb.data(), yab.data(), Dvoa, Dvob, Pvoooaa, Pvooobb, Pvoooab,
                     Pvoooba, Pvvvoaa, Pvvvobb, Pvvvoab, Pvvvoba, Noa, Nob, Nva, Nvb);
       }},
      {"rci_D12",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov), y = r.vec(ov * ov);
         o.blocks.reserve(3);
         double* Dvo = o.out("Dvo", ov, true);
         double* Pvooo = o.out("Pvooo", ov * No * No);
         double* Pvvvo = o.out("Pvvvo", ov * Nv * Nv);
         qv::rci_D12(x.data(), y.data(), Dvo, Pvooo, Pvvvo, No, Nv);
       }},
      {"sci_D2T2",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov * ov), y = r.vec(ov * ov);
         o.blocks.reserve(5);
         double* Doo = o.out("Doo", No * No);
         double* Dvv = o.out("Dvv", Nv * Nv);
         double* Poooo = o.out("Poooo", p4(No, No, No, No), true);
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         double* Pvvvv = o.out("Pvvvv", p4(Nv, Nv, Nv, Nv), true);
         qv::sci_D2T2(x.data(), y.data(), Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
       }},
      {"uci_D22",
       [](Random& r, Outputs& o) {
         Vec xaa = r.vec(oova * oova), xbb = r.vec(oovb * oovb), xab = r.vec(oova * oovb), yaa = r.vec(oova * oova),
             ybb = r.vec(oovb * oovb), yab = r.vec(oova * oovb);
         o.blocks.reserve(15);
         double* Dooa = o.out("Dooa", Noa * Noa);
         double* Doob = o.out("Doob", Nob * Nob);
         double* Dvva = o.out("Dvva", Nva * Nva);
         double* Dvvb = o.out("Dvvb", Nvb * Nvb);
         double* Pooooaa = o.out("Pooooaa", p4(Noa, Noa, Noa, Noa), true);
         double* Poooobb = o.out("Poooobb", p4(Nob, Nob, Nob, Nob), true);
         double* Pooooab = o.out("Pooooab", p4(Noa, Nob, Noa, Nob));
         double* Pvovoaa = o.out("Pvovoaa", oova * oova);
         double* Pvovobb = o.out("Pvovobb", oovb * oovb);
         double* Pvovoab = o.out("Pvovoab", p4(Nva, Nob, Nva, Nob));
         double* Pvovoba = o.out("Pvovoba", p4(Nvb, Noa, Nvb, Noa));
         double* Pvvooab = o.out("Pvvooab", oova * oovb);
         double* Pvvvvaa = o.out("Pvvvvaa", p4(Nva, Nva, Nva, Nva), true);
         double* Pvvvvbb = o.out("Pvvvvbb", p4(Nvb, Nvb, Nvb, Nvb), true);
         double* Pvvvvab = o.out("Pvvvvab", p4(Nva, Nvb, Nva, Nvb));
         qv::uci_D22(xaa.data(), xbb.data(), xab.data(), yaa.data(), ybb.data(), yab.data(), Dooa, Doob, Dvva, Dvvb,
                     Pooooaa, Poooobb, Pooooab, Pvovoaa, Pvovobb, Pvovoab, Pvovoba, Pvvooab, Pvvvvaa, Pvvvvbb, Pvvvvab,
                     Noa, Nob, Nva, Nvb);
       }},
      {"rci_D22",
       [](Random& r, Outputs& o) {
         Vec x = r.vec(ov * ov), y = r.vec(ov * ov);
         o.blocks.reserve(6);
         double* Doo = o.out("Doo", No * No, true);
         double* Dvv = o.out("Dvv", Nv * Nv, true);
         double* Poooo = o.out("Poooo", p4(No, No, No, No), true);
         double* Pvovo = o.out("Pvovo", ov * ov, true);
         double* Pvvoo = o.out("Pvvoo", ov * ov, true);
         double* Pvvvv = o.out("Pvvvv", p4(Nv, Nv, Nv, Nv), true);
         qv::rci_D22(x.data(), y.data(), Doo, Dvv, Poooo, Pvovo, Pvvoo, Pvvvv, No, Nv);
       }},
      {"rci_D10",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov);
         const double x = r.next();
         qv::rci_D10(t.data(), o.out("Dvo", ov), x, No, Nv);
       }},
      {"rci_D20",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov * ov);
         const double x = r.next();
         qv::rci_D20(t.data(), o.out("Pvvoo", ov * ov), x, No, Nv);
       }},
      {"rci_d22",
       [](Random& r, Outputs& o) {
         Vec x2 = r.vec(ov * ov), y2 = r.vec(ov * ov);
         const double x = r.next();
         o.blocks.reserve(2);
         double* Doo = o.out("Doo", No * No, true);
         double* Dvv = o.out("Dvv", Nv * Nv, true);
         qv::rci_d22(x2.data(), y2.data(), Doo, Dvv, x, No, Nv);
       }},
      {"sci_H1T1",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov);
         const bool all = o.with_optional;
         qv::sci_H1T1(o.out("G1", ov), t.data(), all ? foo.data() : nullptr, all ? fvv.data() : nullptr,
                      rvovo.data(), No, Nv);
       }},
      {"rci_H1T1",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv), rvovo = r.vec(ov * ov), rvvoo = r.vec(ov * ov);
         const bool all = o.with_optional;
         qv::rci_H1T1(o.out("G1", ov), t.data(), all ? foo.data() : nullptr, fvv.data(), rvovo.data(), rvvoo.data(),
                      No, Nv);
       }},
      {"rci_h11T",
       [](Random& r, Outputs& o) {
         Vec t = r.vec(ov), foo = r.vec(No * No), fvv = r.vec(Nv * Nv);
         const bool all = o.with_optional;
         qv::rci_h11T(o.out("G1", ov), t.data(), foo.data(), all ? fvv.data() : nullptr, No, Nv);
       }},
      {"uci_H1T1",
       [](Random& r, Outputs& o) {
         Vec ta = r.vec(oova), tb = r.vec(oovb), fooa = r.vec(Noa * Noa), foob = r.vec(Nob * Nob),
             fvva = r.vec(Nva * Nva), fvvb = r.vec(Nvb * Nvb), raa = r.vec(oova * oova), rbb = r.vec(oovb * oovb),
             rab = r.vec(oova * oovb);
         const bool all = o.with_optional;
         o.blocks.reserve(2);
         double* G1a = o.out("G1a", oova);
         double* G1b = o.out("G1b", oovb);
         qv::uci_H1T1(G1a, G1b, ta.data(), tb.data(), all ? fooa.data() : nullptr, foob.data(), fvva.data(),
                      all ? fvvb.data() : nullptr, raa.data(), rbb.data(), rab.data(), Noa, Nob, Nva, Nvb);
       }},
      {"oci_H1T1",
       [](Random& r, Outputs& o) {
         constexpr int Nd = 3, Ns = 2;
         Vec tsd = r.vec(Ns * Nd), tvda = r.vec(Nv * Nd), tvdb = r.vec(Nv * Nd), tvsa = r.vec(Nv * Ns);
         Vec fdda = r.vec(Nd * Nd), fddb = r.vec(Nd * Nd), fsda = r.vec(Ns * Nd), fssa = r.vec(Ns * Ns),
             fssb = r.vec(Ns * Ns), fvsb = r.vec(Nv * Ns), fvva = r.vec(Nv * Nv), fvvb = r.vec(Nv * Nv);
         o.blocks.reserve(4);
         double* Gsd = o.out("Gsd", Ns * Nd);
         double* Gvda = o.out("Gvda", Nv * Nd);
         double* Gvdb = o.out("Gvdb", Nv * Nd);
         double* Gvsa = o.out("Gvsa", Nv * Ns);
         qv::oci_H1T1(Gsd, Gvda, Gvdb, Gvsa, tsd.data(), tvda.data(), tvdb.data(), tvsa.data(), fdda.data(),
                      fddb.data(), fsda.data(), fssa.data(), fssb.data(), fvsb.data(), fvva.data(), fvvb.data(), Nd,
                      Ns, Nv);
       }},
  };
  return table;
}

}  // namespace

// With a kernel name, only that kernel.
int main(int argc, char** argv) {
  int found = 0;
  for (const Kernel& k : kernels()) {
    if (argc > 1 && std::strcmp(argv[1], k.name) != 0) continue;
    ++found;
    for (bool with_optional : {true, false}) {
      Random rng{0x5eedULL + std::strlen(k.name)};
      Outputs o{rng, with_optional, {}};
      k.run(rng, o);
      for (const auto& [name, v] : o.blocks)
        std::printf("%s %s %s %016llx\n", k.name, with_optional ? "all" : "given", name.c_str(),
                    static_cast<unsigned long long>(digest(v)));
    }
  }
  if (found == 0) {
    std::fprintf(stderr, "kernel_digest: no kernel %s\n", argc > 1 ? argv[1] : "");
    return 1;
  }
  return 0;
}
