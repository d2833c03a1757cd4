"""The loop nests of the restricted CC02 Jacobian product and its transpose
with a core block (rci_GX_CC02, S += J x; rci_YX_CC02, S += J^T z).

The kernel's first form read every integral <pq|rs> over global orbital
indices through one router that takes the first stored block, in the order
the blocks are passed, among the eight index orders of the same <pq|rs>; the
blocks come from separate transformations and may differ in the last bit.
Here the same choice is made for each term at generation time (ROUTE), and
the generator K(q,r) = x_qr, -x_rq or 0 is resolved by the classes of its
orbitals: a term whose K is zero for every element (two orbitals of one
class) is left out, as the first form skipped it, and every other term keeps
its place and its operations. A zero value of x in a term that is kept
adds a signed zero to a sum begun at +0 and so changes no bit; so does a
term of the transpose whose seed z is zero (the first form skipped it), on
an output that does not hold -0.
"""
from qvgen.loop_nests import Nest, Raw, Routine

PATH = "src/correlation/cc02/gen/rci_products_cc02.cpp"

# The blocks in the order the kernel passes them to the router, and the
# eight index orders that give the same <pq|rs> (real orbitals).
STORED = ["cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc", "ovoc", "vovc",
          "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"]
ORDERS = [(0, 1, 2, 3), (2, 1, 0, 3), (0, 3, 2, 1), (2, 3, 0, 1), (1, 0, 3, 2), (3, 0, 1, 2), (1, 2, 3, 0),
          (3, 2, 1, 0)]


def routes():
    """Pattern of four classes -> (stored block, order): the first block met."""
    out = {}
    for name in STORED:
        for order in ORDERS:
            pattern = [None] * 4
            for x in range(4):
                pattern[order[x]] = name[x]
            out.setdefault("".join(pattern), (name, order))
    return out


ROUTE = routes()
RANK = {"c": 0, "o": 1, "v": 2}


def V(*idx):
    """<pq|rs> over indices (name, class), read as the first form read it."""
    name, order = ROUTE["".join(k for _, k in idx)]
    return "V%s[%s]" % (name, " ".join(idx[order[x]][0] for x in range(4)))


def two(kind, q, r):
    """h or f over two orbitals, from the stored block of the higher class first."""
    if RANK[q[1]] < RANK[r[1]]:
        q, r = r, q
    return "%s%s%s[%s %s]" % (kind, q[1], r[1], q[0], r[0])


def K(q, r):
    """(sign, x block read) of the generator K(q,r), or None where it is zero."""
    if q[1] == r[1]:
        return None
    if RANK[q[1]] > RANK[r[1]]:
        return "+", "x%s%s[%s %s]" % (q[1], r[1], q[0], r[0])
    return "-", "x%s%s[%s %s]" % (r[1], q[1], r[0], q[0])


def df(q, r, acc):
    """The lines adding df_qr to acc: sum_t [K(t,q) f_tr + K(t,r) f_qt] and the density response."""
    lines = []
    for uc in "cov":
        u = ("u", uc)
        terms = []
        for k, fr in ((K(u, q), two("f", u, r)), (K(u, r), two("f", q, u))):
            if k:
                terms.append("%s %s %s" % (k[0], k[1], fr))
        if terms:
            text = " ".join(terms)
            lines.append("u:%s : %s += %s" % (uc, acc, text[2:] if text[0] == "+" else text))
    for kc in "co":
        k, w = ("k", kc), ("w", "v")
        lines.append("k:%s w:v : double y = 4 %s - %s - %s ; %s += %s y" % (kc, V(q, k, r, w), V(q, k, w, r),
                                                                        V(q, w, k, r), acc, K(w, k)[1]))
    return lines


def dI(q, r, s, w, acc):
    """The lines adding d<qr|sw> to acc, the four rotated indices in turn for each orbital t."""
    lines = []
    for uc in "cov":
        u = ("u", uc)
        stmts = []
        for pos in range(4):
            idx = [q, r, s, w]
            k = K(u, idx[pos])
            if k:
                idx[pos] = u
                stmts.append("%s %s= %s %s" % (acc, k[0], k[1], V(*idx)))
        if stmts:
            lines.append("u:%s : %s" % (uc, " ; ".join(stmts)))
    return lines


def nest(loops, classes, lines):
    return Nest(loops, lines, spaces=dict(zip(loops.split(), classes)))


def fock():
    out = []
    for kq, kr in ("cc", "oo", "vv", "oc", "vc", "vo"):
        a, b = ("a", kq), ("b", kr)
        lines = ["double x = %s" % two("h", a, b)]
        for kc, name in (("c", "l"), ("o", "k")):
            k = (name, kc)
            lines.append("%s:%s : x += 2 %s - %s" % (name, kc, V(a, k, b, k), V(a, k, k, b)))
        out.append(nest("b a", kr + kq, lines + ["f%s%s[a b] = x" % (kq, kr)]))
    return out


def changes():
    out = []
    for kq, kr in ("oo", "vv", "vo"):
        a, b = ("a", kq), ("b", kr)
        out.append(nest("b a", kr + kq, ["double x = 0"] + df(a, b, "x") + ["df%s%s[a b] = x" % (kq, kr)]))
    e, i, k, l = ("e", "v"), ("i", "o"), ("k", "o"), ("l", "o")
    out.append(nest("l k i e", "ooov", ["double x = 0"] + dI(e, i, k, l, "x") + ["dVvooo[e i k l] = x"]))
    d, e, a, k = ("d", "v"), ("e", "v"), ("a", "v"), ("k", "o")
    out.append(nest("k a e d", "ovvv", ["double x = 0"] + dI(d, e, a, k, "x") + ["dVvvvo[d e a k] = x"]))
    return out


def rotations():
    out = []
    for kq, name in (("o", "i"), ("v", "a")):
        q, m = (name, kq), ("m", "c")
        out.append(nest("m " + name, "c" + kq, ["double x = 0"] + df(q, m, "x") + ["s%sc[%s m] += x" % (kq, name)]))
    i, a, k, l, e, d = ("i", "o"), ("a", "v"), ("k", "o"), ("l", "o"), ("e", "v"), ("d", "v")
    out.append(Nest("i a", [
        "double s = dfvo[a i]",
        "k:o e:v : s += (2 t[a e i k] - t[e a i k]) dfvo[e k] ; s += (2 x2[a e i k] - x2[e a i k]) fvo[e k]",
        "l:o k:o e:v : s -= dVvooo[e i k l] (2 t[e a k l] - t[a e k l]) ; s -= %s (2 x2[e a k l] - x2[a e k l])"
        % V(e, i, k, l),
        "k:o e:v d:v : s += (2 t[d e i k] - t[e d i k]) dVvvvo[d e a k] ; s += (2 x2[d e i k] - x2[e d i k]) %s"
        % V(d, e, a, k),
        "svo[a i] += s"], spaces={"i": "o", "a": "v"}))
    return out


def doubles():
    a, b, i, j = ("a", "v"), ("b", "v"), ("i", "o"), ("j", "o")
    return [nest("j i b a", "oovv", ["double s = 0"] + dI(a, b, i, j, "s") + [
        "e:v : s += dfvv[a e] t[e b i j] + dfvv[b e] t[a e i j] ; s += fvv[a e] x2[e b i j] + fvv[b e] x2[a e i j]",
        "k:o : s -= dfoo[i k] t[a b k j] + dfoo[j k] t[a b i k] ; s -= foo[i k] x2[a b k j] + foo[j k] x2[a b i k]",
        "s2[a b i j] += s"])]


def df_bar(q, r, g):
    """The lines adding g times the transpose of df_qr onto the outputs behind K."""
    lines = []
    for uc in "cov":
        u = ("u", uc)
        stmts = []
        for p, fr in ((q, two("f", u, r)), (r, two("f", q, u))):
            k = K(u, p)
            if k:
                stmts.append("%s %s= %s %s" % (out(k), k[0], g, fr))
        if stmts:
            lines.append("u:%s : %s" % (uc, " ; ".join(stmts)))
    for kc in "co":
        k, w = ("k", kc), ("w", "v")
        lines.append("k:%s w:v : double y = 4 %s - %s - %s ; %s += %s y" % (kc, V(q, k, r, w), V(q, k, w, r),
                                                                        V(q, w, k, r), out(K(w, k)), g))
    return lines


def dI_bar(q, r, s, w, g):
    """The lines adding g times the transpose of d<qr|sw> onto the outputs behind K."""
    lines = []
    for uc in "cov":
        u = ("u", uc)
        stmts = []
        for pos in range(4):
            idx = [q, r, s, w]
            k = K(u, idx[pos])
            if k:
                idx[pos] = u
                stmts.append("%s %s= %s %s" % (out(k), k[0], g, V(*idx)))
        if stmts:
            lines.append("u:%s : %s" % (uc, " ; ".join(stmts)))
    return lines


def out(k):
    """The output of the rotation parameter read by K: s in place of x."""
    return "s" + k[1][1:]


def seeds():
    a, b, i, j = ("a", "v"), ("b", "v"), ("i", "o"), ("j", "o")
    return [
        nest("j i b a", "oovv", ["mz[a b i j] = 2 (2 x2[a b i j] - x2[b a i j])"]),
        nest("j i b a", "oovv", ["const z = mz[a b i j]"] + dI_bar(a, b, i, j, "z") + [
            "e:v : bfvv[a e] += t[e b i j] z ; bfvv[b e] += t[a e i j] z ; bx2[e b i j] += fvv[a e] z ; "
            "bx2[a e i j] += fvv[b e] z",
            "k:o : bfoo[i k] -= t[a b k j] z ; bfoo[j k] -= t[a b i k] z ; bx2[a b k j] -= foo[i k] z ; "
            "bx2[a b i k] -= foo[j k] z"]),
    ]


def orbital_rows():
    i, a, k, l, e, d = ("i", "o"), ("a", "v"), ("k", "o"), ("l", "o"), ("e", "v"), ("d", "v")
    out_ = [Nest("i a", [
        "const z = xvo[a i]",
        "bfvo[a i] += z",
        "k:o e:v : bfvo[e k] += (2 t[a e i k] - t[e a i k]) z ; bx2[a e i k] += 2 fvo[e k] z ; "
        "bx2[e a i k] -= fvo[e k] z",
        "l:o k:o e:v : const g = %s z ; bVvooo[e i k l] -= (2 t[e a k l] - t[a e k l]) z ; bx2[e a k l] -= 2 g ; "
        "bx2[a e k l] += g" % V(e, i, k, l),
        "k:o e:v d:v : const g = %s z ; bVvvvo[d e a k] += (2 t[d e i k] - t[e d i k]) z ; bx2[d e i k] += 2 g ; "
        "bx2[e d i k] -= g" % V(d, e, a, k)], spaces={"i": "o", "a": "v"})]
    for kq, name in (("v", "a"), ("o", "i")):
        q, m = (name, kq), ("m", "c")
        out_.append(nest("m " + name, "c" + kq, ["const z = x%sc[%s m]" % (kq, name)] + df_bar(q, m, "z")))
    return out_


def transposes():
    d, e, a, k, i, l = ("d", "v"), ("e", "v"), ("a", "v"), ("k", "o"), ("i", "o"), ("l", "o")
    body = [nest("k a e d", "ovvv", ["const z = bVvvvo[d e a k]"] + dI_bar(d, e, a, k, "z")),
            nest("l k i e", "ooov", ["const z = bVvooo[e i k l]"] + dI_bar(e, i, k, l, "z"))]
    for kq, kr in ("vo", "vv", "oo"):
        q, r = ("a", kq), ("b", kr)
        body.append(nest("b a", kr + kq, ["const z = bf%s%s[a b]" % (kq, kr)] + df_bar(q, r, "z")))
    return body


DOUBLES_ADJOINT = Raw("""for (Index j = 0; j < o; ++j)
  for (Index i = 0; i < o; ++i)
    for (Index b = 0; b < v; ++b)
      for (Index a = 0; a < v; ++a) {
        const double y = 0.5 * (J.bx2(a, b, i, j) + J.bx2(b, a, j, i));
        const double w = 0.5 * (J.bx2(b, a, i, j) + J.bx2(a, b, j, i));
        J.s2(a, b, i, j) += (2 * y + w) / 6;
      }""", "over j,i,b,a: s2[a,b,i,j] += (2 y + w) / 6, y = (bx2[a,b,i,j] + bx2[b,a,j,i]) / 2, "
          "w = (bx2[b,a,i,j] + bx2[a,b,j,i]) / 2")


def part(name, body, what):
    return Routine(name, "const RciProductViews& J, Index c, Index o, Index v", body, prefix=lambda n: "J." + n,
                   what=what)


PRODUCTS = [
    part("rci_products_fock", fock(), "the Fock blocks cc, oo, vv, oc, vc and vo of rci_GX_CC02 and rci_YX_CC02"),
    part("rci_GX_changes", changes(), (
        "the first-order changes df_oo, df_vv, df_vo of the Fock matrix and the rotated blocks d<ci|kl>, d<dc|ak> "
        "along the rotation x")),
    part("rci_GX_rotations", rotations(), "the rotation rows S_oc += df_im, S_vc += df_am and S_vo"),
    part("rci_GX_doubles", doubles(), "the doubles rows S_vvoo += d<ab|ij> and the Fock terms in (df, T), (f, X)"),
    part("rci_YX_doubles", seeds(), (
        "of rci_YX_CC02 (J^T z, z in x): the seed M z = 2 (2 z - z~) and the transpose of the doubles rows")),
    part("rci_YX_rotations", orbital_rows(), "the transposes of the rows of S_vo, S_vc = df_am and S_oc = df_im"),
    part("rci_YX_changes", transposes() + [DOUBLES_ADJOINT], (
        "the transposes of the rotated blocks d<dc|ak>, d<ci|kl> and of df_vo, df_vv, df_oo, then "
        "S_vvoo += M^-1 P of the doubles adjoint")),
]

WHAT = """The loop nests of the restricted CC02 Jacobian product (rci_GX_CC02, J x) and its
// transpose (rci_YX_CC02, J^T z, step by step in reverse order) with a core block over the
// views of rci_kernel_views.hpp (J.: the h and <pq|rs> blocks, the doubles t, the vector acted
// on (x: rotation xoc, xvc, xvo and doubles x2), the Fock blocks, their changes and the
// adjoints as scratch, the outputs s), under their equations; each <pq|rs> is read from the
// stored block the kernels' first form chose among the eight index orders, and u runs over one
// class at a time (the terms whose rotation generator vanishes on that class left out). In the
// equations an array reads [first index, ...], "over" lists the element loops, outermost first,
// and "sum_" the indices summed in a line.
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (central differences of
// rci_G_CC02, the spin-orbital products, and the hand-written route bit for bit)."""
