#!/usr/bin/env bash
# Sources are UTF-8; a QLatin1String, QLatin1StringView or QLatin1Char reads its bytes as Latin-1, so one that
# holds a byte above 127 never equals the text it shows. Prints every such line; any fails the step.
#   .ci/steps/13-literals.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
if git ls-files -z '*.h' '*.cpp' |
  xargs -0 grep -HnP 'QLatin1(String|StringView|Char)\s*\((\x27[^\x27]*|"[^"]*)[^\x00-\x7F]'; then
  echo "13-literals: a Latin-1 literal holds UTF-8 bytes; write it as QStringLiteral or u\"...\"" >&2
  exit 1
fi
echo "13-literals: no Latin-1 literal with bytes above 127"
