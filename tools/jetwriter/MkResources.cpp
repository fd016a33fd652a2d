/*
 * Implements the mkresources command. It parses the arguments, reads each row's value file and the
 * optional password file, and passes the rows to WriteImagesDatabase. Every argument is parsed
 * before any file is read, so an unknown option or a missing output name fails without touching
 * the file system. Value and password files are read only when they are regular files, through
 * OpenRegularFile and ReadFile. Usage problems exit with status 2 and the usage text; any other
 * failure exits with status 1.
 */
#include "MkResources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "JetWriter.h"
#include "PasswordLine.h"

namespace jetwriter {
namespace {

constexpr const char* kUsage =
    "usage: mkresources OUT.rc [--password-file FILE] [--text-type] NAME:TYPE:SOURCE...\n"
    "  SOURCE is a file whose bytes become ParamValue, `null` for Null or `empty` for a\n"
    "  zero-length value; --text-type makes ParamType a Text column.\n";

// Thrown for a malformed command line. RunMkResources catches it apart from other errors so that
// it can print the usage text and return 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens `path` for reading if it is a regular file. Anything else (a directory, a device such
// as /dev/zero, a FIFO) is refused: it may never end or never answer. The open does not wait
// for a FIFO's writer.
int OpenRegularFile(const std::string& path, const char* what, struct stat& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw WriteError(std::string("cannot open ") + what + " \"" + path +
                     "\": " + std::strerror(errno));
  }
  // If fstat fails, info keeps the zeroed mode that ReadFile gives it, so the message says "not a
  // regular file".
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw WriteError(std::string(what) + " \"" + path + "\" is " +
                     (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file"));
  }
  return fd;
}

// At most `limit` bytes from the start of the regular file `path`; with `whole`, a file that
// holds more is refused before it is read.
std::vector<std::uint8_t> ReadFile(const std::string& path, const char* what, std::size_t limit,
                                   bool whole) {
  struct stat info {};
  const int fd = OpenRegularFile(path, what, info);
  const auto tooLarge = [&] {
    ::close(fd);
    return WriteError(std::string(what) + " \"" + path + "\" is larger than the " +
                      std::to_string(limit) + " bytes that a long value holds");
  };
  if (whole && static_cast<std::uintmax_t>(info.st_size) > limit) {
    throw tooLarge();
  }
  std::vector<std::uint8_t> bytes;
  // Reserves for the expected size but never more than limit, so a huge file read with whole false
  // does not reserve its full size.
  bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limit));
  std::uint8_t buffer[1 << 16];
  // Reading goes on until the data passes limit by at least one byte, which also catches a file
  // that grew past its fstat size. For example, with limit 4096, a 10000-byte file stops after one
  // 65536-byte read and is cut to 4096 bytes at the end.
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw WriteError(std::string("cannot read ") + what + " \"" + path +
                       "\": " + std::strerror(error));
    }
    if (got == 0) {
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // A file that grew while it was read.
  if (whole && bytes.size() > limit) {
    throw tooLarge();
  }
  ::close(fd);
  // Without whole, trims the overshoot of the last read down to limit.
  bytes.resize(std::min(bytes.size(), limit));
  return bytes;
}

// The password is the file's first line, without its line end; only its start is read.
std::string ReadPassword(const std::string& path) {
  // whole is false, so a long password file is cut to its first 4096 bytes rather than refused.
  const std::vector<std::uint8_t> start = ReadFile(path, "the password file", 4096, false);
  std::istringstream in(std::string(start.begin(), start.end()));
  std::optional<std::string> password;
  try {
    password = passwordline::ReadPasswordLine(in);
  } catch (const passwordline::PasswordLineError& e) {
    throw WriteError(std::string("the password file \"") + path + "\": " + e.what());
  }
  // No line, or an empty first line, is refused, because an empty password would mean a database
  // without one.
  if (!password || password->empty()) {
    throw WriteError("the password file \"" + path + "\" holds no password");
  }
  return *password;
}

// Splits at the first two colons only, so SOURCE may hold colons but NAME and TYPE cannot. For
// example, "logo:1:a:b.jpg" gives name logo, type 1 and the file a:b.jpg. NAME and TYPE are not
// checked here.
ImageRow ParseRow(const std::string& text) {
  const std::size_t first = text.find(':');
  // The second search runs only when a first colon exists; npos from either search means fewer
  // than two colons.
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) {
    throw UsageError("a row must be NAME:TYPE:SOURCE, not \"" + text + "\"");
  }
  ImageRow row;
  row.name = text.substr(0, first);
  row.type = text.substr(first + 1, second - first - 1);
  const std::string source = text.substr(second + 1);
  if (source.empty()) {
    throw UsageError("row \"" + text + "\" has no SOURCE");
  }
  // The words empty and null are matched exactly, so a file with one of those names is given as
  // ./empty or ./null.
  if (source == "empty") {
    row.value.emplace();
  } else if (source != "null") {
    // whole is true, so a value file larger than kMaxValueSize is refused instead of cut.
    row.value = ReadFile(source, "the value file", kMaxValueSize, true);
  }
  return row;
}

}  // namespace

int RunMkResources(const std::vector<std::string>& args, std::ostream& err) {
  try {
    std::optional<std::string> out;
    std::string passwordFile;
    Options options;
    std::vector<std::string> rowTexts;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (arg == "--password-file") {
        if (i + 1 >= args.size()) {
          throw UsageError("--password-file needs a file");
        }
        // Takes the next argument as the file name, whatever it looks like.
        passwordFile = args[++i];
      } else if (arg == "--text-type") {
        options.typeColumn = TypeColumn::Text;
      } else if (arg == "--help" || arg == "-h") {
        err << kUsage;
        return 0;
      } else if (arg.size() > 1 && arg[0] == '-') {
        throw UsageError("unknown option \"" + arg + "\"");
      } else if (!out) {
        if (arg.empty()) {
          throw UsageError("the output file name is empty");
        }
        out = arg;
      } else {
        rowTexts.push_back(arg);
      }
    }
    if (!out) {
      throw UsageError("no output file");
    }
    std::vector<ImageRow> rows;
    for (const std::string& text : rowTexts) {
      rows.push_back(ParseRow(text));
    }
    // The password file is read after the rows, so a bad row is reported before the password file
    // is opened.
    if (!passwordFile.empty()) {
      options.password = ReadPassword(passwordFile);
    }
    WriteImagesDatabase(*out, rows, options);
    return 0;
  } catch (const UsageError& e) {
    err << "mkresources: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    err << "mkresources: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace jetwriter
