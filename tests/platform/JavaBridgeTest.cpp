#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "platform/Platform.h"
#include "platform/SceneMessages.h"
#include "platform/desktop/DesktopJavaBridge.h"
#include "platform/desktop/JavaStandIns.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

constexpr const char* CLS = "com.example.ads.Bridge";

// A class standing in for a Java one, recording what reached it.
struct Recorder {
  // Only show adds an entry here; echo and boom leave no trace.
  std::vector<JavaArgs> calls;
  // Read through a reference each time the field is asked for, so a test can change it after
  // registration.
  std::string level = "1";
};

// The lambdas keep a reference to rec, so it must stay alive for as long as show or level can be
// called.
std::shared_ptr<JavaClass> MakeClass(Recorder& rec) {
  auto cls = std::make_shared<JavaClass>(CLS);
  // show answers nullopt although it succeeds, as a method without a result does. echo checks for
  // an empty argument list before it reads a[0].
  cls->AddMethod("show", [&rec](const JavaArgs& a) -> std::optional<std::string> {
        rec.calls.push_back(a);
        return std::nullopt;
      })
      .AddMethod("echo", [](const JavaArgs& a) -> std::optional<std::string> { return a.empty() ? "" : a[0]; })
      .AddMethod("boom", [](const JavaArgs&) -> std::optional<std::string> { throw std::runtime_error("no ad"); })
      .AddField("level", [&rec] { return rec.level; })
      .AddConstant("LENGTH_LONG", "1");
  return cls;
}

TEST(DesktopJavaBridge, StaticCallsAndFieldsByName) {
  Recorder rec;
  DesktopJavaBridge bridge;
  EXPECT_FALSE(bridge.HasClass(CLS));
  bridge.RegisterClass(MakeClass(rec));
  ASSERT_TRUE(bridge.HasClass(CLS));

  // A call without a result and a failed call both answer nullopt, so the entry in rec.calls is
  // what proves that show ran.
  EXPECT_EQ(bridge.CallStatic(CLS, "show", {"", "2"}), std::nullopt);
  EXPECT_EQ(bridge.CallStatic(CLS, "echo", {"héllo \"x\""}), "héllo \"x\"");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0], (JavaArgs{"", "2"})) << "arguments arrive in order, empty ones kept";

  EXPECT_EQ(bridge.GetStatic(CLS, "LENGTH_LONG"), "1");
  EXPECT_EQ(bridge.GetStatic(CLS, "level"), "1");
  rec.level = "7";
  EXPECT_EQ(bridge.GetStatic(CLS, "level"), "7") << "a field is read when asked, not copied at registration";

  bridge.UnregisterClass(CLS);
  EXPECT_FALSE(bridge.HasClass(CLS));
}

TEST(DesktopJavaBridge, FailedCallsAreLoggedAndAnswerNothing) {
  Recorder rec;
  DesktopJavaBridge bridge;
  bridge.RegisterClass(MakeClass(rec));
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> call;
    const char* error;
  };
  // Each error text is the part a reader of the log needs to find the cause: the name that was not
  // found, or the message of the exception.
  const Case cases[] = {
      {"unknown class", [&] { return bridge.CallStatic("com.example.Missing", "show", {"x"}); }, "com.example.Missing"},
      {"unknown method", [&] { return bridge.CallStatic(CLS, "showRewardAd", {"x"}); }, "showRewardAd"},
      {"method throws", [&] { return bridge.CallStatic(CLS, "boom"); }, "no ad"},
      {"unknown field", [&] { return bridge.GetStatic(CLS, "currentActivity"); }, "currentActivity"},
      {"field of unknown class", [&] { return bridge.GetStatic("a.B", "X"); }, "a.B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so an error logged by an earlier case cannot satisfy this one.
    LogCapture log;
    EXPECT_EQ(c.call(), std::nullopt);
    EXPECT_TRUE(log.ContainsError(c.error));
  }
  // The exception from boom and the failed lookups must leave the bridge usable.
  EXPECT_EQ(bridge.CallStatic(CLS, "echo", {"still fine"}), "still fine");
}

// Both methods change the registration they are running from. The bridge has to keep the running
// callable alive until it returns, because each lambda reads its captured tag after the change.
TEST(DesktopJavaBridge, MethodMayReplaceItselfOrDropItsClass) {
  DesktopJavaBridge bridge;
  auto cls = std::make_shared<JavaClass>(CLS);
  // A shared_ptr captured by a method that the class itself stores would form a cycle, and the
  // class would never be freed.
  std::weak_ptr<JavaClass> weak = cls;
  // Captures big enough to live on the heap, so a destroyed running method shows under ASan.
  std::string tag(64, 'x');
  cls->AddMethod("again", [weak, tag](const JavaArgs&) -> std::optional<std::string> {
    // Overwrites the entry being executed. The first call still finishes with its own tag and
    // answers "xxx"; the second finds the replacement and answers "new".
    weak.lock()->AddMethod("again", [](const JavaArgs&) -> std::optional<std::string> { return "new"; });
    return tag.substr(0, 3);
  });
  cls->AddMethod("leave", [&bridge, tag](const JavaArgs& a) -> std::optional<std::string> {
    // The test gave up its own pointer when it registered the class, so this drops the reference
    // the bridge held. The argument and tag are still read afterwards, giving "bye" + "x".
    bridge.UnregisterClass(CLS);
    return a.at(0) + tag.substr(0, 1);
  });
  bridge.RegisterClass(std::move(cls));
  EXPECT_EQ(bridge.CallStatic(CLS, "again"), "xxx");
  EXPECT_EQ(bridge.CallStatic(CLS, "again"), "new");
  EXPECT_EQ(bridge.CallStatic(CLS, "leave", {"bye"}), "byex");
  EXPECT_FALSE(bridge.HasClass(CLS));
}

// Receives bridge messages like the game's bridge component does.
class Receiver : public Component {
 public:
  // Filled in step with threads: the entry at an index there is the thread that delivered the
  // message at the same index here.
  std::vector<std::string> got;
  std::vector<std::thread::id> threads;
  bool OnMessage(const std::string& method, const std::string& arg) override {
    // Static, so the table is built on the first message and shared by all receivers. A name that
    // is not listed, such as NativeCallGame, makes the message undeliverable.
    static const MessageMethods<Receiver> METHODS{{"AndroidCallGame", &Receiver::AndroidCallGame},
                                                  {"Explode", &Receiver::Explode}};
    return METHODS.Call(*this, method, arg);
  }
  void AndroidCallGame(const std::string& msg) {
    got.push_back(msg);
    threads.push_back(std::this_thread::get_id());
  }
  // Throws so that tests can check that a failing handler is logged and does not stop the pump.
  void Explode(const std::string&) { throw std::runtime_error("bad message"); }
};

// Gives each test an active object named "TarnSDK" with a Receiver, and a new desktop bridge, so
// no message queued by an earlier test can arrive in a later one.
class BridgeDelivery : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    receiver = GameObject::Create("TarnSDK")->AddComponent<Receiver>();
    Platform::Install(std::make_unique<DesktopJavaBridge>());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the bridge goes first, the engine after it.
    Platform::ResetAll();
    EngineTest::TearDown();
  }
  Receiver* receiver = nullptr;
};

TEST_F(BridgeDelivery, MessageFromAnotherThreadArrivesOnTheMainThreadAtThePump) {
  // The bridge treats the argument as plain text, so the JSON must arrive unchanged, character for
  // character.
  const std::string json = R"({"function":"onReward","message":"ok","position":"","callbackObj":2})";
  std::thread javaSide([&] { Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", json); });
  // Joining first makes sure the message is already queued. An empty list after the two frames
  // then means it was held back, not that it was still on its way.
  javaSide.join();
  Frames(2);
  EXPECT_TRUE(receiver->got.empty()) << "nothing is delivered outside the pump";

  Platform::PumpMainThread();
  ASSERT_EQ(receiver->got, std::vector<std::string>{json});
  // The pump runs on the test's thread, so the handler must have run here and not on javaSide.
  EXPECT_EQ(receiver->threads[0], std::this_thread::get_id());
  Platform::PumpMainThread();
  EXPECT_EQ(receiver->got.size(), 1u) << "delivered once";
}

// The first pump works through what was queued when it began: a, the task, b. Message c is sent
// from inside the task and stays for the second pump. Without that limit, a handler that always
// sends another message would keep the pump from ever returning.
TEST_F(BridgeDelivery, MessagesAndUiTasksKeepTheirOrderAndLaterOnesWait) {
  std::vector<std::string> order;
  auto& java = Platform::Java();
  java.SendMessage("TarnSDK", "AndroidCallGame", "a");
  java.RunOnUiThread([&] {
    order.push_back("task");
    // Queued while the pump runs: waits for the next one.
    Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "c");
  });
  java.SendMessage("TarnSDK", "AndroidCallGame", "b");
  Platform::PumpMainThread();
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(order, std::vector<std::string>{"task"});
  Platform::PumpMainThread();
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(BridgeDelivery, UndeliverableMessagesAreLoggedAndDropped) {
  // This object has a working receiver, so being inactive is the only reason its message can fail.
  GameObject* hidden = GameObject::Create("Hidden");
  auto* hiddenReceiver = hidden->AddComponent<Receiver>();
  hidden->SetActive(false);
  struct Case {
    const char* object;
    const char* method;
    const char* error;
  };
  const Case cases[] = {
      {"NoSuchObject", "AndroidCallGame", "NoSuchObject"},
      {"TarnSDK", "NativeCallGame", "NativeCallGame"},
      {"Hidden", "AndroidCallGame", "Hidden"},  // only active objects receive messages
      {"TarnSDK", "Explode", "bad message"},    // a throwing handler is contained
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.object) + "." + c.method);
    LogCapture log;
    Platform::Java().SendMessage(c.object, c.method, "x");
    Platform::PumpMainThread();
    EXPECT_TRUE(log.ContainsError(c.error));
  }
  // None of the cases gets as far as AndroidCallGame, the one handler that stores a message.
  EXPECT_TRUE(receiver->got.empty());
  EXPECT_TRUE(hiddenReceiver->got.empty());

  // A message after a failing one in the same pump still arrives.
  Platform::Java().SendMessage("TarnSDK", "Explode", "x");
  // Both messages are queued before one pump, so this one arrives only if the exception is caught
  // around each message and not around the whole pump.
  Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "after");
  LogCapture log;
  Platform::PumpMainThread();
  EXPECT_EQ(receiver->got, std::vector<std::string>{"after"});
}

TEST_F(BridgeDelivery, ObjectDestroyedBeforeThePumpGetsNothing) {
  Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "late");
  // A message carries the object's name, which is looked up at delivery, so nothing is found once
  // the object is gone. The receiver may be gone as well from here on, which is why the test looks
  // at the log and not at receiver->got.
  GameObject::Destroy(receiver->gameObject());
  Frames(1);
  LogCapture log;
  Platform::PumpMainThread();
  EXPECT_TRUE(log.ContainsError("TarnSDK"));
}

// The hook in force is looked up for each message, not once for each pump. Message 1 meets the
// first hook and gives "h1"; that hook installs the second, so message 2 in the same pump already
// gives "n2".
TEST_F(BridgeDelivery, HandlerMayReplaceTheHookMidPump) {
  std::vector<std::string> seen;
  std::string tag(64, 'h');
  Platform::Java().SetDeliveryHook([&seen, tag](const std::string&, const std::string&, const std::string& m) {
    seen.push_back(tag.substr(0, 1) + m);
    Platform::Java().SetDeliveryHook(
        [&seen](const std::string&, const std::string&, const std::string& m2) { seen.push_back("n" + m2); });
  });
  Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "1");
  Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "2");
  Platform::PumpMainThread();
  EXPECT_EQ(seen, (std::vector<std::string>{"h1", "n2"}));
}

TEST_F(BridgeDelivery, ClearedHookDropsMessagesWithAnError) {
  // An empty hook switches off the normal delivery to game objects too: TarnSDK exists and is
  // active, yet it receives nothing.
  Platform::Java().SetDeliveryHook({});
  Platform::Java().SendMessage("TarnSDK", "AndroidCallGame", "x");
  LogCapture log;
  Platform::PumpMainThread();
  EXPECT_TRUE(receiver->got.empty());
  EXPECT_TRUE(log.ContainsError("dropped"));
}

// The registered factories and the enabled switch are static and outlive a test, so both are put
// back here. Both names are unregistered whichever test ran.
class StandIns : public ::testing::Test {
 protected:
  void TearDown() override {
    JavaStandIns::Unregister(CLS);
    JavaStandIns::Unregister("com.example.Liar");
    JavaStandIns::SetEnabled(true);
  }
};

TEST_F(StandIns, EachNewBridgeGetsAFreshStandInUnlessDisabled) {
  int made = 0;
  JavaStandIns::Register(CLS, [&made] {
    ++made;
    auto cls = std::make_shared<JavaClass>(CLS);
    // Made anew in each run of the factory and shared with the lambda, so the count belongs to one
    // bridge: the first reaches 2 while the second starts again at 1.
    auto shown = std::make_shared<int>(0);
    cls->AddMethod("showRewardAd", [shown](const JavaArgs&) -> std::optional<std::string> {
      return std::to_string(++*shown);
    });
    return cls;
  });

  DesktopJavaBridge first;
  ASSERT_TRUE(first.HasClass(CLS));
  EXPECT_EQ(first.CallStatic(CLS, "showRewardAd", {""}), "1");
  EXPECT_EQ(first.CallStatic(CLS, "showRewardAd", {""}), "2");
  DesktopJavaBridge second;
  EXPECT_EQ(second.CallStatic(CLS, "showRewardAd", {""}), "1") << "state is per bridge";
  EXPECT_EQ(made, 2);

  JavaStandIns::SetEnabled(false);
  DesktopJavaBridge bare;
  EXPECT_FALSE(bare.HasClass(CLS));
  EXPECT_TRUE(first.HasClass(CLS)) << "switching off affects only later bridges";
}

TEST_F(StandIns, FactoryMakingTheWrongClassIsSkipped) {
  // The class reports another name than the one it is registered under. The bridge refuses it
  // altogether, so neither name can be found afterwards.
  JavaStandIns::Register("com.example.Liar", [] { return std::make_shared<JavaClass>("com.example.Other"); });
  LogCapture log;
  // The capture above has to exist first, because the factories run inside this constructor.
  DesktopJavaBridge bridge;
  EXPECT_FALSE(bridge.HasClass("com.example.Liar"));
  EXPECT_FALSE(bridge.HasClass("com.example.Other"));
  EXPECT_TRUE(log.ContainsError("com.example.Liar"));
}

TEST(FakeJavaBridge, RecordsCallsAndReadsAndAnswersFromScripts) {
  FakeJavaBridge fake;
  fake.AddClass(CLS);
  fake.Script(CLS, "login", "token");
  // The Player class is never added to the fake; a scripted field answers without it.
  fake.ScriptField("com.example.Player", "currentActivity", "activity#1");
  Recorder rec;
  fake.RegisterClass(MakeClass(rec));  // a real class replaces the plain one's answers

  EXPECT_TRUE(fake.HasClass(CLS));
  EXPECT_EQ(fake.CallStatic(CLS, "show", {"2"}), std::nullopt);
  EXPECT_EQ(fake.CallStatic(CLS, "echo", {"e"}), "e");
  // With the real class gone and a plain one in its place, the answer scripted for login at the
  // start applies again, so scripts outlast a change of class.
  fake.UnregisterClass(CLS);
  fake.AddClass(CLS);
  EXPECT_EQ(fake.CallStatic(CLS, "login"), "token");
  EXPECT_EQ(fake.CallStatic("a.Missing", "x"), std::nullopt);
  EXPECT_EQ(fake.GetStatic("com.example.Player", "currentActivity"), "activity#1");

  EXPECT_EQ(rec.calls, std::vector<JavaArgs>{{"2"}});
  // The four calls are show, echo, login and x, in that order, so index 3 is the one to the
  // missing class.
  ASSERT_EQ(fake.calls.size(), 4u);
  EXPECT_EQ(fake.CallsTo("login"), (std::vector<FakeJavaBridge::Call>{{CLS, "login", {}}}));
  EXPECT_EQ(fake.calls[3].className, "a.Missing") << "calls to missing classes are recorded too";
  EXPECT_EQ(fake.fieldReads.size(), 1u);
}

TEST(FakeJavaBridge, MessagesWaitForPollAndReachTheHook) {
  FakeJavaBridge fake;
  std::vector<std::string> seen;
  fake.SetDeliveryHook([&](const std::string& o, const std::string& m, const std::string& s) {
    seen.push_back(o + "." + m + ":" + s);
  });
  fake.SendMessage("Obj", "M", "1");
  EXPECT_TRUE(seen.empty());
  // The fake keeps the same rule as the desktop bridge: sending only queues, and the hook runs
  // when the queue is polled.
  fake.Poll();
  EXPECT_EQ(seen, std::vector<std::string>{"Obj.M:1"});
  EXPECT_EQ(fake.delivered, (std::vector<FakeJavaBridge::Message>{{"Obj", "M", "1"}}));
}

}  // namespace
}  // namespace df
