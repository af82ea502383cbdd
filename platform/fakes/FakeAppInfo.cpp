/*
 * Gives each test object its own data folder on disk, made on construction and deleted on
 * destruction.
 */
#include "platform/fakes/FakeAppInfo.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#ifndef DF_DEFAULT_ASSETS
#define DF_DEFAULT_ASSETS "assets"
#endif

namespace df {

FakeAppInfo::FakeAppInfo() {
  auto pattern = (std::filesystem::temp_directory_path() / "doodlefix-test-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so the real path is known only after this
  // call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("FakeAppInfo: cannot make a temp folder");
  _tempDir = pattern;
  dataPath = _tempDir;
  readOnlyPath = DF_DEFAULT_ASSETS;
}

FakeAppInfo::~FakeAppInfo() {
  std::error_code ec;
  std::filesystem::remove_all(_tempDir, ec);
}

}  // namespace df
