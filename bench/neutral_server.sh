# Shared by the service benchmarks: starts `openssl s_server -WWW` on $neutral:8443 as a server
# that answers at once, with throw-away certificates of its own (a CA, the server's, a client's)
# and a client certificate required, serving the namespace document at /v3/registry/namespaces,
# and writes a logged-in HOME ($neutral_home) whose certificate folder ($neutral_certs) holds the
# client's key pair. Source it after emulator_session.sh (it uses $work, $space and the cleanup).
neutral_dir="$work/neutral"
neutral_home="$neutral_dir/home"
neutral_certs="$neutral_home/.ztcli/certs/$neutral/$space"
neutral_server=
mkdir -p "$neutral_dir/www/v3/registry" "$neutral_home/.cf" "$neutral_certs"
printf '{"namespace":"bench"}' >"$neutral_dir/www/v3/registry/namespaces"

(
  cd "$neutral_dir"
  subject() { printf '/O=zt bench/CN=%s' "$1"; }
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "$(subject 'bench CA')" \
    -keyout ca.key -out ca.pem 2>/dev/null
  for who in server client; do
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "$(subject "$who")" \
      -keyout "$who.key" -out "$who.csr" 2>/dev/null
  done
  printf 'subjectAltName=IP:%s\nextendedKeyUsage=serverAuth\n' "$neutral" >server.ext
  printf 'extendedKeyUsage=clientAuth\n' >client.ext
  for who in server client; do
    openssl x509 -req -in "$who.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile "$who.ext" \
      -out "$who.pem" 2>/dev/null
  done
)
cp "$neutral_dir/ca.pem" "$neutral_certs/ca.pem"
cp "$neutral_dir/client.pem" "$neutral_certs/cert.pem"
cp "$neutral_dir/client.key" "$neutral_certs/key.pem"
chmod 600 "$neutral_certs/key.pem"
sed "s|https://$address|https://$neutral|" "$home/.cf/config.json" >"$neutral_home/.cf/config.json"

# -WWW serves files relative to the working folder; -Verify 1 refuses a client without a
# certificate issued by the CA.
(cd "$neutral_dir/www" && exec openssl s_server -quiet -WWW -accept "$neutral:8443" \
  -cert ../server.pem -key ../server.key -CAfile ../ca.pem -Verify 1) >"$neutral_dir/server.log" 2>&1 &
neutral_server=$!
stop_neutral() { if [ -n "$neutral_server" ]; then kill "$neutral_server" 2>/dev/null || true; wait "$neutral_server" 2>/dev/null || true; fi; }
trap 'stop_neutral; cleanup' EXIT
for _ in $(seq 100); do
  curl -sf --cert "$neutral_certs/cert.pem" --key "$neutral_certs/key.pem" --cacert "$neutral_certs/ca.pem" \
    "https://$neutral:8443/v3/registry/namespaces" >/dev/null 2>&1 && break
  sleep 0.1
done
