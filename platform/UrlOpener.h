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

/// True for a URL we are willing to hand to another program: no control characters, and one
/// of the links the game opens: a web page ("https://", "http://"), the store page ("market:")
/// or a mail to one plain address with at most a subject and a body ("mailto:"). Anything else
/// (files, scripts, data, other programs' schemes, an option) is refused.
bool IsOpenableUrl(const std::string& url);

}  // namespace df
