#!/usr/bin/env python3
"""Fails when a source includes a header of a target its own target does not
link. Reads the owners and link closures the configure step writes
(wz_layers.txt, see WzLayers.cmake):
  H <tab> header path <tab> owning targets (comma-separated)
  T <tab> target <tab> its link closure <tab> its files
Every quoted include that names a header of the tree is checked, whatever
preprocessor branch it sits in, so both display builds are held to it.

  wz_check_includes.py <wz_layers.txt> <source root> [--plant TARGET FILE]...
--plant adds FILE to TARGET's files (how the tests show a violation caught).
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    manifest, root = argv[1], argv[2]
    planted = []
    rest = argv[3:]
    while rest:
        if rest[0] != '--plant' or len(rest) < 3:
            print(__doc__, file=sys.stderr)
            return 2
        planted.append((rest[1], rest[2]))
        rest = rest[3:]

    owners, targets = {}, {}
    with open(manifest, encoding='utf-8') as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if parts[0] == 'H' and len(parts) == 3:
                owners[parts[1]] = set(parts[2].split(','))
            elif parts[0] == 'T' and len(parts) == 4:
                targets[parts[1]] = (set(parts[2].split(',')), parts[3].split(','))
    for target, path in planted:
        if target not in targets:
            print(f'wz_check_includes: no target {target}', file=sys.stderr)
            return 2
        targets[target][1].append(path)

    broken = []
    for target, (reach, files) in sorted(targets.items()):
        for rel in files:
            try:
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                    text = f.read()
            except OSError:
                continue  # a generated or removed file: the compiler reports it
            here = os.path.dirname(rel)
            for m in INCLUDE.finditer(text):
                name = m.group(1)
                # a quoted include looks beside the file first, then from the top
                beside = os.path.normpath(os.path.join(here, name))
                header = beside if beside in owners else os.path.normpath(name)
                own = owners.get(header)
                if own is None or own & reach:
                    continue
                line = text.count('\n', 0, m.start()) + 1
                broken.append(f'{rel}:{line}: includes "{name}" of {", ".join(sorted(own))}, '
                              f'which {target} does not link')
    for b in broken:
        print(b, file=sys.stderr)
    if broken:
        print(f'wz_check_includes: {len(broken)} include(s) of unlinked targets '
              '(link the target if the dependency goes downward, else move the header down)',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
