#!/bin/bash
# Runs compression_bench against a server behind a simulated link: the server in a network
# namespace of its own, joined to the benchmark's by a veth pair whose both ends are limited
# to RATE (default 1gbit) by a token bucket. Needs no privileges beyond unprivileged user
# namespaces.
#   bench/link_compression.sh SERVER_BINARY DATA_DIR BENCH_BINARY PASSWORD [RATE] [RUNS]
# The server's folder must have been started once (its administrator made with PASSWORD).
set -euo pipefail
if [ $# -lt 4 ]; then
    echo "usage: $0 SERVER_BINARY DATA_DIR BENCH_BINARY PASSWORD [RATE] [RUNS]" >&2
    exit 2
fi
export SERVER="$1" DATA="$2" BENCH="$3" PASSWORD="$4" RATE="${5:-1gbit}" RUNS="${6:-5}"
exec unshare -rn bash -c '
    set -euo pipefail
    ip link set lo up
    unshare -n sleep infinity &
    peer=$!
    trap "kill \$server_pid 2>/dev/null; kill $peer" EXIT
    sleep 0.3
    ip link add bench0 type veth peer name server0
    ip link set server0 netns "$peer"
    ip addr add 10.77.0.1/24 dev bench0
    ip link set bench0 up
    tc qdisc add dev bench0 root tbf rate "$RATE" burst 256kb latency 50ms
    nsenter -t "$peer" -n --preserve-credentials sh -c "
        ip link set lo up
        ip addr add 10.77.0.2/24 dev server0
        ip link set server0 up
        tc qdisc add dev server0 root tbf rate $RATE burst 256kb latency 50ms"
    nsenter -t "$peer" -n --preserve-credentials "$SERVER" --data-dir "$DATA" --bind 10.77.0.2 --port 4790 &
    server_pid=$!
    for i in $(seq 1 50); do
        (exec 3<>/dev/tcp/10.77.0.2/4790) 2>/dev/null && break
        sleep 0.2
    done
    echo "link: veth, $RATE each way ($(tc qdisc show dev bench0))"
    "$BENCH" --url "http://10.77.0.2:4790" --password "$PASSWORD" --runs "$RUNS"
'
