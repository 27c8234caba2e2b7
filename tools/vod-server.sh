#!/usr/bin/env bash
# The VOD server of the tests and the demo: nginx from the configuration in
# tools/vod-server/nginx.conf.in on free ports of 127.0.0.1, serving a media folder, never the
# system's service.
#   tools/vod-server.sh start DIR   serves DIR; prints the base URL (http://127.0.0.1:PORT/)
#   tools/vod-server.sh stop DIR    stops the server of DIR
# Requests "vod/get?...&path=P" get the file P of DIR; Range requests get 206. An HTTPS server
# beside it has a certificate of a test CA made at start with openssl. Everything the server
# writes (configuration, logs, keys) is in the state folder, DIR.server unless VOD_SERVER_STATE
# names another; its file server.env says:
#   HTTP=http://127.0.0.1:PORT/  HTTPS=https://127.0.0.1:PORT/  CA=<the test CA's PEM file>
#   HTTPS_WRONG_NAME, HTTPS_EXPIRED: servers whose certificates (of the test CA) are for
#   another name, or have expired
#   ACCESS_LOG=<nginx's log: time, status, bytes sent, request, range>
#   FAULTS=http://127.0.0.1:PORT/fault/: the fault proxy (tools/faultproxy) in front of the
#   server, when the native tree has built it (or VOD_FAULT_PROXY names it): FAULTS<faults>/P
#   is the file P with the faults of tools/faultproxy/fault_spec.h
# A server lives at most VOD_SERVER_LIFETIME seconds (default 3600), stopped or not.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
    sed -n '3,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[ $# = 2 ] || usage
command=$1
dir=$(cd "$2" 2>/dev/null && pwd) || { echo "vod-server: no folder $2" >&2; exit 2; }
state=${VOD_SERVER_STATE:-$dir.server}

# running PID: the process is there and not a zombie that nobody has reaped yet.
running() {
    [ -e "/proc/$1" ] || return 1
    [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

stop_server() {
    local pid
    if [ -f "$state/nginx.pid" ] && pid=$(cat "$state/nginx.pid" 2>/dev/null) && [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 100); do
            running "$pid" || break
            sleep 0.02
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    if [ -f "$state/proxy.pid" ] && pid=$(cat "$state/proxy.pid" 2>/dev/null) && [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
    fi
    if [ -f "$state/reaper.pid" ]; then
        kill "$(cat "$state/reaper.pid")" 2>/dev/null || true
    fi
    rm -f "$state/nginx.pid" "$state/reaper.pid" "$state/proxy.pid" "$state/proxy.port"
}

# make_certificates: a test CA and server certificates signed by it: for 127.0.0.1 and
# localhost, for another name, and one that has expired.
make_certificates() {
    (
        cd "$state"
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 30 \
            -subj "/CN=qarnvod test CA" -addext "basicConstraints=critical,CA:TRUE" \
            -addext "keyUsage=critical,keyCertSign,cRLSign"
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
            -out server.csr -subj "/CN=127.0.0.1"
        # The address as a DNS name too: Wine's name check reads only the DNS names.
        sign() { # sign NAME DAYS ALT-NAMES
            printf '%s\n' "subjectAltName=$3" "basicConstraints=CA:FALSE" \
                "extendedKeyUsage=serverAuth" >"$1.ext"
            openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
                -out "$1.pem" -days "$2" -extfile "$1.ext"
        }
        sign server 30 "IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"
        sign wrong-name 30 "DNS:wrong.example"
        sign expired -1 "IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost" # its end before its start
    ) >"$state/openssl.log" 2>&1
}

# free_port: a port of 127.0.0.1 that nothing listens on now (nginx may still lose it to
# someone else: start retries).
free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# start_proxy PORT LIFETIME: the fault proxy in front of the server, when it is built.
start_proxy() {
    local proxy=${VOD_FAULT_PROXY:-$here/../${BUILD_ROOT:-build}/native/tools/faultproxy/vod-fault-proxy}
    [ -x "$proxy" ] || return 0
    "$proxy" --upstream "$1" --port-file "$state/proxy.port" --pid-file "$state/proxy.pid" \
        --lifetime "$2" || return 0
    for _ in $(seq 100); do
        [ -f "$state/proxy.port" ] && break
        sleep 0.02
    done
    [ -f "$state/proxy.port" ] &&
        echo "FAULTS=http://127.0.0.1:$(cat "$state/proxy.port")/fault/" >>"$state/server.env"
}

start_server() {
    stop_server
    mkdir -p "$state/temp"
    make_certificates || { echo "vod-server: openssl failed (see $state/openssl.log)" >&2; exit 1; }
    local user=
    [ "$(id -u)" != 0 ] || user="user root;"
    local port tls_port wrong_name_port expired_port
    for _ in $(seq 10); do
        port=$(free_port)
        tls_port=$(free_port)
        wrong_name_port=$(free_port)
        expired_port=$(free_port)
        [ "$(printf '%s\n' "$port" "$tls_port" "$wrong_name_port" "$expired_port" | sort -u |
            wc -l)" = 4 ] || continue
        sed -e "s|@USER@|$user|" -e "s|@STATE@|$state|g" -e "s|@ROOT@|$dir|g" \
            -e "s|@PORT@|$port|g" -e "s|@TLS_PORT@|$tls_port|g" \
            -e "s|@WRONG_NAME_PORT@|$wrong_name_port|g" -e "s|@EXPIRED_PORT@|$expired_port|g" \
            "$here/vod-server/nginx.conf.in" >"$state/nginx.conf"
        if nginx -c "$state/nginx.conf" -p "$state" -e "$state/error.log" \
            >"$state/start.log" 2>&1; then
            {
                echo "HTTP=http://127.0.0.1:$port/"
                echo "HTTPS=https://127.0.0.1:$tls_port/"
                echo "HTTPS_WRONG_NAME=https://127.0.0.1:$wrong_name_port/"
                echo "HTTPS_EXPIRED=https://127.0.0.1:$expired_port/"
                echo "CA=$state/ca.pem"
                echo "ACCESS_LOG=$state/access.log"
            } >"$state/server.env"
            start_proxy "$port" "${VOD_SERVER_LIFETIME:-3600}"
            # Bounded in time whatever happens to whoever started it.
            local lifetime=${VOD_SERVER_LIFETIME:-3600}
            # stop ends the sleep, and the reaper with it.
            (
                sleep "$lifetime" &
                echo $! >"$state/reaper.pid"
                wait
                pid=$(cat "$state/nginx.pid" 2>/dev/null) && kill -TERM "$pid" 2>/dev/null
            ) </dev/null >/dev/null 2>&1 &
            echo "http://127.0.0.1:$port/"
            return 0
        fi
        grep -q 'Address already in use' "$state/start.log" "$state/error.log" 2>/dev/null || break
    done
    echo "vod-server: nginx did not start:" >&2
    cat "$state/start.log" >&2
    exit 1
}

case $command in
start) start_server ;;
stop) stop_server ;;
*) usage ;;
esac
