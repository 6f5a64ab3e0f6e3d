#!/bin/sh
# Recording stand-in for every program that kzmake starts. Logs its name,
# working folder and arguments (for a single "@file" argument, the file's
# lines) to $KZSTUB_LOG, writes the outputs that kzmake relies on, and then
# fails when $KZSTUB_FAIL names it (exit status $KZSTUB_STATUS, default 2;
# "crash" ends it by a signal). When $KZSTUB_EMPTY names it, its outputs are
# empty, as a full disk leaves them behind a tool that reports success.
tool=$(basename "$0")
log=${KZSTUB_LOG:?KZSTUB_LOG is not set}
if [ $# -eq 1 ] && [ "${1#@}" != "$1" ]; then
    rsp=${1#@}
    set --
    while IFS= read -r line || [ -n "$line" ]; do
        set -- "$@" "$line"
    done < "$rsp"
    via="rsp $rsp"
else
    via="direct"
fi
{
    printf '@@ %s\n' "$tool"
    printf 'cwd %s\n' "$(pwd)"
    printf 'via %s\n' "$via"
    for a in "$@"; do printf 'arg %s\n' "$a"; done
} >> "$log"

out() {
    mkdir -p "$(dirname "$1")" || return
    if [ "${KZSTUB_EMPTY:-}" = "$tool" ]; then
        : > "$1"
    else
        printf '%s output\n' "$tool" > "$1"
    fi
}
while [ $# -gt 0 ]; do
    case "$1" in
        -o|--out|--output|-qm|--xml-report|--header|--lua|--ts)
            [ $# -gt 1 ] && out "$2"
            shift ;;
    esac
    shift
done

if [ "${KZSTUB_FAIL:-}" = "$tool" ]; then
    [ "${KZSTUB_STATUS:-2}" = crash ] && kill -SEGV $$
    exit "${KZSTUB_STATUS:-2}"
fi
exit 0
