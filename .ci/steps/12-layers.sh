#!/usr/bin/env bash
# The layers of CONTRIBUTING.md at every include: each of our includes names its file by its path from the
# repository root, and a file includes only its own folder and the folders its layer may use. Prints every
# offending line; any fails the step.
#   .ci/steps/12-layers.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

# Folder (a prefix of the file's path) and the folders its files may include, lowest layer first. The first
# matching row holds. Tests, benchmarks and fuzz targets may include anything; nothing else includes them.
rules='
common/                 common/
wireformat/             wireformat/ common/
client/serverlink/      client/serverlink/ wireformat/ common/
client/app/             client/app/ client/serverlink/ wireformat/ common/
client/dialogs/         client/dialogs/ client/app/ client/serverlink/ wireformat/ common/
client/registries/      client/registries/ client/dialogs/ client/app/ client/serverlink/ wireformat/ common/
client/reports/         client/reports/ client/dialogs/ client/app/ client/serverlink/ wireformat/ common/
client/authorization/   client/authorization/ client/dialogs/ client/app/ client/serverlink/ wireformat/ common/
client/shell/           client/ wireformat/ common/
standins/               standins/ wireformat/ common/
updater/                updater/ common/
tools/                  tools/ wireformat/ common/
tests/                  *
bench/                  *
fuzz/                   *
'

git ls-files -z '*.h' '*.cpp' | xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], f, " ") < 2) continue
        count++; folder[count] = f[1]; allowed[count] = substr(lines[i], index(lines[i], f[2]))
      }
    }
    {
      split($0, parts, ":"); file = parts[1]; line = parts[2]
      match($0, /"[^"]+"/); inc = substr($0, RSTART + 1, RLENGTH - 2)
      if (inc ~ /(^|\/)(ui_[^\/]*\.h|moc_[^\/]*|[^\/]*\.moc)$/) next
      if (inc == "common/ProjectVersion.h") next
      if ((getline dummy < inc) < 0) {
        printf "%s:%s: \"%s\" is not a path from the repository root\n", file, line, inc; bad = 1; next
      }
      close(inc)
      for (r = 1; r <= count; r++) if (index(file, folder[r]) == 1) break
      if (r > count) { printf "%s:%s: folder has no layer in this check\n", file, line; bad = 1; next }
      if (allowed[r] == "*") next
      ok = 0; m = split(allowed[r], may, " ")
      for (k = 1; k <= m; k++) if (index(inc, may[k]) == 1) ok = 1
      if (!ok) { printf "%s:%s: %s may not include \"%s\" (layers: CONTRIBUTING.md)\n", file, line, folder[r], inc; bad = 1 }
    }
    END { exit bad }' && echo "12-layers: every include by path, none upward"
