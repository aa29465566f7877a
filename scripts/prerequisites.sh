# The Debian packages the scripts need, and their installation. As root a
# missing package is installed with apt-get (a failed install fails the
# script); as another user the missing ones are named. apt-get's own output
# goes to $ZQB_INSTALL_LOG (scripts/test.sh keeps it in its stage log), or
# nowhere.

# What each script needs, besides what every Debian system has.
# acl and attr: the tools the tests of a saved file's ACL and attributes read it with;
# python3-lxml: the parser the XML rules are compared with.
ZQB_PACKAGES_BUILD=(cmake g++ make libgtest-dev binutils pkgconf acl attr python3-lxml)
ZQB_PACKAGES_DOCS=(python3)
ZQB_PACKAGES_FUZZ=(cmake make clang libclang-rt-14-dev)
ZQB_PACKAGES_PACKAGE=(cmake g++ make dpkg-dev binutils lintian pkgconf)
# wine32 is a package of the i386 architecture, which these need added.
ZQB_PACKAGES_WINDOWS=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 libgtest-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine64)

missing_prerequisites() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
  done
}

install_prerequisites() {
  local missing
  mapfile -t missing < <(missing_prerequisites "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (install them as root): ${missing[*]}" >&2
    return 1
  fi
  local log=${ZQB_INSTALL_LOG:-/dev/null} before after try
  # Other apt-get runs on the machine hold dpkg's lock for a while: wait.
  local apt=(apt-get -q -o DPkg::Lock::Timeout=900)
  export DEBIAN_FRONTEND=noninteractive
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture to dpkg (dpkg --add-architecture i386)"
    dpkg --add-architecture i386
  fi
  echo "installing with apt-get: ${missing[*]}, and what they depend on"
  before=$(dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii')
  for try in 1 2 3 4 5 6 7 8 9 10; do
    "${apt[@]}" update >>"$log" 2>&1 && break
    [ "$try" -lt 10 ] || return 1
    sleep 20   # the package lists' lock is held by another apt-get
  done
  "${apt[@]}" install -y "${missing[@]}" >>"$log" 2>&1
  after=$(dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii')
  echo "installed $((after - before)) packages"
}

# Installs the packages, or tells why a script that needs them is skipped:
# exit status 77 when they are missing and cannot be installed here.
require_prerequisites() {
  local what=$1
  shift
  if [ "$(id -u)" -ne 0 ] && [ -n "$(missing_prerequisites "$@")" ]; then
    echo "$what skipped: missing packages (run as root to install them): $(missing_prerequisites "$@" | tr '\n' ' ')"
    exit 77
  fi
  install_prerequisites "$@"
}
