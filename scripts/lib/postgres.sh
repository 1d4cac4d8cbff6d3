# A throwaway PostgreSQL for the tests: made in a folder of its own, on loopback alone, as the
# postgres user when this runs as root (the server refuses root), and stopped afterwards.
# Sourced by scripts/test:
#   ivorela_postgres_start DIR PORT   sets IVORELA_TEST_POSTGRES (a libpq connection string)
#   ivorela_postgres_stop DIR
# shellcheck shell=bash

ivorela_postgres_bin() {
    find /usr/lib/postgresql -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1
}

ivorela_postgres_as() {
    if ((EUID == 0)); then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

ivorela_postgres_start() {
    local dir=$1 port=$2 bin
    bin=$(ivorela_postgres_bin)
    if [[ -z "$bin" ]]; then
        echo "postgres: no PostgreSQL server is installed" >&2
        return 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    ((EUID == 0)) && chown postgres: "$dir"
    ivorela_postgres_as "$bin/initdb" -D "$dir/data" -U postgres -A trust --no-sync >"$dir/initdb.log"
    # fsync off: a throwaway server's speed, not its data, is what the tests need of it.
    ivorela_postgres_as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" \
        start >/dev/null
    export IVORELA_TEST_POSTGRES="host=127.0.0.1 port=$port user=postgres"
}

ivorela_postgres_stop() {
    local dir=$1 bin
    bin=$(ivorela_postgres_bin)
    [[ -d "$dir/data" ]] || return 0
    ivorela_postgres_as "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    rm -rf "$dir"
}
