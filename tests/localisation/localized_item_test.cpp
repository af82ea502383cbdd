/*
 * Checks that localised labels show the right text, follow language changes and share one font
 * size within a linked group. Labels are built under an inactive root, receive their fields, and
 * localise when Activate() switches the root on. A simple measurer turns text widths into plain
 * arithmetic, so expected font sizes can be worked out by hand. Sizes are read only after a few
 * frames have run, once the group has been evened out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "localisation/LegacyLocalizedItem.h"
#include "localisation/LocalizedItem.h"
#include "locale_fixture.h"

namespace df {
namespace {

class LocalizedItemTest : public test::LocaleTest {
 protected:
  void SetUp() override {
    LocaleTest::SetUp();
    app_->systemLanguage = "German";
    WriteTable("EN", R"([{"id": "title", "text": "Title"}, {"id": "empty_en"}])");
    // The key six has six letters in Chinese but three in German, so a switch gives a linked group
    // room to grow again.
    WriteTable("DE", R"([{"id": "title", "text": "Titel"}, {"id": "five", "text": "aaaaa"}, {"id": "six", "text": "abc"}])");
    WriteTable("ZH-S", R"([
      {"id": "title", "text": "标题"},
      {"id": "level", "text": "第{0}关"},
      {"id": "pair", "text": "{0} / {1:00}"},
      {"id": "broken", "text": "Level {0"},
      {"id": "five", "text": "aaaaa"},
      {"id": "six", "text": "aaaaaa"}
    ])");
    // Text takes one unit per character per font size: easy sizes to reason about.
    Text::SetMeasurer([](const Text& label, float size, float) {
      // The length is in bytes, so the sizing tests keep to ASCII texts. Five letters at size 40
      // are 200 wide.
      return Vec2(static_cast<float>(label.text.size()) * size, size);
    });
    _root = GameObject::Create("root");
    _root->SetActive(false);
  }
  void TearDown() override {
    // The measurer is set through a static call, so it is cleared to keep these widths out of
    // other tests.
    Text::SetMeasurer(nullptr);
    LocaleTest::TearDown();
  }

  /// A label under the inactive root: fields are set before its creation step runs.
  template <class Item = LocalizedItem>
  Item* Label(const std::string& key, Text** text = nullptr) {
    GameObject* g = GameObject::Create(key + "_label", _root);
    auto rt = g->AddComponent<RectTransform>();
    // The expected font sizes all derive from this width of 200.
    rt->sizeDelta = {200.f, 100.f};
    Text* t = g->AddComponent<Text>();
    // A known starting text shows whether an item wrote to its label at all.
    t->text = "unset";
    if (text) *text = t;
    Item* item = g->AddComponent<Item>();
    item->stringId = key;
    return item;
  }
  void Activate() { _root->SetActive(true); }
  /// Two labels auto-sized between 10 and `max`; the first lists the second as linked.
  struct LinkedPair {
    LocalizedItem* first = nullptr;
    Text* firstText = nullptr;
    Text* secondText = nullptr;
  };
  LinkedPair Linked(const std::string& firstKey, const std::string& secondKey, float max) {
    LinkedPair p;
    // The linked label is created first because the other one needs it for its reference.
    auto second = Label(secondKey, &p.secondText);
    p.first = Label(firstKey, &p.firstText);
    for (Text* t : {p.firstText, p.secondText}) {
      t->enableAutoSizing = true;
      t->fontSizeMin = 10;
      t->fontSizeMax = max;
    }
    // The link goes one way: only the first label lists the other, yet both must end up with the
    // same size.
    p.first->linkedFontSizeItems = {Ref<LocalizedItem>(second)};
    return p;
  }

  GameObject* _root = nullptr;
};

Text* TextOf(LocalizedItem* item) { return item->gameObject()->GetComponent<Text>(); }

TEST_F(LocalizedItemTest, ShowsLocalisedTextWithValuesAndFormat) {
  // Values fill the translation first, and the result then becomes {0} of the format: level with
  // 12 gives 第12关, and [{0}] turns that into [第12关]. An empty format leaves the text as it is.
  struct Case {
    const char* key;
    std::vector<std::string> values;
    const char* format;
    const char* shown;
  } cases[] = {
      {"title", {}, "", "标题"},
      {"level", {"7"}, "", "第7关"},
      {"pair", {"a", "b"}, "", "a / b"},
      {"title", {}, "<b>{0}</b>", "<b>标题</b>"},
      {"level", {"12"}, "[{0}]", "[第12关]"},
      {"missing", {}, "", "[Error=missing]"},
  };
  std::vector<LocalizedItem*> items;
  for (const auto& c : cases) {
    auto item = Label(c.key);
    item->values = c.values;
    item->format = c.format;
    items.push_back(item);
  }
  Activate();
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(cases[i].shown);
    EXPECT_EQ(TextOf(items[i])->text, cases[i].shown);
  }
}

TEST_F(LocalizedItemTest, MalformedTranslationIsShownUnformattedWithAnError) {
  auto item = Label("broken");
  item->values = {"3"};
  LogCapture log;
  Activate();
  EXPECT_EQ(TextOf(item)->text, "Level {0");
  EXPECT_GT(log.ErrorCount(), 0);
}

TEST_F(LocalizedItemTest, EmptyTextShowsPlaceholderAndEmptyKeyLeavesLabelAlone) {
  // English has no such key either, so the empty text is not replaced by the fallback and reaches
  // the label, which then shows the placeholder.
  LocaleService::Instance().SetString("empty_zh", "");
  auto empty = Label("empty_zh");
  auto unkeyed = Label("");
  Activate();
  EXPECT_EQ(TextOf(empty)->text, "[localize this]");
  EXPECT_EQ(TextOf(unkeyed)->text, "unset");
}

TEST_F(LocalizedItemTest, FollowsLanguageChangesWhileActiveAndCatchesUpWhenShown) {
  auto item = Label("title");
  Activate();
  LocaleService& l = LocaleService::Instance();
  l.SetLanguage("English");
  EXPECT_EQ(TextOf(item)->text, "Title");

  item->gameObject()->SetActive(false);
  l.SetLanguage("German");
  EXPECT_EQ(TextOf(item)->text, "Title") << "an inactive label is not subscribed";

  item->gameObject()->SetActive(true);
  EXPECT_EQ(TextOf(item)->text, "Titel") << "shown again, it catches up with the change it missed";
  l.SetLanguage("ChineseSimplified");
  EXPECT_EQ(TextOf(item)->text, "标题");

  GameObject::DestroyImmediate(item->gameObject());
  l.SetLanguage("English");  // a destroyed label must not be called
  // This was the only label in the test, so a count of zero proves that destroying it also removed
  // its handler.
  EXPECT_EQ(l.onLanguageChanged.Count(), 0u);
}

// The parent links to a component of a child that appears later in the document, so references can
// only be resolved once the whole tree exists, and still before the labels localise.
TEST_F(LocalizedItemTest, SceneLabelsGetTheirFieldsBeforeTheyLocalise) {
  WriteAsset("P/Labels", R"J({"name": "labels", "components": [
      {"type": "Text", "id": "rich"},
      {"type": "LocalizedItem", "stringId": "pair", "values": ["x", "y"], "format": "({0})",
       "linkedFontSizeItems": [{"@id": "plain"}]}],
    "children": [{"name": "plain", "components": [
      {"type": "Text", "id": "plainText"},
      {"type": "LegacyLocalizedItem", "id": "plain", "stringId": "level", "values": ["4"], "textField": {"@id": "plainText"}}]}]})J");
  auto prefab = Assets::LoadPrefab("P/Labels");
  ASSERT_TRUE(prefab);
  LogCapture log;
  GameObject* root = Instantiate(*prefab);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_EQ(root->GetComponent<Text>()->text, "(x / y)");
  EXPECT_EQ(root->FindChild("plain")->GetComponent<Text>()->text, "第4关");
  ASSERT_EQ(root->GetComponent<LocalizedItem>()->linkedFontSizeItems.size(), 1u);
  // The list has one element even if its reference found nothing, so the target itself is checked
  // too.
  EXPECT_NE(root->GetComponent<LocalizedItem>()->linkedFontSizeItems[0].Get(), nullptr);
}

TEST_F(LocalizedItemTest, LegacyItemWritesItsOwnLabel) {
  Text* text = nullptr;
  auto item = Label<LegacyLocalizedItem>("level", &text);
  item->values = {"5"};
  Activate();
  EXPECT_EQ(text->text, "第5关");
  EXPECT_EQ(item->textField.Get(), text);
  // The legacy class has a textField of its own that hides the base one. Code reading the field
  // through a LocalizedItem pointer finds null here, although the label is set.
  EXPECT_EQ(static_cast<LocalizedItem*>(item)->textField.Get(), nullptr);
}

TEST_F(LocalizedItemTest, LinkedLabelsShareTheSmallestSizeAndResetBeforeShrinking) {
  auto [shorter, shortText, longText] = Linked("five", "six", 40);
  Activate();
  Frames(2);
  // 5 characters fit 200 units at 40, 6 characters only at 33.
  EXPECT_EQ(shortText->fontSizeMax, 33.f);
  // Six letters take 198 units at 33 and 204 at 34, so 33 is the largest whole size that fits, and
  // both labels receive it as their maximum.
  EXPECT_EQ(longText->fontSizeMax, 33.f);
  ASSERT_NE(shorter->DefaultLinkedSizes(), nullptr);
  // The stored sizes cover the listing label as well as the linked one, hence two entries for one
  // link.
  EXPECT_EQ(shorter->DefaultLinkedSizes()->size(), 2u);

  // German makes the long label short: the group goes back to its stored maxima first.
  LocaleService::Instance().SetLanguage("German");
  // Both texts now fit at 40, at 200 and 120 units. Without the reset, the maximum of 33 would
  // still cap them.
  Frames(2);
  EXPECT_EQ(longText->text, "abc");
  EXPECT_EQ(shortText->fontSizeMax, 40.f);
  EXPECT_EQ(longText->fontSizeMax, 40.f);
}

// Hiding and showing a group sets it up again; it must start from each label's designed
// maximum, not from the size the last evening-out left, or a group could only ever shrink.
TEST_F(LocalizedItemTest, LinkedGroupKeepsItsDesignedMaximumAcrossHideAndShow) {
  // Chinese needs a small size for "long" (10 characters: 20), German fits both at 60.
  WriteTable("ZH-S", R"([{"id": "long", "text": "aaaaaaaaaa"}, {"id": "short", "text": "ab"}])");
  // Ten letters allow 200 / 10 = 20, while three letters at 60 take only 180. German can therefore
  // reach the full 60, provided that maximum was remembered.
  WriteTable("DE", R"([{"id": "long", "text": "abc"}, {"id": "short", "text": "ab"}])");
  auto [shorter, shortText, longText] = Linked("short", "long", 60);
  Activate();
  Frames(2);
  ASSERT_EQ(shortText->fontSizeMax, 20.f);
  // Each round sets the group up again while its maxima read 20. Taking that 20 for the design
  // would keep the German step below from returning to 60.
  for (int round = 0; round < 2; ++round) {
    _root->SetActive(false);
    _root->SetActive(true);
    Frames(2);
  }
  EXPECT_EQ(shortText->fontSizeMax, 20.f) << "hiding alone changes nothing";

  LocaleService::Instance().SetLanguage("German");
  Frames(2);
  EXPECT_EQ(longText->fontSizeMax, 60.f);
  EXPECT_EQ(shortText->fontSizeMax, 60.f);
  EXPECT_EQ(longText->ResolvedFontSize(), 60.f);

  // A new design (a font setting changing the maximum) is taken as the label's own.
  shortText->fontSizeMax = 50;
  // Hiding and showing makes the group look at the maxima again, which is when the changed value
  // is picked up.
  _root->SetActive(false);
  _root->SetActive(true);
  Frames(2);
  EXPECT_EQ(shortText->fontSizeMax, 50.f);
  // This label's own maximum is still 60 and its text would fit, but the group takes the smallest
  // size, now 50.
  EXPECT_EQ(longText->fontSizeMax, 50.f);
}

}  // namespace
}  // namespace df
