#!/usr/bin/env bash
# The catalogue checker passes on the project and catches each kind of broken catalogue.
set -u
command -v python3 >/dev/null || { echo "skipped: needs python3"; exit 77; }
src=${ZT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
check="python3 $src/tools/i18n/check.py"
locales=$(ls "$src/src/containers-plugin/i18n/resources" | sed -n 's/\.all\.json$//p' | paste -sd, -)
fail=0

if ! out=$($check --locales "$locales"); then
  echo "the project's catalogues do not pass:"; echo "$out"; fail=1
fi

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src" "$tmp/good"
cat > "$tmp/src/a.cpp" <<'CPP'
// T("a comment is not a use")
void f() { say(T("Hello {{.Name}}\n", {{"Name", n}})); }
static const char* kHeaders[] = {N_("Group " "Id")};
CPP
cat > "$tmp/good/en_US.all.json" <<'JSON'
[{"id": "Hello {{.Name}}\n", "translation": "Hello {{.Name}}\n"}, {"id": "Group Id", "translation": "Group Id"}]
JSON
cat > "$tmp/good/de_DE.all.json" <<'JSON'
[{"id": "Hello {{.Name}}\n", "translation": "Hallo {{.Name}}\n"}, {"id": "Group Id", "translation": "Gruppen-ID"}]
JSON
if ! out=$($check --src "$tmp/src" --resources "$tmp/good" --locales en_US,de_DE); then
  echo "a correct fixture was refused:"; echo "$out"; fail=1
fi

# Each case: a name, the expected problem text, and a sed edit applied to one catalogue copy.
expect_problem() {  # NAME FILE EXPECTED SED [LOCALES]
  local name=$1 file=$2 expected=$3 edit=$4 locs=${5:-en_US,de_DE}
  rm -rf "$tmp/bad"; cp -r "$tmp/good" "$tmp/bad"
  sed -i "$edit" "$tmp/bad/$file"
  if out=$($check --src "$tmp/src" --resources "$tmp/bad" --locales "$locs"); then
    echo "$name: not detected"; fail=1
  elif ! grep -qF "$expected" <<<"$out"; then
    echo "$name: detected, but without '$expected':"; echo "$out"; fail=1
  fi
}
expect_problem "missing ID"         de_DE.all.json "missing ID 'Group Id'"        's/"Group Id"/"Group Ident"/'
expect_problem "unused ID"          en_US.all.json "no longer used"               's/"Group Id", "translation": "Group Id"/"Old", "translation": "Old"/'
expect_problem "placeholder"        de_DE.all.json "placeholders differ"          's/Hallo {{.Name}}/Hallo {{.Nmae}}/'
expect_problem "invalid JSON"       de_DE.all.json "not valid JSON"               's/^\[/[,/'
expect_problem "English differs"    en_US.all.json "English text differs"         's/"translation": "Group Id"/"translation": "Group ID"/'
expect_problem "missing catalogue"  de_DE.all.json "fr_FR.all.json: missing"      's/x/x/' en_US,de_DE,fr_FR
exit $fail
