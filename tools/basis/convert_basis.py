#!/usr/bin/env python3
"""Convert Gaussian94 basis-set text (.gbs) into Quorvel's basis library file.

The library is one text file of groups, each "$name ... $end"; text outside
the groups is comment (it must hold no dollar sign).  This tool writes three:

  $basis   orbital sets;  $basis2  fit sets (also the ESP sets)
           "default = NAME", then per set a line "set = NAME|alias|..." and
           per element "Z count" followed by count shells, each a line "l n"
           and n lines "exponent coefficient".  Coefficients are those of
           normalised primitives (as in the .gbs files); the reader adds the
           primitive normalisation and normalises every contracted shell.
  $ecp     core potentials: "set = ..." lines and per element "Z ncore L",
           the number of local terms and the triples "c n a", then for each
           channel l = 0 .. L-1 its number of terms and triples; a term is
           c r^(n-2) exp(-a r^2), n and a as in the .gbs file.

Mapping notes:
  * a Gaussian94 scale factor s is applied here (exponent a s^2), so the
    coefficients refer to primitives of the scaled exponent, as in Gaussian;
  * SP (or L) shells become one s and one p shell over the same exponents;
  * the library has no Cartesian/spherical flag: the program uses 2l+1
    functions per shell, also for sets defined with Cartesian d (6-31G*).

Fit sets are also listed under the names of the orbital sets whose default
fit they are, so that an atom labelled "def2-SVP" finds a fit basis in
$basis2 without a second "&" alternative in its label.

Usage (the shipped library, data/basis.lib):
  python3 tools/basis/convert_basis.py --source /usr/share/psi4/basis \\
      --output data/basis.lib
"""

import argparse
import os
import re
import subprocess
import sys

SYMBOLS = (
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co "
    "Ni Cu Zn Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb "
    "Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os "
    "Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm "
    "Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og").split()
ATOMIC_NUMBER = {s.upper(): z for z, s in enumerate(SYMBOLS, start=1)}

# Gaussian94 shell letters (J is skipped by convention); SP and L are s+p.
SHELL_L = {"S": (0,), "P": (1,), "D": (2,), "F": (3,), "G": (4,), "H": (5,),
           "I": (6,), "K": (7,), "SP": (0, 1), "L": (0, 1)}
CHANNEL_L = {"s": 0, "p": 1, "d": 2, "f": 3, "g": 4, "h": 5, "i": 6}

# Limits of the readers: label width 32 (31 characters), pattern buffer 255,
# 512 shells per kind, 192 primitives per shell, ECP entry slots.
MAX_NAME = 31
MAX_PATTERN = 255
MAX_SHELLS = 512
MAX_PRIMITIVES = 192
MAX_ECP_TERMS = 8
MAX_ECP_CHANNELS = 4


class ConvertError(Exception):
    """Input the converter cannot map; the message names file and line."""


class Shell:
    def __init__(self, l, exponents, coefficients):
        self.l = l
        self.exponents = list(exponents)
        self.coefficients = list(coefficients)

    def __eq__(self, other):
        return (self.l, self.exponents, self.coefficients) == (
            other.l, other.exponents, other.coefficients)

    def __repr__(self):
        return "Shell(%d, %r, %r)" % (self.l, self.exponents, self.coefficients)


class Ecp:
    """Terms are (c, n, a) triples; channels[l] for l = 0 .. lmax-1."""

    def __init__(self, ncore, lmax, local, channels):
        self.ncore = ncore
        self.lmax = lmax
        self.local = list(local)
        self.channels = [list(c) for c in channels]

    def key(self):
        return (self.ncore, self.lmax, tuple(self.local),
                tuple(tuple(c) for c in self.channels))

    def __eq__(self, other):
        return self.key() == other.key()

    def __hash__(self):
        return hash(self.key())

    def __repr__(self):
        return "Ecp%r" % (self.key(),)


class GbsData:
    def __init__(self):
        self.harmonics = ""      # "spherical", "cartesian" or "" (not given)
        self.comments = []       # comment lines, "!" removed
        self.basis = {}          # Z -> [Shell]
        self.ecp = {}            # Z -> Ecp


def parse_number(token, where):
    try:
        return float(token.replace("D", "E").replace("d", "e"))
    except ValueError:
        raise ConvertError("%s: '%s' is not a number" % (where, token)) from None


def parse_int(token, where):
    try:
        return int(token)
    except ValueError:
        raise ConvertError("%s: '%s' is not an integer" % (where, token)) from None


def element_header(tokens):
    """Z of a line "Symbol 0", else None."""
    if len(tokens) == 2 and tokens[1] == "0":
        return ATOMIC_NUMBER.get(tokens[0].upper())
    return None


def parse_gbs(text, source="<gbs>"):
    """Parse Gaussian94 basis text (element blocks and ECP blocks)."""
    data = GbsData()
    lines = text.splitlines()
    pos = 0

    def where(i):
        return "%s:%d" % (source, i + 1)

    def next_data_line(i):
        """Index and tokens of the next line that is neither blank nor comment."""
        while i < len(lines):
            s = lines[i].strip()
            if s.startswith("!"):
                data.comments.append(s[1:].rstrip())
            elif s:
                return i, s.split()
            i += 1
        return i, None

    while True:
        pos, tokens = next_data_line(pos)
        if tokens is None:
            break
        word = tokens[0].lower()
        if len(tokens) == 1 and word in ("spherical", "cartesian"):
            data.harmonics = word
            pos += 1
            continue
        if tokens[0] == "****":
            pos += 1
            continue
        if len(tokens) == 1 and re.fullmatch(r"v\d+(\.\d+)*", tokens[0]):
            pos += 1  # the exchange library's version line (lanl2dz.gbs)
            continue
        z = element_header(tokens)
        if z is None:
            raise ConvertError("%s: unexpected line '%s'" % (where(pos), lines[pos].strip()))
        start = pos
        pos, tokens = next_data_line(pos + 1)
        if tokens is None:
            raise ConvertError("%s: element without data" % where(start))
        if tokens[0].upper() in SHELL_L:
            if z in data.basis:
                raise ConvertError("%s: second basis block for %s" % (where(start), SYMBOLS[z - 1]))
            pos, data.basis[z] = parse_shells(lines, pos, next_data_line, where)
        else:
            if z in data.ecp:
                raise ConvertError("%s: second ECP block for %s" % (where(start), SYMBOLS[z - 1]))
            pos, data.ecp[z] = parse_ecp(lines, pos, next_data_line, where)
    return data


def parse_shells(lines, pos, next_data_line, where):
    shells = []
    while True:
        pos, tokens = next_data_line(pos)
        if tokens is None or tokens[0] == "****" or element_header(tokens) is not None:
            return pos, shells
        kind = tokens[0].upper()
        if kind not in SHELL_L or len(tokens) < 2:
            raise ConvertError("%s: bad shell line '%s'" % (where(pos), lines[pos].strip()))
        nprim = parse_int(tokens[1], where(pos))
        scale = parse_number(tokens[2], where(pos)) if len(tokens) > 2 else 1.0
        ls = SHELL_L[kind]
        if nprim < 1:
            raise ConvertError("%s: shell without primitives" % where(pos))
        exps = []
        coefs = [[] for _ in ls]
        for _ in range(nprim):
            pos, tokens = next_data_line(pos + 1)
            if tokens is None or len(tokens) != 1 + len(ls):
                raise ConvertError("%s: expected %d numbers on a primitive line"
                                   % (where(min(pos, len(lines) - 1)), 1 + len(ls)))
            # Gaussian scales the exponent by s^2 and normalises the scaled primitive.
            exps.append(parse_number(tokens[0], where(pos)) * scale * scale)
            for k in range(len(ls)):
                coefs[k].append(parse_number(tokens[1 + k], where(pos)))
        for k, l in enumerate(ls):
            shells.append(Shell(l, exps, coefs[k]))
        pos += 1


def parse_ecp(lines, pos, next_data_line, where):
    tokens = lines[pos].split()
    if len(tokens) != 3:
        raise ConvertError("%s: bad ECP header '%s'" % (where(pos), lines[pos].strip()))
    lmax = parse_int(tokens[1], where(pos))
    ncore = parse_int(tokens[2], where(pos))
    blocks = []
    for b in range(lmax + 1):
        pos, tokens = next_data_line(pos + 1)
        if tokens is None:
            raise ConvertError("%s: ECP ends early" % where(len(lines) - 1))
        # The local part (l = lmax) comes first, then the channels s, p, ...
        want = lmax if b == 0 else b - 1
        letter = tokens[0][0].lower()
        if letter in CHANNEL_L and CHANNEL_L[letter] != want:
            raise ConvertError("%s: ECP block '%s' out of order" % (where(pos), lines[pos].strip()))
        pos, tokens = next_data_line(pos + 1)
        if tokens is None or len(tokens) != 1:
            raise ConvertError("%s: expected the number of ECP terms" % where(pos))
        nterm = parse_int(tokens[0], where(pos))
        terms = []
        for _ in range(nterm):
            pos, tokens = next_data_line(pos + 1)
            if tokens is None or len(tokens) != 3:
                raise ConvertError("%s: expected 'n exponent coefficient'" % where(pos))
            n = parse_int(tokens[0], where(pos))
            a = parse_number(tokens[1], where(pos))
            c = parse_number(tokens[2], where(pos))
            terms.append((c, n, a))
        blocks.append(terms)
    return pos + 1, Ecp(ncore, lmax, blocks[0], blocks[1:])


# ---------------------------------------------------------------- writing

def fmt(x):
    """Shortest text that reads back as the same double."""
    return repr(float(x))


def check_name(name):
    bad = [c for c in "&|$=" if c in name]
    if not name or len(name) > MAX_NAME or bad or any(c.isspace() for c in name):
        raise ConvertError("set name '%s' is not a valid basis label "
                           "(1 to %d characters, no blanks, '&', '|', '$' or '=')"
                           % (name, MAX_NAME))


def names_with_aliases(name):
    """The set's name and its lower-case spelling (labels compare exactly)."""
    return [name] if name.lower() == name else [name, name.lower()]


def patterns(names):
    """Split names into "|"-joined patterns of at most MAX_PATTERN characters."""
    out, cur = [], ""
    for n in names:
        if cur and len(cur) + 1 + len(n) > MAX_PATTERN:
            out.append(cur)
            cur = ""
        cur = n if not cur else cur + "|" + n
    if cur:
        out.append(cur)
    return out


def format_entry(z, shells, where):
    if len(shells) > MAX_SHELLS:
        raise ConvertError("%s, Z=%d: %d shells, the reader takes %d"
                           % (where, z, len(shells), MAX_SHELLS))
    out = ["%d %d" % (z, len(shells))]
    for sh in shells:
        if len(sh.exponents) > MAX_PRIMITIVES:
            raise ConvertError("%s, Z=%d: shell of %d primitives, the reader takes %d"
                               % (where, z, len(sh.exponents), MAX_PRIMITIVES))
        out.append("%d %d" % (sh.l, len(sh.exponents)))
        out.extend("  %s %s" % (fmt(e), fmt(c)) for e, c in zip(sh.exponents, sh.coefficients))
    return out


def ecp_problem(ecp):
    """Why the ECP record cannot hold this potential, or None."""
    if len(ecp.channels) > MAX_ECP_CHANNELS:
        return "%d channels, the ECP record holds %d" % (len(ecp.channels), MAX_ECP_CHANNELS)
    most = max(len(t) for t in [ecp.local] + ecp.channels)
    if most > MAX_ECP_TERMS:
        return "%d terms in one channel, the ECP record holds %d" % (most, MAX_ECP_TERMS)
    return None


def format_ecp(z, ecp, where):
    problem = ecp_problem(ecp)
    if problem:
        raise ConvertError("%s, Z=%d: %s" % (where, z, problem))
    out = ["%d %d %d" % (z, ecp.ncore, ecp.lmax)]
    for terms in [ecp.local] + ecp.channels:
        out.append("%d" % len(terms))
        out.extend("  %s %d %s" % (fmt(c), n, fmt(a)) for c, n, a in terms)
    return out


class SetSource:
    """One set of the library: its label, parsed data and references."""

    def __init__(self, name, data, source, default_fit=None, extra_refs=(),
                 drop_unfit_ecp=False):
        check_name(name)
        self.name = name
        self.data = data
        self.source = source
        self.default_fit = default_fit
        self.extra_refs = list(extra_refs)
        self.dropped = []   # (Z, reason)
        if drop_unfit_ecp:
            # An element whose potential does not fit the ECP record is left
            # out whole: its basis is made for the core potential.
            for z in sorted(data.ecp):
                problem = ecp_problem(data.ecp[z])
                if problem:
                    del data.ecp[z]
                    data.basis.pop(z, None)
                    self.dropped.append((z, problem))


def basis_group(group, sets, default, extra_names=None):
    """Text of one basis group; extra_names(set, Z) lists further labels
    that should receive the set's entry for element Z."""
    out = ["$" + group, "default = " + default]
    current = None
    taken = set()   # (Z, label): a second entry for one kind stops the reader
    for s in sets:
        for z in sorted(s.data.basis):
            names = names_with_aliases(s.name)
            if extra_names:
                names += extra_names(s, z)
            for n in names:
                if (z, n) in taken:
                    raise ConvertError("group %s: label '%s' gets two entries for Z=%d"
                                       % (group, n, z))
                taken.add((z, n))
            for pat in patterns(names):
                if pat != current:
                    out.append("set = " + pat)
                    current = pat
                out.extend(format_entry(z, s.data.basis[z], s.source))
    out.append("$end")
    return out


def ecp_group(sets, default):
    """Text of the "ecp" group: one entry per distinct potential of an
    element, under the labels of every set that uses it."""
    users = {}
    for s in sets:
        for z, e in s.data.ecp.items():
            users.setdefault((z, e), []).extend(names_with_aliases(s.name))
    if not users:
        return []
    out = ["$ecp", "default = " + default]
    current = None
    for (z, e) in sorted(users, key=lambda k: k[0]):
        for pat in patterns(users[(z, e)]):
            if pat != current:
                out.append("set = " + pat)
                current = pat
            out.extend(format_ecp(z, e, "ecp"))
    out.append("$end")
    return out


def fit_users(orbital_sets, fit_sets, fallback):
    """extra_names callback: orbital labels whose fit for Z is this set (the
    orbital set's own default fit where it covers Z, else the fallback)."""
    by_name = {f.name: f for f in fit_sets}
    for o in orbital_sets:
        if o.default_fit and o.default_fit not in by_name:
            raise ConvertError("default fit '%s' of %s is not in the library"
                               % (o.default_fit, o.name))
    if fallback and fallback not in by_name:
        raise ConvertError("fallback fit '%s' is not in the library" % fallback)

    def fit_for(o, z):
        for name in (o.default_fit, fallback):
            if name and z in by_name[name].data.basis:
                return name
        return None

    def extra(fit, z):
        names = []
        for o in orbital_sets:
            if z in o.data.basis and fit_for(o, z) == fit.name:
                names += names_with_aliases(o.name)
        return names
    return extra


def reference_lines(s):
    """The set's reference comments: blocks of the source comments with the
    decoration removed and repeated blocks dropped, then the added ones."""
    blocks, cur = [], []
    for c in s.data.comments:
        text = c.strip()
        if not text.strip("!-=* "):
            if cur:
                blocks.append(cur)
                cur = []
            continue
        cur.append(c.rstrip())
    if cur:
        blocks.append(cur)
    seen, out = set(), []
    for b in blocks:
        key = tuple(x.strip() for x in b)
        if key not in seen:
            seen.add(key)
            out.extend(b)
    return out + ["  " + r for r in s.extra_refs]


def comment_text(lines):
    """Comment lines for the text outside groups: a dollar sign there would
    open a group, so it is spelled out."""
    return [ln.replace("$", "<dollar>").encode("ascii", "replace").decode("ascii")
            for ln in lines]


def element_list(zs):
    return " ".join(SYMBOLS[z - 1] for z in sorted(zs))


def set_summary(s, group):
    out = ["Set %s  (group %s; from %s%s)" % (
        s.name, group, s.source,
        ", defined with Cartesian functions" if s.data.harmonics == "cartesian" else "")]
    out.append("  elements: " + element_list(s.data.basis))
    if s.data.ecp:
        out.append("  core potentials: " + element_list(s.data.ecp))
    for z, why in s.dropped:
        out.append("  left out: %s (its core potential has %s)" % (SYMBOLS[z - 1], why))
    if s.default_fit:
        out.append("  default fit set: " + s.default_fit)
    out.append("  references:")
    out.extend("   " + r for r in reference_lines(s))
    out.append("")
    return out


def build_library(orbital_sets, fit_sets, default_orbital, fallback_fit, preamble):
    """The whole library text: preamble and references, then the groups."""
    out = list(preamble) + [""]
    for s in orbital_sets:
        out += set_summary(s, "basis")
    for s in fit_sets:
        out += set_summary(s, "basis2")
    out = comment_text(out)
    out += basis_group("basis", orbital_sets, default_orbital)
    out.append("")
    out += basis_group("basis2", fit_sets, default_orbital,
                       fit_users(orbital_sets, fit_sets, fallback_fit))
    ecp = ecp_group(orbital_sets, default_orbital)
    if ecp:
        out.append("")
        out += ecp
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- shipped sets

HARIHARAN = "P.C. Hariharan and J.A. Pople, Theor. Chim. Acta 28, 213 (1973)."
FRANCL = ("M.M. Francl, W.J. Pietro, W.J. Hehre, J.S. Binkley, M.S. Gordon, "
          "D.J. DeFrees and J.A. Pople, J. Chem. Phys. 77, 3654 (1982).")

# (label, psi4-data file, group, default fit, references the file lacks)
SHIPPED = [
    ("STO-3G", "sto-3g.gbs", "basis", "def2-universal-jkfit",
     ["W.J. Hehre, R.F. Stewart and J.A. Pople, J. Chem. Phys. 51, 2657 (1969)."]),
    ("3-21G", "3-21g.gbs", "basis", "def2-universal-jkfit", []),
    ("6-31G", "6-31g.gbs", "basis", "def2-universal-jkfit", []),
    ("6-31G*", "6-31gs.gbs", "basis", "def2-universal-jkfit", [HARIHARAN, FRANCL]),
    ("6-31G**", "6-31gss.gbs", "basis", "def2-universal-jkfit", []),
    ("6-311G**", "6-311gss.gbs", "basis", "def2-universal-jkfit", []),
    ("cc-pVDZ", "cc-pvdz.gbs", "basis", "cc-pVDZ-JKFIT", []),
    ("cc-pVTZ", "cc-pvtz.gbs", "basis", "cc-pVTZ-JKFIT", []),
    ("aug-cc-pVDZ", "aug-cc-pvdz.gbs", "basis", "aug-cc-pVDZ-JKFIT", []),
    ("def2-SVP", "def2-svp.gbs", "basis", "def2-universal-jkfit", []),
    ("def2-TZVP", "def2-tzvp.gbs", "basis", "def2-universal-jkfit", []),
    ("LANL2DZ", "lanl2dz.gbs", "basis", "def2-universal-jkfit", []),
    # Weigend's universal fits: psi4-data ships them under the names of the
    # def2 orbital sets (def2-tzvp-jkfit.gbs is byte for byte def2-qzvp-jkfit.gbs).
    ("def2-universal-jkfit", "def2-tzvp-jkfit.gbs", "basis2", None, []),
    ("def2-universal-jfit", "def2-tzvp-jfit.gbs", "basis2", None, []),
    ("cc-pVDZ-JKFIT", "cc-pvdz-jkfit.gbs", "basis2", None, []),
    ("cc-pVTZ-JKFIT", "cc-pvtz-jkfit.gbs", "basis2", None, []),
    ("aug-cc-pVDZ-JKFIT", "aug-cc-pvdz-jkfit.gbs", "basis2", None, []),
    ("cc-pVDZ-RI", "cc-pvdz-ri.gbs", "basis2", None, []),
    ("cc-pVTZ-RI", "cc-pvtz-ri.gbs", "basis2", None, []),
    ("aug-cc-pVDZ-RI", "aug-cc-pvdz-ri.gbs", "basis2", None, []),
]
DEFAULT_ORBITAL = "def2-SVP"
FALLBACK_FIT = "def2-universal-jkfit"
COMMAND = ("python3 tools/basis/convert_basis.py --source /usr/share/psi4/basis "
           "--output data/basis.lib")


def package_version(package):
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                           capture_output=True, text=True, check=False)
        return r.stdout.strip() or "unknown"
    except OSError:
        return "unknown"


def load_shipped(source_dir):
    orbital, fit = [], []
    for name, fname, group, default_fit, refs in SHIPPED:
        path = os.path.join(source_dir, fname)
        with open(path, encoding="latin-1") as f:
            data = parse_gbs(f.read(), fname)
        s = SetSource(name, data, "psi4-data " + fname, default_fit, refs,
                      drop_unfit_ecp=True)
        (orbital if group == "basis" else fit).append(s)
    return orbital, fit


def preamble(version):
    return [
        "Quorvel basis-set library.",
        "Generated by tools/basis/convert_basis.py from the Gaussian94 basis files",
        "of the Debian package psi4-data, version %s; do not edit by hand." % version,
        "Regenerate with:",
        "  " + COMMAND,
        "",
        "Groups: basis (orbital sets), basis2 (fit and ESP sets), ecp (core potentials).",
        "An atom takes the set named by its basis label in the molecule group, e.g.",
        "  set = def2-SVP     or, with a fit set of its own,",
        "  set = def2-SVP&def2-universal-jkfit",
        "Names compare exactly; the lower-case spelling of every name is accepted too.",
        "Atoms without a label take %s.  A label without a fit part finds the" % DEFAULT_ORBITAL,
        "default fit set of its orbital set in basis2 (listed below; %s" % FALLBACK_FIT,
        "for the elements that the default fit set lacks).",
        "Coefficients are those of normalised primitives; every shell has 2l+1",
        "functions, also in the sets defined with Cartesian functions.",
        "ECP terms are c n a, for c r^(n-2) exp(-a r^2).",
    ]


def main(argv=None):
    ap = argparse.ArgumentParser(description="Write Quorvel's basis library from psi4-data .gbs files.")
    ap.add_argument("--source", default="/usr/share/psi4/basis",
                    help="directory of the .gbs files (Debian psi4-data)")
    ap.add_argument("--output", default="data/basis.lib", help="library file to write")
    ap.add_argument("--version", default=None,
                    help="psi4-data version for the header (default: asked from dpkg)")
    args = ap.parse_args(argv)
    try:
        orbital, fit = load_shipped(args.source)
        text = build_library(orbital, fit, DEFAULT_ORBITAL, FALLBACK_FIT,
                             preamble(args.version or package_version("psi4-data")))
    except (ConvertError, OSError) as e:
        print("convert_basis: %s" % e, file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("%s: %d bytes, %d orbital sets, %d fit sets"
          % (args.output, len(text), len(orbital), len(fit)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
