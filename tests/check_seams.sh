#!/usr/bin/env bash
# Program code reaches the host only through platform/: no stdio files, consoles, clocks,
# environment, processes or terminal calls elsewhere (shell/main.cpp is the one host entry, and
# base/invariant.cpp's abort the one way out of a broken contract).
set -u
cd "$(dirname "$0")/.."
pattern='\b(fopen|freopen|popen|system|getenv|setenv|putenv|sleep|usleep|nanosleep|exit|abort|localtime|gmtime|mktime)\s*\(|\bstd::(cout|cerr|clog|cin|ifstream|ofstream|fstream|filesystem|this_thread|chrono::system_clock|chrono::steady_clock)\b|\b(printf|puts|putchar|getchar)\s*\(|#include\s*<(n?curses|ncursesw/|unistd\.h|fstream|iostream|filesystem|thread|SDL2?/|chafa)|\b(SDL|chafa)_[A-Za-z_]+\s*\('
hits=$(grep -rnE "$pattern" base format shell ui disc catalogue documents search output figures export --include='*.cpp' --include='*.h' \
  | grep -v '^shell/main\.cpp:' \
  | grep -vE '^base/invariant\.cpp:.*std::abort\(' \
  | grep -vE '^shell/headless_runner\.(h|cpp):.*(std::filesystem|#include <filesystem>)' \
  | grep -vE '//.*\b(exit|sleep)\b' || true)
if [[ -n $hits ]]; then
  echo "host calls outside platform/ (use the platform interfaces instead):"
  echo "$hits"
  exit 1
fi
echo "seams clean"
