# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that copy the checkout somewhere to build it.

# export_source SOURCE_DIR DIR: copies the checkout's files without its
# builds to DIR: those git tracks or would track, or without git every file
# but the builds and git's own.
export_source() {
    local source_dir=$1 dir=$2
    mkdir -p "$dir"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
            | while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done \
            | xargs -0 cp -P --parents -t "$dir")
    else
        tar -C "$source_dir" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$dir" -xf -
    fi
}
