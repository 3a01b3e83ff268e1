#!/usr/bin/env python3
"""Fails when the Python modules below tools/ import each other in a cycle, or when a program (a
module with a `__main__` block: a benchmark, a probe) is imported by another module; what the
programs share lives in a helper (tools/bench/benchlib.py). Each module is read as the interpreter
would run it: its own folder first on the path, then each folder a module puts on sys.path, in
the order the statements run, so that a name is resolved to the file it would load.
Usage: tools/check_imports.py [ROOT (default: the tools/ folder of this script)]"""

import ast
import os
import sys

JOIN_LIKE = {"join": os.path.join, "dirname": os.path.dirname, "abspath": os.path.abspath,
             "realpath": os.path.realpath, "normpath": os.path.normpath}


def value(node, names):
    """A path expression's value (strings, names bound before, os.path calls), or None."""
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        return node.value
    if isinstance(node, ast.Name):
        return names.get(node.id)
    if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
            and node.func.attr in JOIN_LIKE and ast.unparse(node.func.value) == "os.path"):
        args = [value(a, names) for a in node.args]
        return None if None in args else JOIN_LIKE[node.func.attr](*args)
    return None


def is_program(tree):
    return any(isinstance(n, ast.If) and "__main__" in ast.unparse(n.test) for n in tree.body)


class Run:
    """One program's run: the interpreter's path and its loaded modules, shared by every module
    the program imports."""

    def __init__(self, root, parsed, edges):
        self.root, self.parsed, self.edges = root, parsed, edges
        self.path = []
        self.loaded = {}

    def resolve(self, name):
        for folder in self.path:
            for candidate in (os.path.join(folder, name + ".py"),
                              os.path.join(folder, name, "__init__.py")):
                if os.path.isfile(candidate):
                    return os.path.normpath(candidate)
        return None

    def execute(self, path):
        names = {"__file__": path}
        tree = self.parsed(path)
        top = {id(n) for n in tree.body}
        for node in walk_in_order(tree):
            # Only the module's own names: a function's locals are not what its path is made of.
            if id(node) in top and isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(
                    node.targets[0], ast.Name):
                names[node.targets[0].id] = value(node.value, names)
            elif (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
                  and ast.unparse(node.func.value) == "sys.path"):
                where = value(node.args[-1], names) if node.args else None
                if where is None:
                    continue
                if node.func.attr == "insert":
                    self.path.insert(0, os.path.normpath(where))
                elif node.func.attr == "append":
                    self.path.append(os.path.normpath(where))
            elif isinstance(node, ast.Import):
                for alias in node.names:
                    self.load(path, alias.name.split(".")[0])
            elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                self.load(path, node.module.split(".")[0])

    def load(self, importer, name):
        if name not in self.loaded:
            target = self.resolve(name)
            self.loaded[name] = target
            if target and target.startswith(self.root + os.sep):
                self.execute(target)
        target = self.loaded[name]
        if target and target.startswith(self.root + os.sep) and target != importer:
            self.edges.add((importer, target))


def walk_in_order(node):
    """Every node below `node` in the order of the source."""
    for child in ast.iter_child_nodes(node):
        yield child
        yield from walk_in_order(child)


def cycles(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
    found, state = [], {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, [])):
            if state.get(nxt) == "open":
                found.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return found


def check(root):
    """The findings for the tree below `root`, one line each."""
    root = os.path.abspath(root)
    trees = {}

    def parsed(path):
        if path not in trees:
            with open(path) as f:
                trees[path] = ast.parse(f.read(), path)
        return trees[path]

    modules = sorted(os.path.join(d, f) for d, _, files in os.walk(root)
                     for f in files if f.endswith(".py"))
    edges = set()
    for module in modules:
        run = Run(root, parsed, edges)
        run.path = [os.path.dirname(module)]
        run.execute(module)
    rel = lambda p: os.path.relpath(p, root)  # noqa: E731
    findings = [f"import cycle: {' -> '.join(map(rel, c))}" for c in cycles(edges)]
    findings += [f"{rel(a)} imports the program {rel(b)}: share it through a helper module"
                 for a, b in sorted(edges) if is_program(parsed(b))]
    return findings


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    findings = check(root)
    for line in findings:
        print(line)
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
