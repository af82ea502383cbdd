#pragma once
// Records every URL the game asked to open.
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace df {

class FakeUrlOpener final : public IUrlOpener {
 public:
  /// Every URL passed to OpenURL, in order.
  std::vector<std::string> opened;
  /// What OpenURL answers.
  bool result = true;

  bool OpenURL(const std::string& url) override {
    opened.push_back(url);
    return result;
  }
};

}  // namespace df
