#!/usr/bin/env bash
# Database and disk faults from outside on SQLite and PostgreSQL, clients authorizing throughout; prints the
# table (fault × database) and fails when an answered authorization is not stored, a stored one was neither
# answered nor reported as unknown, a number is given twice or an integrity check fails. About 3 minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
bash "$root/tests/fault/faults.sh" "$build"
