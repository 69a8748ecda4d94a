# Helpers for driving the real client under Xvfb with xdotool; sourced by the end-to-end test, the on-screen
# number test, the screenshot script and CI's run step. Needs: RZ_BIN_DIR (folder of the built executables)
# for the server and client helpers.

xs_work=""
xs_pids=()

xs_cleanup() {
  local pid
  for pid in "${xs_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${xs_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n $xs_work ]]; then rm -rf "$xs_work"; fi
}

# Starts Xvfb on a free display and exports DISPLAY: xs_start_display [SIZE [FIRST LAST]] (default 1280x800
# on displays 91 to 160; callers that may run at the same time take ranges of their own).
xs_start_display() {
  local d size=${1:-1280x800} first=${2:-91} last=${3:-160} pid
  for d in $(seq "$first" "$last"); do
    if [[ ! -e /tmp/.X$d-lock && ! -e /tmp/.X11-unix/X$d ]]; then
      Xvfb ":$d" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
      pid=$!
      xs_pids+=("$pid")
      export DISPLAY=":$d"
      for _ in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
      kill "$pid" 2>/dev/null || true
    fi
  done
  echo "xsessao: no display came up" >&2
  return 1
}

# Starts the stand-in data server on a free port with a fresh demo database; sets xs_port.
xs_start_server() {
  xs_work=${xs_work:-$(mktemp -d)}
  "$RZ_BIN_DIR/standin-dataserver" --port 0 --db "$xs_work/demo.sqlite" >"$xs_work/server.out" 2>&1 &
  xs_pids+=($!)
  for _ in $(seq 1 100); do
    xs_port=$(sed -n 's/^listening on //p' "$xs_work/server.out" | head -1)
    [[ -n $xs_port ]] && return 0
    sleep 0.1
  done
  echo "xsessao: the data server did not start" >&2
  cat "$xs_work/server.out" >&2
  return 1
}

# Copies the client beside its settings file pointed at the server and starts it; sets xs_client.
xs_start_client() {
  mkdir -p "$xs_work/cliente"
  cp "$RZ_BIN_DIR/Rodarezuror" "$xs_work/cliente/"
  printf '[Servidor]\nHost=127.0.0.1\nPorta=%s\n' "$xs_port" >"$xs_work/cliente/Rodarezuror.ini"
  QT_QPA_PLATFORM=xcb "$xs_work/cliente/Rodarezuror" >"$xs_work/client.out" 2>&1 &
  xs_client=$!
  xs_pids+=("$xs_client")
}

# Waits up to $2 seconds (default 20) for a visible window whose name matches $1; prints its id.
xs_wait_window() {
  local id
  for _ in $(seq 1 $((${2:-20} * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for no visible window to match $1.
xs_wait_gone() {
  for _ in $(seq 1 $((${2:-20} * 10))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Gives the keyboard to a window and types into it: xs_type WINDOW TEXT...
xs_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
}

xs_shot() {
  import -window root "$1"
}
