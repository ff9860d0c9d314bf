# Sourced by the zero-conf tests inside a private mount and network namespace (set up by the test,
# loopback only): starts a private system bus and an Avahi daemon that announces on the loopback
# interface only, and stops both when the shell exits. Nothing is sent beyond the namespace.

ZC_DIR=$(mktemp -d)
# A private /run: the daemon's pid file and the system bus of the host stay untouched.
mount -t tmpfs tmpfs /run
mkdir -p /run/avahi-daemon /run/dbus

cat > "$ZC_DIR/bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOC

cat > "$ZC_DIR/avahi-daemon.conf" <<EOC
[server]
host-name=sondrell-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
[reflector]
enable-reflector=no
EOC

# Runs the command until it succeeds, up to the tests' generous deadline of 30 s on timeout's
# monotonic timer; says what it waited for when the deadline passes.
zc_wait() {
    zc_what=$1
    shift
    if ! timeout 30 sh -c 'until "$@"; do sleep 0.05; done' zc_wait "$@"; then
        echo "waited 30 s for $zc_what" >&2
        return 1
    fi
}

dbus-daemon --config-file="$ZC_DIR/bus.conf" --nofork &
ZC_DBUS=$!
if ! zc_wait "dbus-daemon's socket" test -S /run/dbus/system_bus_socket; then
    kill $ZC_DBUS 2>/dev/null
    exit 96
fi
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
avahi-daemon -f "$ZC_DIR/avahi-daemon.conf" --no-chroot --no-drop-root --no-rlimits --no-proc-title \
    > "$ZC_DIR/avahi.log" 2>&1 &
ZC_AVAHI=$!
trap 'zc_rc=$?; kill $ZC_AVAHI $ZC_DBUS 2>/dev/null; wait $ZC_AVAHI $ZC_DBUS 2>/dev/null; rm -rf "$ZC_DIR"; exit $zc_rc' EXIT

# Wait until the daemon has announced its host on the loopback interface.
if ! zc_wait "avahi-daemon's start" grep -q "Server startup complete" "$ZC_DIR/avahi.log"; then
    cat "$ZC_DIR/avahi.log" >&2
    exit 96
fi
