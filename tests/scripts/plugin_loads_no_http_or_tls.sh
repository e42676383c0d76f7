#!/usr/bin/env bash
# The plug-in starts once per host request, so it must not pay for libcurl or OpenSSL up front:
# neither may be among its needed libraries, and requests that send nothing (the metadata request,
# help) must not load them at run time either.
set -euo pipefail
plugin="${ZT_BUILD_DIR:?}/bin/zanthe-containers"
forbidden='libcurl|libssl|libcrypto'

needed=$(readelf -d "$plugin" | grep '(NEEDED)' || true)
if grep -Eq "$forbidden" <<<"$needed"; then
  echo "the plug-in links an HTTP or TLS library:"; grep -E "$forbidden" <<<"$needed"
  exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for request in SendMetadata help; do
  loaded=$(env -i HOME="$home" PATH=/usr/bin:/bin LD_DEBUG=files "$plugin" "$request" 2>&1 >/dev/null |
           grep -E 'file=.*(libcurl|libssl|libcrypto)' || true)
  if [ -n "$loaded" ]; then
    echo "'$request' loaded an HTTP or TLS library:"; echo "$loaded"
    exit 1
  fi
done
echo "ok: no HTTP or TLS library linked or loaded"
