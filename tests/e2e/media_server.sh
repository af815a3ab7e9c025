# Sourced by the media tests: Debian's nginx on a free loopback port with a
# configuration made for the test run, serving a folder of web media:
#   /<path>          the folder as it is, with ranges (nginx answers Range
#                    requests with 206 and Content-Range)
#   /private/<path>  the same behind basic authentication (user ann, password s3cret)
#   /slow/<path>     the same at a limited rate, for downloads that last a while
# A missing file gives 404. The access log records each request's Range header
# and status. media_server_down stops the server (by its process id).
#   media_server_up FOLDER   sets media_url (http://127.0.0.1:PORT) and media_log
media_server_dir=
media_server_pid=

# A loopback port nobody answers on.
media_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}

media_server_up() {
  local docroot=$1 port
  media_server_dir=$(mktemp -d "${TMPDIR:-/tmp}/qm-nginx.XXXXXX")
  mkdir -p "$media_server_dir/logs" "$media_server_dir/temp"
  printf 'ann:{PLAIN}s3cret\n' >"$media_server_dir/htpasswd"
  # The worker may run as another user when the test runs as root: it must read
  # the served folder and the password file.
  chmod 755 "$media_server_dir"
  chmod -R a+rX "$docroot" "$media_server_dir"
  port=$(media_free_port)
  cat >"$media_server_dir/nginx.conf" <<CONF
worker_processes 1;
pid $media_server_dir/nginx.pid;
error_log $media_server_dir/logs/error.log;
$( [ "$(id -u)" -eq 0 ] && echo "user $(id -un) $(id -gn);" )
events { worker_connections 64; }
http {
  log_format ranges '\$request_method \$uri range=[\$http_range] \$status \$body_bytes_sent';
  access_log $media_server_dir/logs/access.log ranges;
  client_body_temp_path $media_server_dir/temp/body;
  proxy_temp_path $media_server_dir/temp/proxy;
  fastcgi_temp_path $media_server_dir/temp/fastcgi;
  uwsgi_temp_path $media_server_dir/temp/uwsgi;
  scgi_temp_path $media_server_dir/temp/scgi;
  default_type application/octet-stream;
  sendfile off;
  server {
    listen 127.0.0.1:$port;
    root $docroot;
    location /private/ {
      alias $docroot/;
      auth_basic "web media";
      auth_basic_user_file $media_server_dir/htpasswd;
    }
    location /slow/ {
      alias $docroot/;
      limit_rate 512k;
    }
  }
}
CONF
  nginx -p "$media_server_dir" -c "$media_server_dir/nginx.conf" -e "$media_server_dir/logs/error.log" \
    -g 'daemon off;' >/dev/null 2>&1 &
  media_server_pid=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.05
  done
  media_url="http://127.0.0.1:$port"
  media_log="$media_server_dir/logs/access.log"
}

# The worker's process id (nginx starts it again when it goes).
media_server_worker() {
  pgrep -P "$media_server_pid" | head -n 1
}

media_server_down() {
  if [ -n "$media_server_pid" ]; then
    kill "$media_server_pid" 2>/dev/null || true
    wait "$media_server_pid" 2>/dev/null || true
  fi
  [ -n "$media_server_dir" ] && rm -rf "$media_server_dir"
  media_server_pid=
}
