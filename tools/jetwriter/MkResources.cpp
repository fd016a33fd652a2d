#include "MkResources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "JetWriter.h"

namespace jetwriter {
namespace {

constexpr const char* kUsage =
    "usage: mkresources OUT.rc [--password-file FILE] [--text-type] NAME:TYPE:SOURCE...\n"
    "  SOURCE is a file whose bytes become ParamValue, `null` for Null or `empty` for a\n"
    "  zero-length value; --text-type makes ParamType a Text column.\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadFile(const std::string& path, const char* what) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw WriteError(std::string(what) + " \"" + path + "\" is a directory");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw WriteError(std::string("cannot open ") + what + " \"" + path + "\"");
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw WriteError(std::string("cannot read ") + what + " \"" + path + "\"");
  }
  return bytes;
}

// The password is the file's first line, without its line end.
std::string ReadPassword(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path, "the password file");
  std::string password(bytes.begin(), bytes.end());
  const std::size_t end = password.find('\n');
  if (end != std::string::npos) {
    password.resize(end);
  }
  if (!password.empty() && password.back() == '\r') {
    password.pop_back();
  }
  if (password.empty()) {
    throw WriteError("the password file \"" + path + "\" holds no password");
  }
  return password;
}

ImageRow ParseRow(const std::string& text) {
  const std::size_t first = text.find(':');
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
  if (source == "empty") {
    row.value.emplace();
  } else if (source != "null") {
    row.value = ReadFile(source, "the value file");
  }
  return row;
}

}  // namespace

int RunMkResources(const std::vector<std::string>& args, std::ostream& err) {
  try {
    std::string out;
    std::string passwordFile;
    Options options;
    std::vector<std::string> rowTexts;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (arg == "--password-file") {
        if (i + 1 >= args.size()) {
          throw UsageError("--password-file needs a file");
        }
        passwordFile = args[++i];
      } else if (arg == "--text-type") {
        options.typeColumn = TypeColumn::Text;
      } else if (arg == "--help" || arg == "-h") {
        err << kUsage;
        return 0;
      } else if (arg.size() > 1 && arg[0] == '-') {
        throw UsageError("unknown option \"" + arg + "\"");
      } else if (out.empty()) {
        out = arg;
      } else {
        rowTexts.push_back(arg);
      }
    }
    if (out.empty()) {
      throw UsageError("no output file");
    }
    std::vector<ImageRow> rows;
    for (const std::string& text : rowTexts) {
      rows.push_back(ParseRow(text));
    }
    if (!passwordFile.empty()) {
      options.password = ReadPassword(passwordFile);
    }
    WriteImagesDatabase(out, rows, options);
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
