# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that run programs of the host.

# require_tools TASK TOOL:PACKAGE...: stops the script at once, with a line
# that names the Debian package, where one of the tools is missing; TASK is
# the scripts/install-deps.sh task that installs them.
require_tools() {
    local task=$1 tool_and_package tool
    shift
    for tool_and_package in "$@"; do
        tool=${tool_and_package%%:*}
        if ! command -v "$tool" >/dev/null; then
            echo "$0: $tool is missing: install the Debian package ${tool_and_package#*:}" \
                "(scripts/install-deps.sh $task does)" >&2
            exit 127
        fi
    done
}
