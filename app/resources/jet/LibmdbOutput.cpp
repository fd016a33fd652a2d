// Where libmdb's and libmdbsql's own messages go: nowhere. The program reports every failure
// itself, so the libraries' warnings to standard output and error must not reach the user.
//
// The build links private copies of the two static libraries in which every use of the
// standard streams, and the calls that write to them implicitly, are renamed to the symbols
// below (see libmdb-output.syms). Only the libraries' own code is affected: the rest of the
// program keeps its streams, and no descriptor is ever redirected, so other threads can read
// and write the terminal while a database is read.

#include <stdio.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

ssize_t Discard(void*, const char*, size_t size) {
  return static_cast<ssize_t>(size);
}

ssize_t NothingToRead(void*, char*, size_t) {
  return 0;
}

FILE* DiscardingStream() {
  return fopencookie(nullptr, "r+",
                     cookie_io_functions_t{NothingToRead, Discard, nullptr, nullptr});
}

}  // namespace

extern "C" {

FILE* ozk_libmdb_stderr = DiscardingStream();
FILE* ozk_libmdb_stdout = DiscardingStream();
// libmdbsql's scanner falls back to standard input when it has no text; it must never read
// what belongs to the program.
FILE* ozk_libmdb_stdin = DiscardingStream();

int ozk_libmdb_printf_chk(int, const char*, ...) {
  return 0;
}
int ozk_libmdb_printf(const char*, ...) {
  return 0;
}
int ozk_libmdb_puts(const char*) {
  return 0;
}
int ozk_libmdb_putchar(int c) {
  return c;
}
void ozk_libmdb_perror(const char*) {}
void ozk_libmdb_return_if_fail_warning(const char*, const char*, const char*) {}

}  // extern "C"
