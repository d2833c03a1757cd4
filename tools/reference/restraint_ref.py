#!/usr/bin/env python3
"""Independent reference values of the restraint decks (Python standard library only).

Nothing here comes from the program. The confinement energies are formed from the coordinate
definitions (distance; dihedral angle from atan2 of the normals); the anchor energy is the
minimum over rotations of sum (h_i / 2) |(x_i - xbar) - R (o_i - obar)|^2, found by Horn's
quaternion method (largest eigenvector of the 4 x 4 key matrix, by a Jacobi routine written
here) and checked against a crude search over rotations; gradients are central differences
(five-point) of these energies. The outside potential of the decks is E = sum r^2 / 2 (bohr),
whose gradient is the coordinates.

Usage: python3 tools/reference/restraint_ref.py   (prints the numbers the .expect files hold)
"""

import math

from jacobi import jacobi

BOHR = 1.8897259885789233  # bohr per Angstrom, the program's input factor
DEG = math.pi / 180.0


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def atoms(x):
    return [x[3 * a:3 * a + 3] for a in range(len(x) // 3)]


def well(x):
    return sum(v * v for v in x) / 2


def dihedral_iupac(p):
    """IUPAC dihedral of four points, atan2(|b2| b1.(b2 x b3), (b1 x b2).(b2 x b3)):
    +90 degrees for (1,0,0), (0,0,0), (0,0,1), (0,1,1)."""
    b1, b2, b3 = sub(p[1], p[0]), sub(p[2], p[1]), sub(p[3], p[2])
    return math.atan2(math.sqrt(dot(b2, b2)) * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3)))


def rotation(q):
    w, x, y, z = q
    return [[w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)],
            [2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)],
            [2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z]]


def apply(r, v):
    return [dot(r[0], v), dot(r[1], v), dot(r[2], v)]


def anchor_energy(cur, ref, h):
    w = [hi / 2 for hi in h]
    sw = sum(w)
    cb = [sum(w[i] * cur[i][k] for i in range(len(w))) / sw for k in range(3)]
    rb = [sum(w[i] * ref[i][k] for i in range(len(w))) / sw for k in range(3)]
    c = [sub(p, cb) for p in cur]
    r = [sub(p, rb) for p in ref]
    s = [[sum(w[i] * r[i][a] * c[i][b] for i in range(len(w))) for b in range(3)] for a in range(3)]
    (sxx, sxy, sxz), (syx, syy, syz), (szx, szy, szz) = s
    n = [[sxx + syy + szz, syz - szy, szx - sxz, sxy - syx],
         [syz - szy, sxx - syy - szz, sxy + syx, szx + sxz],
         [szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy],
         [sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz]]
    vals, vecs = jacobi(n)
    top = max(range(4), key=lambda i: vals[i])
    rot = rotation([vecs[k][top] for k in range(4)])
    return sum(w[i] * dot(sub(c[i], apply(rot, r[i])), sub(c[i], apply(rot, r[i]))) for i in range(len(w)))


def anchor_search(cur, ref, h):
    """Check by direct search: the best rotation of a grid of quaternions, refined by
    coordinate descent with shrinking steps."""
    w = [hi / 2 for hi in h]
    sw = sum(w)
    cb = [sum(w[i] * cur[i][m] for i in range(len(w))) / sw for m in range(3)]
    rb = [sum(w[i] * ref[i][m] for i in range(len(w))) / sw for m in range(3)]
    c = [sub(p, cb) for p in cur]
    r = [sub(p, rb) for p in ref]

    def e_of(v):
        q = [1.0] + list(v)
        nq = math.sqrt(dot(q, q[:3]) + q[3] * q[3])
        rot = rotation([t / nq for t in q])
        return sum(w[a] * dot(sub(c[a], apply(rot, r[a])), sub(c[a], apply(rot, r[a]))) for a in range(len(w)))

    steps = 8
    grid = [-4 + 8 * i / steps for i in range(steps + 1)]
    best = min(([a, b, d] for a in grid for b in grid for d in grid), key=e_of)
    size = 1.0
    while size > 1e-12:
        moved = False
        for k in range(3):
            for sign in (-1, 1):
                trial = list(best)
                trial[k] += sign * size
                if e_of(trial) < e_of(best):
                    best, moved = trial, True
        if not moved:
            size /= 2
    return e_of(best)


def gradient(f, x, step=1e-4):
    g = []
    for k in range(len(x)):
        def at(s):
            y = list(x)
            y[k] += s * step
            return f(y)
        g.append((8 * (at(1) - at(-1)) - (at(2) - at(-2))) / (12 * step))
    return g


def show(name, e, g):
    print(f"{name}: E = {e:.15e}")
    for a in range(len(g) // 3):
        print("   G %2d: %15.8e %15.8e %15.8e" % (a + 1, g[3 * a], g[3 * a + 1], g[3 * a + 2]))
    gm = max(math.sqrt(g[3 * a] ** 2 + g[3 * a + 1] ** 2 + g[3 * a + 2] ** 2) for a in range(len(g) // 3))
    print(f"   G(max) = {gm:10.8f}  |G| = {math.sqrt(sum(v * v for v in g)):10.8f}")


def water_stretch():
    xyz = [0.0, 0.0, 0.1173, 0.0, 0.7572, -0.4692, 0.0, -0.7572, -0.4692]
    x = [v * BOHR for v in xyz]

    def energy(y):
        p = atoms(y)
        d = math.sqrt(dot(sub(p[0], p[1]), sub(p[0], p[1]))) - 1.0 * BOHR
        return well(y) + 0.5 * d * d / 2

    show("water, O-H1 held at 1 Angstrom (h = 0.5)", energy(x), gradient(energy, x))
    p = atoms(x)
    d = math.sqrt(dot(sub(p[0], p[1]), sub(p[0], p[1]))) - BOHR
    print(f"   restraint alone: e = {0.25 * d * d:.15e}, z = {math.sqrt(0.5) * abs(d):.8f}")


def peroxide(phi_iupac):
    """H-O-O-H with O-H 0.95, O-O 1.475 Angstrom, bends 100 degrees, the given dihedral."""
    r, roo, t = 0.95, 1.475, 100 * DEG
    return [r * math.sin(t), 0.0, -r * math.cos(t), 0.0, 0.0, 0.0, 0.0, 0.0, roo,
            r * math.sin(t) * math.cos(phi_iupac), r * math.sin(t) * math.sin(phi_iupac), roo + r * math.cos(t)]


def rounded(xyz):
    return [float("%.10f" % v) for v in xyz]


def torsion_short_arc():
    assert abs(dihedral_iupac([[1, 0, 0], [0, 0, 0], [0, 0, 1], [0, 1, 1]]) - math.pi / 2) < 1e-15
    xyz = rounded(peroxide(179 * DEG))
    x = [v * BOHR for v in xyz]
    print("peroxide coordinates (Angstrom):", " ".join("%.10f" % v for v in xyz))

    def energy(y):
        # The program's torsion is the negative of the IUPAC dihedral; held at +179 degrees.
        q = -dihedral_iupac(atoms(y))
        d = math.remainder(q - 179 * DEG, 2 * math.pi)
        return well(y) + 2.0 * d * d / 2

    print(f"   torsion = {-dihedral_iupac(atoms(x)) / DEG:.10f} degrees (IUPAC dihedral negated)")
    show("peroxide, torsion held at +179 degrees (h = 2)", energy(x), gradient(energy, x))


ANCHOR_REF = [[0.0, 0.7, 0.0], [0.0, -0.8, 0.1], [-0.9, -0.8, 0.5]]  # Angstrom
ANCHOR_H = [1.5, 0.5, 2.0]
ANCHOR_ATOMS = [0, 1, 3]


def anchors(xyz, label):
    x = [v * BOHR for v in xyz]
    ref = [[v * BOHR for v in p] for p in ANCHOR_REF]

    def restraint(y):
        p = atoms(y)
        return anchor_energy([p[a] for a in ANCHOR_ATOMS], ref, ANCHOR_H)

    e = restraint(x)
    p = atoms(x)
    check = anchor_search([p[a] for a in ANCHOR_ATOMS], ref, ANCHOR_H)
    assert abs(check - e) < 1e-10, (e, check)
    print(f"{label}: anchor e = {e:.10f}")
    show(f"{label}, anchor alone", e, gradient(restraint, x))


def turned(xyz, angle, shift):
    k = [1 / math.sqrt(3)] * 3
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for v in atoms(xyz):
        kv, kxv = dot(k, v), cross(k, v)
        out += [v[i] * c + kxv[i] * s + k[i] * kv * (1 - c) + shift[i] for i in range(3)]
    return out


def main():
    water_stretch()
    torsion_short_arc()
    base = rounded(peroxide(111.5 * DEG))
    print("anchor structure (Angstrom):", " ".join("%.10f" % v for v in base))
    anchors(base, "anchors")
    moved = rounded(turned(base, 0.8, [0.3, -1.2, 2.0]))
    print("turned structure (Angstrom):", " ".join("%.10f" % v for v in moved))
    anchors(moved, "anchors, turned")


if __name__ == "__main__":
    main()
