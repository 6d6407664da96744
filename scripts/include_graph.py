#!/usr/bin/env python3
"""Prints the include graph between the tree's folders and checks it against
the layer order in scripts/layers.txt: no edge upward or sideways, no cycle,
and host/ reached only from the program mains. Exit status 1 on a breach.

    scripts/include_graph.py [--quiet]
"""
import collections
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTSIDE = ("tests", "fuzz", "bench", "build", ".git", "cmake", "scripts")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_layers():
    rank, edge = {}, []
    level = 0
    with open(os.path.join(TOP, "scripts", "layers.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("edge:"):
                edge = line[len("edge:"):].split()
                continue
            for name in line.split():
                rank[name] = level
            level += 1
    return rank, edge


def layer_of(path, rank):
    """The longest layer name that path lies in."""
    best = None
    for name in rank:
        if path == name or path.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def main():
    quiet = "--quiet" in sys.argv
    rank, edge = read_layers()
    edges = collections.Counter()
    breaches = []
    for root, dirs, files in os.walk(TOP):
        rel_root = os.path.relpath(root, TOP)
        if rel_root.split(os.sep)[0] in OUTSIDE:
            dirs[:] = []
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            rel = os.path.normpath(os.path.join(rel_root, name))
            on_edge = any(rel == e or rel.startswith(e + "/") for e in edge)
            here = layer_of(rel, rank)
            with open(os.path.join(root, name), errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                there = layer_of(target, rank)
                if there is None or there == here:
                    continue
                source = "edge" if on_edge else here
                edges[(source, there)] += 1
                if on_edge:
                    continue
                if there == "host" and here != "host":
                    breaches.append(f"{rel}: includes {target}: host/ is for the program mains")
                elif here is None or rank[there] <= rank[here]:
                    breaches.append(f"{rel}: includes {target}: not below {here}")
    if not quiet:
        for (a, b), n in sorted(edges.items(), key=lambda e: (rank.get(e[0][0], -1), e[0])):
            print(f"{a:16} -> {b:16} {n:4}")
    for b in breaches:
        print("BREACH " + b)
    if breaches:
        return 1
    if not quiet:
        print("no upward or sideways edge, no cycle: every edge goes down the layer list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
