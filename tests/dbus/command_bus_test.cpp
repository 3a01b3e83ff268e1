// The script commands between pelune-invoke's end and the running program's, on a bus daemon of
// the test's own that lets every user connect, so that the program's own check of the caller is
// what stands between another user and the commands.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/dbus/command_client.h"
#include "backends/dbus/command_service.h"

namespace pelune {
namespace {

constexpr const char* APP_ID = "com.pelune.breathing";
using nlohmann::ordered_json;

// What a client saw, as one value: the command's answer or error, or the bus's trouble.
enum class Kind { Ok, Failed, Refused, NotRunning, Unreachable, Lost };
struct Seen {
  Kind kind;
  std::string text;  // Ok: the answer as compact JSON
};

// Flattens the two layers of a reply: the outer error is trouble on the bus, the inner one the
// command's own failure or refusal. Both end as one kind and one text, which the tests compare
// directly.
Seen seen(const RunningAppReply& reply) {
  if (!reply) {
    switch (reply.error().kind) {
      case BusTrouble::Kind::NotRunning:
        return {Kind::NotRunning, reply.error().text};
      case BusTrouble::Kind::Unreachable:
        return {Kind::Unreachable, reply.error().text};
      case BusTrouble::Kind::Lost:
        return {Kind::Lost, reply.error().text};
    }
  }
  const CommandResult& result = *reply;
  // dump() without an indent writes no spaces, so expected answers must be compact as well.
  if (result) return {Kind::Ok, result->dump()};
  return {result.error().kind == CallError::Kind::Refused ? Kind::Refused : Kind::Failed,
          result.error().text};
}

// Owns one dbus-daemon process and the temporary directory with its socket and configuration. The
// constructor waits until the daemon has printed its address; if the daemon cannot be started, the
// address stays empty and SetUp fails each test on it. The destructor ends the daemon before it
// removes the directory.
class PrivateBus {
 public:
  PrivateBus() {
    char dir_template[] = "/tmp/pelune-bus-XXXXXX";
    dir = mkdtemp(dir_template);
    // mkdtemp gives the directory mode 0700; other users must be able to enter it to reach the
    // socket and the copied pelune-invoke.
    chmod(dir.c_str(), 0755);
    // The name "bus" matters: a later test points XDG_RUNTIME_DIR at this directory and expects
    // the client to find the socket by that name.
    socket = dir + "/bus";
    const std::string config = dir + "/bus.conf";
    std::ofstream(config)
        << "<busconfig><type>session</type>"
           "<listen>unix:path="
        << socket
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context='default'><allow user='*'/>"
           "<allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
           "<allow own='*'/></policy></busconfig>";
    const std::string config_arg = "--config-file=" + config;
    const char* argv[] = {PELUNE_DBUS_DAEMON, config_arg.c_str(), "--nofork", "--print-address",
                          nullptr};
    int out = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for the destructor's waitpid; without it the
    // process could not be waited for.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr, &out,
                                  nullptr, &error)) {
      ADD_FAILURE() << "dbus-daemon: " << error->message;
      g_error_free(error);
      return;
    }
    // The daemon prints its address once it listens.
    std::string line;
    // End of file also stops the loop, so a daemon that exits before printing leaves the address
    // empty.
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out);
    address = line;
    // Other users may connect (the socket is made with the daemon's umask).
    chmod(socket.c_str(), 0777);
  }
  ~PrivateBus() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    g_autofree gchar* command = g_strdup_printf("rm -rf '%s'", dir.c_str());
    (void)system(command);
  }

  std::string dir, socket, address;
  GPid pid = 0;
};

// The tests share one bus, but each gets its own connection, which owns APP_ID and exports a
// service that answers from answers_ and records in calls_. A client call has to go through
// serving(), because the client blocks while this thread's main loop must run to answer it. A test
// fills answers_ before calling, since at() throws for a name it does not hold.
class ScriptCommandBusTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { bus_ = new PrivateBus(); }
  static void TearDownTestSuite() { delete bus_; }

  void SetUp() override {
    ASSERT_FALSE(bus_->address.empty());
    // Set again for each test, because some tests unset the variable or point it elsewhere.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address.c_str(), TRUE);
    GError* error = nullptr;
    // A connection of its own rather than GLib's shared one, so that TearDown can close it.
    connection_ = g_dbus_connection_new_for_address_sync(
        bus_->address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(connection_, nullptr) << error->message;
    ASSERT_NO_FATAL_FAILURE(own_name(APP_ID));
    auto service = ScriptCommandService::export_on(connection_, APP_ID, recorder());
    ASSERT_TRUE(service.has_value()) << service.error();
    service_ = std::move(*service);
  }

  // Answers from answers_, noting each call.
  ScriptCommandHandler recorder() {
    return [this](std::string_view name, std::string_view args) {
      calls_.emplace_back(std::string(name) + " " + std::string(args));
      return answers_.at(std::string(name));
    };
  }

  // Takes `name` on the bus for this test's connection.
  void own_name(const char* name) {
    GError* error = nullptr;
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_NE(owned, nullptr) << error->message;
    g_variant_unref(owned);
  }

  void TearDown() override {
    service_.reset();
    if (connection_) {
      // Closing the connection makes the daemon release its names, so the next test can take
      // APP_ID again.
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }

  // Runs `work` on a thread of its own while this thread's main loop serves the calls.
  template <class Work>
  auto serving(Work work) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The client thread writes result and this thread reads it only after join(), so no lock is
    // needed. The work's return type must be default-constructible.
    decltype(work()) result{};
    std::thread client([&] {
      result = work();
      // Queued, never run here: work that ends before the loop runs (no bus to ask) would
      // otherwise quit a loop not yet running, and the run that follows would never end.
      g_idle_add(
          [](gpointer data) {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
          },
          loop);
    });
    g_main_loop_run(loop);
    client.join();
    g_main_loop_unref(loop);
    return result;
  }

  Seen call(const std::string& name, const std::string& args) {
    return seen(serving([&] { return call_running_app(APP_ID, name, args); }));
  }

  struct Run {
    // A raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS.
    int status = -1;
    std::string out, err;
  };
  // pelune-invoke, optionally as the user nobody.
  Run run_invoke(bool as_nobody, const char* name) {
    // A copy that every user may run.
    const std::string invoke = bus_->dir + "/pelune-invoke";
    if (access(invoke.c_str(), X_OK) != 0) {
      std::ifstream in(PELUNE_INVOKE, std::ios::binary);
      std::ofstream(invoke, std::ios::binary) << in.rdbuf();
      chmod(invoke.c_str(), 0755);
    }
    std::vector<const char*> argv;
    if (as_nobody) {
      // setpriv changes the user and group, clears the supplementary groups and then runs the rest
      // of argv, so its arguments come first.
      argv = {PELUNE_SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    argv.insert(argv.end(), {invoke.c_str(), name, nullptr});
    const std::string bus_env = "DBUS_SESSION_BUS_ADDRESS=" + bus_->address;
    const std::string data_env = "XDG_DATA_HOME=" + bus_->dir + "/data";
    // Replaces the whole environment, so the child inherits nothing from the test's own.
    const char* envp[] = {bus_env.c_str(), data_env.c_str(), "HOME=/nonexistent", nullptr};
    return serving([&] {
      Run run;
      gchar* out = nullptr;
      gchar* err = nullptr;
      g_spawn_sync(nullptr, const_cast<char**>(argv.data()), const_cast<char**>(envp),
                   G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &run.status, nullptr);
      run.out = out ? out : "";
      run.err = err ? err : "";
      g_free(out);
      g_free(err);
      return run;
    });
  }

  static PrivateBus* bus_;
  GDBusConnection* connection_ = nullptr;
  std::unique_ptr<ScriptCommandService> service_;
  std::map<std::string, CommandResult> answers_;
  // One "NAME ARGS" entry for each call that reached the handler; tests read an empty list as
  // proof that nothing ran.
  std::vector<std::string> calls_;
};

PrivateBus* ScriptCommandBusTest::bus_ = nullptr;

// Fills in all the answers, then calls each command and expects its kind and text back. In the
// last case the byte 0xff is not UTF-8, which D-Bus strings must be, so it arrives as the three
// bytes of U+FFFD.
TEST_F(ScriptCommandBusTest, EachKindOfAnswerComesBackAsItself) {
  struct Case {
    std::string name;
    CommandResult answer;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"get_session_stats", ordered_json::parse(R"({"completed":1,"total":2})"), Kind::Ok,
       R"({"completed":1,"total":2})"},
      {"mark_onboarded", failed("Could not resolve config directory"), Kind::Failed,
       "Could not resolve config directory"},
      {"hide_panel", refused("command `hide_panel` refused"), Kind::Refused,
       "command `hide_panel` refused"},
      // A system's error text that is not UTF-8 still travels, mended.
      {"record_session", failed("disk \xff full"), Kind::Failed, "disk \xef\xbf\xbd full"},
  };
  for (const Case& c : cases) answers_[c.name] = c.answer;
  for (const Case& c : cases) {
    const Seen reply = call(c.name, R"({"eventType":"é"})");
    EXPECT_EQ(reply.kind, c.kind) << c.name;
    EXPECT_EQ(reply.text, c.text) << c.name;
  }
  ASSERT_EQ(calls_.size(), cases.size());
  EXPECT_EQ(calls_[0], R"(get_session_stats {"eventType":"é"})");
}

// The bus is up and APP_ID is served, so only the missing owner of the other name can cause this
// result.
TEST_F(ScriptCommandBusTest, NoOwnerOfTheNameIsNotRunning) {
  const Seen reply =
      seen(serving([] { return call_running_app("com.pelune.elsewhere", "hide_panel", "{}"); }));
  EXPECT_EQ(reply.kind, Kind::NotRunning) << reply.text;
  EXPECT_TRUE(calls_.empty());
}

// Walks the fallback from a runtime directory with a socket, through one without, to no directory
// at all. Only the first call gets through, so calls_ ends with one entry.
TEST_F(ScriptCommandBusTest, WithoutAnAddressTheBusIsTheRuntimeDirectorysOwn) {
  answers_["is_onboarded"] = ordered_json(true);
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  g_setenv("XDG_RUNTIME_DIR", bus_->dir.c_str(), TRUE);  // it holds the socket "bus"
  EXPECT_EQ(call("is_onboarded", "{}").kind, Kind::Ok);
  // An empty runtime directory: no bus, and none is started.
  g_setenv("XDG_RUNTIME_DIR", (bus_->dir + "/data").c_str(), TRUE);
  EXPECT_EQ(call("is_onboarded", "{}").kind, Kind::NotRunning);
  g_unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(call("is_onboarded", "{}").kind, Kind::NotRunning);
  EXPECT_EQ(calls_.size(), 1u);
}

// The bus's word on the caller against the service's owner, for any user the test runs as: a
// service that belongs to someone else sees this process as another user.
TEST_F(ScriptCommandBusTest, OnlyTheOwnersCallsRun) {
  answers_["is_onboarded"] = ordered_json(true);
  const std::uint32_t me = getuid();
  struct Case {
    const char* name;
    std::uint32_t owner;
    Kind kind;
    std::string text;
    std::size_t calls;
  };
  // The last row needs an owner other than the caller: 0 serves for an ordinary user, but under
  // root it would match, so 65534 is used there.
  const Case cases[] = {
      {"its owner", me, Kind::Ok, "true", 1},
      {"another user", me + 1, Kind::Lost, "Pelune takes commands only from its own user", 0},
      {"root, for a service of another user", me == 0 ? 65534u : 0u, Kind::Lost,
       "Pelune takes commands only from its own user", 0},
  };
  for (const Case& c : cases) {
    // The old service is dropped first, because GIO refuses a second registration of the same
    // interface at the same path.
    service_.reset();
    calls_.clear();
    auto service = ScriptCommandService::export_on(connection_, APP_ID, recorder(), c.owner);
    ASSERT_TRUE(service.has_value()) << service.error();
    service_ = std::move(*service);
    const Seen reply = call("is_onboarded", "{}");
    EXPECT_EQ(reply.kind, c.kind) << c.name;
    EXPECT_EQ(reply.text, c.text) << c.name;
    EXPECT_EQ(calls_.size(), c.calls) << c.name;
  }
}

// The object registered here keeps the invocation, so the client's 300 ms limit runs out. The
// result must be Lost and not NotRunning: the message was delivered, and the caller cannot know
// whether it took effect.
TEST_F(ScriptCommandBusTest, ACallLeftUnansweredMayHaveRun) {
  // A program that takes the call and never answers it.
  constexpr const char* SILENT_ID = "com.pelune.silent";
  ASSERT_NO_FATAL_FAILURE(own_name(SILENT_ID));
  // Static, because the handler must convert to a plain C function pointer and so cannot capture a
  // local.
  static std::vector<GDBusMethodInvocation*> kept;
  static const GDBusInterfaceVTable KEEPS = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         GDBusMethodInvocation* invocation, gpointer) { kept.push_back(invocation); },
      nullptr,
      nullptr,
      {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      "<node><interface name='com.pelune.breathing.Commands'><method name='Invoke'>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='out'/></method></interface></node>",
      nullptr);
  // The object path is the id with slashes for dots: com.pelune.silent becomes /com/pelune/silent.
  // The interface name does not follow the id.
  const guint id = g_dbus_connection_register_object(
      connection_, "/com/pelune/silent", node->interfaces[0], &KEEPS, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  ASSERT_NE(id, 0u);

  const Seen reply = seen(serving([] {
    return call_running_app(SILENT_ID, "record_session", "{}",
                            {.call = std::chrono::milliseconds(300)});
  }));
  EXPECT_EQ(reply.kind, Kind::Lost);
  EXPECT_EQ(reply.text, "no answer from the running Pelune within 0.3 s; the command may have run");
  EXPECT_EQ(kept.size(), 1u);
  g_dbus_connection_unregister_object(connection_, id);
  // Answering an invocation is what releases it; by now the client has stopped waiting for the
  // reply.
  for (GDBusMethodInvocation* invocation : kept)
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "late"));
  kept.clear();
}

// Tries a peer that never speaks, two malformed addresses and a socket that does not exist. The
// first three are Unreachable, while the missing socket counts as NotRunning.
TEST_F(ScriptCommandBusTest, ABusThatCannotBeUsedSaysSoAndSendsNothing) {
  // A socket that takes the connection and never speaks.
  const std::string silent = bus_->dir + "/silent";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::snprintf(where.sun_path, sizeof where.sun_path, "%s", silent.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // Listening is enough for a client's connect to succeed, as the kernel queues the connection.
  // Nothing here accepts or reads it, so the client waits for an authentication reply until its
  // 200 ms limit.
  ASSERT_EQ(listen(server, 4), 0);
  struct Case {
    std::string address;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"unix:path=" + silent, Kind::Unreachable,
       "the session bus at \"unix:path=" + silent +
           "\" did not answer within 0.2 s; nothing was sent"},
      {"unix:path", Kind::Unreachable, "the session bus address \"unix:path\" is malformed: "},
      {"nonsense", Kind::Unreachable, "the session bus address \"nonsense\" is malformed: "},
      // Gone: no program can be on it.
      {"unix:path=" + bus_->dir + "/gone", Kind::NotRunning, ""},
  };
  for (const Case& c : cases) {
    g_setenv("DBUS_SESSION_BUS_ADDRESS", c.address.c_str(), TRUE);
    const Seen reply = seen(serving([] {
      return call_running_app(APP_ID, "mark_onboarded", "{}",
                              {.connect = std::chrono::milliseconds(200)});
    }));
    EXPECT_EQ(reply.kind, c.kind) << c.address << ": " << reply.text;
    // Compares only the start, so the detail after "is malformed: " may vary, and an empty
    // expected text matches any reply.
    EXPECT_EQ(reply.text.substr(0, c.text.size()), c.text) << c.address;
  }
  close(server);
  EXPECT_TRUE(calls_.empty());
}

// Crosses a real user boundary, where OnlyTheOwnersCallsRun only changes the owner the service is
// given: pelune-invoke runs once as root and once as user 65534.
TEST_F(ScriptCommandBusTest, AnotherUsersCallIsRefusedBeforeItRuns) {
  if (getuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
  answers_["is_onboarded"] = ordered_json(true);
  // This run shows that the command works for the owner, so the next one's failure points to the
  // change of user.
  Run own = run_invoke(false, "is_onboarded");
  EXPECT_TRUE(WIFEXITED(own.status) && WEXITSTATUS(own.status) == 0) << own.err;
  EXPECT_EQ(own.out, "true\n");
  ASSERT_EQ(calls_.size(), 1u);

  Run other = run_invoke(true, "is_onboarded");
  EXPECT_TRUE(WIFEXITED(other.status) && WEXITSTATUS(other.status) == 1) << other.status;
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err, "pelune-invoke: Pelune takes commands only from its own user\n");
  // Still the one entry from the first run: the refused call never reached the handler.
  EXPECT_EQ(calls_.size(), 1u);
}

}  // namespace
}  // namespace pelune
