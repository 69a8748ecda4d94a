#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over the product's sources in the dev build's compile database
# (generated files such as moc, ui_ and autogen output stay out); any warning fails the step. Prints the count per
# check. About 13 s of CPU per file: some 9 minutes on 2 free cores when nothing is cached.
#   .ci/steps/15-clang-tidy.sh [file-regex]   (default: common, wireformat, client, updater, standins, tools, tests)
# The tests outside tests/support get the naming check only (tests/.clang-tidy); everything else all the checks.
#
# A file found clean is remembered under ~/.cache/rodarezuror/clang-tidy by a key of its preprocessed text
# (comments kept, for NOLINT), its compile flags, clang-tidy's version and every .clang-tidy of the tree; an
# unchanged file with an unchanged configuration is not checked again. RZ_TIDY_NO_CACHE=1 checks everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14) ||
  { echo "15-clang-tidy: run-clang-tidy missing (run scripts/setup)" >&2; exit 1; }
command -v jq >/dev/null || apt-get install -y -qq --no-install-recommends jq >/dev/null

# The generated headers (moc, ui_, the version header) must exist before clang-tidy reads the sources.
if [[ ! -f $build/compile_commands.json ]]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  (cd "$root" && cmake --preset dev -B "$build" "${launcher[@]}")
fi
cmake --build "$build"

escaped=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
files=${1:-"^$escaped/(common|wireformat|client|updater|standins|tools|tests)/"}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/rodarezuror/clang-tidy
mkdir -p "$cache"
out=$(mktemp)
keys=$(mktemp)
trap 'rm -f "$out" "$keys"' EXIT
started=$(date +%s)

config=$({ clang-tidy --version; echo "naming only: tests outside tests/support"; git -C "$root" ls-files -z '*.clang-tidy' | (cd "$root" && xargs -0 cat); } |
  sha256sum | cut -c1-64)
# One line per file: its key, then its path. The key leaves out the clone's folder so that clones share it.
key_of() {
  local dir=$1 file=$2 command=$3
  # The object's output becomes the preprocessed text on standard output, line markers left out.
  command=$(sed -E 's/ -o [^ ]+/ -E -P -C -o -/' <<<"${command//ccache /}")
  { echo "$config"; echo "${command//$ROOT/@}"; (cd "$dir" && eval "$command" 2>/dev/null) | sed "s|$ROOT|@|g"; } |
    sha256sum | cut -c1-64
}
export -f key_of
export ROOT=$root config
jq -r --arg re "$files" '.[] | select(.file | test($re)) | [.directory, .file, .command] | @tsv' \
  "$build/compile_commands.json" |
  while IFS=$'\t' read -r dir file command; do printf '%s\0%s\0%s\0' "$dir" "$file" "$command"; done |
  xargs -0 -n3 -P "$(nproc)" bash -c 'printf "%s %s\n" "$(key_of "$1" "$2" "$3")" "$2"' _ >"$keys"

todo=()
todo_naming=()
while read -r key file; do
  if [[ ${RZ_TIDY_NO_CACHE:-} == 1 || ! -e $cache/$key ]]; then
    pattern="^$(printf '%s' "$file" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
    if [[ $file == "$root"/tests/* && $file != "$root"/tests/support/* ]]; then
      todo_naming+=("$pattern")
    else
      todo+=("$pattern")
    fi
  fi
done <"$keys"
total=$(wc -l <"$keys")
checked=$((${#todo[@]} + ${#todo_naming[@]}))
if ((checked == 0)); then
  echo "15-clang-tidy: clean ($total files unchanged since their last clean check) in $(($(date +%s) - started)) s"
  exit 0
fi

status=0
if ((${#todo[@]})); then
  "$tidy" -p "$build" -quiet -j "$(nproc)" "${todo[@]}" >"$out" 2>&1 || status=$?
fi
if ((${#todo_naming[@]})); then
  "$tidy" -p "$build" -quiet -j "$(nproc)" -checks='-*,readability-identifier-naming' "${todo_naming[@]}" \
    >>"$out" 2>&1 || status=$?
fi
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
cut -d' ' -f1 "$keys" | (cd "$cache" && xargs touch)
echo "15-clang-tidy: clean in $(($(date +%s) - started)) s ($checked of $total files checked, the rest unchanged)"
