#pragma once
// Opening a link (web page, mail, store page) in the system's handler.
#include <string>

namespace df {

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  /// Hands the URL to the system; false when it was refused or could not be handed over.
  virtual bool OpenURL(const std::string& url) = 0;
};

/// True for a URL we are willing to hand to another program: not empty, no control
/// characters, and starting with a scheme ("https:", "mailto:", "market:") so that it can
/// never be taken for a command-line option.
bool IsOpenableUrl(const std::string& url);

}  // namespace df
