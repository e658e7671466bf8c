# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that make roots of a Debian release from the
# archive this machine's apt uses. Needs awk.

# archives_serving SUITE: the URIs of this machine's enabled Debian sources
# that serve SUITE, from one-line .list files and deb822 .sources files, in
# order.
archives_serving() {
    local suite=$1 file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '$1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            if ($(i + 1) == suite) print $i
        }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
        {
            delete field; key = ""
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^#/) continue
                if ($i ~ /^[ \t]/ && key != "") { field[key] = field[key] " " $i; continue }
                colon = index($i, ":")
                if (colon == 0) continue
                key = tolower(substr($i, 1, colon - 1))
                field[key] = substr($i, colon + 1)
            }
            if (tolower(field["enabled"]) ~ /no/) next
            if ((" " field["types"] " ") !~ /[ \t]deb[ \t]/) next
            if ((" " field["suites"] " ") !~ ("[ \t]" suite "[ \t]")) next
            n = split(field["uris"], uris, /[ \t]+/)
            for (i = 1; i <= n; i++) if (uris[i] != "") print uris[i]
        }' "$file"
    done
}
