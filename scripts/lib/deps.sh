# Debian packages the build needs, and ivorela_ensure_deps, which installs the missing ones.
# Sourced by scripts/test, scripts/play and scripts/screens; add new packages to
# IVORELA_DEBIAN_PACKAGES only.
# shellcheck shell=bash

IVORELA_DEBIAN_PACKAGES=(
    cmake
    ninja-build
    g++
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    valgrind
    clang-14
    libclang-rt-14-dev
    libc++-14-dev
    libc++abi-14-dev
    nlohmann-json3-dev
    libstb-dev
    librsvg2-bin
    libglfw3-dev
    libgles-dev
    libegl-dev
    libopenal-dev
    libgl1-mesa-dri
    fonts-dejavu-core
    fonts-comfortaa
    fonts-lato
    fonttools
    python3
    xvfb
    xdotool
    xauth
    emscripten
    chromium
    firefox-esr
    webkit2gtk-driver
    libwebkit2gtk-4.1-0
    libboost-dev
    libsodium-dev
    libsqlite3-dev
    libpq-dev
    postgresql
    pkg-config
    libcurl4-openssl-dev
)

# Commands taken from Debian only when the machine has none: Node.js and npm may come with
# another Node.js package that Debian's own would conflict with.
IVORELA_DEBIAN_COMMANDS=(
    node:nodejs
    npm:npm
)

# Prints, one a line, the packages of IVORELA_DEBIAN_PACKAGES that are not fully installed.
ivorela_missing_packages() {
    local package status
    for package in "${IVORELA_DEBIAN_PACKAGES[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) || status=""
        if [[ "$status" != "install ok installed" ]]; then
            printf '%s\n' "$package"
        fi
    done
    local entry
    for entry in "${IVORELA_DEBIAN_COMMANDS[@]}"; do
        command -v "${entry%%:*}" >/dev/null 2>&1 || printf '%s\n' "${entry#*:}"
    done
}

# Installs whatever is missing: as root directly, else through passwordless sudo, else prints
# the command to run and returns non-zero. Returns 0 when everything is installed.
ivorela_ensure_deps() {
    export DEBIAN_FRONTEND=noninteractive
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "deps: dpkg-query not found; this needs Debian 12 with these packages:" >&2
        echo "  ${IVORELA_DEBIAN_PACKAGES[*]}" >&2
        return 1
    fi

    local -a missing
    mapfile -t missing < <(ivorela_missing_packages)
    if ((${#missing[@]} == 0)); then
        return 0
    fi

    local -a as_root
    if ((EUID == 0)); then
        as_root=()
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
    else
        echo "deps: missing Debian packages: ${missing[*]}" >&2
        echo "deps: install them (needs root), then run this again:" >&2
        echo "sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        echo "deps: (if apt cannot find them, run 'sudo apt-get update' first)" >&2
        return 1
    fi

    local -a install=("${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}")
    echo "deps: installing ${missing[*]}"
    if ! "${install[@]}"; then
        echo "deps: install failed; running apt-get update and trying once more"
        "${as_root[@]}" apt-get update || return 1
        "${install[@]}" || return 1
    fi

    mapfile -t missing < <(ivorela_missing_packages)
    if ((${#missing[@]} != 0)); then
        echo "deps: still missing after install: ${missing[*]}" >&2
        return 1
    fi
}
