#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over the product's sources in the dev build's compile database
# (generated files such as moc, ui_ and autogen output stay out); any warning fails the step. Prints the count per
# check. About 13 s of CPU per file: some 9 minutes on 2 free cores.
#   .ci/steps/15-clang-tidy.sh [file-regex]   (default: common, wireformat, client, updater, standins, tools)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14) ||
  { echo "15-clang-tidy: run-clang-tidy missing (run scripts/setup)" >&2; exit 1; }

# The generated headers (moc, ui_, the version header) must exist before clang-tidy reads the sources.
if [[ ! -f $build/compile_commands.json ]]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  (cd "$root" && cmake --preset dev -B "$build" "${launcher[@]}")
fi
cmake --build "$build"

escaped=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
files=${1:-"^$escaped/(common|wireformat|client|updater|standins|tools)/"}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
started=$(date +%s)
status=0
"$tidy" -p "$build" -quiet -j "$(nproc)" "$files" >"$out" 2>&1 || status=$?
sed -i 's/\x1b\[[0-9;]*m//g' "$out"
# A header's warning repeats for every file that includes it: count each place once.
warnings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$out" | sort -u || true)
if [[ -n $warnings ]]; then
  cat "$out"
  echo "15-clang-tidy: per check"
  grep -o '\[[^]]*\]$' <<<"$warnings" | sort | uniq -c | sort -rn
  echo "15-clang-tidy: $(wc -l <<<"$warnings") warnings" >&2
  exit 1
fi
if ((status)); then
  cat "$out"
  echo "15-clang-tidy: run-clang-tidy failed ($status)" >&2
  exit 1
fi
echo "15-clang-tidy: clean in $(($(date +%s) - started)) s"
