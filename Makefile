# The front door: every target installs what it lacks, configures and builds.
# The tests build in a tree of their own: its cached options (tests,
# benchmarks, warnings as errors) never reach the build a user runs and
# installs, and a user's build never flips them back (which would build
# everything again).
BUILD   ?= build
TESTBUILD ?= build-test
WINBUILD ?= build-windows
# make package: the .deb builds in PKGBUILD, and what a user downloads lands in DIST.
PKGBUILD ?= build-package
DIST    ?= dist
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Warnings fail the build only for make test (and the Windows build it makes
# first): a user's build must not break on a newer compiler's new warning.
# Other targets leave the build directory's setting as it is (off in a new
# one), so that make install or make bench run against the test tree (as the
# install test does) rebuild nothing, and make package after make test does
# not build wirlo.scr again.
WERROR  ?=
WERROR_FLAG = $(if $(WERROR),-DWIRLO_WERROR=$(WERROR))
# Where install puts things is cmake/install_layout.cmake's to say, under
# PREFIX; Debian's own XScreenSaver looks in /usr/share/xscreensaver/config
# and /usr/libexec/xscreensaver (PREFIX=/usr). Each directory may also be
# set on its own; empty, it is the layout's.
BINDIR  ?=
MAN6DIR ?=
XSS_CONFIG_DIR ?=
XSS_HACK_DIR   ?=
SAVER_DESKTOP_DIR ?=
USER_UNIT_DIR ?=
INSTALL_FLAGS = -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DWIRLO_INSTALL_BIN=ON \
	-DWIRLO_BINDIR="$(BINDIR)" -DWIRLO_MAN6DIR="$(MAN6DIR)" \
	-DWIRLO_XSS_CONFIG_DIR="$(XSS_CONFIG_DIR)" -DWIRLO_XSS_HACK_DIR="$(XSS_HACK_DIR)" \
	-DWIRLO_SAVER_DESKTOP_DIR="$(SAVER_DESKTOP_DIR)" -DWIRLO_USER_UNIT_DIR="$(USER_UNIT_DIR)"
INSTALL_ENV = BUILD="$(BUILD)" DESTDIR="$(DESTDIR)"

.PHONY: all build test run bench windows package install uninstall animation clean

all: build

build:
	@tools/install-deps.sh run
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: WERROR = ON
test: windows
	@tools/install-deps.sh test
	@cmake -S . -B $(TESTBUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) -DWIRLO_TESTS=ON -DWIRLO_BENCH=ON -DWIRLO_WINDOWS_BUILD=$(abspath $(WINBUILD)) >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS)
	@cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# wirlo.scr for 64-bit Windows, cross-built with MinGW-w64.
windows:
	@tools/install-deps.sh windows
	@cmake -S . -B $(WINBUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	@cmake --build $(WINBUILD) -j $(JOBS)

# dist/: wirlo_VERSION_amd64.deb, wirlo-VERSION-setup.exe and a stripped wirlo.scr.
package: windows
	@tools/install-deps.sh package
	@PKGBUILD="$(abspath $(PKGBUILD))" DIST="$(DIST)" WINBUILD="$(WINBUILD)" tools/package.sh

run: build
	@tools/run.sh $(BUILD)/wirlo

# In the test tree, which make test builds with the benchmarks.
bench:
	@tools/install-deps.sh bench
	@cmake -S . -B $(TESTBUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) -DWIRLO_BENCH=ON >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS)
	@bench/run.sh $(TESTBUILD)

# The README's moving picture, from the saver's own frames on a private Xvfb.
animation: build
	@tools/make_animation.sh $(BUILD)/wirlo $(BUILD)/tools/libframe_recorder.so docs/wirlo.webp

install: build
	@cmake -S . -B $(BUILD) $(INSTALL_FLAGS) >/dev/null
	@$(INSTALL_ENV) tools/install.sh install

# Needs only the layout, so only a configured build tree, not a built one.
uninstall:
	@[ -f $(BUILD)/CMakeCache.txt ] || tools/install-deps.sh run
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) $(INSTALL_FLAGS) >/dev/null
	@$(INSTALL_ENV) tools/install.sh uninstall

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(WINBUILD) $(PKGBUILD) $(DIST)
