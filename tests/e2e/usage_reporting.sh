#!/usr/bin/env bash
# Usage reporting end to end, as an installed program runs it: a fresh home with a signed-in account, the loopback
# service stub, probe in a temporary prefix beside the default configuration (so the usage-database key comes from
# <prefix>/share/tessivar/services.json through the real lookup), one render of 102,400 samples; then the sqlcipher
# tool reads the database with that key. No JACK server, no machine-wide lock.
#
#     usage_reporting.sh <probe> <services.json> <python> <service_stub.py>
set -euo pipefail
probe=$1
services_json=$2
python=$3
stub=$4

work=$(mktemp -d)
stub_pid=""
cleanup() {
    if [ -n "$stub_pid" ]; then
        kill "$stub_pid" 2>/dev/null || true
        wait "$stub_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    exit 1
}

# 1. A fresh home; the key only from the default file.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
unset XDG_DATA_HOME TESSIVAR_USAGE_DB_KEY
mkdir -p "$XDG_CONFIG_HOME/Tessivar" "$HOME/Documents/Zarn/Velmora/Brannoch"
email="e2e-person@example.com"

# 2. The account file (0600) with an unsigned token that expires in an hour.
"$python" - "$XDG_CONFIG_HOME/Tessivar/account.json" "$email" "$work/secrets" <<'PY'
import base64, json, os, sys, time
def part(data):
    return base64.urlsafe_b64encode(json.dumps(data).encode()).rstrip(b"=").decode()
token = part({"alg": "none"}) + "." + part({"sub": "e2e", "exp": int(time.time()) + 3600}) + "." + part("sig")
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
os.write(fd, json.dumps({"email": sys.argv[2], "token": token}).encode())
os.close(fd)
with open(sys.argv[3], "w") as out:
    out.write(token + "\n")
PY

# 3. The service stub on 127.0.0.1 and the override file that points at it.
"$python" -B "$stub" --port-file "$work/port" --log "$work/stub.log" >"$work/stub.out" 2>&1 &
stub_pid=$!
for _ in $(seq 1 500); do
    [ -s "$work/port" ] && break
    sleep 0.01
done
[ -s "$work/port" ] || fail "the service stub did not start"
printf 'http://127.0.0.1:%s' "$(cat "$work/port")" >"$HOME/Documents/Zarn/Velmora/Brannoch/swapfield_service_url.txt"

# 4. probe installed in a temporary prefix, beside the default configuration.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/tessivar"
ln "$probe" "$prefix/bin/probe" 2>/dev/null || cp "$probe" "$prefix/bin/probe"
cp "$services_json" "$prefix/share/tessivar/services.json"

# 5. 102,400 samples at 44.1 kHz, rendered in 200 blocks of 512.
sox -r 44100 -c 1 -n -b 16 "$work/in.wav" synth 102400s sine 220 gain -12
"$prefix/bin/probe" render --in "$work/in.wav" --out "$work/out.wav" --block 512 \
    >"$work/run.out" 2>"$work/run.err" || { cat "$work/run.err"; fail "probe render failed"; }

# 6. The database, read by the sqlcipher tool with the key of the default file (never printed), and the output of
# the run searched for every secret.
"$python" - "$HOME" "$prefix/share/tessivar/services.json" "$email" "$work" "$stub" <<'PY'
import importlib.util, json, os, sqlite3, stat, subprocess, sys, types

home, services, email, work, stub = sys.argv[1:6]
folder = os.path.join(home, ".local/share/Zarn/Velmora/Brannoch")
database = os.path.join(folder, ".dbsf")
key = json.load(open(services))["usageDatabaseKey"]
failures = []

def check(condition, message):
    if not condition:
        failures.append(message)

def tool(sql):
    script = os.path.join(work, "query.sql")
    with open(script, "w") as out:
        out.write("PRAGMA key = '%s';\n.mode list\n.separator |\n%s\n" % (key, sql))
    with open(script) as source:
        done = subprocess.run(["sqlcipher", "-batch", database], stdin=source, capture_output=True, text=True)
    os.remove(script)
    return [line for line in done.stdout.splitlines() if line]

check(os.path.isfile(database), "no usage database")
if os.path.isfile(database):
    lines = tool("PRAGMA integrity_check;")
    check(lines[-1:] == ["ok"], "integrity check: %r" % lines[-3:])
    columns = [line.split("|")[1] for line in tool("PRAGMA table_info(report);") if "|" in line]
    expected = ["mPrimaryId", "mUserEmail", "mPackName", "mTotalUsec", "mSamplerate", "mTotalNumSamples",
                "mPluginInstanceId", "mInitialTstamp", "mLastCallTstamp", "mEntryState"]
    check(columns == expected, "columns %r" % columns)
    rows = [line.split("|") for line in tool(
        "SELECT mUserEmail, mTotalUsec, mSamplerate, mTotalNumSamples, mEntryState FROM report;") if "|" in line]
    check(len(rows) >= 1, "no rows")
    total = 0
    for user, usec, rate, samples, state in rows:
        check(user == email, "a row of another e-mail")
        check(state == "2", "a row in state %s" % state)
        check(int(usec) == int(samples) * 1000000 // int(rate), "usec %s for %s samples at %s" % (usec, samples, rate))
        total += int(samples)
    check(total == 102400, "samples sum to %d" % total)
    check(stat.S_IMODE(os.stat(database).st_mode) == 0o600, ".dbsf mode %o" % stat.S_IMODE(os.stat(database).st_mode))
    check(stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "folder mode %o" % stat.S_IMODE(os.stat(folder).st_mode))
    session = os.path.join(folder, ".sf")
    if os.path.exists(session):
        check(stat.S_IMODE(os.stat(session).st_mode) == 0o600, ".sf mode %o" % stat.S_IMODE(os.stat(session).st_mode))
    try:
        plain = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
        plain.execute("SELECT count(*) FROM sqlite_master").fetchall()
        failures.append("python's sqlite3 reads the database")
    except sqlite3.DatabaseError:
        pass

# Minted tokens: the account's, every bearer the stub saw, and the service tokens its logins handed out (minted by
# the stub's own function for each second around the login's arrival).
secrets = [line.strip() for line in open(os.path.join(work, "secrets")) if line.strip()]
spec = importlib.util.spec_from_file_location("service_stub", stub)
minting = importlib.util.module_from_spec(spec)
spec.loader.exec_module(minting)
for line in open(os.path.join(work, "stub.log")):
    entry = json.loads(line)
    bearer = entry.get("headers", {}).get("authorization", "")
    if bearer.startswith("Bearer "):
        secrets.append(bearer[len("Bearer "):])
    if entry.get("path") == "/v1/login_v2":
        for second in range(int(entry["time"]) - 1, int(entry["time"]) + 4):
            minting.time = types.SimpleNamespace(time=lambda second=second: second)
            secrets.append(minting.mint_token(3600))
secrets += [email, key]
output = open(os.path.join(work, "run.out"), errors="replace").read() + open(os.path.join(work, "run.err"), errors="replace").read()
for secret in secrets:
    check(secret not in output, "a secret in the run's output")

if failures:
    print("FAIL: " + "; ".join(failures))
    sys.exit(1)
print("usage reporting: %d rows, %d samples" % (len(rows), total))
PY
