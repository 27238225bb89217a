#!/usr/bin/env bash
# Installs the Debian packages of the given lists (one name per line, # comments) that are not
# installed yet; ./test.sh and ./run.sh share it.
set -euo pipefail
missing=()
for list in "$@"; do
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < "$list"
done
if (( ${#missing[@]} )); then
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
