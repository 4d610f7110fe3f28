#!/usr/bin/python3
"""Writes what scikit-rf reads from each Touchstone file it ships, for skrf_peer_test.

Usage: skrf_values.py OUTPUT [FOLDER...]; the FOLDERs' Touchstone files are read as well. Writes
"missing" alone when scikit-rf is not installed. Otherwise, per file, a line "file<TAB>PATH",
then either "error<TAB>MESSAGE" or "ok<TAB>FREQUENCIES<TAB>PORTS" followed by one line per
frequency: the frequency in Hz and the S-matrix row by row, each entry
as real and imaginary part, all written so that they read back as the same doubles.
"""
import os
import sys
import warnings


def main():
    output = sys.argv[1]
    try:
        import skrf
    except ImportError:
        with open(output, "w") as out:
            out.write("missing\n")
        return
    warnings.simplefilter("ignore")
    root = os.path.dirname(skrf.__file__)
    paths = []
    for top in [root] + sys.argv[2:]:
        for folder, _, names in os.walk(top):
            paths += [os.path.join(folder, n) for n in names
                      if n.lower().endswith((".s1p", ".s2p"))]
    with open(output, "w") as out:
        for path in sorted(paths):
            out.write("file\t%s\n" % path)
            try:
                network = skrf.Network(path)
            except Exception as error:  # scikit-rf refuses it: the reason, for the log
                out.write("error\t%s\n" % str(error).replace("\n", " "))
                continue
            s = network.s
            out.write("ok\t%d\t%d\n" % (s.shape[0], s.shape[1]))
            for i, f in enumerate(network.f):
                values = [repr(float(f))]
                for v in s[i].reshape(-1):
                    values += [repr(float(v.real)), repr(float(v.imag))]
                out.write(" ".join(values) + "\n")


if __name__ == "__main__":
    main()
