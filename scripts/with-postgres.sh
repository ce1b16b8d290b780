#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server on 127.0.0.1, and stops the server when the command ends.
# The command finds the server's ODBC connect string in Q7_TEST_POSTGRES. The server's files live in a temporary
# folder that goes with it. initdb refuses root, so as root the server runs as the `postgres` system user.
#   scripts/with-postgres.sh ctest --preset asan
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -x $bin/initdb ]] || {
    echo "with-postgres: no PostgreSQL server is installed" >&2
    exit 1
}

folder=$(mktemp -d /tmp/q7-postgres.XXXXXX)
as_server=()
if ((EUID == 0)); then
    as_server=(runuser -u postgres --)
    chown postgres: "$folder"
fi
data=$folder/data
log=$folder/server.log
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')

stop_server() {
    "${as_server[@]}" "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$folder"
}
trap stop_server EXIT

printf '%s\n' "$password" >"$folder/password"
chmod 600 "$folder/password"
((EUID == 0)) && chown postgres: "$folder/password"
"${as_server[@]}" "$bin/initdb" -D "$data" -U q7 --pwfile="$folder/password" --auth=scram-sha-256 \
    --encoding=UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 || {
    cat "$folder/initdb.log" >&2
    exit 1
}

# A port that nothing listens on; should another server take it first, the start fails and the next one is tried.
started=
for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    if "${as_server[@]}" "$bin/pg_ctl" -D "$data" -l "$log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$folder -c max_connections=200 -c fsync=off" \
        start >/dev/null; then
        started=1
        break
    fi
done
[[ -n $started ]] || {
    echo "with-postgres: the server did not start" >&2
    cat "$log" >&2 || true
    exit 1
}

export Q7_TEST_POSTGRES="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=postgres;Uid=q7;Pwd=$password;"
"$@"
