#!/usr/bin/env bash
# A start must not build a C++ stream object: the first one (std::cout, a file stream, a string
# stream) sets up the C++ locale machinery, which costs a short command more than its own work.
# The metadata request and help run under callgrind; neither may reach the stream library's
# initialisation or the locale set-up. Skipped without valgrind and for builds that take the C++
# runtime from the shared library (sanitizer builds), whose own start-up may do either.
set -euo pipefail
plugin="${ZT_BUILD_DIR:?}/bin/zanthe-containers"
[ -x "$plugin" ] || { echo "skipped: $ZT_BUILD_DIR builds no plug-in"; exit 77; }
for tool in valgrind callgrind_annotate readelf; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if readelf -d "$plugin" | grep '(NEEDED)' | grep -q 'libstdc++'; then
  echo "skipped: this build links the shared C++ runtime"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" SKYLOFT_COLOR=false
mkdir -p "$HOME"
"$plugin" SendMetadata >/dev/null   # the first start creates the host configuration
forbidden='std::ios_base::Init::Init|std::locale::_S_initialize|std::locale::locale\(\)'
for request in SendMetadata help; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$request.out" "$plugin" "$request" \
    >/dev/null 2>"$work/$request.log"
  annotated=$(callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$work/$request.out")
  # A profile without the plug-in's own entry point names no function at all: nothing was checked.
  if ! grep -qw 'main' <<<"$annotated"; then
    echo "'$request': the profile names no main; the check saw nothing:"; head -20 <<<"$annotated"
    exit 1
  fi
  ran=$(grep -E "$forbidden" <<<"$annotated" || true)
  if [ -n "$ran" ]; then
    echo "'$request' set up the C++ streams or locale:"; echo "$ran"
    exit 1
  fi
done
echo "ok: no C++ stream or locale set-up at start"
