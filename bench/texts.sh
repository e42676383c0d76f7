#!/usr/bin/env bash
# Writes every text the plug-in shows without a service into a folder, one file per run: the
# metadata document and help, help for each command (and a word that is none), in each of the ten
# languages, plain and coloured, with the exit status and standard error. Comparing the folders of
# two builds (diff -r) shows any change of a text, a byte or an ending.
#   bench/texts.sh PLUGIN OUT_DIR
set -euo pipefail
plugin=$(realpath "$1")
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset CF_HOME SKYLOFT_HOME SKYLOFT_TRACE NO_COLOR
mkdir -p "$HOME/.skyloft"

run() {  # run NAME ARGS...: stdout, stderr and status of one run into OUT_DIR/NAME
  local name=$1
  shift
  local status=0
  "$plugin" "$@" >"$out/$name.out" 2>"$out/$name.err" || status=$?
  echo "$status" >"$out/$name.status"
}

SKYLOFT_COLOR=false "$plugin" SendMetadata >"$work/metadata.json"
mapfile -t commands < <(python3 -c 'import json,sys; [print(c["Name"]) for c in json.load(open(sys.argv[1]))["Commands"]]' "$work/metadata.json")
for locale in en_US de_DE es_ES fr_FR it_IT ja_JA ko_KR pt_BR zh_Hans zh_Hant; do
  printf '{"Locale": "%s"}\n' "$locale" >"$HOME/.skyloft/config.json"
  for color in false true; do
    export SKYLOFT_COLOR=$color
    tag="$locale.$color"
    run "$tag.SendMetadata" SendMetadata
    run "$tag.help" help
    run "$tag.none" ""
    run "$tag.help-too-many" help a b
    for command in "${commands[@]}" no-such-command; do
      run "$tag.help.$command" help "$command"
    done
  done
done
