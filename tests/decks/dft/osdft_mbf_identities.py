#!/usr/bin/env python3
# deck test: deck.osdft_mbf_identities processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The molecular-basis-function block after theory OSDFT, the open-shell singlet Kohn-Sham model.

HeH+ in STO-3G (def2-universal-jkfit): two functions, one per atom, so the two molecular basis
functions span the orbital space and the Kohn-Sham matrix printed in them ("mbf> Fa=", an
orthonormal set) has the model's orbital energies as its eigenvalues (trace and determinant against
the printed "One-Electron Energies", 2e-6, their print's rounding); the block reads the state as its
determinant M, alpha core + a and beta core + b, so "E0=" is e_a + e_b (a reading of the orbitals
as a closed shell gives 2 e_a, 0.85 off) and "Fb" equals "Fa". Water in cc-pVDZ, task MBF: "Fa" and
"Fb" hold No(No+1)/2 numbers and differ (the a and b densities differ). Each case on 1 and 2
processes: the "mbf>" lines agree to 2e-8. Tasks MBF2, VXC, VC and ETEST, whose pair-density
response takes both spins as equal, are refused with one line before the SCF, on 1 and 2 processes.

Usage: osdft_mbf_identities.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

HEH = ["$control task=mbf theory=osdft basis=basis.lib $end", "$molecule", " charge=1 multiplicity=1",
       " units=b cartesian", " set = STO-3G&def2-universal-jkfit", " 1  0.0 0.0 0.0", " 2  0.0 0.2 1.45",
       "$end", "$dft functional=pbe $end", "$grid accuracy=1e-8 $end",
       "$scf convergence=1e-9 iterations=80 $end"]
WATER = ["$control task=mbf theory=osdft basis=basis.lib $end", "$molecule", " units=b cartesian",
         " set = cc-pVDZ&cc-pVDZ-JKFIT", " 8  0.0 -0.143225816552 0.05", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.236548822547 -0.1", "$end", "$dft functional=pbe $end",
         "$grid accuracy=1e-7 $end", "$scf convergence=1e-8 iterations=80 $end"]
NUMBER = r"[-+]?\d+\.\d+"


def report(args, deck, np):
    args.np = np
    text = ds.run(args, deck, "qvosm.")
    if "no convergence" in text or "not available" in text:
        sys.exit("the open-shell singlet SCF or its block did not run:\n" + text[-3000:])
    return text


def orbital_energies(text):
    m = re.search(r"One-Electron Energies \(alpha\)\n occupied:\n(.*?)\n virtual:\n(.*?)\n\n", text, re.S)
    occ = [float(v) for v in re.findall(r"\d+\s+(%s)" % NUMBER, m.group(1))]
    virt = [float(v) for v in re.findall(r"\d+\s+(%s)" % NUMBER, m.group(2))]
    return occ, virt


def mbf_group(text, key, count):
    """The packed numbers of "mbf> key=" up to the group's end."""
    m = re.search(r"mbf> %s=\n((?:mbf>(?!\$).*\n)*)" % key, text)
    if not m:
        sys.exit("no mbf> %s= group in:\n%s" % (key, text[-3000:]))
    values = [float(v) for v in re.findall(NUMBER, m.group(1))]
    if len(values) != count:
        sys.exit("mbf> %s= holds %d numbers, not %d" % (key, len(values), count))
    return values


def e0(text):
    return float(re.search(r"E0=\s*(%s)" % NUMBER, text).group(1))


def refused(args, deck, task, np):
    """1 unless the run ends before the SCF with the refusal line of the task."""
    want = (" theory OSDFT: task %s needs a pair-density response of equal spins, which the open-shell singlet"
            " state does not have (task MBF runs)" % task.upper())
    with ds.scratch(args.data, "qvosr.") as (work, env):
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write("\n".join(deck + [""]))
        cmd = [os.path.abspath(args.binary), "deck.in"]
        if np > 1:
            cmd = [args.mpiexec, "-n", str(np)] + cmd
        out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=300)
    bad = out.returncode == 0 or want not in out.stdout or "mbf>" in out.stdout or "SCF" in out.stdout
    print(f"task {task.upper()} on {np} processes: status {out.returncode}, refused{'  FAILED' if bad else ''}")
    return int(bad)


def check(label, got, want, tol):
    bad = abs(got - want) > tol
    print(f"{label}: {got:.10f} against {want:.10f} ({abs(got - want):.1e}){'  FAILED' if bad else ''}")
    return int(bad)


def same_block(label, one, two):
    a = [float(v) for line in one.splitlines() if line.startswith("mbf>") for v in re.findall(NUMBER, line)]
    b = [float(v) for line in two.splitlines() if line.startswith("mbf>") for v in re.findall(NUMBER, line)]
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    bad = len(a) != len(b) or not a or worst > 2e-8
    print(f"{label}: {len(a)} mbf> numbers, 1 against 2 processes {worst:.1e}{'  FAILED' if bad else ''}")
    return int(bad)


def main():
    args = ds.arguments()
    failures = 0
    heh = [report(args, HEH, np) for np in (1, 2)]
    occ, virt = orbital_energies(heh[0])
    ea, eb = occ[-1], virt[0]
    Fa, Fb = mbf_group(heh[0], "Fa", 3), mbf_group(heh[0], "Fb", 3)
    failures += check("HeH+ trace Fa = e_a + e_b", Fa[0] + Fa[2], ea + eb, 2e-6)
    failures += check("HeH+ det Fa = e_a e_b", Fa[0] * Fa[2] - Fa[1] ** 2, ea * eb, 2e-6)
    failures += check("HeH+ E0 = e_a + e_b", e0(heh[0]), ea + eb, 2e-6)
    failures += check("HeH+ Fb - Fa", max(abs(x - y) for x, y in zip(Fa, Fb)), 0.0, 0.0)
    failures += same_block("HeH+", heh[0], heh[1])
    water = [report(args, WATER, np) for np in (1, 2)]
    no = int(re.search(r"mbf> N=(\d+)", water[0]).group(1))
    Fa, Fb = (mbf_group(water[0], key, no * (no + 1) // 2) for key in ("Fa", "Fb"))
    apart = max(abs(x - y) for x, y in zip(Fa, Fb))
    print(f"water Fb - Fa: {apart:.1e}, more than 1e-3{'' if apart > 1e-3 else '  FAILED'}")
    failures += int(apart <= 1e-3)
    failures += same_block("water", water[0], water[1])
    for task in ("mbf2", "vxc", "vc", "etest"):
        for np in (1, 2):
            failures += refused(args, [WATER[0].replace("task=mbf ", "task=%s " % task)] + WATER[1:], task, np)
    if failures:
        sys.exit("%d failures" % failures)


if __name__ == "__main__":
    main()
