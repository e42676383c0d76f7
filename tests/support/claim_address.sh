# Sourced by shell checks: claims a loopback address of their own the way the end-to-end tests
# claim theirs (a lock file per address, held until the shell ends), so that checks running side by
# side never start two servers on one address.
#   claim_loopback_address FIRST   sets `address` to the highest free 127.0.0.N with N <= FIRST,
#                                  or fails the check when none is free
claim_loopback_address() {
  local locks="${TMPDIR:-/tmp}/zt-e2e-addresses" n
  mkdir -p "$locks"
  address=
  for n in $(seq "$1" -1 2); do
    exec {claimed_address_lock}>"$locks/127.0.0.$n.lock"
    if flock -n "$claimed_address_lock"; then address=127.0.0.$n; return 0; fi
    exec {claimed_address_lock}>&-
  done
  echo "FAIL: no free loopback address"
  exit 1
}
