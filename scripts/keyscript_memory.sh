#!/bin/sh
# What a key script costs in memory: dice runs headless with key files of
# 1, 4 and 16 MB (1000 throws, then single keys, which the end drops; and
# 16 MB of a key with a wait after each), and /usr/bin/time -v gives the
# largest resident size. The cost of a key is that size less a run with a
# script of a few bytes and less the script's own bytes, divided by its
# keys; more than 4 bytes a key fails.
# Usage: scripts/keyscript_memory.sh BIN_DIR
set -eu
bin=${1:?usage: keyscript_memory.sh BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# largest_kb FILE: the largest resident size, in KB, of a run with FILE.
largest_kb() {
    /usr/bin/time -v "$bin/dice" --headless --clock 10:00:00.00 --keys-file "$1" 2>&1 >/dev/null |
        sed -n 's/.*Maximum resident set size (kbytes): //p'
}

printf '1000\nx' > "$work/small.keys"
base=$(largest_kb "$work/small.keys")
status=0
for case in 1:x 4:x 16:x 16:wait; do
    mb=${case%%:*}
    kind=${case#*:}
    if [ "$kind" = x ]; then
        piece=x
    else
        piece='x{wait 1}'
    fi
    /usr/bin/python3 -c "import sys; n=($mb << 20) - 5; p=sys.argv[1]; open(sys.argv[2], 'w').write('1000\n' + p * (n // len(p)))" \
        "$piece" "$work/script.keys"
    bytes=$(stat -c %s "$work/script.keys")
    keys=$(( (bytes - 5) / ${#piece} + 5 ))
    kb=$(largest_kb "$work/script.keys")
    per_key=$(/usr/bin/python3 -c "print('%.2f' % ((($kb - $base) * 1024 - $bytes) / $keys))")
    echo "$mb MB of '$piece': $keys keys, largest resident size $kb KB (a tiny script: $base KB): $per_key bytes a key beyond the script's bytes"
    /usr/bin/python3 -c "import sys; sys.exit(0 if $per_key <= 4 else 1)" || status=1
done
exit $status
