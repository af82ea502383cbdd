#pragma once
// What an advert listener would hear from the library. The bridge answers through messages
// instead (TarnSDKManager), so nothing implements this yet.
#include <string>

namespace df {

class IAdCallback {
 public:
  virtual ~IAdCallback() = default;
  virtual void OnAdFailed(const std::string& position, const std::string& msg) = 0;
  virtual void OnAdSuccess(const std::string& position, const std::string& msg) = 0;
  virtual void OnReward(const std::string& position, const std::string& msg) = 0;
};

}  // namespace df
