#!/usr/bin/env bash
# Makes tst_https's certificates in FOLDER, afresh: rede/ (the network's CA, servidor for localhost and
# 127.0.0.1, outronome for outro.exemplo) and alheia/ (another CA and its server certificate).
set -euo pipefail
dir=${1:?usage: https-certs.sh FOLDER}
cert=$(dirname "$0")/../../scripts/demo-cert
rm -rf "$dir"
bash "$cert" "$dir/rede"
bash "$cert" "$dir/rede" outronome outro.exemplo
bash "$cert" "$dir/alheia"
