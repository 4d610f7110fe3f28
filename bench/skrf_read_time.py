#!/usr/bin/python3
"""Times scikit-rf reading a Touchstone file, for the figure beside bench_sweep's.

Usage: skrf_read_time.py FILE (write the file with: bench_sweep --write-sweep=FILE)
Prints the best of several runs, in milliseconds, as bench_sweep reports its own.
"""
import sys
import timeit
import warnings

import skrf

warnings.simplefilter("ignore")
path = sys.argv[1]
runs = timeit.repeat(lambda: skrf.Network(path), number=5, repeat=5)
network = skrf.Network(path)
print("scikit-rf %s read %d points of %s: %.2f ms (best of 5 x 5)"
      % (skrf.__version__, len(network.f), path, min(runs) / 5 * 1000))
