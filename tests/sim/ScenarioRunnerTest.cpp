/*
 * Runs JSON scenarios through the simulator and checks the exit status, the dumped lines and the
 * error text. Some tests go through tbtest::sim, while others call tb::runScenarioFile in this
 * process, which keeps output and errors apart and lets a test supply its own data folder. Tests
 * that write files share a fixture whose temporary folder holds the scenario, any made-up data and
 * the saves, and is deleted after the test. Status 0 goes with a finished run, 2 with a mistake in
 * the scenario and 3 with broken game data. The last tests start the built program through a
 * shell, to see what it leaves on disk, what it launches and what it prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "input/AllocationCounter.h"
#include "platform/data/Registry.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/sim/ScenarioTouches.h"
#include "sim/SimTestSupport.h"

namespace tb {

// A list of object references, as hands, zones and texts are held.
class SimRoster : public Component {
  public:
    // Filled by name from the scene file that the selector test writes, then read back there by
    // index.
    std::vector<Ref<GameObject>> members;
};

// Makes the type and its field known by name. The strings "SimRoster" and "members" in the team
// scene and in its selectors must match what is registered here.
TB_REGISTER(SimRoster) { t.field("members", &SimRoster::members); }

}  // namespace tb

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Parses output that holds one JSON value per line. Parsing throws on a line that is not JSON, so
// stray text in the output fails the calling test. Empty output gives an empty vector. The ordered
// type keeps keys as they were printed, which the comparison through dump() relies on.
std::vector<ordered_json> lines(const std::string& out) {
    std::vector<ordered_json> v;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) v.push_back(ordered_json::parse(line));
    return v;
}

// Gives a test its own folder and two helpers: write puts a file into it and returns the path, and
// runFile runs such a path with the saves kept in the same folder.
class ScenarioFiles : public ::testing::Test {
  protected:
    // Process id plus test name keeps tests apart even when they run in parallel processes. The
    // name can be read here because the fixture object is built while its test is already the
    // current one.
    fs::path dir =
        fs::temp_directory_path() / ("tb_sim_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream is destroyed at the end of its statement, so the text is flushed and
    // the file closed before the path is handed out. A second call with the same name replaces the
    // file, which the loops over cases rely on.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    struct InProcess {
        // Matches none of the statuses the tests expect, so a result that was never filled in
        // cannot pass for a real one.
        int status = -1;
        std::string out, err;
    };
    // The runner in this process, on a scenario file; the source tree's data unless given.
    InProcess runFile(const std::string& path, const std::string& dataRoot = "") {
        tb::ScenarioOptions options;
        options.dataRoot = dataRoot;
        // Inside the test's folder, so saves vanish with it. Runs within one test share this
        // folder, and files put there beforehand are what the run starts from.
        options.persistentDir = (dir / "saves").string();
        std::ostringstream out, err;
        int status = tb::runScenarioFile(path, options, out, err);
        return {status, out.str(), err.str()};
    }
};

// Guards determinism: the same scenario run twice must print the same bytes. A clock, an unseeded
// random number or an order that depends on addresses would show up here as a difference.
TEST(ScenarioRunner, EveryScenarioInTheTreeGivesByteIdenticalOutputTwice) {
    int found = 0;
    // Searches the tree rather than naming files, so a scenario added later is covered without
    // touching this test. It must finish with status 0 and print something.
    for (auto& e : fs::recursive_directory_iterator(TB_TESTS_DIR)) {
        if (!e.path().string().ends_with(".scenario.json")) continue;
        ++found;
        SCOPED_TRACE(e.path().string());
        auto first = tbtest::sim(e.path().string(), true);
        auto second = tbtest::sim(e.path().string(), true);
        EXPECT_EQ(first.status, 0) << first.out;
        EXPECT_FALSE(first.out.empty());
        EXPECT_EQ(first.out, second.out);
    }
    // Without this, a search that matched no file would pass without having run anything.
    EXPECT_GT(found, 0);
}

TEST(ScenarioRunner, DemoDumpsFollowTheStepsAndThePause) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/demo.scenario.json");
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    ASSERT_FALSE(v.empty());
    // Compares the line as text, so the order of the keys and the way numbers are printed are part
    // of what is checked, not just the values.
    EXPECT_EQ(
        v[0].dump(),
        R"({"frame":0,"object":"Walker","component":"Transform","field":"position","value":[-6,0.5,-3.9666667]})");
    // Frames 60..90 run at time scale 0: the walker holds still.
    ordered_json at60, at90;
    // Picks the walker's place at both ends of the pause out of the position lines; lines for
    // other fields are passed over.
    for (auto& l : v)
        if (l["field"] == "position") {
            if (l["frame"] == 60) at60 = l["value"];
            if (l["frame"] == 90) at90 = l["value"];
        }
    EXPECT_EQ(at60, at90);
    EXPECT_GT(v.back()["value"].get<int>(), 0);  // the runner made trips after its speed was raised
}

// Follows three things through one run: where the agent ends, whether its path ever bends, and how
// far the first crate falls.
TEST(ScenarioRunner, DemoBodiesComeToRestOnTheLevelAndTheAgentWalksRoundTheWallToItsTarget) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/demo_physics.scenario.json");
    ASSERT_EQ(r.status, 0);
    // These are overwritten as lines go by, so after the loop the end values come from the last
    // matching line.
    ordered_json agentEnd, crateEnd, crateStart;
    bool bent = false;  // the wall stands between agent and target: some corner is off the straight line
    for (auto& l : lines(r.out)) {
        if (l["object"] == "Agent" && l["field"] == "position") agentEnd = l["value"];
        if (l["object"] == "Agent" && l["field"] == "steeringTarget" &&
            std::abs(l["value"][0].get<float>()) > 1)
            bent = true;
        // The conditional yields the variable itself, so it chooses where the value is stored:
        // frame 0 goes to crateStart, later frames to crateEnd. Here the field name is not looked
        // at, so the scenario has to dump nothing but the position for this crate.
        if (l["object"] == "Crate0") (l["frame"] == 0 ? crateStart : crateEnd) = l["value"];
    }
    ASSERT_FALSE(agentEnd.is_null());
    // The target stands at x 0 and z 7; height is left out. An agent that ends at x 0 and z 6.5
    // gives dz -0.5, so 0.5 is left.
    float dx = agentEnd[0].get<float>(), dz = agentEnd[2].get<float>() - 7;
    float left = std::sqrt(dx * dx + dz * dz);
    EXPECT_LE(left, 0.55f);  // stopping distance 0.5
    // The lower bound shows that the agent stopped at its distance instead of walking on into the
    // target.
    EXPECT_GE(left, 0.3f);
    EXPECT_TRUE(bent);
    // The crate fell from its start and rests on something: the ground or the wall, not through them.
    EXPECT_LT(crateEnd[1].get<float>(), crateStart[1].get<float>() - 1);
    // The height is that of the crate's position. One that had sunk into the ground or fallen
    // through it would be below this.
    EXPECT_GT(crateEnd[1].get<float>(), 0.35f);
}

TEST(ScenarioRunner, MainMenuLeadsByTapsToTheStoreBackAndThroughTheLevelSelectionIntoTheFirstLevel) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/menus.scenario.json");
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    // Stops the test here if a line is missing or extra, since the checks below go by position in
    // the output.
    ASSERT_EQ(v.size(), 6u) << r.out;
    EXPECT_EQ(v[0]["value"], "TETHERBLADE");
    EXPECT_EQ(v[1]["value"], "WEAPON STORE");
    EXPECT_EQ(v[2]["value"], "TETHERBLADE");  // the store's back button, through the loading manager
    // The same state before and after the tap: false here and true on the next line, so the tap is
    // what opened the selection.
    EXPECT_EQ(v[3]["value"], false);
    EXPECT_EQ(v[4]["value"], true);  // the level selection opened by the tap at frame 14
    EXPECT_EQ(v[5]["value"], "Player");
}

// These steps are well-formed JSON with the right keys; the mistake is in a name, a type or an
// argument count that has to be held against the loaded scene and the registered components.
TEST_F(ScenarioFiles, StepAndDumpMistakesExitWithStatusTwoNamingTheStep) {
    struct Case {
        const char* what;
        const char* step;
        const char* message;
    } cases[] = {
        {"unknown selector",
         R"({"frame": 1, "set": {"object": "Nobody", "component": "DemoMover", "field": "speed"}, "value": 1})",
         "step 0 (frame 1)"},
        {"unknown component",
         R"({"frame": 0, "set": {"object": "Walker", "component": "Nothing", "field": "speed"}, "value": 1})",
         "unknown component \"Nothing\""},
        {"unknown field",
         R"({"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "sped"}, "value": 1})",
         "unknown field \"sped\""},
        {"unknown method",
         R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Fly"}})",
         "unknown method \"Fly\""},
        {"wrong value type",
         R"({"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "speed"}, "value": "fast"})",
         "expected a number"},
        {"wrong argument count",
         R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Patrol"}, "args": [1]})",
         "argument"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wraps the case's step as the only one, so its index is 0 whatever the case. The name
        // s.scenario.json is reused from case to case.
        std::string path =
            write("s.scenario.json",
                  std::string(R"({"scene": "scenes/demo.json", "frames": 3, "steps": [)") + c.step + "]}");
        // With true the error text can be looked for in r.out, as it is below.
        auto r = tbtest::sim(path, true);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // The same kind of mistake in a dump. It is due on every frame, so it already fails on frame
    // 0, which the message must name.
    auto r = tbtest::sim(write("d.scenario.json", R"({"scene": "scenes/demo.json", "frames": 2,
        "dump": [{"every": 1, "object": "Walker", "component": "DemoMover", "field": "nope"}]})"),
                         true);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("dump 0 (frame 0)"), std::string::npos) << r.out;
}

// Sets a field to a good or bad path and expects either the same text back in the dump or status 2
// with the value named in the error. The data folder is made up here so that the template cases do
// not depend on the game's own files.
TEST_F(ScenarioFiles, SetStepsRefuseSaveNamesAndTemplatesOutsideTheirFoldersWithStatusTwo) {
    // A data folder with a save manager, a template outside it and a link inside pointing out.
    fs::path data = dir / "data";
    fs::create_directories(data / "scenes");
    fs::create_directories(data / "templates");
    fs::create_directories(dir / "outside");
    // The build list makes the scene below reachable as number 0, which is how the scenario asks
    // for it.
    std::ofstream(data / "build.json") << R"({"scenes": ["scenes/s.json"]})";
    std::ofstream(data / "scenes/s.json")
        << R"({"objects": [{"name": "Saves", "components": [{"type": "SaveManager"}]}]})";
    std::ofstream(data / "templates/t.json") << R"({"name": "T"})";
    std::ofstream(dir / "outside/t.json") << R"({"name": "Out"})";
    // As text, templates/link.json stays inside the data folder. Only following the link shows
    // that it ends outside, so a check of the spelling alone would let it through.
    fs::create_symlink(dir / "outside/t.json", data / "templates/link.json");
    struct Case {
        const char* field;
        const char* value;
        int status;
    } cases[] = {
        {"savedatapath", "other.data", 0},
        {"savedatapath", "../../x.data", 2},
        {"savesettingsdatapath", "/tmp/x.data", 2},
        {"savedatapath", "", 2},
        {"savesettingsdatapath", "saves/x.data", 2},
        {"playerTemplate", "templates/t.json", 0},
        {"playerTemplate", "/etc/passwd", 2},
        {"playerTemplate", "../outside/t.json", 2},
        {"playerTemplate", "templates/link.json", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        ordered_json sc = {{"scene", 0}, {"frames", 2}};
        // The outer braces hold one element that is an object, so this becomes a list with a
        // single step. Braces around pairs that start with a string become an object.
        sc["steps"] = {{{"frame", 1},
                        {"set", {{"object", "Saves"}, {"component", "SaveManager"}, {"field", c.field}}},
                        {"value", c.value}}};
        // The dump is due on the same frame as the step and must show the new value, so it has to
        // run after the step.
        sc["dump"] = {
            {{"frames", {1}}, {"object", "Saves"}, {"component", "SaveManager"}, {"field", c.field}}};
        auto r = runFile(write("s.scenario.json", sc.dump()), data.string());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            // An accepted path is kept as written, not turned into an absolute or tidied one.
            EXPECT_EQ(lines(r.out).at(0)["value"], c.value);
            continue;
        }
        // The message gives the step, its frame and the JSON path of the value, so the place can
        // be found in the file.
        EXPECT_NE(r.err.find("step 0 (frame 1): /steps/0/value: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("\"") + c.value + "\""), std::string::npos) << r.err;
        // The refused step ends the run before the dump of that same frame is printed.
        EXPECT_EQ(r.out, "");
    }
}

// Here the scenario itself is fine and the scene is at fault, hence 3 instead of 2.
TEST_F(ScenarioFiles, DataErrorsExitWithStatusThreeNamingFileAndPath) {
    fs::path data = dir / "data";
    fs::create_directories(data / "scenes");
    fs::copy_file(fs::path(TB_TESTS_DIR) / "data/bad_field.scene.json", data / "scenes/bad.json");
    std::ofstream(data / "build.json") << R"({"scenes": ["scenes/bad.json"]})";
    // Names one scene in both ways, by its number in the build list and by its path. The error
    // must name the file the same way for both.
    for (const char* scene : {"0", R"("scenes/bad.json")"}) {
        SCOPED_TRACE(scene);
        auto r = runFile(write("s.scenario.json", std::string(R"({"scene": )") + scene + R"(, "frames": 1})"),
                         data.string());
        EXPECT_EQ(r.status, 3);
        // The misspelt key is in the copied scene file, and the path leads to it: first object,
        // first component, then the key.
        EXPECT_NE(r.err.find("scenes/bad.json: /objects/0/components/0/speeed: unknown field"),
                  std::string::npos)
            << r.err;
    }
}

// A value set on frame 0 is still there on frame 1. The second dump reads a field of the object
// itself by giving "GameObject" as the component.
TEST_F(ScenarioFiles, SetStepsWriteFieldsThatLaterDumpsShow) {
    auto r = tbtest::sim(write("s.scenario.json", R"({"scene": "scenes/demo.json", "frames": 2,
        "steps": [{"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 41}],
        "dump": [{"frames": [1], "object": "Walker", "component": "DemoMover", "field": "legs"},
                 {"frames": [1], "object": "Walker", "component": "GameObject", "field": "activeSelf"}]})"));
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]["value"], 41);
    EXPECT_EQ(v[1]["value"], true);
}

// The file lists frames 2, 1, 0, 1, so the steps have to be put in frame order without disturbing
// the order within a frame.
TEST_F(ScenarioFiles, StepsRunAtTheirFrameInFileOrderWhateverOrderTheFileListsThem) {
    auto r = runFile(write("s.scenario.json", R"({"scene": "scenes/demo.json", "frames": 3,
        "steps": [{"frame": 2, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 9},
                  {"frame": 1, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 5},
                  {"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 3},
                  {"frame": 1, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 7}],
        "dump": [{"every": 1, "object": "Walker", "component": "DemoMover", "field": "legs"}]})"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]["value"], 3);
    // Frame 1 has two steps, 5 and then 7 in the file, and the later one wins. A sort that may
    // swap equal frames could leave 5 here.
    EXPECT_EQ(v[1]["value"], 7);
    EXPECT_EQ(v[2]["value"], 9);
}

TEST_F(ScenarioFiles, ScenarioFilesThatCannotBeReadExitWithStatusTwo) {
    // Carries the usual file ending, so it can only be refused for being a folder and not for its
    // name.
    fs::create_directories(dir / "folder.scenario.json");
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing file", (dir / "nothing.scenario.json").string(), "no such file"},
        {"folder", (dir / "folder.scenario.json").string(), "is a folder, not a file"},
        {"not JSON", write("a.scenario.json", "{\"scene\": "), "not valid JSON"},
        {"number beyond double range", write("b.scenario.json", R"({"scene": 5, "frames": 1e400})"),
         "not valid JSON"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = tbtest::sim(c.path, true);
        EXPECT_EQ(r.status, 2);
        // Searching backwards from position 0 can only match at the very start, so this means
        // "begins with".
        EXPECT_EQ(r.out.rfind(c.path + ": ", 0), 0u) << r.out;  // the file named first
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// One mistake per case; the error must carry the JSON path of the offending key, or of the
// enclosing object when something is missing or does not fit together.
TEST_F(ScenarioFiles, EveryKeyIsCheckedBeforeTheRunAndAnErrorNamesItsJsonPath) {
    auto steps = [](const std::string& s) {
        return R"({"scene": "scenes/demo.json", "frames": 2, "steps": [)" + s + "]}";
    };
    // The text passed in opens the dump's brace but leaves it open; the object, component and
    // field are added here and then it is closed. A case therefore writes just the keys it is
    // about.
    auto dump = [](const std::string& d) {
        return R"({"scene": "scenes/demo.json", "frames": 2, "dump": [)" + d +
               R"(, "object": "Walker", "component": "Transform", "field": "position"}]})";
    };
    // Past the runner's limit of 64, and past the reader's limit of 256 levels (refused while
    // parsing, so nothing walks it recursively); 4 levels lead down to the arguments.
    std::string deepArgs = std::string(100, '[') + std::string(100, ']');
    std::string deepArgsPath = "/steps/0/args";  // the first list 65 deep
    // The root, the step list, the step and its arguments make 4 levels, and 61 more make 65, the
    // first one past 64.
    for (int i = 0; i < 61; ++i) deepArgsPath += "/0";
    std::string deeperArgs = std::string(50000, '[') + std::string(50000, ']');
    std::string deeperArgsPath = "/steps/0/args";  // the first list 257 deep
    // Counted the same way: 4 levels and 253 more make 257, the first one past 256.
    for (int i = 0; i < 253; ++i) deeperArgsPath += "/0";
    // Builds a selector that wraps itself 20000 times, as
    // ref:ref:...Walker/DemoMover.target/DemoMover.target and so on. The quotes are part of the
    // text because it is pasted into the JSON as a finished string.
    std::string deepRef = "\"";
    for (int i = 0; i < 20000; ++i) deepRef += "ref:";
    deepRef += "Walker";
    for (int i = 0; i < 20000; ++i) deepRef += "/DemoMover.target";
    deepRef += "\"";
    // The numbers beyond 32 bits are chosen to look harmless if they were cut down: 4294967306 is
    // 2 to the 32nd plus 10 and would become 10 frames, 4294967298 would become scene 2, and
    // 4294967296 would become 0.
    struct Case {
        const char* what;
        std::string scenario;
        std::string path;
    } cases[] = {
        {"frames beyond 32 bits", R"({"scene": 5, "frames": 4294967306})", "/frames"},
        {"negative frames", R"({"scene": 5, "frames": -1})", "/frames"},
        {"scene index beyond 32 bits", R"({"scene": 4294967298, "frames": 1})", "/scene"},
        {"scene index past the build list", R"({"scene": 9, "frames": 1})", "/scene"},
        {"missing scene file", R"({"scene": "scenes/nothing.json", "frames": 1})", "/scene"},
        {"scene outside the data folder", R"({"scene": "../../etc/passwd", "frames": 1})", "/scene"},
        {"scene that climbs out and back", R"({"scene": "scenes/../../data/scenes/demo.json", "frames": 1})",
         "/scene"},
        {"absolute scene path",
         R"({"scene": ")" + std::string(TB_TESTS_DIR) + R"(/data/bad_field.scene.json", "frames": 1})",
         "/scene"},
        {"seed beyond 32 bits", R"({"scene": 5, "frames": 1, "seed": 4294967296})", "/seed"},
        {"zero frame time", R"({"scene": 5, "frames": 1, "frameTime": 0})", "/frameTime"},
        {"negative frame time", R"({"scene": 5, "frames": 1, "frameTime": -0.1})", "/frameTime"},
        {"huge frame time", R"({"scene": 5, "frames": 1, "frameTime": 9.3e9})", "/frameTime"},
        {"frame time below float range", R"({"scene": 5, "frames": 1, "frameTime": 1e-50})", "/frameTime"},
        {"frame time as text", R"({"scene": 5, "frames": 1, "frameTime": "fast"})", "/frameTime"},
        {"step frame beyond 32 bits", steps(R"({"frame": 4294967296, "timeScale": 1})"), "/steps/0/frame"},
        {"negative time scale", steps(R"({"frame": 0, "timeScale": -1})"), "/steps/0/timeScale"},
        {"huge negative time scale", steps(R"({"frame": 0, "timeScale": -1e30})"), "/steps/0/timeScale"},
        {"time scale above the maximum", steps(R"({"frame": 0, "timeScale": 1000})"), "/steps/0/timeScale"},
        {"step with two actions", steps(R"({"frame": 0, "timeScale": 1, "touch": "up", "id": 1})"),
         "/steps/0"},
        {"step without an action", steps(R"({"frame": 0})"), "/steps/0"},
        {"unknown step key", steps(R"({"frame": 0, "timeScale": 1, "speed": 2})"), "/steps/0/speed"},
        {"touch phase", steps(R"({"frame": 0, "touch": "press", "id": 1, "pos": [1, 2]})"), "/steps/0/touch"},
        {"touch id beyond 32 bits",
         steps(R"({"frame": 0, "touch": "down", "id": 4294967296, "pos": [1, 2]})"), "/steps/0/id"},
        {"touch point beyond float range",
         steps(R"({"frame": 0, "touch": "down", "id": 1, "pos": [1e39, 2]})"), "/steps/0/pos/0"},
        {"set without a value", steps(R"({"frame": 0, "set": {"object": "Walker", "component": "DemoMover",
                                           "field": "speed"}})"),
         "/steps/0"},
        {"dump every zero beside frames", dump(R"({"every": 0, "frames": [1])"), "/dump/0/every"},
        {"dump every as text beside frames", dump(R"({"every": "x", "frames": [1])"), "/dump/0/every"},
        {"dump frame beyond 32 bits", dump(R"({"frames": [1, 4294967296])"), "/dump/0/frames/1"},
        {"dump with neither frames nor every", dump(R"({"optional": false)"), "/dump/0"},
        {"call arguments nested 100 deep",
         steps(R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Patrol"},
                   "args": [)" +
               deepArgs + "]}"),
         deepArgsPath},
        {"call arguments nested 50000 deep",
         steps(R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Patrol"},
                   "args": [)" +
               deeperArgs + "]}"),
         deeperArgsPath},
        {"selector 20000 references deep",
         steps(R"({"frame": 0, "set": {"object": )" + deepRef +
               R"(, "component": "DemoMover", "field": "speed"}, "value": 1})"),
         "/steps/0/set/object"},
        {"dump selector 20000 references deep",
         R"({"scene": 5, "frames": 1, "dump": [{"every": 1, "object": )" + deepRef +
             R"(, "component": "Transform", "field": "position"}]})",
         "/dump/0/object"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = runFile(write("s.scenario.json", c.scenario));
        EXPECT_EQ(r.status, 2);
        // The colon and space right after the path make the match exact at its end: "/steps/0: "
        // is not found in a message about "/steps/0/speed: ". The printed text is cut to 300
        // characters because the deepest cases can put a very long path or selector into it.
        EXPECT_NE(r.err.find(c.path + ": "), std::string::npos) << r.err.substr(0, 300);
        // The scenario is refused before the first frame, so no dump line may have been printed.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ScenarioFiles, ARecordArgumentGivenAsAReferenceSelectorIsTheRecordThatFieldHolds) {
    // The second argument reads from the inside out: tag:Player finds the object, then
    // /PlayerController.jumpShake names the field on it, and the leading "ref:" asks for what that
    // field holds.
    auto r = runFile(write("s.scenario.json", R"({"scene": 2, "frames": 1, "steps": [
        {"frame": 0, "call": {"object": "type:CameraController", "component": "CameraController",
                              "method": "InduceStress"},
         "args": [0.5, "ref:tag:Player/PlayerController.jumpShake"]}],
        "dump": [{"frames": [0], "object": "type:CameraController", "component": "CameraController",
                  "field": "maxAngularShake"}]})"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 1u);
    // The camera starts to use the record's numbers within the same frame, so the dump on frame 0
    // already shows them.
    EXPECT_EQ(v[0]["value"], ordered_json::parse("[2.5, 0.6, 1.2]"));  // records/shakes/landing.json

    // One level past the limit of 64. There are as many prefixes as field parts, so the selector
    // is well formed and its depth is the only thing wrong with it.
    std::string tooDeep;
    for (int i = 0; i < 65; ++i) tooDeep += "ref:";
    tooDeep += "tag:Player";
    for (int i = 0; i < 65; ++i) tooDeep += "/PlayerController.jumpShake";
    struct Case {
        const char* what;
        std::string arg;
        const char* message;
    } wrong[] = {
        {"an object", "ref:tag:Player/PlayerController.playerInputs", "names an object, not a record"},
        {"nothing", "ref:tag:Player/PlayerController.nothing", "no record for selector"},
        {"a key outside the data folder", "../../etc/passwd", "outside the data folder"},
        {"a selector nested 65 deep", tooDeep, "nests \"ref:\" 65 deep, more than 64"},
    };
    for (auto& c : wrong) {
        SCOPED_TRACE(c.what);
        auto e = runFile(write("e.scenario.json", std::string(R"({"scene": 2, "frames": 1, "steps": [
            {"frame": 0, "call": {"object": "type:CameraController", "component": "CameraController",
                                  "method": "InduceStress"}, "args": [0.5, ")") +
                                                      c.arg + R"("]}]})"));
        EXPECT_EQ(e.status, 2);
        // The bad text is the second argument, so the path ends in index 1.
        EXPECT_NE(e.err.find("step 0 (frame 0): /steps/0/args/1: "), std::string::npos) << e.err;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    }
}

// Checks an index in a selector on a list the game has and on one made for this test, and that an
// index which fits nothing is an error.
TEST_F(ScenarioFiles, SelectorsReachTheElementsOfAListOfReferences) {
    auto r = runFile(write("s.scenario.json", R"({"scene": "scenes/demo.json", "frames": 1, "dump": [
        {"frames": [0], "object": "ref:Crate0/MeshRenderer.materials[0]", "component": "Material", "field": "color"},
        {"frames": [0], "object": "ref:ref:Crate0/MeshRenderer.materials[0]/Material.color", "component": "Material",
         "field": "color", "optional": true}]})"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 1u);  // a colour is no reference: the optional dump finds nothing
    EXPECT_EQ(v[0]["value"], ordered_json::parse("[0.78, 0.52, 0.26, 1]"));

    // In turn: past the end of a list with one element, negative, not a number, a number that
    // would become 0 in 32 bits, empty, and without its closing bracket.
    for (const char* bad : {"[1]", "[-1]", "[x]", "[4294967296]", "[]", "[0"}) {
        SCOPED_TRACE(bad);
        // This dump is not marked optional, so finding no object is an error here, unlike the
        // colour above.
        auto e = runFile(
            write("e.scenario.json", std::string(R"({"scene": "scenes/demo.json", "frames": 1, "dump": [
            {"frames": [0], "object": "ref:Crate0/MeshRenderer.materials)") +
                                         bad + R"(", "component": "Material", "field": "color"}]})"));
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find("dump 0 (frame 0): no object for selector"), std::string::npos) << e.err;
    }

    fs::path data = dir / "data";
    fs::create_directories(data / "scenes");
    std::ofstream(data / "build.json") << R"({"scenes": ["scenes/team.json"]})";
    // The members are given by name, and loading turns the names into references to the objects of
    // this scene.
    std::ofstream(data / "scenes/team.json") << R"({"objects": [{"name": "Ann"}, {"name": "Bo"},
        {"name": "Team", "components": [{"type": "SimRoster", "members": ["Ann", "Bo"]}]}]})";
    // Asks for the second member first. A selector that ignored its index would give the same name
    // twice, and output in list order would give them swapped.
    auto team = runFile(write("t.scenario.json", R"({"scene": 0, "frames": 1, "dump": [
        {"frames": [0], "object": "ref:Team/SimRoster.members[1]", "component": "GameObject", "field": "name"},
        {"frames": [0], "object": "ref:Team/SimRoster.members[0]", "component": "GameObject", "field": "name"}]})"),
                        data.string());
    ASSERT_EQ(team.status, 0) << team.err;
    auto names = lines(team.out);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]["value"], "Bo");
    EXPECT_EQ(names[1]["value"], "Ann");
}

// Records one short touch, turns the recording into a scenario and runs that, so the recorder's
// output has to pass the runner's own checks.
TEST_F(ScenarioFiles, ARecordedSessionReplaysWithThePlayersPositionAndRotationEveryThirtyFrames) {
    tb::ScenarioRecorder recorder;
    recorder.record(3, tb::TouchEvent{1, tb::TouchPhase::Down, tb::vec2(100, 100)});
    recorder.record(5, tb::TouchEvent{1, tb::TouchPhase::Up, tb::vec2(100, 100)});
    // 61 frames are numbered 0 to 60, so the dump due on frame 60 is still included; with 60
    // frames it would be lost.
    auto level = runFile(write("level.scenario.json", recorder.toScenario(2, 61, 1 / 60.0f).dump(2)));
    ASSERT_EQ(level.status, 0) << level.err;
    std::vector<std::string> seen;
    for (auto& l : lines(level.out)) {
        EXPECT_EQ(l["object"], "tag:Player");
        seen.push_back(std::to_string(l["frame"].get<int>()) + " " + l["field"].get<std::string>());
    }
    // Position comes before rotation on each due frame, since dumps due together are printed in
    // the order they are listed.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 position", "0 eulerAngles", "30 position", "30 eulerAngles",
                                              "60 position", "60 eulerAngles"}));
    // A session that starts in a menu has no player until a level loads: nothing to show, no error.
    auto menu = runFile(write("menu.scenario.json", recorder.toScenario(0, 31, 1 / 60.0f).dump(2)));
    // Frames 0 and 30 are both due in this run. A missing object normally ends in status 2, so the
    // recorded dumps must allow for it.
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_EQ(menu.out, "");
}

TEST_F(ScenarioFiles, ADamagedPreferencesFileIsSetAsideWhenTheRunStarts) {
    // The folder that runFile hands over as the place for saves; it has to exist with the damaged
    // file in it before the run starts.
    fs::create_directories(dir / "saves");
    // The closing brace is missing, so this is not valid JSON.
    std::ofstream(dir / "saves" / "preferences.json") << "{\"senstivity\": 2";
    auto r = runFile(write("p.scenario.json", R"({"scene": "scenes/demo.json", "frames": 1, "dump": []})"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "saves" / "preferences.json"));
    std::ifstream bad(dir / "saves" / "preferences.json.bad.1");
    // The damaged text must be kept byte for byte. A file that is not there reads as empty and so
    // fails this too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), "{\"senstivity\": 2");
}

// Compares two run lengths instead of asking for zero, because loading and the steps and dumps on
// frame 0 do allocate.
TEST_F(ScenarioFiles, FramesWithNothingDueAllocateNothingInTheRunner) {
    fs::path data = dir / "data";
    fs::create_directories(data / "scenes");
    std::ofstream(data / "build.json") << R"({"scenes": ["scenes/empty.json"]})";
    std::ofstream(data / "scenes/empty.json") << R"({"objects": [{"name": "Thing"}]})";
    // Runs the scenario for the given number of frames and returns how many allocations that took.
    // The step and the dump at frame 100000 keep the runner waiting for something that neither
    // length reaches, so the frames in between have to look for due work without allocating.
    auto allocationsFor = [&](int frames) {
        std::string path =
            write("s.scenario.json", R"({"scene": 0, "frames": )" + std::to_string(frames) + R"(,
            "steps": [{"frame": 0, "set": {"object": "Thing", "component": "Transform", "field": "position"},
                       "value": [1, 2, 3]}, {"frame": 100000, "timeScale": 0}],
            "dump": [{"frames": [0, 100000], "object": "Thing", "component": "Transform", "field": "position"},
                     {"every": 100000, "object": "Thing", "component": "GameObject", "field": "name"}]})");
        tb::ScenarioOptions options;
        options.dataRoot = data.string();
        options.persistentDir = (dir / "saves").string();
        std::ostringstream out, err;
        // Counting begins after the file has been written and the options filled in, and stops
        // before the status check, so the test's own allocations around the run stay out of it.
        tbtest::AllocationCount count;
        int status = tb::runScenarioFile(path, options, out, err);
        count.stop();
        EXPECT_EQ(status, 0) << err.str();
        return count.allocations();
    };
    allocationsFor(10);  // warm-up: first-use statics
    // What loading and frame 0 cost is the same on both sides and cancels out. A single allocation
    // per idle frame would make the longer run 1990 higher.
    EXPECT_EQ(allocationsFor(2000), allocationsFor(10));
}

TEST(TetherbladeCommand, SimWithoutADataFolderSavesIntoAFreshOneAndLeavesThePlayersSavesAlone) {
    const fs::path root = fs::temp_directory_path() / ("tb_sim_own_folder_" + std::to_string(::getpid()));
    // A run that was cut short can leave this folder behind and process ids are reused, so the
    // test starts by clearing it.
    fs::remove_all(root);
    for (const char* d : {"home", "xdg", "tmp"}) fs::create_directories(root / d);
    // level1_flow saves both files and the preferences, so a run that used the player's folder
    // would leave files there and start the next run from them.
    const std::string cmd = "HOME='" + (root / "home").string() + "' XDG_DATA_HOME='" +
                            (root / "xdg").string() + "' TMPDIR='" + (root / "tmp").string() + "' " + TB_EXE +
                            " sim '" + TB_TESTS_DIR + "/scenarios/level1_flow.scenario.json' 2>/dev/null";
    tbtest::Run first = tbtest::runCommand(cmd);
    tbtest::Run second = tbtest::runCommand(cmd);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    // Shows that the level really was finished; without that there might be no saves, and the
    // checks below would prove nothing.
    EXPECT_NE(first.out.find("\"levelCompleted\",\"value\":true"), std::string::npos) << first.out;
    // Saves carried over from the first run would change the start of the second and with it the
    // output.
    EXPECT_EQ(first.out, second.out) << "the second run saw what the first one saved";
    EXPECT_TRUE(fs::is_empty(root / "home")) << "wrote into HOME";
    EXPECT_TRUE(fs::is_empty(root / "xdg")) << "wrote into XDG_DATA_HOME";
    EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the run's own folder is left behind";
    fs::remove_all(root);
}

TEST(TetherbladeCommand, SimLogsTheAddressALinkWouldOpenAndStartsNoOpener) {
    const fs::path root = fs::temp_directory_path() / ("tb_sim_url_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    // An opener first on PATH that leaves a mark when it is started.
    std::ofstream(root / "bin/xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (root / "opened").string() << "'\n";
    fs::permissions(root / "bin/xdg-open", fs::perms::owner_all);
    // The call comes on frame 2 of 30, which leaves the run many frames in which an opener could
    // still leave its mark.
    std::ofstream(root / "s.scenario.json") << R"({"scene": 0, "frames": 30, "steps": [{"frame": 2,
        "call": {"object": "type:MainMenuManager", "component": "MainMenuManager", "method": "OpenUrl"},
        "args": ["https://example.com/tetherblade"]}]})";
    tbtest::Run r = tbtest::runCommand("PATH='" + (root / "bin").string() + "':\"$PATH\" " TB_EXE " sim '" +
                                       (root / "s.scenario.json").string() + "' --data-dir '" +
                                       (root / "save").string() + "' 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("would open URL \"https://example.com/tetherblade\""), std::string::npos) << r.out;
    // The log line alone would not show that nothing was launched; the missing mark does.
    EXPECT_FALSE(fs::exists(root / "opened")) << "the sim started the opener";
    fs::remove_all(root);
}

// Besides the three ways to ask for help, this covers no command, an unknown one, sim without its
// file, and "--helpme", which must not pass as help just because it begins like it.
TEST(TetherbladeCommand, HelpPrintsUsageAndSucceedsWhileABadCommandFails) {
    struct Case {
        const char* args;
        int status;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"help", 0}, {"", 1}, {"fly", 1}, {"sim", 1}, {"--helpme", 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Two runs tell the streams apart: the first throws standard error away and keeps standard
        // output, the second keeps both together.
        auto out = tbtest::runCommand(std::string(TB_EXE) + " " + c.args + " 2>/dev/null");
        auto all = tbtest::runCommand(std::string(TB_EXE) + " " + c.args + " 2>&1");
        EXPECT_EQ(all.status, c.status);
        EXPECT_NE(all.out.find("usage: tetherblade play"), std::string::npos) << all.out;
        // Asked-for help goes to standard output; usage after a mistake goes to standard error.
        EXPECT_EQ(out.out.find("usage:") != std::string::npos, c.status == 0) << out.out;
    }
}

}  // namespace
