#pragma once
// For as long as it lives, numbers are written the way a German or French system writes them:
// the C library's LC_NUMERIC and the C++ global locale both use a decimal comma. The C locale
// is compiled here with localedef from a tiny source and character map, so no installed locale
// is needed; Active() is false (with the reason) where even that is impossible.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

namespace df::test {

class CommaLocale {
 public:
  CommaLocale() {
    _oldCpp = std::locale();
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    _oldC = std::setlocale(LC_NUMERIC, nullptr);
    _dir = std::filesystem::temp_directory_path() / ("df-comma-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
    {
      std::ofstream map(_dir / "ascii.cm");
      map << "<code_set_name> DF_ASCII\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
      static const char hex[] = "0123456789abcdef";
      for (int i = 0; i < 128; ++i)
        map << "<U00" << hex[i >> 4] << hex[i & 15] << "> \\x" << hex[i >> 4] << hex[i & 15] << "\n";
      map << "END CHARMAP\n";
      std::ofstream src(_dir / "comma.src");
      src << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3\nEND LC_NUMERIC\n";
    }
    // -c: the other categories are left empty on purpose; localedef warns and still writes.
    const std::string cmd = "localedef -c -f '" + (_dir / "ascii.cm").string() + "' -i '" +
                            (_dir / "comma.src").string() + "' '" + (_dir / "dfcomma").string() +
                            "' >/dev/null 2>&1";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
    const char* oldPath = std::getenv("LOCPATH");
    if (oldPath) _oldLocPath = oldPath;
    _hadLocPath = oldPath != nullptr;
    ::setenv("LOCPATH", _dir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "dfcomma"))
      _why = "no comma-decimal C locale could be made with localedef";
    else if (std::string(std::localeconv()->decimal_point) != ",")
      _why = "the made C locale does not use a decimal comma";
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, _oldC.c_str());
    std::locale::global(_oldCpp);
    if (_hadLocPath)
      ::setenv("LOCPATH", _oldLocPath.c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  /// The C library writes "1,5" for 1.5 now.
  bool Active() const { return _why.empty(); }
  const std::string& Why() const { return _why; }

 private:
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  std::locale _oldCpp;
  std::string _oldC;
  std::filesystem::path _dir;
  std::string _oldLocPath;
  bool _hadLocPath = false;
  std::string _why;
};

}  // namespace df::test
