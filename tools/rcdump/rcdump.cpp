// rcdump FILE QUERY COLUMN: writes one column of the query's current row to standard output,
// read through the Jet data layer in the same requests as the background step. The database
// password is one line on standard input, put into the connection string by the program's own
// builder, so that it is only ever the password.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "JetProvider.h"
#include "PasswordLine.h"
#include "ResourceConnectionString.h"
#include "platform/Error.h"

namespace {

constexpr std::int32_t kChunk = 1000;

// Where the value's bytes go. A failure part way must take back what this run wrote and touch
// nothing that the output held before. A regular file written at its end (opened for append,
// or positioned at its end) gets the chunks as they come and is cut back to its size at the
// start on failure; anything else (a pipe, a terminal, a file written over in place) gets the
// bytes only once the whole value has been read, spooled meanwhile in an anonymous temporary
// file so that memory stays small whatever the value's size.
class Output {
 public:
  explicit Output(std::FILE* out) : out_(out) {
    const int fd = ::fileno(out_);
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const off_t position = (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
      direct_ = position == info.st_size;
      start_ = info.st_size;
    }
    sink_ = direct_ ? out_ : std::tmpfile();
    if (!sink_)
      throw platform::RuntimeError("Cannot create a temporary file.");
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  ~Output() {
    if (!done_) {
      if (direct_) {
        std::fflush(out_);
        if (::ftruncate(::fileno(out_), start_) != 0)
          std::perror("rcdump");
      }
    }
    if (!direct_ && sink_)
      std::fclose(sink_);
  }

  void Write(const ado::Bytes& bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), sink_) != bytes.size()) {
      throw platform::RuntimeError("Cannot write the value out.");
    }
  }

  void Finish() {
    if (!direct_) {
      std::rewind(sink_);
      char buffer[1 << 16];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, sink_)) > 0) {
        if (std::fwrite(buffer, 1, got, out_) != got)
          break;
      }
    }
    if (std::fflush(out_) != 0 || std::ferror(out_)) {
      throw platform::RuntimeError("Cannot write to standard output.");
    }
    done_ = true;
  }

 private:
  std::FILE* out_;
  bool direct_ = false;
  off_t start_ = 0;
  std::FILE* sink_ = nullptr;
  bool done_ = false;
};

int Dump(const std::string& file, const std::string& query, const std::string& column,
         std::FILE* value) {
  auto provider = resources::MakeJetProvider();
  auto connection = provider->CreateConnection();
  connection->SetConnectionString(resources::BuildConnectionString(
      file, passwordline::ReadPasswordLine(std::cin).value_or(std::string())));
  connection->Open();
  auto recordset = provider->CreateRecordset();
  recordset->Open(query, *connection, ado::kOpenKeyset, ado::kLockOptimistic, ado::kCmdUnspecified);
  const std::int32_t size = recordset->GetFields().Item(column)->ActualSize();
  if (size < 0)
    throw platform::RuntimeError("Invalid value size.");
  // The background step's requests: the remainder of the size by 1000 first, then whole chunks.
  const std::int32_t count = size / kChunk;
  const std::int32_t remainder = size - count * kChunk;
  Output output(value);
  output.Write(recordset->GetFields().Item(column)->GetChunk(remainder));
  for (std::int32_t i = 0; i < count; ++i) {
    output.Write(recordset->GetFields().Item(column)->GetChunk(kChunk));
  }
  recordset->Close();
  output.Finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: rcdump FILE QUERY COLUMN  (password on standard input)\n";
    return 1;
  }
  // libmdb prints some of its warnings on standard output; they go to standard error, and the
  // value alone to the real standard output.
  std::fflush(stdout);
  const int out = ::dup(STDOUT_FILENO);
  if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::cerr << "Cannot set up standard output.\n";
    return 1;
  }
  std::FILE* value = ::fdopen(out, "wb");
  if (!value) {
    std::cerr << "Cannot set up standard output.\n";
    return 1;
  }
  try {
    return Dump(argv[1], argv[2], argv[3], value);
  } catch (const platform::RuntimeError& error) {
    std::cerr << error.Description() << '\n';
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
  }
  return 1;
}
