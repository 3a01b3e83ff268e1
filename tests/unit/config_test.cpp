/*
 * Feeds literal texts to the config parser and compares each result with an expected record or
 * with its absence. The fixture tests then go through the disk: they put a file in place with
 * write() or save_config(), call the function under test, and look at the raw bytes through read()
 * or at the parsed record through load_config(). Several first change the file's mode, its type or
 * the environment to force a failure or a fallback. A forked child leaves through _exit, so it
 * never returns into the test runner's code.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "records_fixture.h"
#include "storage/data_dir.h"
#include "storage/file_io.h"

namespace pelune {
namespace {

using Config = PeluneConfig;

Config onboarded_only() {
  Config c;
  c.onboarded = true;
  return c;
}

struct ReaderCase {
  std::string name;
  std::string text;
  std::optional<Config> expected;  // absent: not acceptable (the default record)
};

TEST(ConfigReader, AcceptsAndRejects) {
  Config full;
  full.last_pss4_date = "2026-03-01";
  full.onboarded = true;
  full.last_opened_date = "not a date";
  full.companion_server_id = "srv";
  full.analytics_consent = false;
  full.analytics_id = "id";
  Config consent_absent = onboarded_only();
  consent_absent.last_opened_date = "x";
  const std::vector<ReaderCase> cases = {
      {"empty", "", std::nullopt},
      {"whitespace only", " \n\t\r ", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"onboarded\":true}", std::nullopt},
      {"trailing text", "{\"onboarded\":true} x", std::nullopt},
      {"second value", "{\"onboarded\":true}{}", std::nullopt},
      {"surrounding JSON whitespace", " \r\n\t{\"onboarded\":true}\n\t ", onboarded_only()},
      {"form feed after", "{\"onboarded\":true}\f", std::nullopt},
      {"no-break space after", "{\"onboarded\":true}\u00a0", std::nullopt},
      {"not UTF-8", "{\"onboarded\":true,\"x\":\"\xff\"}", std::nullopt},
      {"every field",
       R"({"last_pss4_date":"2026-03-01","onboarded":true,"last_opened_date":"not a date",)"
       R"("companion_server_id":"srv","analytics_consent":false,"analytics_id":"id"})",
       full},
      {"empty object", "{}", Config{}},
      {"extra nested member",
       R"({"extra":{"a":[1,{"b":null}],"c":"d"},"onboarded":true,"extra":3})", onboarded_only()},
      {"malformed extra member", R"({"extra":[1,],"onboarded":true})", std::nullopt},
      {"duplicate key, same value", R"({"onboarded":true,"onboarded":true})", std::nullopt},
      {"duplicate null key", R"({"analytics_id":null,"analytics_id":null})", std::nullopt},
      {"escaped key", R"({"onbo\u0061rded":true})", onboarded_only()},
      {"key case matters", R"({"Onboarded":true})", Config{}},
      {"onboarded null", R"({"onboarded":null})", std::nullopt},
      {"onboarded number", R"({"onboarded":1})", std::nullopt},
      {"consent null", R"({"onboarded":true,"analytics_consent":null,"last_opened_date":"x"})",
       consent_absent},
      {"consent string", R"({"analytics_consent":"true"})", std::nullopt},
      {"text as number", R"({"analytics_id":5})", std::nullopt},
      {"text as object", R"({"companion_server_id":{}})", std::nullopt},
      {"text as array", R"({"last_pss4_date":[]})", std::nullopt},
      {"bad escape", R"({"analytics_id":"\q"})", std::nullopt},
      {"raw control character", "{\"analytics_id\":\"a\tb\"}", std::nullopt},
      {"array of two", "[null, true]", onboarded_only()},
      {"empty array", "[]", Config{}},
      {"array of six", R"(["2026-03-01",true,"not a date","srv",false,"id"])", full},
      {"array of seven", "[null,true,null,null,null,null,null]", std::nullopt},
      {"array with a wrong type", "[null,\"yes\"]", std::nullopt},
      {"array with a nested array", "[[]]", std::nullopt},
      {"string", "\"x\"", std::nullopt},
      {"number", "1", std::nullopt},
      {"null", "null", std::nullopt},
      {"truncated", R"({"onboarded":true)", std::nullopt},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide those after it.
  for (const auto& c : cases) EXPECT_EQ(parse_config_text(c.text), c.expected) << c.name;
}

class ConfigTest : public testing::RecordsTest {};

// The comparison covers the whole file: field order, two-space indent, null for an unset optional,
// and no newline after the closing brace.
TEST_F(ConfigTest, SavedFileIsTheEightLineForm) {
  Config c;
  c.onboarded = true;
  c.analytics_consent = false;
  ASSERT_TRUE(save_config(c).has_value());
  EXPECT_EQ(read("pelune_config.json"),
            "{\n"
            "  \"last_pss4_date\": null,\n"
            "  \"onboarded\": true,\n"
            "  \"last_opened_date\": null,\n"
            "  \"companion_server_id\": null,\n"
            "  \"analytics_consent\": false,\n"
            "  \"analytics_id\": null\n"
            "}");
}

TEST_F(ConfigTest, TextsSurviveSaveAndLoad) {
  Config c;
  c.last_pss4_date = "2026-03-01";
  c.last_opened_date = "a \"quoted\" \\ back\nslash/é\x01";
  c.companion_server_id = "";
  c.analytics_consent = true;
  c.analytics_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ASSERT_TRUE(save_config(c).has_value());
  EXPECT_EQ(load_config(), c);
  EXPECT_NE(read("pelune_config.json").find(R"("a \"quoted\" \\ back\nslash/é\u0001")"),
            std::string::npos);
}

TEST_F(ConfigTest, ExtraMembersAreDroppedByTheNextSave) {
  // onboarded starts as false here, so the last check also shows that the save replaced the old
  // value.
  write("pelune_config.json", R"({"extra":{"a":[1]},"onboarded":false})");
  ASSERT_TRUE(mark_onboarded().has_value());
  EXPECT_EQ(read("pelune_config.json").find("extra"), std::string::npos);
  EXPECT_TRUE(is_onboarded());
}

TEST_F(ConfigTest, MarkOnboardedOnACorruptFileKeepsOnlyThatField) {
  // The text stops after the key "oops", with no value and no closing brace. analytics_id stands
  // before the break and is still lost: a file that does not parse counts as the default record,
  // with no partial recovery.
  write("pelune_config.json", R"({"onboarded":false,"analytics_id":"keep?","oops")");
  EXPECT_FALSE(is_onboarded());
  ASSERT_TRUE(mark_onboarded().has_value());
  EXPECT_EQ(load_config(), onboarded_only());
}

TEST_F(ConfigTest, FirstOpenClaimsPerLocalDay) {
  FakeClock clock;
  // The calendar day decides, not the time elapsed: 23:59:00 on the 14th and 00:00:01 on the 15th
  // are 61 seconds apart, yet both get a successful claim.
  clock.set_local(LocalTime{2026, 12, 14, 23, 59, 0, 1});
  EXPECT_FALSE(is_onboarded());  // no file yet
  EXPECT_TRUE(claim_first_open_today(clock));
  Config expected;
  expected.last_opened_date = "2026-12-14";
  // Comparing the whole record shows that the claim creates the file and sets no field but the
  // date.
  EXPECT_EQ(load_config(), expected);
  EXPECT_FALSE(claim_first_open_today(clock));
  clock.set_local(LocalTime{2026, 12, 15, 0, 0, 1, 2});  // after midnight
  EXPECT_TRUE(claim_first_open_today(clock));
  EXPECT_FALSE(claim_first_open_today(clock));
  EXPECT_EQ(load_config().last_opened_date, "2026-12-15");
}

TEST_F(ConfigTest, OtherTextInLastOpenedDateIsOverwritten) {
  // The stored text only has to differ from today's date for the claim to succeed; it need not be
  // a date itself.
  write("pelune_config.json", R"({"last_opened_date":"yesterday-ish"})");
  FakeClock clock;
  clock.set_local(LocalTime{2026, 3, 1, 9, 0, 0, 0});
  EXPECT_TRUE(claim_first_open_today(clock));
  EXPECT_EQ(load_config().last_opened_date, "2026-03-01");
}

TEST_F(ConfigTest, FailedSaveAnswersTrueOnEveryClaim) {
  // A directory in the file's place makes every save fail, for root as for anyone.
  std::filesystem::create_directories(file("pelune_config.json"));
  FakeClock clock;
  // The first claim cannot store its date, so the second finds no record of it and answers true
  // again.
  EXPECT_TRUE(claim_first_open_today(clock));
  EXPECT_TRUE(claim_first_open_today(clock));
  const auto saved = save_config(Config{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
}

// Runs body as an unprivileged user (root writes any file): in a child process when this test runs
// as root, else here. Answers body's result.
int as_unprivileged_user(const std::filesystem::path& root, const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  constexpr uid_t NOBODY = 65534;
  // The tree changes owner before the fork, while the process still has the right to do it.
  // Otherwise the child could be refused by a directory rather than by the file mode a test wants
  // to check.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (::chown(entry.path().c_str(), NOBODY, NOBODY) != 0) return 100;
  if (::chown(root.c_str(), NOBODY, NOBODY) != 0) return 100;
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the privilege to change its
    // group.
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(101);
    ::_exit(body());
  }
  int status = 0;
  // The helper's own failures answer 100 (chown), 101 (changing user, from the child) and 102
  // (fork, wait or abnormal end), so body should keep to other numbers.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 102;
  // An exit status carries only eight bits, so body's answers must lie between 0 and 255.
  return WEXITSTATUS(status);
}

// Renaming a new file over the old one needs write permission on the directory, not on the file.
// The save must therefore respect mode 0444 even though the rename alone could succeed.
TEST_F(ConfigTest, ReadOnlyFileStillFailsWithThePermissionError) {
  ASSERT_TRUE(save_config(onboarded_only()).has_value());
  ::chmod(file("pelune_config.json").c_str(), 0444);
  // The checks answer with numbers because a gtest failure recorded in a forked child would not
  // reach the parent.
  const int failed_check = as_unprivileged_user(root(), [] {
    const auto saved = save_config(Config{});
    if (saved.has_value()) return 1;
    if (saved.error() != "Permission denied (os error 13)") return 2;
    // Mode 0444 still allows reading. Config{} has onboarded false, so true here means the first
    // record survived.
    return is_onboarded() ? 0 : 3;
  });
  // 1: the save went through; 2: another error text; 3: the previous record was lost.
  EXPECT_EQ(failed_check, 0);
}

TEST_F(ConfigTest, SaveKeepsTheFileMode) {
  ASSERT_TRUE(save_config(Config{}).has_value());
  ::chmod(file("pelune_config.json").c_str(), 0640);
  // A file put in place by a rename brings its own mode, so the save has to carry 0640 over to it.
  ASSERT_TRUE(save_config(onboarded_only()).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(file("pelune_config.json").c_str(), &st), 0);
  // The mask removes the file-type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(is_onboarded());
}

TEST_F(ConfigTest, SaveThroughASymbolicLinkKeepsTheLink) {
  std::filesystem::create_directories(data_dir());
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // link is used.
  std::ofstream(root() / "real.json") << "{}";
  std::filesystem::create_symlink(root() / "real.json", file("pelune_config.json"));
  ASSERT_TRUE(mark_onboarded().has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(file("pelune_config.json")));
  EXPECT_TRUE(is_onboarded());
  // The target began as "{}"; a brace followed by a newline shows that the save wrote its own form
  // through the link.
  EXPECT_EQ(read("pelune_config.json").substr(0, 2), "{\n");
}

TEST_F(ConfigTest, SaveStoppedBeforeTheRenameLeavesThePreviousFile) {
  ASSERT_TRUE(save_config(onboarded_only()).has_value());
  const std::string before = read("pelune_config.json");
  // The child dies between writing the new bytes and renaming them, as a crash would.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)write_file_atomically(file("pelune_config.json"), "{\n  \"onboarded\": false",
                                [] { ::_exit(0); });
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 0 comes only from the hook, so it proves that the child got as far as the point before
  // the rename. A write that returned would end in status 1.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read("pelune_config.json"), before);
  EXPECT_TRUE(is_onboarded());
  // The abandoned temporary file is still there and changes nothing.
  int others = 0;
  // Each entry with another name adds one. The count of 1 also shows that the temporary file is
  // made in the same directory, which keeps the rename within one filesystem.
  for (const auto& e : std::filesystem::directory_iterator(data_dir()))
    others += e.path().filename() != "pelune_config.json";
  EXPECT_EQ(others, 1);
}

TEST_F(ConfigTest, DataDirIsCreatedPrivateWithItsParents) {
  // Neither "deep" nor "er" exists yet, so the call has to create several levels.
  testing::ScopedEnv xdg("XDG_DATA_HOME", (root() / "deep" / "er").string());
  const auto dir = app_data_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, root() / "deep" / "er" / "com.pelune.breathing");
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(app_data_dir(), dir);  // an existing directory is fine
}

TEST_F(ConfigTest, DataDirFallsBackToHome) {
  for (const std::optional<std::string>& xdg_value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"relative/path"}}) {
    testing::ScopedEnv xdg("XDG_DATA_HOME", xdg_value);
    // app_data_dir creates the directory it answers, so HOME points into the test's root to keep
    // the real home untouched.
    testing::ScopedEnv home("HOME", root().string());
    EXPECT_EQ(app_data_dir(), root() / ".local" / "share" / "com.pelune.breathing");
  }
}

TEST_F(ConfigTest, UnusableDataDirGivesDefaultsAndTheDirectoryError) {
  // No directory can be created below a regular file, not even by root, so this failure does not
  // depend on who runs the test.
  write("blocker", "a file where a directory should be");
  testing::ScopedEnv xdg("XDG_DATA_HOME", file("blocker").string());
  EXPECT_EQ(app_data_dir(), std::nullopt);
  EXPECT_EQ(load_config(), Config{});
  EXPECT_EQ(save_config(Config{}).error(), "Could not resolve config directory");
  EXPECT_EQ(mark_onboarded().error(), "Could not resolve config directory");
  // Nothing could be recorded, so the day counts as not yet claimed.
  EXPECT_TRUE(claim_first_open_today());
}

}  // namespace
}  // namespace pelune
