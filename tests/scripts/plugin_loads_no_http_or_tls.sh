#!/usr/bin/env bash
# The plug-in starts once per host request, so it must not pay for libcurl or OpenSSL up front:
# neither may be among its needed libraries, and requests that send nothing (the metadata request,
# help) must not load them at run time either.
set -euo pipefail
plugin="${ZT_BUILD_DIR:?}/bin/zanthe-containers"
forbidden='libcurl|libssl|libcrypto'
[ -x "$plugin" ] || { echo "skipped: $ZT_BUILD_DIR builds no plug-in"; exit 77; }
command -v readelf >/dev/null || { echo "skipped: needs readelf"; exit 77; }

dynamic=$(readelf -d "$plugin")
needed=$(grep '(NEEDED)' <<<"$dynamic" || true)
if grep -Eq "$forbidden" <<<"$needed"; then
  echo "the plug-in links an HTTP or TLS library:"; grep -E "$forbidden" <<<"$needed"
  exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for request in SendMetadata help; do
  # The loader's trace names every library it opens; one without a single name saw no loading.
  trace=$(env -i HOME="$home" PATH=/usr/bin:/bin LD_DEBUG=files "$plugin" "$request" 2>&1 >/dev/null || true)
  if ! grep -q 'file=' <<<"$trace"; then
    echo "'$request': the loader traced no library (LD_DEBUG not honoured?):"; echo "$trace"
    exit 1
  fi
  loaded=$(grep -E 'file=.*(libcurl|libssl|libcrypto)' <<<"$trace" || true)
  if [ -n "$loaded" ]; then
    echo "'$request' loaded an HTTP or TLS library:"; echo "$loaded"
    exit 1
  fi
done
echo "ok: no HTTP or TLS library linked or loaded"
