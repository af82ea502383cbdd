#pragma once
// The rate-us dialog: one to five stars, reported to analytics and kept in the player's record;
// five stars also open the game's store page. Closing without a rating reports 0.
//
// Button calls bound in the scene: "OnStarClick" (argument: the star's index), "OnRateUsClick",
// "OnExitClick".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class GameObject;

class RateUsWidget : public Component {
 public:
  static constexpr const char* STORE_URL_PREFIX = "market://details?id=";

  /// The lit stars, in order.
  std::vector<Ref<GameObject>> stars;
  /// The chosen star's index; -1 for none.
  int32_t currentRate = 4;
  /// The confirm button's object.
  Ref<GameObject> buttonRate;

  /// The reason reported with a rating: "after_{0}_levels" with the completed-level records.
  static std::string ShowReason();
  /// The store page of this application.
  static std::string StoreUrl();

  void OnStarClick(int32_t starIndex);
  void OnRateUsClick();
  void OnExitClick();
  void RedirectToStore();

  void OnEnable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<RateUsWidget>& f) {
    f("stars", &RateUsWidget::stars)("currentRate", &RateUsWidget::currentRate)("buttonRate", &RateUsWidget::buttonRate);
  }

 private:
  static Routine Redirect(int32_t rate);
};

}  // namespace df
